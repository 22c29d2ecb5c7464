// Where a contact lands: the window under a screen point, the point in a
// window's client coordinates, and the window rectangles read once per
// report. Touch routing and the gesture tracks make the same test.
#pragma once

#include "platform/os.h"
#include "qxtouch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The window that owns the point: WindowFromPoint's answer, or for a child
// window (a control) the top-level window that holds it, so that a touch on
// a button reaches the application's registered window. A registered child
// window is therefore never under a point.
os::WindowHandle windowUnderPoint(os::Point point);

// The window rectangle in screen coordinates; zeroed for a window that is
// gone, so that nothing lies over it and an up reaches it at 0, 0.
os::Rect windowRectOf(os::WindowHandle window);

// True when the contact lies over `window`: it is the window under the point
// and the point is inside its window rectangle, right and bottom edges out.
bool liesOver(os::WindowHandle window, const os::Rect& windowRect, os::WindowHandle under, os::Point point);

// The two below are defined here, inline: an up is placed in every touch
// window and every open stroke, hundreds of times a report among many
// windows, and a call for each would cost as much as the arithmetic.
//
// The point in the window's client coordinates, limited to 0 ... the
// extents of its window rectangle (frame included, both bounds in), so that
// a point on the caption or the frame still lands on the window's edge.
// False, with `client` at 0, 0, when ScreenToClient fails (the window went
// away since its rectangle was read): the screen point is no client point,
// and passing it on clamped would place the contact where it never was.
inline bool clampedClientPoint(os::WindowHandle window, const os::Rect& windowRect, os::Point point,
                               os::Point& client) {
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

// The contact as `window` receives it: `record` is a copy of it with the
// position in the window's clamped client coordinates. False, with the
// position at 0, 0, where clampedClientPoint fails; the caller decides
// whether such a record is passed on.
inline bool inClientCoordinates(os::WindowHandle window, const os::Rect& windowRect, const TouchPoint& contact,
                                TouchPoint& record) {
    os::Point at{};
    const bool placed = clampedClientPoint(window, windowRect, os::Point{contact.x, contact.y}, at);
    record = contact;
    record.x = at.x;
    record.y = at.y;
    return placed;
}

// The window rectangles of the report in hand, each read once.
//
// An up reaches every touch window, so a report of ten ups among 64 windows
// would read 640 rectangles; and a down over a window registered for both
// touches and gestures would read its rectangle twice. A window cannot move
// between two contacts of one report on the input thread, so the first
// reading serves the rest of the report. Only the rectangles are kept: the
// client point is still asked for per contact, as ScreenToClient gives it
// (a right-to-left window counts its client x from its right edge, which no
// rectangle tells).
class CQXWindowRects {
public:
    // Storage for the rectangles of this many windows is taken up front, so
    // that a report among as many windows allocates nothing, not even the
    // first; a report that reads more grows it once, and it stays.
    static constexpr std::size_t reserved = 64;

    CQXWindowRects() noexcept;

    // Keeps the rectangles read while it lives, and forgets them at its end:
    // the span of one report's contacts.
    class CQXReportScope {
    public:
        explicit CQXReportScope(CQXWindowRects& kept) noexcept : rects(kept) { rects.keeping = true; }
        ~CQXReportScope() {
            rects.keeping = false;
            rects.kept.clear();
            rects.next = 0;
        }
        CQXReportScope(const CQXReportScope&) = delete;
        CQXReportScope& operator=(const CQXReportScope&) = delete;

    private:
        CQXWindowRects& rects;
    };

    // windowRectOf(window), read once per report inside a scope and every
    // time outside one. A rectangle that cannot be kept for lack of memory
    // is read again when next asked for.
    os::Rect of(os::WindowHandle window) noexcept;

private:
    struct Kept {
        os::WindowHandle window;
        os::Rect rect;
    };

    std::vector<Kept> kept;  // ascending window; the storage stays from report to report
    std::size_t next = 0;    // where the next reading is looked for first: after the last one
    bool keeping = false;
};

// For a down or a move: the table's entry of the window the contact lies
// over, with that window's rectangle (from `rects`), or null. Only the window under the
// point can match, so only it is looked at: the cost stays the same however
// many windows are registered.
template <typename Table>
typename Table::mapped_type* entryUnder(Table& table, CQXWindowRects& rects, os::WindowHandle under, os::Point point,
                                        os::Rect& rect) {
    const auto entry = table.find(under);
    if (entry == table.end()) {
        return nullptr;
    }
    rect = rects.of(under);
    return liesOver(under, rect, under, point) ? &entry->second : nullptr;
}
