// What routing writes while it delivers one report and keeps from report to
// report for its own sake: the input thread's alone, held by the input room
// and handed to routing for each report. Nothing here is shared with the
// application's threads, so none of it is under the lock.
#pragma once

#include "clients/client_entries.h"
#include "platform/os.h"
#include "routing/gone_windows.h"
#include "routing/queue_drops.h"
#include "routing/window_geometry.h"
#include "support/flat_set.h"

#include <cstdint>
#include <vector>

// A track that took a sample in the report in hand and is ready for
// classification (it ended, or grew past a slice). Only such a track can
// have ended or reached a slice's length since the last classification, so
// only these are classified. Ordered by window, then stroke: the order of
// the gesture windows and of their tracks.
struct GrownTrack {
    os::WindowHandle window;
    ContactKey stroke;

    friend bool operator<(const GrownTrack& a, const GrownTrack& b) noexcept {
        return a.window != b.window ? a.window < b.window : a.stroke < b.stroke;
    }
    friend bool operator==(const GrownTrack& a, const GrownTrack& b) noexcept {
        return a.window == b.window && a.stroke == b.stroke;
    }
};

// Filled while the report's contacts are tracked and emptied, storage kept,
// when they are classified; a track may stand in it more than once. A note
// that cannot be stored for lack of memory costs no sample: the pass then
// looks at every track, as if each had grown.
struct GrownTracks {
    std::vector<GrownTrack> noted;
    bool everyTrack = false;
};

struct ReportScratch {
    // The rectangles read for the report in hand.
    CQXWindowRects windowRects;
    // The tracks that took a sample since the last classification.
    GrownTracks grownTracks;
    // Windows owed a QXM_TOUCHDATA or a QXM_GESTUREDATA after the report.
    TQXFlatSet<os::WindowHandle> touchNotifySet;
    TQXFlatSet<os::WindowHandle> gestureNotifySet;
    // Touch records, gesture samples and gesture events of the report in
    // hand that could not be stored for lack of memory.
    std::uint32_t droppedRecords = 0;
    // Records refused by full queues, per window.
    CQXQueueDrops queueDrops;
    // Windows found destroyed while still registered.
    GoneWindows goneWindows;

    // As a fresh one, storage aside: the input thread is ending.
    void clear() noexcept {
        grownTracks.noted.clear();
        grownTracks.everyTrack = false;
        touchNotifySet.clear();
        gestureNotifySet.clear();
        droppedRecords = 0;
        queueDrops.clear();
        goneWindows.clear();
    }
};
