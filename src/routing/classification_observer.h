// Watching classifyGestures from a host tool: every slice it classifies, with
// the steps that gave the slice its code. Only the tools' build of the core
// (QXTOUCH_TOOL_SERVICES) has an observer; in the DLL's build the watch below
// is empty and classifyGestures runs as if nobody ever looked.
#pragma once

#include "clients/client_entries.h"
#include "platform/os.h"
#include "qxtouch.h"
#include "routing/stroke_classifier.h"

#include <cstddef>
#include <cstdint>

#ifdef QXTOUCH_TOOL_SERVICES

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
// client tables' lock: it must not call the exported functions, and it must not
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

// The observer installed now, or null.
CQXClassificationObserver* classificationObserver() noexcept;

// One pass of classifyGestures as its observer sees it. The observer is read
// once, when the pass begins; without one no reasoning is gathered.
class CQXClassificationWatch {
public:
    CQXClassificationWatch() noexcept : observer_(classificationObserver()) {}

    // classifyStroke, keeping its steps when someone watches. Begins a slice.
    std::int32_t classify(const ContactTrack& track, float& value) {
        count_ = 0;
        return classifyStroke(track, value, observer_ != nullptr ? &reasoning_ : nullptr);
    }

    // An event of the slice, kept for the observer when it was stored.
    void note(const GestureEvent& event, bool stored) noexcept {
        if (stored) {
            events_[count_++] = event;
        }
    }

    // The slice is done: the observer sees it.
    void classified(os::WindowHandle window, std::int32_t contactId, const ContactTrack& track,
                    std::int32_t code) noexcept {
        if (observer_ != nullptr) {
            observer_->classified(ClassifiedSlice{window, contactId, track, reasoning_, code, events_, count_});
        }
    }

private:
    CQXClassificationObserver* const observer_;
    StrokeReasoning reasoning_;
    GestureEvent events_[2]{};
    std::size_t count_ = 0;
};

#else

// Nobody watches the DLL's classification.
class CQXClassificationWatch {
public:
    std::int32_t classify(const ContactTrack& track, float& value) { return classifyStroke(track, value); }
    void note(const GestureEvent&, bool) noexcept {}
    void classified(os::WindowHandle, std::int32_t, const ContactTrack&, std::int32_t) noexcept {}
};

#endif
