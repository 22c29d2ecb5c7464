// What a recording costs per report line: writing 62-byte reports and
// reading them back, the way a capture tool and replay stream them.
#include "recording/recording.h"
#include "scenario/reports.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

// Both benchmarks multiply their iterations by this, so their item rates count reports, not whole
// files.
constexpr std::int64_t reportsPerFile = 1000;

recording::RecordedDesktop oneDigitizer() {
    recording::RecordedDesktop desktop;
    desktop.monitors = {{L"\\\\.\\DISPLAY1", os::Rect{0, 0, 1920, 1080}, true, 0, true}};
    // The name "panel" is the one reportAt gives its reports; change both together.
    desktop.digitizers = {{"panel", os::rimTypeHid, 0x0D, 0x04, 0x0596, 0x0500, 0x0100, "\\\\?\\HID#VID_0596&PID_0500#1"}};
    return desktop;
}

recording::RecordedReport reportAt(std::int64_t k) {
    // Each report differs from the last: raw runs from 4096 at k = 0 to 20080 at k = 999, and
    // would wrap past 16 bits from k = 3840.
    const auto raw = static_cast<std::uint16_t>(0x1000 + 16 * k);
    return {static_cast<std::uint32_t>(10 * k), "panel", scenario::encodeReport0596(19, {{0, true, raw, raw}})};
}

void BM_RecordingWrite(benchmark::State& state) {
    const recording::RecordedDesktop desktop = oneDigitizer();
    for (auto _ : state) {
        std::ostringstream file;
        recording::CQXRecordingWriter writer(file, desktop, false);
        // Building and encoding each report is inside the timed loop, so it counts towards the
        // write time.
        for (std::int64_t k = 0; k < reportsPerFile; ++k) writer.write(reportAt(k));
        benchmark::DoNotOptimize(file.tellp());
    }
    state.SetItemsProcessed(state.iterations() * reportsPerFile);
}
BENCHMARK(BM_RecordingWrite);

void BM_RecordingRead(benchmark::State& state) {
    std::ostringstream written;
    {
        // The inner scope destroys the writer before the text is taken from its stream.
        recording::CQXRecordingWriter writer(written, oneDigitizer(), false);
        for (std::int64_t k = 0; k < reportsPerFile; ++k) writer.write(reportAt(k));
    }
    const std::string text = written.str();
    for (auto _ : state) {
        std::istringstream file(text);
        recording::CQXRecordingReader reader(file);
        // Summing the sizes uses every report read, and DoNotOptimize keeps that sum alive.
        std::size_t bytes = 0;
        while (const auto report = reader.next()) bytes += report->bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * reportsPerFile);
    // Bytes are those of the recording's text, not the decoded report bytes summed above.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RecordingRead);

}  // namespace
