// Turning the tracks of gesture windows into gesture events.
#pragma once

#include "core/touch_manager.h"
#include "qxtouch.h"
#include "routing/stroke_classifier.h"

#include <cstddef>
#include <cstdint>

// Classifies every track that ended with an up or holds 26 samples or more,
// queues its begin, update or end events, empties it, and marks its window
// for a QXM_GESTUREDATA. Runs once after every report; takes the manager's
// lock once.
void classifyGestures(CQXTouchManager& manager);

// One classified slice of a track, as an observer sees it.
struct ClassifiedSlice {
    os::WindowHandle window;
    std::int32_t contactId;
    const ContactTrack& samples;  // the slice, oldest first, in the window's client coordinates
    const StrokeReasoning& reasoning;
    std::int32_t code;
    const GestureEvent* events;  // what the slice queued, in queue order
    std::size_t eventCount;      // 0 to 2; fewer than meant when memory ran out
};

// Sees every slice that classifyGestures classifies, so that a host tool can
// show why a stroke got its code. It runs on the input thread, under the
// manager's lock: it must not call the exported functions, and it must not
// throw.
class CQXClassificationObserver {
public:
    virtual void classified(const ClassifiedSlice& slice) noexcept = 0;

protected:
    ~CQXClassificationObserver() = default;
};

// Installs the observer from the next pass on; null (the default) removes it,
// and then no reasoning is gathered at all. The observer must outlive every
// pass that may have read it: remove it, then wait until the input thread is
// idle or stopped, before destroying it.
void observeClassification(CQXClassificationObserver* observer) noexcept;
