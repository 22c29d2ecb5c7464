// Window geometry of the simulated desktop: the client area a style gives,
// window rectangles in screen coordinates, hit testing and the conversion to
// client coordinates.
//
// A window with WS_EX_LAYOUTRTL is mirrored, as measured under Wine: its
// client x runs leftward from the right edge of its client area (a point at
// screen x gives client x = that edge's screen x - x, so the pixel just left
// of the edge is client x 1), and its children are placed from that edge
// (a child at client x 10, 50 wide, spans screen edge - 60 to edge - 10).
// Client y is unchanged.
#include "platform/sim/state.h"

#include <algorithm>

namespace sim::detail {
namespace {

constexpr std::uint32_t wsDisabled = 0x08000000u;
constexpr std::uint32_t wsBorder = 0x00800000u;
constexpr std::uint32_t wsDlgFrame = 0x00400000u;
constexpr std::uint32_t wsThickFrame = 0x00040000u;
constexpr std::uint32_t wsExClientEdge = 0x00000200u;

os::Rect offset(os::Rect r, std::int32_t dx, std::int32_t dy) {
    return {longSum(r.left, dx), longSum(r.top, dy), longSum(r.right, dx), longSum(r.bottom, dy)};
}

bool contains(const os::Rect& r, os::Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

os::Point clientOriginLocked(State& s, const WindowRecord& w);

os::Rect screenRectLocked(State& s, const WindowRecord& w) {
    if (!isChild(w)) return w.rect;
    const WindowRecord& parent = s.windows.at(os::handleValue(w.parent));
    os::Point origin = clientOriginLocked(s, parent);
    if (!mirrored(parent)) return offset(w.rect, origin.x, origin.y);
    return {longDifference(origin.x, w.rect.right), longSum(w.rect.top, origin.y),
            longDifference(origin.x, w.rect.left), longSum(w.rect.bottom, origin.y)};
}

// The screen point of client (0, 0): the client area's top-left corner, or
// for a mirrored window its top-right corner, the right edge out.
os::Point clientOriginLocked(State& s, const WindowRecord& w) {
    os::Rect r = screenRectLocked(s, w);
    return {longSum(r.left, mirrored(w) ? w.client.right : w.client.left), longSum(r.top, w.client.top)};
}

// The desktop window covers the primary monitor, as GetWindowRect tells,
// but takes the points of every monitor; both as the process sees them.
os::Rect desktopRectLocked(const State& s) {
    const MonitorRecord* primary = primaryLocked(s);
    return primary != nullptr ? seenMonitorRectLocked(s, *primary) : os::Rect{0, 0, 0, 0};
}

bool onAMonitorLocked(const State& s, os::Point p) {
    return std::any_of(s.monitors.begin(), s.monitors.end(),
                       [&s, p](const MonitorRecord& m) { return contains(seenMonitorRectLocked(s, m), p); });
}

}  // namespace

os::Rect clientAreaOf(std::uint32_t style, std::uint32_t exStyle, std::int32_t width, std::int32_t height) {
    constexpr std::int32_t caption = 23;     // SM_CYCAPTION
    constexpr std::int32_t sizingFrame = 8;  // SM_CXSIZEFRAME with the padded border
    constexpr std::int32_t fixedFrame = 3;   // SM_CXFIXEDFRAME
    constexpr std::int32_t thinBorder = 1;   // SM_CXBORDER
    constexpr std::int32_t clientEdge = 2;   // SM_CXEDGE
    std::int32_t edge = 0;
    if ((style & wsThickFrame) != 0) {
        edge = sizingFrame;
    } else if ((style & wsDlgFrame) != 0) {
        edge = fixedFrame;
    } else if ((style & wsBorder) != 0) {
        edge = thinBorder;
    }
    if ((exStyle & wsExClientEdge) != 0) edge += clientEdge;
    const std::int32_t top = edge + ((style & wsCaption) == wsCaption ? caption : 0);
    return {edge, top, std::max(edge, width - edge), std::max(top, height - edge)};
}

bool mirrored(const WindowRecord& w) { return (w.exStyle & wsExLayoutRtl) != 0; }

bool emptyRect(const os::Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace sim::detail

namespace os {

using namespace sim::detail;
using sim::desktopWindow;
using sim::Fault;
using sim::Service;

bool getWindowRect(WindowHandle window, Rect* rect) {
    countCall(Service::getWindowRect);
    State& s = state();
    Lock lock(s.mutex);
    WindowRecord* w = findWindowLocked(s, window);
    if (w == nullptr && window != desktopWindow) {
        setLastError(errorInvalidWindowHandle);
        return false;
    }
    if (rect == nullptr) {
        setLastError(errorInvalidParameter);
        return false;
    }
    if (failNowLocked(s, Fault::windowRect)) {
        setLastError(errorInvalidWindowHandle);
        return false;
    }
    *rect = w != nullptr ? screenRectLocked(s, *w) : desktopRectLocked(s);
    return true;
}

WindowHandle windowFromPoint(Point point) {
    countCall(Service::windowFromPoint);
    State& s = state();
    Lock lock(s.mutex);
    const WindowRecord* hit = nullptr;
    for (WindowHandle h : s.topLevel) {
        const WindowRecord& w = s.windows.at(handleValue(h));
        if ((w.style & wsVisible) != 0 && contains(screenRectLocked(s, w), point)) {
            hit = &w;
            break;
        }
    }
    if (hit == nullptr) return onAMonitorLocked(s, point) ? desktopWindow : nullWindow;
    // Down to the deepest visible, enabled child under the point; children
    // are clipped to their parent's client area, and a disabled child is
    // passed over with everything in it. A disabled top-level window is the
    // answer itself, whatever its children (measured under Wine).
    while ((hit->style & wsDisabled) == 0) {
        os::Rect window = screenRectLocked(s, *hit);
        if (!contains(offset(hit->client, window.left, window.top), point)) break;
        const WindowRecord* next = nullptr;
        for (WindowHandle h : hit->children) {
            const WindowRecord& c = s.windows.at(handleValue(h));
            if ((c.style & wsVisible) != 0 && (c.style & wsDisabled) == 0 && contains(screenRectLocked(s, c), point)) {
                next = &c;
                break;
            }
        }
        if (next == nullptr) break;
        hit = next;
    }
    return hit->handle;
}

bool ptInRect(const Rect* rect, Point point) {
    countCall(Service::ptInRect);
    return rect != nullptr && contains(*rect, point);
}

bool screenToClient(WindowHandle window, Point* point) {
    countCall(Service::screenToClient);
    State& s = state();
    Lock lock(s.mutex);
    WindowRecord* w = findWindowLocked(s, window);
    const bool known = w != nullptr || window == desktopWindow;
    if (!known || point == nullptr) {
        setLastError(!known ? errorInvalidWindowHandle : errorInvalidParameter);
        return false;
    }
    if (failNowLocked(s, Fault::screenToClient)) {
        setLastError(errorInvalidWindowHandle);
        return false;
    }
    const os::Rect desktop = desktopRectLocked(s);
    os::Point origin = w != nullptr ? clientOriginLocked(s, *w) : os::Point{desktop.left, desktop.top};
    point->x = w != nullptr && mirrored(*w) ? longDifference(origin.x, point->x) : longDifference(point->x, origin.x);
    point->y = longDifference(point->y, origin.y);
    return true;
}

}  // namespace os
