// What one input report costs from its RAWINPUT block to the queued records
// and the notifications: the real pipeline (decoder, transform, routing,
// gesture tracks, classification, posts) on the simulated desktop, with 1 to
// 64 windows registered, touch and gesture windows mixed.
//
// "report" is the time per report and "contact" the time per decoded contact;
// "allocs/report" counts the calls of operator new per report inside the
// timed loop. The client queues are discarded every so many iterations, with
// the clock stopped, as a client that fetches would empty them.
#include "api/client_registry.h"
#include "core/touch_manager.h"
#include "input/raw_input_dispatch.h"
#include "platform/sim/desktop.h"
#include "platform/sim/raw_input_block.h"
#include "scenario/catalogue.h"

#include <algorithm>
#include <iterator>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

// ------------------------------------------------------ counting allocator

namespace {
std::atomic<std::uint64_t> allocations{0};
}  // namespace

void* operator new(std::size_t bytes) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(bytes != 0 ? bytes : 1)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(bytes != 0 ? bytes : 1);
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

using scenario::Layout;

constexpr std::int32_t screenWidth = 1920;
constexpr std::int32_t screenHeight = 1080;
// Iterations between two discards of the client queues.
constexpr std::int64_t drainEvery = 256;

// A manager of the benchmark's own with one digitizer on a 1920 x 1080
// monitor and `count` windows tiling the monitor, registered for touches,
// for gestures or for both in turn.
struct Rig {
    CQXTouchManager manager;
    os::DeviceHandle device{0x10};
    std::vector<os::Rect> cells;
    std::vector<os::WindowHandle> touchWindows;
    std::vector<os::WindowHandle> gestureWindows;

    Rig(DigitizerFamily family, int count) {
        sim::desktop().reset();
        DigitizerInfo& info = manager.deviceTable[device];
        info.family = family;
        info.monitorRect = os::Rect{0, 0, screenWidth, screenHeight};
        int columns = 1;
        while (columns * columns < count) ++columns;
        const int rows = (count + columns - 1) / columns;
        for (int i = 0; i < count; ++i) {
            const std::int32_t w = screenWidth / columns;
            const std::int32_t h = screenHeight / rows;
            sim::WindowSpec spec;
            spec.style = os::wsVisible;
            spec.rect = os::Rect{(i % columns) * w, (i / columns) * h, (i % columns + 1) * w, (i / columns + 1) * h};
            cells.push_back(spec.rect);
            const os::WindowHandle window = sim::desktop().createWindow(spec);
            if (i % 3 != 2) {
                registerWindow(manager, window, false);
                touchWindows.push_back(window);
            }
            if (i % 3 != 1) {
                registerWindow(manager, window, true);
                gestureWindows.push_back(window);
            }
        }
    }

    // What a client that discards its records does.
    void drain() {
        for (os::WindowHandle w : touchWindows) discardTouches(manager, w);
        for (os::WindowHandle w : gestureWindows) discardGestures(manager, w);
    }

    // The block of one report: contact j near the middle of window j (of
    // the window count), a few pixels apart when windows are fewer than
    // contacts; `shift` pixels to the right of that.
    std::vector<std::uint8_t> block(Layout layout, int contacts, bool touching, std::int32_t shift) const {
        std::vector<scenario::Contact> slots;
        for (int j = 0; j < contacts; ++j) {
            const os::Rect& cell = cells[static_cast<std::size_t>(j) % cells.size()];
            const std::int32_t spread = 9 * (j / static_cast<int>(cells.size()));
            const std::int32_t x = (cell.left + cell.right) / 2 + spread + shift;
            const std::int32_t y = (cell.top + cell.bottom) / 2 + spread;
            slots.push_back(scenario::Contact{static_cast<std::uint8_t>(j), touching,
                                              scenario::rawForPixel(layout, screenWidth, x),
                                              scenario::rawForPixel(layout, screenHeight, y)});
        }
        return sim::rawHidBlock(device, {scenario::encodeReport(layout, slots)});
    }

    void send(const std::vector<std::uint8_t>& bytes) { dispatchRawInput(manager, bytes.data(), bytes.size()); }
};

DigitizerFamily familyOf(Layout layout) { return layout == Layout::report0EEF ? Family0EEF : Family0596; }

// Runs `oneIteration` (which sends `reportsPerIteration` reports) in the
// timed loop, discarding the queues now and then with the clock stopped,
// and sets the counters.
template <typename Iteration>
void timedLoop(benchmark::State& state, Rig& rig, int reportsPerIteration, int contacts, Iteration oneIteration) {
    // One round before the clock starts, so that queues, tracks and sets
    // have grown to what a round needs.
    for (std::int64_t i = 0; i < drainEvery; ++i) oneIteration();
    rig.drain();
    std::uint64_t counted = 0;
    std::uint64_t since = allocations.load(std::memory_order_relaxed);
    std::int64_t sinceDrain = 0;
    for (auto _ : state) {
        oneIteration();
        if (++sinceDrain == drainEvery) {
            counted += allocations.load(std::memory_order_relaxed) - since;
            state.PauseTiming();
            rig.drain();
            sinceDrain = 0;
            state.ResumeTiming();
            since = allocations.load(std::memory_order_relaxed);
        }
    }
    counted += allocations.load(std::memory_order_relaxed) - since;
    const double reports = static_cast<double>(state.iterations()) * reportsPerIteration;
    using benchmark::Counter;
    state.counters["report"] = Counter(reportsPerIteration, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["contact"] =
        Counter(static_cast<double>(reportsPerIteration) * contacts, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["allocs/report"] = Counter(static_cast<double>(counted) / reports);
}

// A tap of every contact: one report puts them down, the next lifts them,
// so each contact yields a down and an up record, and each gesture window
// under a contact a begin and an end event.
void BM_PipelineTap(benchmark::State& state, Layout layout) {
    const auto contacts = static_cast<int>(state.range(0));
    Rig rig(familyOf(layout), static_cast<int>(state.range(1)));
    const std::vector<std::uint8_t> downs = rig.block(layout, contacts, true, 0);
    const std::vector<std::uint8_t> ups = rig.block(layout, contacts, false, 0);
    timedLoop(state, rig, 2, contacts, [&] {
        rig.send(downs);
        rig.send(ups);
    });
}

// Contacts that are down already, moving two pixels to and fro: every
// report is a move for each contact, and every 26th sample a gesture slice.
void BM_PipelineMove(benchmark::State& state, Layout layout) {
    const auto contacts = static_cast<int>(state.range(0));
    Rig rig(familyOf(layout), static_cast<int>(state.range(1)));
    const std::vector<std::uint8_t> here = rig.block(layout, contacts, true, 0);
    const std::vector<std::uint8_t> there = rig.block(layout, contacts, true, 2);
    rig.send(here);
    timedLoop(state, rig, 2, contacts, [&] {
        rig.send(there);
        rig.send(here);
    });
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
    const std::vector<std::uint8_t> here = rig.block(layout, contacts, true, 0);
    const std::vector<std::uint8_t> there = rig.block(layout, contacts, true, 2);
    rig.send(here);
    timedLoop(state, rig, 2, contacts, [&] {
        rig.send(there);
        rig.send(here);
    });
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
    const std::uint64_t since = allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        rig.send(there);
        rig.send(here);
    }
    const std::uint64_t counted = allocations.load(std::memory_order_relaxed) - since;
    const TouchClient& touches = rig.manager.touchClients.at(rig.touchWindows.front());
    const GestureClient& gestures = rig.manager.gestureClients.at(rig.gestureWindows.front());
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
