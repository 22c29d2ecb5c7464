#include "routing/window_rects.h"

#include "routing/window_hit.h"
#include "support/sorted_place.h"

CQXWindowRects::CQXWindowRects() noexcept {
    try {
        kept.reserve(reserved);
    } catch (...) {
        // Without it the first report that reads a rectangle allocates.
    }
}

os::Rect CQXWindowRects::of(os::WindowHandle window) noexcept {
    if (!keeping) {
        return windowRectOf(window);
    }
    // An up asks for the touch windows in ascending order, once per contact:
    // the reading after the last one asked for is looked at first.
    const auto at = lowerBoundFrom(kept.begin(), kept.end(), next, window,
                                   [](const Kept& k, os::WindowHandle w) { return k.window < w; });
    next = static_cast<std::size_t>(at - kept.begin()) + 1;
    if (at != kept.end() && at->window == window) {
        return at->rect;
    }
    const os::Rect rect = windowRectOf(window);
    try {
        kept.insert(at, Kept{window, rect});
    } catch (...) {
    }
    return rect;
}
