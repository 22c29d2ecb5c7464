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
// Counters, per report: "pipeline" and "bare" in nanoseconds (medians of
// the rounds), "ratio" the one divided by the other, "own" the median of the
// rounds' differences (the library's own work), "allocs" the calls of operator new during the pipeline's blocks,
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
#include "input/input_thread.h"
#include "pipeline_rig.h"
#include "qxtouch.h"
#include "round_medians.h"
#include "side_by_side_cases.h"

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
using bench::caseName;
using bench::CQXBareSequence;
using bench::Kind;
using bench::PlannedContact;
using bench::PlannedReport;
using scenario::Layout;
using sim::Service;

constexpr Layout layout = Layout::report0EEF;
// Iterations of two reports in one block. A client's queue keeps storage
// for 256 records when it is emptied; a block of 8 taps of 10 contacts
// queues 160 for a window, so what a block allocates is the pipeline's own,
// not a queue growing because its client has not fetched for 20 reports.
constexpr int blockIterations = 8;
constexpr int reportsPerBlock = 2 * blockIterations;
// Rounds before the counted ones: at least this many, and for at least
// this long, so that the clock and caches have settled.
constexpr int warmUpRounds = 50;
constexpr std::chrono::milliseconds warmUpTime{100};

// The services the pipeline calls for a report, as the desktop counts them.
struct CountedService {
    Service service;
    const char* name;
};
constexpr std::array<CountedService, 10> countedServices{{
    {Service::getRawInputData, "GetRawInputData"},
    {Service::defRawInputProc, "DefRawInputProc"},
    {Service::getTickCount, "GetTickCount"},
    {Service::windowFromPoint, "WindowFromPoint"},
    {Service::getWindowLongW, "GetWindowLongW"},
    {Service::getAncestor, "GetAncestor"},
    {Service::getWindowRect, "GetWindowRect"},
    {Service::ptInRect, "PtInRect"},
    {Service::screenToClient, "ScreenToClient"},
    {Service::postMessageW, "PostMessageW"},
}};
using Calls = std::array<std::uint64_t, countedServices.size()>;

Calls callsSoFar() {
    Calls calls{};
    for (std::size_t i = 0; i < countedServices.size(); ++i) {
        calls[i] = sim::desktop().serviceCalls(countedServices[i].service);
    }
    return calls;
}

Calls callsSince(const Calls& before) {
    Calls calls = callsSoFar();
    for (std::size_t i = 0; i < calls.size(); ++i) calls[i] -= before[i];
    return calls;
}

std::uint64_t total(const Calls& calls) {
    std::uint64_t sum = 0;
    for (std::uint64_t n : calls) sum += n;
    return sum;
}

// The rig of bench::Rig with what the input thread has around it: its
// window, whose user data is the manager, and the rig's windows owned by
// this thread, so that what is posted to them can be taken off again.
struct SideBySideRig {
    bench::Rig rig;
    os::WindowHandle inputWindow;

    SideBySideRig(int windows) : rig(Family0EEF, windows) {
        sim::desktop().setTickCount(5000);
        sim::WindowSpec spec;  // not visible: never under a point
        spec.rect = os::Rect{0, 0, 10, 10};
        inputWindow = sim::desktop().createWindow(spec);
        os::setWindowLongW(inputWindow, os::gwlUserData, reinterpret_cast<os::LongPtr>(&rig.manager.input));
        os::Message message{};
        for (os::WindowHandle w : rig.windows) {
            os::postMessageW(w, os::wmNull, 0, 0);
            os::getMessageW(&message, w, 0, 0);
        }
        sim::desktop().clearPostedMessages();
    }

    PlannedReport plan(int contacts, bool touching, bool down, std::int32_t shift) {
        PlannedReport report{
            sim::desktop().holdRawInputBlock(rig.block(layout, contacts, touching, shift)), {}, down, !touching, {}};
        for (int j = 0; j < contacts; ++j) {
            const int cell = static_cast<int>(static_cast<std::size_t>(j) % rig.cells.size());
            report.contacts.push_back(PlannedContact{bench::contactPoint(rig.cells, j, shift), j + 1, cell});
        }
        return report;
    }

    void send(const PlannedReport& report) {
        inputWindowProc(inputWindow, os::wmInput, os::rimInputSink,
                        static_cast<os::LParam>(static_cast<std::uint32_t>(report.block)));
    }

    // The clients' queues, the windows' messages and the desktop's list of
    // posts emptied.
    void drain() {
        rig.drain();
        std::size_t delivered = 0;
        for (const sim::PostedMessage& posted : sim::desktop().postedMessages()) delivered += posted.delivered ? 1 : 0;
        sim::desktop().clearPostedMessages();
        os::Message message{};
        for (std::size_t i = 0; i < delivered; ++i) os::getMessageW(&message, os::nullWindow, 0, 0);
    }
};

struct CaseResult {
    double pipelineNs, bareNs, ownNs, allocs, calls;
};
std::map<std::string, CaseResult> results;
bool callsDiffered = false;

void printCalls(const char* who, const Calls& calls) {
    std::fprintf(stderr, "  %-8s", who);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        std::fprintf(stderr, " %s %llu", countedServices[i].name, static_cast<unsigned long long>(calls[i]));
    }
    std::fprintf(stderr, "\n");
}

void BM_SideBySide(benchmark::State& state, Kind kind) {
    const auto contacts = static_cast<int>(state.range(0));
    const auto windowCount = static_cast<int>(state.range(1));
    SideBySideRig side(windowCount);
    CQXBareSequence bare(side.rig.windows, side.rig.touchWindows, side.rig.gestureWindows, side.inputWindow);
    const std::array<PlannedReport, 2> reports = bench::plannedReports(side, bare, kind, contacts);
    side.drain();

    bench::CQXRoundMedians medians;
    std::uint64_t allocations = 0;
    std::uint64_t calls = 0;
    std::int64_t rounds = 0;
    const auto round = [&](bool counted) {
        const Calls beforePipeline = callsSoFar();
        const std::uint64_t allocationsBefore = allocationsSoFar();
        const Clock::time_point pipelineStart = Clock::now();
        for (int i = 0; i < blockIterations; ++i) {
            side.send(reports[0]);
            side.send(reports[1]);
        }
        const Clock::time_point pipelineEnd = Clock::now();
        const std::uint64_t allocated = allocationsSoFar() - allocationsBefore;
        const Calls pipelineCalls = callsSince(beforePipeline);
        side.drain();

        const Calls beforeBare = callsSoFar();
        const Clock::time_point bareStart = Clock::now();
        for (int i = 0; i < blockIterations; ++i) {
            bare.run(reports[0]);
            bare.run(reports[1]);
        }
        const Clock::time_point bareEnd = Clock::now();
        const Calls bareCalls = callsSince(beforeBare);
        side.drain();

        if (bareCalls != pipelineCalls) {
            std::fprintf(stderr, "%s: the bare sequence's calls differ from the pipeline's in a block of %d reports\n",
                         caseName(kind, contacts, windowCount).c_str(), reportsPerBlock);
            printCalls("pipeline", pipelineCalls);
            printCalls("bare", bareCalls);
            callsDiffered = true;
            return false;
        }
        if (counted) {
            medians.add(std::chrono::duration<double, std::nano>(pipelineEnd - pipelineStart).count() / reportsPerBlock,
                        std::chrono::duration<double, std::nano>(bareEnd - bareStart).count() / reportsPerBlock);
            allocations += allocated;
            calls += total(pipelineCalls);
            ++rounds;
            state.SetIterationTime(
                std::chrono::duration<double>((pipelineEnd - pipelineStart) + (bareEnd - bareStart)).count());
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
    const CaseResult result{medians.pipelineNs(), medians.bareNs(), medians.ownNs(),
                            static_cast<double>(allocations) / reportCount, static_cast<double>(calls) / reportCount};
    results[caseName(kind, contacts, windowCount)] = result;
    state.counters["pipeline"] = result.pipelineNs;
    state.counters["bare"] = result.bareNs;
    state.counters["ratio"] = result.pipelineNs / result.bareNs;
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
    std::printf("\nper report, ns          pipeline      bare     ratio       own    allocs     calls\n");
    for (Kind kind : {Kind::move, Kind::tap}) {
        for (int contacts : {1, 10}) {
            for (int windows : {1, 8, 64}) {
                const std::string name = caseName(kind, contacts, windows);
                const auto found = results.find(name);
                if (found == results.end()) continue;
                const CaseResult& r = found->second;
                std::printf("%-22s %9.0f %9.0f %9.2f %9.0f %9.3f %9.1f\n", name.c_str(), r.pipelineNs, r.bareNs,
                            r.pipelineNs / r.bareNs, r.ownNs, r.allocs, r.calls);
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
