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
#pragma once

#include "platform/os.h"

#include <cstddef>
#include <vector>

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
