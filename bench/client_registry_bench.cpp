// What a client pays for its records: queued under the lock as routing does,
// then fetched (look-up and copy), and counted among many windows.
#include "api/client_registry.h"
#include "api/touch_manager.h"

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

}  // namespace
