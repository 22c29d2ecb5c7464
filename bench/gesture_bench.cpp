// What gestures cost per sample: a 60-sample stroke fed to a gesture
// window's track one report at a time, as the tracks receive it, with a
// classification pass after each report; and one slice through the
// classifier alone.
#include "api/touch_manager.h"
#include "routing/gesture_classification.h"
#include "routing/stroke_classifier.h"
#include "scenario/library_state.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t strokeLength = 60;

// Right and ever more steeply down, so that every slice (26, 26 and 8
// samples) is a diagonal and pays for its chord test.
TouchPoint strokeSample(std::int32_t k) {
    const std::int32_t state = k == 0 ? TOUCH_DOWN : k == strokeLength - 1 ? TOUCH_UP : TOUCH_MOVE;
    return TouchPoint{100 + 3 * k, 100 + (k * k) / 10, 0x20001u, 1, state, 1000u + 8u * static_cast<std::uint32_t>(k)};
}

void BM_GestureStrokeThroughClassification(benchmark::State& state) {
    scenario::LibraryState manager;
    const os::WindowHandle window{0x10010};
    std::vector<TouchPoint> stroke;
    for (std::int32_t k = 0; k < strokeLength; ++k) {
        stroke.push_back(strokeSample(k));
    }
    { scenario::entriesOf(manager.clients).gesture[window]; }
    for (auto _ : state) {
        for (const TouchPoint& sample : stroke) {
            {
                ContactTrack& track = scenario::entriesOf(manager.clients).gesture[window].tracks[contactKeyOf(sample)];
                if ((sample.state & TOUCH_DOWN) != 0) {
                    track.clear();
                }
                track.push_back(sample);
            }
            classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);
            manager.scratch.gestureNotifySet.clear();  // as the notification that follows does
        }
        GestureClient& client = scenario::entriesOf(manager.clients).gesture[window];
        benchmark::DoNotOptimize(client.queue.size());
        client.queue.clear();  // as a client's fetch does
    }
    state.SetItemsProcessed(state.iterations() * strokeLength);
    state.counters["per_sample"] =
        benchmark::Counter(strokeLength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GestureStrokeThroughClassification);

void BM_GestureClassifyStrokeSlice(benchmark::State& state) {
    ContactTrack slice;
    for (std::int32_t k = 0; k < 26; ++k) {
        slice.push_back(strokeSample(k));
    }
    for (auto _ : state) {
        float value = 0.0f;
        benchmark::DoNotOptimize(classifyStroke(slice, value));
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * 26);
}
BENCHMARK(BM_GestureClassifyStrokeSlice);

}  // namespace
