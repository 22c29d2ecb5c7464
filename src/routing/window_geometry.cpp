#include "routing/window_geometry.h"

#include "support/sorted_place.h"

#include <algorithm>
#include <cstdint>
#include <limits>

os::WindowHandle windowUnderPoint(os::Point point) {
    const os::WindowHandle under = os::windowFromPoint(point);
    if (under == os::nullWindow) {
        return under;
    }
    const auto style = static_cast<std::uint32_t>(os::getWindowLongW(under, os::gwlStyle));
    return (style & os::wsChild) != 0 ? os::getAncestor(under, os::gaRoot) : under;
}

os::Rect windowRectOf(os::WindowHandle window) {
    os::Rect rect{0, 0, 0, 0};
    os::getWindowRect(window, &rect);
    return rect;
}

namespace {

constexpr std::uint32_t wsExLayoutRtl = 0x00400000u;  // WS_EX_LAYOUTRTL

}  // namespace

void WindowPlace::readOrigin(os::Point point) noexcept {
    probe = point;
    answer = point;
    origin = os::screenToClient(window, &answer) ? Origin::read : Origin::failed;
    limit = highestClientPoint(rect);
}

os::Point WindowPlace::highestClientPoint(const os::Rect& rect) noexcept {
    // 64-bit extents: a rectangle from a broken window manager may span more
    // than 32 bits can hold, and a client point no more than 32 bits.
    const auto extent = [](std::int32_t low, std::int32_t high) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{high} - low, 0, std::numeric_limits<std::int32_t>::max()));
    };
    return os::Point{extent(rect.left, rect.right), extent(rect.top, rect.bottom)};
}

void WindowPlace::readLayout() noexcept {
    const auto exStyle = static_cast<std::uint32_t>(os::getWindowLongW(window, os::gwlExStyle));
    layout = (exStyle & wsExLayoutRtl) != 0 ? Layout::rightToLeft : Layout::leftToRight;
}

CQXWindowRects::CQXWindowRects() noexcept {
    try {
        kept.reserve(reserved);
    } catch (...) {
        // Without it the first report that reads a rectangle allocates.
    }
}

WindowPlace& CQXWindowRects::lookUp(os::WindowHandle window) noexcept {
    if (!keeping) {
        loose = WindowPlace{window, windowRectOf(window)};
        return loose;
    }
    // An up asks for the touch windows in ascending order: the reading after
    // the last one asked for is looked at first.
    const auto at = lowerBoundFrom(kept.begin(), kept.end(), next, window,
                                   [](const WindowPlace& k, os::WindowHandle w) { return k.window < w; });
    next = static_cast<std::size_t>(at - kept.begin()) + 1;
    if (at != kept.end() && at->window == window) {
        last = &*at;
        return *at;
    }
    // The place is made and the rectangle read where it stays in the table:
    // a place built elsewhere and copied in costs as much as the reading.
    WindowPlace* place = &loose;
    try {
        // Mostly at the end: an up reads the touch windows in ascending order.
        place = at == kept.end() ? &kept.emplace_back() : &*kept.emplace(at);
        last = place;
    } catch (...) {
        loose = WindowPlace{};
        last = nullptr;
    }
    place->window = window;
    os::getWindowRect(window, &place->rect);
    return *place;
}
