/*
 * Copies classified slices on the thread that delivers them and hands them on through take().
 * classified() builds its copy before it locks the mutex that guards pending_ and lost_, so take()
 * does not wait while samples are copied.
 */
#include "slice_collector.h"

#include <algorithm>

namespace replay {

CQXSliceCollector::CQXSliceCollector() { observeClassification(this); }

CQXSliceCollector::~CQXSliceCollector() { observeClassification(nullptr); }

void CQXSliceCollector::classified(const ClassifiedSlice& slice) noexcept {
    try {
        ObservedSlice copy;
        copy.window = slice.window;
        copy.contactId = slice.contactId;
        copy.samples.assign(slice.samples.begin(), slice.samples.end());
        copy.reasoning = slice.reasoning;
        copy.code = slice.code;
        // The count is capped at the two events the copy has room for, so a count of 3 would store
        // 2.
        copy.eventCount = std::min(slice.eventCount, copy.events.size());
        std::copy_n(slice.events, copy.eventCount, copy.events.begin());
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(std::move(copy));
    } catch (...) {
        // The event still reaches its window; it is printed without its reasons.
        const std::lock_guard<std::mutex> lock(mutex_);
        lost_ = true;
    }
}

bool CQXSliceCollector::take(std::vector<ObservedSlice>& slices) {
    slices.clear();
    const std::lock_guard<std::mutex> lock(mutex_);
    slices.swap(pending_);
    const bool complete = !lost_;
    lost_ = false;
    return complete;
}

}  // namespace replay
