// What a client pays for its records: queued under the lock as routing does,
// then fetched (look-up and copy), and counted among many windows.
#include "api/touch_manager.h"
#include "clients/client_tables.h"
#include "platform/sim/desktop.h"
#include "routing/gone_windows.h"
#include "scenario/library_state.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_QueueAndFetchTouches(benchmark::State& state) {
    scenario::LibraryState manager;
    const os::WindowHandle window{0x10010};
    const auto batch = static_cast<std::uint32_t>(state.range(0));
    std::vector<TouchPoint> out(batch);
    manager.clients.registerWindow(window, false);
    for (auto _ : state) {
        {
            auto& queue = scenario::entriesOf(manager.clients).touch[window].queue;
            for (std::uint32_t i = 0; i < batch; ++i) {
                queue.push_back(TouchPoint{static_cast<std::int32_t>(i), 0, 1, 1, TOUCH_MOVE, i});
            }
        }
        benchmark::DoNotOptimize(manager.clients.fetchTouches(window, out.data(), batch));
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_QueueAndFetchTouches)->Arg(1)->Arg(10)->Arg(256);

void BM_TouchCountAmongManyWindows(benchmark::State& state) {
    scenario::LibraryState manager;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(state.range(0)); ++i) {
        manager.clients.registerWindow(os::WindowHandle{0x10010 + 4 * i}, false);
    }
    const os::WindowHandle probe{0x10010 + 4 * static_cast<std::uint32_t>(state.range(0) / 2)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.clients.touchCount(probe));
    }
}
BENCHMARK(BM_TouchCountAmongManyWindows)->Arg(1)->Arg(64);

// The look at every registered window that finds the destroyed ones, which
// the input thread takes at most once a second after a report: one IsWindow
// per entry, all of them live here, half of the windows registered for both
// roles.
void BM_LookForGoneWindows(benchmark::State& state) {
    sim::desktop().reset();
    scenario::LibraryState manager;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        sim::WindowSpec spec;
        spec.style = os::wsVisible;
        spec.rect = os::Rect{0, 0, 10, 10};
        const os::WindowHandle window = sim::desktop().createWindow(spec);
        manager.clients.registerWindow(window, false);
        if (i % 2 == 0) manager.clients.registerWindow(window, true);
    }
    std::uint32_t now = 0;
    for (auto _ : state) {
        now += 1000;
        forgetGoneWindows(manager.clients, manager.scratch.goneWindows, manager.scratch.queueDrops, now);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LookForGoneWindows)->Arg(64)->Arg(10000);

}  // namespace
