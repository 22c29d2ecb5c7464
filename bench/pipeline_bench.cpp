// What one input report costs from its RAWINPUT block to the queued records
// and the notifications: the real pipeline (decoder, transform, routing,
// gesture tracks, classification, posts) on the simulated desktop, with 1 to
// 64 windows registered, touch and gesture windows mixed.
//
// "report" is the time per report and "contact" the time per decoded contact
// (sixty contacts come in hybrid frames of twelve reports); "allocs/report"
// counts the heap allocations (operator new and the seam's heap) per report
// inside the timed loop. The client queues are discarded every so many
// iterations, with the clock stopped, as a client that fetches would empty
// them.
#include "allocation_counter.h"
#include "pipeline_rig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

using bench::familyOf;
using bench::Rig;
using scenario::Layout;

// Iterations between two discards of the client queues.
constexpr std::int64_t drainEvery = 256;

// The blocks of one moment: one report, or the reports of a hybrid frame.
using Frame = std::vector<std::vector<std::uint8_t>>;

void sendFrame(Rig& rig, const Frame& frame) {
    for (const std::vector<std::uint8_t>& block : frame) rig.send(block);
}

// Runs `oneIteration` (which sends `reportsPerIteration` reports holding
// `contactsPerIteration` contacts) in the timed loop, discarding the queues
// now and then with the clock stopped, and sets the counters.
template <typename Iteration>
void timedLoop(benchmark::State& state, Rig& rig, int reportsPerIteration, int contactsPerIteration,
               Iteration oneIteration) {
    // One round before the clock starts, so that queues, tracks and sets
    // have grown to what a round needs.
    for (std::int64_t i = 0; i < drainEvery; ++i) oneIteration();
    rig.drain();
    std::uint64_t counted = 0;
    std::uint64_t since = allocationsSoFar();
    std::int64_t sinceDrain = 0;
    for (auto _ : state) {
        oneIteration();
        if (++sinceDrain == drainEvery) {
            counted += allocationsSoFar() - since;
            state.PauseTiming();
            rig.drain();
            sinceDrain = 0;
            state.ResumeTiming();
            since = allocationsSoFar();
        }
    }
    counted += allocationsSoFar() - since;
    const double reports = static_cast<double>(state.iterations()) * reportsPerIteration;
    using benchmark::Counter;
    state.counters["report"] = Counter(reportsPerIteration, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["contact"] =
        Counter(static_cast<double>(contactsPerIteration), Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["allocs/report"] = Counter(static_cast<double>(counted) / reports);
}

// A tap of every contact: one report puts them down, the next lifts them,
// so each contact yields a down and an up record, and each gesture window
// under a contact a begin and an end event.
void BM_PipelineTap(benchmark::State& state, Layout layout) {
    const auto contacts = static_cast<int>(state.range(0));
    Rig rig(familyOf(layout), static_cast<int>(state.range(1)));
    const Frame downs = rig.frameBlocks(layout, contacts, true, 0);
    const Frame ups = rig.frameBlocks(layout, contacts, false, 0);
    timedLoop(state, rig, static_cast<int>(downs.size() + ups.size()), 2 * contacts, [&] {
        sendFrame(rig, downs);
        sendFrame(rig, ups);
    });
}

// Contacts that are down already, moving two pixels to and fro: every
// report is a move for each contact, and every 26th sample a gesture slice.
void moveToAndFro(benchmark::State& state, Rig& rig, Layout layout, int contacts) {
    const Frame here = rig.frameBlocks(layout, contacts, true, 0);
    const Frame there = rig.frameBlocks(layout, contacts, true, 2);
    sendFrame(rig, here);
    timedLoop(state, rig, static_cast<int>(here.size() + there.size()), 2 * contacts, [&] {
        sendFrame(rig, there);
        sendFrame(rig, here);
    });
}

void BM_PipelineMove(benchmark::State& state, Layout layout) {
    const auto contacts = static_cast<int>(state.range(0));
    Rig rig(familyOf(layout), static_cast<int>(state.range(1)));
    moveToAndFro(state, rig, layout, contacts);
}

// The same moves on a digitizer whose configuration gives a calibration (a
// panel slightly scaled, sheared and offset against its display), next to
// the uncalibrated one of BM_PipelineMove: the cost of the map per report.
void BM_PipelineMoveCalibrated(benchmark::State& state, Layout layout) {
    const auto contacts = static_cast<int>(state.range(0));
    Rig rig(familyOf(layout), static_cast<int>(state.range(1)));
    DigitizerInfo& info = rig.manager.deviceTable[rig.device];
    info.calibrated = true;
    const double calibration[6] = {0.98, 0.01, 0.01, 0.0, 0.99, 0.005};
    std::copy(std::begin(calibration), std::end(calibration), std::begin(info.calibration));
    moveToAndFro(state, rig, layout, contacts);
}

// Ten contacts moving over one window, registered for touches and gestures,
// whose client never fetches: every report would queue ten touches for it.
// A fixed number of reports, so that runs compare; "queued" is what its
// queues hold at the end, "MB queued" the bytes of those records.
void BM_PipelineNeverFetched(benchmark::State& state) {
    constexpr int contacts = 10;
    Rig rig(Family0EEF, 1);
    const std::vector<std::uint8_t> here = rig.block(Layout::report0EEF, contacts, true, 0);
    const std::vector<std::uint8_t> there = rig.block(Layout::report0EEF, contacts, true, 2);
    rig.send(here);
    const std::uint64_t since = allocationsSoFar();
    for (auto _ : state) {
        rig.send(there);
        rig.send(here);
    }
    const std::uint64_t counted = allocationsSoFar() - since;
    const TouchClient& touches = scenario::entriesOf(rig.manager.clients).touch.at(rig.touchWindows.front());
    const GestureClient& gestures = scenario::entriesOf(rig.manager.clients).gesture.at(rig.gestureWindows.front());
    using benchmark::Counter;
    state.counters["report"] = Counter(2, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["allocs/report"] =
        Counter(static_cast<double>(counted) / (2.0 * static_cast<double>(state.iterations())));
    state.counters["queued"] = Counter(static_cast<double>(touches.queue.size() + gestures.queue.size()));
    state.counters["MB queued"] = Counter(
        static_cast<double>(touches.queue.size() * sizeof(TouchPoint) + gestures.queue.size() * sizeof(GestureEvent)) /
        1e6);
}

// Report 16 of family 0x0596 carries ten slots, but contact numbers above 5
// are not accepted: six contacts are the most one of its reports delivers.
BENCHMARK_CAPTURE(BM_PipelineTap, 0EEF, Layout::report0EEF)
    ->ArgsProduct({{1, 3, 10}, {1, 8, 64}})
    ->ArgNames({"contacts", "windows"});
BENCHMARK_CAPTURE(BM_PipelineTap, 0596_16, Layout::report0596Id16)
    ->ArgsProduct({{1, 3, 6}, {1, 8, 64}})
    ->ArgNames({"contacts", "windows"});
BENCHMARK_CAPTURE(BM_PipelineMove, 0EEF, Layout::report0EEF)
    ->ArgsProduct({{1, 3, 10}, {1, 8, 64}})
    ->ArgNames({"contacts", "windows"});
BENCHMARK_CAPTURE(BM_PipelineMove, 0596_16, Layout::report0596Id16)
    ->ArgsProduct({{1, 3, 6}, {1, 8, 64}})
    ->ArgNames({"contacts", "windows"});
BENCHMARK_CAPTURE(BM_PipelineMoveCalibrated, 0EEF, Layout::report0EEF)
    ->ArgsProduct({{1, 3, 10}, {1, 8, 64}})
    ->ArgNames({"contacts", "windows"});
BENCHMARK_CAPTURE(BM_PipelineMoveCalibrated, 0596_16, Layout::report0596Id16)
    ->ArgsProduct({{1, 3, 6}, {1, 8, 64}})
    ->ArgNames({"contacts", "windows"});
// Sixty fingers on a 0x0EEF panel whose report holds five: each moment is a
// hybrid frame of twelve reports.
BENCHMARK_CAPTURE(BM_PipelineTap, 0EEF_6_hybrid, Layout::panel0EEFId6)
    ->ArgsProduct({{60}, {1, 8, 64}})
    ->ArgNames({"contacts", "windows"});
BENCHMARK_CAPTURE(BM_PipelineMove, 0EEF_6_hybrid, Layout::panel0EEFId6)
    ->ArgsProduct({{60}, {1, 8, 64}})
    ->ArgNames({"contacts", "windows"});
// Ten thousand registered windows: a down or a move looks at the one under
// its point, an up is delivered to every touch window.
BENCHMARK_CAPTURE(BM_PipelineTap, 0EEF_many_windows, Layout::report0EEF)
    ->Args({1, 10000})
    ->ArgNames({"contacts", "windows"});
BENCHMARK_CAPTURE(BM_PipelineMove, 0EEF_many_windows, Layout::report0EEF)
    ->Args({1, 10000})
    ->ArgNames({"contacts", "windows"});
// 10^5 iterations of two reports: two million touches offered to the window.
BENCHMARK(BM_PipelineNeverFetched)->Iterations(100000);

}  // namespace
