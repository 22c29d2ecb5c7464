#include "routing/window_hit.h"

#include <algorithm>
#include <cstdint>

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

bool liesOver(os::WindowHandle window, const os::Rect& windowRect, os::WindowHandle under, os::Point point) {
    return under == window && os::ptInRect(&windowRect, point);
}

bool clampedClientPoint(os::WindowHandle window, const os::Rect& windowRect, os::Point point, os::Point& client) {
    client = point;
    if (!os::screenToClient(window, &client)) {
        client = os::Point{0, 0};
        return false;
    }
    // 64-bit extents: a rectangle from a broken window manager may span more
    // than 32 bits can hold.
    const std::int64_t width = std::int64_t{windowRect.right} - windowRect.left;
    const std::int64_t height = std::int64_t{windowRect.bottom} - windowRect.top;
    const auto clamp = [](std::int32_t value, std::int64_t extent) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, std::max<std::int64_t>(extent, 0)));
    };
    client = os::Point{clamp(client.x, width), clamp(client.y, height)};
    return true;
}

bool inClientCoordinates(os::WindowHandle window, const os::Rect& windowRect, const TouchPoint& contact,
                         TouchPoint& record) {
    os::Point at{};
    const bool placed = clampedClientPoint(window, windowRect, os::Point{contact.x, contact.y}, at);
    record = contact;
    record.x = at.x;
    record.y = at.y;
    return placed;
}
