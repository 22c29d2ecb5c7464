// The per-message cost of finding a block's reports and handing them on.
#include "input/raw_input_dispatch.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

std::uint64_t decoded = 0;

void countReport(CQXTouchManager&, os::DeviceHandle, const std::uint8_t* report, std::uint32_t) {
    decoded += report[0];
}

void BM_DispatchBatchedBlock(benchmark::State& state) {
    CQXTouchManager manager;
    const os::DeviceHandle device{0x10};
    manager.deviceTable[device].family = Family0EEF;
    const auto reports = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t size = 62;
    std::vector<std::uint8_t> block(24 + std::size_t{reports} * size, 1);
    const std::uint32_t words[6] = {os::rimTypeHid, static_cast<std::uint32_t>(block.size()), 0x10, 1, size, reports};
    std::memcpy(block.data(), words, sizeof(words));
    const ReportDecoders decoders{&countReport, &countReport};
    for (auto _ : state) {
        dispatchRawInput(manager, block.data(), block.size(), decoders);
    }
    benchmark::DoNotOptimize(decoded);
    state.SetItemsProcessed(state.iterations() * reports);
}
BENCHMARK(BM_DispatchBatchedBlock)->Arg(1)->Arg(8);

}  // namespace
