// Collects the classifier's slices on the input thread for the replay's own
// thread, which matches them to the gesture events it fetches.
#pragma once

#include "qxtouch.h"
#include "routing/classification_observer.h"
#include "routing/gesture_classification.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace replay {

// One classified slice, copied out of the library's pass.
struct ObservedSlice {
    os::WindowHandle window{};
    std::int32_t contactId = 0;
    std::vector<TouchPoint> samples;
    StrokeReasoning reasoning;
    std::int32_t code = 0;
    std::array<GestureEvent, 2> events{};
    std::size_t eventCount = 0;
};

class CQXSliceCollector final : public CQXClassificationObserver {
public:
    // Installs itself as the library's observer; the destructor removes it.
    // Destroy it only while the input thread is idle or stopped.
    CQXSliceCollector();
    ~CQXSliceCollector();
    CQXSliceCollector(const CQXSliceCollector&) = delete;
    CQXSliceCollector& operator=(const CQXSliceCollector&) = delete;

    void classified(const ClassifiedSlice& slice) noexcept override;

    // Hands over what was collected since the last call, oldest first, and
    // empties the collection. `slices` is replaced. False when some slice
    // could not be copied (memory ran out).
    bool take(std::vector<ObservedSlice>& slices);

private:
    std::mutex mutex_;
    std::vector<ObservedSlice> pending_;
    bool lost_ = false;
};

}  // namespace replay
