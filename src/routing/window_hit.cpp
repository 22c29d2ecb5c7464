/*
 * Finds the top-level window under a screen point, reads window rectangles, and combines the two
 * answers into one hit test.
 */
#include "routing/window_hit.h"

#include <cstdint>

os::WindowHandle windowUnderPoint(os::Point point) {
    const os::WindowHandle under = os::windowFromPoint(point);
    // No window means no style to read, so the null handle goes back first.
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
