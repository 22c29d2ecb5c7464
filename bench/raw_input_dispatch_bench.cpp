// The per-message cost of finding a block's reports and running each through
// the pipeline, with no window registered: the floor under every report.
#include "input/raw_input_dispatch.h"
#include "platform/sim/raw_input_block.h"
#include "scenario/library_state.h"
#include "scenario/reports.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_DispatchBatchedBlock(benchmark::State& state) {
    scenario::LibraryState manager;
    const os::DeviceHandle device{0x10};
    manager.deviceTable[device].family = Family0EEF;
    const auto reports = static_cast<std::size_t>(state.range(0));
    // Reports without contacts: only the finding and the passes are measured.
    const std::vector<scenario::Bytes> batch(reports, scenario::encodeReport0EEF({}));
    const std::vector<std::uint8_t> block = sim::rawHidBlock(device, batch);
    for (auto _ : state) {
        dispatchRawInput(manager.input, block.data(), block.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(reports));
}
BENCHMARK(BM_DispatchBatchedBlock)->Arg(1)->Arg(8);

}  // namespace
