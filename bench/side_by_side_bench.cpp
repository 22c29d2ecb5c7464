// The library's own share of a report, side by side with the services it
// calls: the DLL's build of the core (no tools' observers) on the simulated
// desktop, fed through the input window's procedure as the message loop
// feeds it (WM_INPUT, GetRawInputData, DefRawInputProc), in blocks that
// alternate with blocks of the bare sequence of the same service calls for
// the same reports, made by a loop that does nothing else.
//
// Each round runs a block of the pipeline, then a block of the bare
// sequence, for the same reports; after each pair the calls of every
// counted service are compared, and a round whose bare sequence called any
// service a different number of times than the pipeline stops the
// benchmark with an error: the bare sequence then no longer stands for
// what the pipeline asks of the system. The critical sections the library
// takes are its own work and not in the bare sequence.
//
// Each round then runs a block of the fixed reference sequence
// (bench/reference_sequence.h: one client-point call per record, as the
// pipeline once called them), timed and not compared.
//
// Counters, per report: "pipeline" and "bare" in nanoseconds (medians of
// the rounds), "ratio" the one divided by the other, "ratio ref" the
// pipeline's divided by the reference's, "own" the median of the
// rounds' differences (the library's own work), "allocs" the heap allocations
// (operator new and the seam's heap) during the pipeline's blocks,
// "calls" the counted service calls. The program ends with a table of every
// case and the own work among 64 windows divided by that among one.
//
// The desktop's clock is frozen, so that the once-a-second checks (gone
// windows, dropped records) run in the first report only and every block
// makes the same calls. The windows' messages and the clients' queues are
// emptied between blocks, with the clock stopped, as clients that fetch
// would empty them.
//
// QXTOUCH_SIDE_BY_SIDE_ROUNDS sets the rounds of each case (default 1500).
#include "allocation_counter.h"
#include "bare_sequence.h"
#include "qxtouch.h"
#include "reference_sequence.h"
#include "round_medians.h"
#include "side_by_side_cases.h"
#include "side_by_side_rig.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench::Calls;
using bench::callsSince;
using bench::callsSoFar;
using bench::caseName;
using bench::CQXBareSequence;
using bench::CQXReferenceSequence;
using bench::Kind;
using bench::PlannedReport;
using bench::SideBySideRig;

// Iterations of two reports in one block. A client's queue keeps storage
// for at least 256 records when it is emptied; a block of 8 taps of 10 contacts
// queues 160 for a window, so what a block allocates is the pipeline's own,
// not a queue growing because its client has not fetched for 20 reports.
constexpr int blockIterations = 8;
constexpr int reportsPerBlock = 2 * blockIterations;
// Rounds before the counted ones: at least this many, and for at least
// this long, so that the clock and caches have settled.
constexpr int warmUpRounds = 50;
constexpr std::chrono::milliseconds warmUpTime{100};

struct CaseResult {
    double pipelineNs, bareNs, referenceNs, ownNs, allocs, calls;
};
std::map<std::string, CaseResult> results;
bool callsDiffered = false;

void BM_SideBySide(benchmark::State& state, Kind kind) {
    const auto contacts = static_cast<int>(state.range(0));
    const auto windowCount = static_cast<int>(state.range(1));
    SideBySideRig side(windowCount);
    CQXBareSequence bare(side.rig.windows, side.rig.touchWindows, side.rig.gestureWindows, side.inputWindow);
    CQXReferenceSequence reference(side.rig.windows, side.rig.touchWindows, side.rig.gestureWindows, side.inputWindow);
    const std::array<PlannedReport, 2> reports = bench::plannedReports(side, kind, contacts, bare, reference);
    side.drain();

    bench::CQXRoundMedians medians;
    std::uint64_t allocations = 0;
    std::uint64_t calls = 0;
    std::int64_t rounds = 0;
    const auto round = [&](bool counted) {
        const Calls beforePipeline = callsSoFar();
        const std::uint64_t allocationsBefore = allocationsSoFar();
        const double pipelineNs =
            bench::blockNsPerReport(reports, blockIterations, [&](const PlannedReport& r) { side.send(r); });
        const std::uint64_t allocated = allocationsSoFar() - allocationsBefore;
        const Calls pipelineCalls = callsSince(beforePipeline);
        side.drain();

        const Calls beforeBare = callsSoFar();
        const double bareNs =
            bench::blockNsPerReport(reports, blockIterations, [&](const PlannedReport& r) { bare.run(r); });
        const Calls bareCalls = callsSince(beforeBare);
        side.drain();

        // The fixed reference makes the calls of its day, which need not be
        // the pipeline's: it is timed, not compared.
        const double referenceNs =
            bench::blockNsPerReport(reports, blockIterations, [&](const PlannedReport& r) { reference.run(r); });
        side.drain();

        if (bareCalls != pipelineCalls) {
            std::fprintf(stderr, "%s: the bare sequence's calls differ from the pipeline's in a block of %d reports\n",
                         caseName(kind, contacts, windowCount).c_str(), reportsPerBlock);
            bench::printCalls("pipeline", pipelineCalls);
            bench::printCalls("bare", bareCalls);
            callsDiffered = true;
            return false;
        }
        if (counted) {
            medians.add(pipelineNs, bareNs, referenceNs);
            allocations += allocated;
            calls += bench::total(pipelineCalls);
            ++rounds;
            state.SetIterationTime((pipelineNs + bareNs + referenceNs) * reportsPerBlock * 1e-9);
        }
        return true;
    };
    const Clock::time_point warmUpStart = Clock::now();
    for (int i = 0; i < warmUpRounds || Clock::now() - warmUpStart < warmUpTime; ++i) {
        if (!round(false)) {
            state.SkipWithError("the bare sequence's calls differ from the pipeline's");
            return;
        }
    }
    for (auto _ : state) {
        if (!round(true)) {
            state.SkipWithError("the bare sequence's calls differ from the pipeline's");
            return;
        }
    }
    const double reportCount = static_cast<double>(rounds) * reportsPerBlock;
    const CaseResult result{medians.pipelineNs(),
                            medians.bareNs(),
                            medians.referenceNs(),
                            medians.ownNs(),
                            static_cast<double>(allocations) / reportCount,
                            static_cast<double>(calls) / reportCount};
    results[caseName(kind, contacts, windowCount)] = result;
    state.counters["pipeline"] = result.pipelineNs;
    state.counters["bare"] = result.bareNs;
    state.counters["ratio"] = result.pipelineNs / result.bareNs;
    state.counters["ratio ref"] = result.pipelineNs / result.referenceNs;
    state.counters["own"] = result.ownNs;
    state.counters["allocs"] = result.allocs;
    state.counters["calls"] = result.calls;
}

std::int64_t roundsPerCase() {
    const char* text = std::getenv("QXTOUCH_SIDE_BY_SIDE_ROUNDS");
    const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 ? value : 1500;
}

void registerCases() {
    for (Kind kind : {Kind::move, Kind::tap}) {
        benchmark::RegisterBenchmark(kind == Kind::move ? "BM_SideBySide/move" : "BM_SideBySide/tap", BM_SideBySide,
                                     kind)
            ->ArgsProduct({{1, 10}, {1, 8, 64}})
            ->ArgNames({"contacts", "windows"})
            ->UseManualTime()
            ->Iterations(roundsPerCase())
            ->Unit(benchmark::kMillisecond);
    }
}

void printTable() {
    if (results.empty()) return;
    std::printf(
        "\nper report, ns          pipeline      bare     ratio reference ratio ref       own    allocs     calls\n");
    for (Kind kind : {Kind::move, Kind::tap}) {
        for (int contacts : {1, 10}) {
            for (int windows : {1, 8, 64}) {
                const std::string name = caseName(kind, contacts, windows);
                const auto found = results.find(name);
                if (found == results.end()) continue;
                const CaseResult& r = found->second;
                std::printf("%-22s %9.0f %9.0f %9.2f %9.0f %9.2f %9.0f %9.3f %9.1f\n", name.c_str(), r.pipelineNs,
                            r.bareNs, r.pipelineNs / r.bareNs, r.referenceNs, r.pipelineNs / r.referenceNs, r.ownNs,
                            r.allocs, r.calls);
            }
        }
    }
    bench::printOwnRatios(results);
}

}  // namespace

int main(int argc, char** argv) {
    registerCases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return callsDiffered ? 1 : 0;
}
