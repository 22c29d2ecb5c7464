// What a client pays for its records: queued under the lock as routing does,
// then fetched (look-up and copy), and counted among many windows.
#include "api/client_registry.h"
#include "core/touch_manager.h"
#include "platform/sim/desktop.h"
#include "routing/gone_windows.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_QueueAndFetchTouches(benchmark::State& state) {
    CQXTouchManager manager;
    const os::WindowHandle window{0x10010};
    const auto batch = static_cast<std::uint32_t>(state.range(0));
    std::vector<TouchPoint> out(batch);
    registerWindow(manager, window, false);
    for (auto _ : state) {
        {
            const CQXGuardLock lock(manager.guard, os::infinite);
            auto& queue = manager.touchClients[window].queue;
            for (std::uint32_t i = 0; i < batch; ++i) {
                queue.push_back(TouchPoint{static_cast<std::int32_t>(i), 0, 1, 1, TOUCH_MOVE, i});
            }
        }
        benchmark::DoNotOptimize(fetchTouches(manager, window, out.data(), batch));
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_QueueAndFetchTouches)->Arg(1)->Arg(10)->Arg(256);

void BM_TouchCountAmongManyWindows(benchmark::State& state) {
    CQXTouchManager manager;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(state.range(0)); ++i) {
        registerWindow(manager, os::WindowHandle{0x10010 + 4 * i}, false);
    }
    const os::WindowHandle probe{0x10010 + 4 * static_cast<std::uint32_t>(state.range(0) / 2)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(touchCount(manager, probe));
    }
}
BENCHMARK(BM_TouchCountAmongManyWindows)->Arg(1)->Arg(64);

// The look at every registered window that finds the destroyed ones, which
// the input thread takes at most once a second after a report: one IsWindow
// per entry, all of them live here, half of the windows registered for both
// roles.
void BM_LookForGoneWindows(benchmark::State& state) {
    sim::desktop().reset();
    CQXTouchManager manager;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        sim::WindowSpec spec;
        spec.style = os::wsVisible;
        spec.rect = os::Rect{0, 0, 10, 10};
        const os::WindowHandle window = sim::desktop().createWindow(spec);
        registerWindow(manager, window, false);
        if (i % 2 == 0) registerWindow(manager, window, true);
    }
    std::uint32_t now = 0;
    for (auto _ : state) {
        now += 1000;
        forgetGoneWindows(manager, now);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LookForGoneWindows)->Arg(64)->Arg(10000);

}  // namespace
