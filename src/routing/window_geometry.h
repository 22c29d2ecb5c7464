// Where a contact lands: the window under a screen point, the point in a
// window's client coordinates, and the windows' rectangles and client
// origins read once per report. Touch routing and the gesture tracks make
// the same test.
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
inline bool liesOver(os::WindowHandle window, const os::Rect& windowRect, os::WindowHandle under, os::Point point) {
    return under == window && os::ptInRect(&windowRect, point);
}

// Where one window lies for the report in hand: its rectangle, read once,
// and its client area, placed from one ScreenToClient and every record of
// the window placed from that answer. The conversion is a shift, mirrored
// in x for a right-to-left window (WS_EX_LAYOUTRTL: its client x counts from
// the right edge of its client area), so the first answer gives every other
// point as ScreenToClient would, wrapping as its LONG arithmetic wraps. The
// window's layout is read only when a second point with another x needs it.
//
// Placement is defined here, inline: an up is placed in every touch window
// and every open stroke, hundreds of times a report among many windows, and
// a call for each would cost as much as the arithmetic.
struct WindowPlace {
    os::WindowHandle window;
    os::Rect rect;

    // The point in the window's client coordinates, limited to 0 ... the
    // extents of its window rectangle (frame included, both bounds in), so
    // that a point on the caption or the frame still lands on the window's
    // edge. False, with `client` at 0, 0, when ScreenToClient fails (the
    // window went away since its rectangle was read): the screen point is no
    // client point, and passing it on clamped would place the contact where
    // it never was. A failure holds for the rest of the report.
    bool clientPoint(os::Point point, os::Point& client) noexcept {
        if (origin != Origin::read) {
            if (origin == Origin::unread) {
                readOrigin(point);
            }
            if (origin == Origin::failed) {
                client = os::Point{0, 0};
                return false;
            }
        }
        const std::uint32_t dx = static_cast<std::uint32_t>(point.x) - static_cast<std::uint32_t>(probe.x);
        const std::uint32_t dy = static_cast<std::uint32_t>(point.y) - static_cast<std::uint32_t>(probe.y);
        if (dx != 0 && layout == Layout::unread) {
            readLayout();
        }
        const std::uint32_t x = layout == Layout::rightToLeft ? static_cast<std::uint32_t>(answer.x) - dx
                                                              : static_cast<std::uint32_t>(answer.x) + dx;
        const std::uint32_t y = static_cast<std::uint32_t>(answer.y) + dy;
        client = heldTo(os::Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, limit);
        return true;
    }

    // A client point held to 0 ... `highest` in x and in y, as every record
    // of the window is.
    static os::Point heldTo(os::Point client, os::Point highest) noexcept {
        const auto held = [](std::int32_t at, std::int32_t most) { return at < 0 ? 0 : at > most ? most : at; };
        return os::Point{held(client.x, highest.x), held(client.y, highest.y)};
    }
    // The highest client x and y of a window with rectangle `rect`: its
    // extents, 0 for an empty or inverted rectangle.
    static os::Point highestClientPoint(const os::Rect& rect) noexcept;

    // The contact as the window receives it, at `client` (clientPoint's
    // answer for the contact's position, 0, 0 where that failed), written
    // into the record where it is stored, field by field: a record made
    // beside it and copied in would be read back before its last writes
    // could be, and the processor waits for them on every record.
    static void writeRecord(const TouchPoint& contact, os::Point client, TouchPoint& record) noexcept {
        record.x = client.x;
        record.y = client.y;
        record.device = contact.device;
        record.contactId = contact.contactId;
        record.state = contact.state;
        record.tick = contact.tick;
    }

    enum class Origin : std::uint8_t { unread, read, failed };
    enum class Layout : std::uint8_t { unread, leftToRight, rightToLeft };
    Origin origin = Origin::unread;
    Layout layout = Layout::unread;
    os::Point probe{};   // the screen point ScreenToClient was asked for
    os::Point answer{};  // and what it gave
    // The highest client x and y: the rectangle's extents, taken with the
    // answer (0 for an empty or inverted rectangle).
    os::Point limit{};

private:
    void readOrigin(os::Point point) noexcept;
    void readLayout() noexcept;
};

// What the report in hand knows of its windows, each window read once.
//
// An up reaches every touch window, so a report of ten ups among 64 windows
// would read 640 rectangles and place 640 points; and a down over a window
// registered for both touches and gestures would read its rectangle twice.
// A window cannot move between two contacts of one report on the input
// thread, so the first reading serves the rest of the report.
class CQXWindowRects {
public:
    // Storage for the windows of this many is taken up front, so that a
    // report among as many windows allocates nothing, not even the first; a
    // report that reads more grows it once, and it stays.
    static constexpr std::size_t reserved = 64;

    CQXWindowRects() noexcept;

    // Keeps the windows read while it lives, and forgets them at its end:
    // the span of one report's contacts.
    class CQXReportScope {
    public:
        explicit CQXReportScope(CQXWindowRects& kept) noexcept : rects(kept) { rects.keeping = true; }
        ~CQXReportScope() {
            rects.keeping = false;
            rects.kept.clear();
            rects.next = 0;
            rects.last = nullptr;
        }
        CQXReportScope(const CQXReportScope&) = delete;
        CQXReportScope& operator=(const CQXReportScope&) = delete;

    private:
        CQXWindowRects& rects;
    };

    // The window's place, read once per report inside a scope and afresh
    // every time outside one; a place that cannot be kept for lack of memory
    // is read again when next asked for. The reference holds until the next
    // call. The place asked for last is looked at here, inline: a down or a
    // move asks for the window under it twice, once to route it and once to
    // track it.
    WindowPlace& of(os::WindowHandle window) noexcept {
        if (last != nullptr && last->window == window) {
            return *last;
        }
        return lookUp(window);
    }

private:
    WindowPlace& lookUp(os::WindowHandle window) noexcept;

    std::vector<WindowPlace> kept;  // ascending window; the storage stays from report to report
    WindowPlace loose{};            // the one place outside a scope, or one that could not be kept
    std::size_t next = 0;           // where the next reading is looked for first: after the last one
    WindowPlace* last = nullptr;    // the place kept that was asked for last, in a scope
    bool keeping = false;
};

// For a down or a move: the table's entry of the window the contact lies
// over, with that window's place (from `rects`), or null. Only the window
// under the point can match, so only it is looked at: the cost stays the
// same however many windows are registered.
template <typename Table>
inline typename Table::mapped_type* entryUnder(Table& table, CQXWindowRects& rects, os::WindowHandle under,
                                               os::Point point, WindowPlace*& place) {
    const auto entry = table.find(under);
    if (entry == table.end()) {
        return nullptr;
    }
    place = &rects.of(under);
    return liesOver(under, place->rect, under, point) ? &entry->second : nullptr;
}

// Where the run of ups that starts at `placed[first]` ends (its last up's
// index plus one), `first` itself when that contact is no up: ups reach
// windows that no point lies over, and a run of them is delivered window
// after window. `placed[i].contact` is contact i.
// A single up handed to the run functions, and the mark of a caller that
// marks no stages.
struct PlacedUp {
    TouchPoint contact;
    os::WindowHandle under;
};
inline int noStageMark(std::size_t) noexcept { return 0; }

template <class Placed>
std::size_t endOfUps(const Placed* placed, std::size_t first, std::size_t count) noexcept {
    std::size_t last = first;
    while (last < count && placed[last].contact.state == TOUCH_UP) ++last;
    return last;
}
