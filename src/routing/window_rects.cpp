#include "routing/window_rects.h"

#include "routing/window_hit.h"

#include <algorithm>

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
    // An up asks for the touch windows in ascending order: most readings
    // go at the end, without a search.
    const auto at = kept.empty() || kept.back().window < window
                        ? kept.end()
                        : std::lower_bound(kept.begin(), kept.end(), window,
                                           [](const Kept& k, os::WindowHandle w) { return k.window < w; });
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
