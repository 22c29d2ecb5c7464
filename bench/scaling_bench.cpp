// How a report's cost grows with the windows and the contacts: the DLL's
// build of the core on the simulated desktop, fed through the input window's
// procedure as in the side-by-side benchmark, over 1, 8, 64, 1,000 and
// 10,000 windows and 1, 10 and 60 contacts, moves and taps. A moment of 1 or
// 10 contacts is one report; one of 60 is the hybrid frame of a 0x0EEF
// panel of report 6, twelve reports of five slots.
//
// Each round runs the same reports three ways: the pipeline, the bare
// sequence (bare_sequence.h, which follows the library's calls) and the
// fixed reference (reference_sequence.h, one client-point call per record,
// which does not). Every 16 reports the clients' queues are emptied, as a
// client that fetches every 16 reports would empty them, with the clock
// stopped. The bare sequence must call every counted service as often as
// the pipeline does, or the program ends with an error; a bare sequence
// that cannot hold the case's contacts is left out, and the own work is then
// taken against the reference where the reference's calls are the
// pipeline's (marked "ref"), and not given where they are not.
//
// Per moment (a report, or the frame of 60 contacts), in nanoseconds,
// medians of the rounds: the pipeline, the bare sequence and its ratio, the
// reference and its ratio, the own work (the median of the rounds'
// differences); then the heap allocations per report (operator new and the
// seam's heap) and the counted service calls per moment. Then the own work
// among N windows divided by that among one.
//
// A case runs QXTOUCH_SCALING_ROUNDS rounds (400 by default) or as many as
// fit in QXTOUCH_SCALING_SECONDS (2 by default), and at least 11: the cases
// of 10,000 windows take fewer rounds. An argument runs only the cases whose
// name holds it ("windows:1000", "tap/contacts:60"). Rounds that are not
// counted come first: at least three, 50 ms, and as many as hold a moving
// stroke's first slice, so that the counted rounds see the steady state.
#include "allocation_counter.h"
#include "bare_sequence.h"
#include "reference_sequence.h"
#include "round_medians.h"
#include "routing/gesture_classification.h"
#include "side_by_side_cases.h"
#include "side_by_side_rig.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using bench::Calls;
using bench::callsSince;
using bench::callsSoFar;
using bench::caseName;
using bench::CQXBareSequence;
using bench::CQXReferenceSequence;
using bench::Kind;
using bench::PlannedReport;
using bench::SideBySideRig;
using Clock = std::chrono::steady_clock;
using scenario::Layout;

constexpr int reportsBetweenFetches = 16;
constexpr int warmUpRounds = 3;
constexpr std::chrono::milliseconds warmUpTime{50};
// And at least this many moments: a moving contact's first slice (its track
// classified, its window's first gesture events queued and its gesture
// opened) and one more, so that what a stroke makes once is made before the
// counted rounds. Among 10,000 windows three rounds of a 60-contact frame
// are twelve moments, and the allocations of the first slice fell in the
// counted rounds.
constexpr int warmUpMoments = static_cast<int>(sliceLength) + 2;
constexpr int fewestRounds = 11;
constexpr int windowCounts[] = {1, 8, 64, 1000, 10000};
constexpr int contactCounts[] = {1, 10, 60};

// Sixty contacts take the hybrid frames of a panel whose report holds five.
Layout layoutFor(int contacts) { return contacts > 10 ? Layout::panel0EEFId6 : Layout::report0EEF; }

// The reports of a round: the two moments of the case in turn, as many as
// make whole fetches of 16 reports and an even count of moments.
std::vector<const PlannedReport*> roundOf(const std::vector<PlannedReport>& first,
                                          const std::vector<PlannedReport>& second) {
    int moments = 2;
    while ((moments * static_cast<int>(first.size())) % reportsBetweenFetches != 0) moments += 2;
    std::vector<const PlannedReport*> reports;
    for (int m = 0; m < moments; ++m) {
        for (const PlannedReport& report : m % 2 == 0 ? first : second) reports.push_back(&report);
    }
    return reports;
}

struct CaseResult {
    bool bareRan, ownFromReference, ownGiven;
    double pipelineNs, bareNs, referenceNs, ownNs, allocsPerReport, callsPerMoment;
};

// One way of making a round's calls, 16 reports at a time with the queues
// emptied between: the time of the reports alone, the calls and the heap
// allocations they made.
struct Pass {
    double ns = 0.0;
    Calls calls{};
    std::uint64_t allocations = 0;
};

template <class Send>
Pass timedPass(SideBySideRig& side, const std::vector<const PlannedReport*>& reports, Send send) {
    Pass pass;
    const Calls before = callsSoFar();
    for (std::size_t from = 0; from < reports.size(); from += reportsBetweenFetches) {
        const std::uint64_t allocationsBefore = allocationsSoFar();
        const Clock::time_point start = Clock::now();
        for (std::size_t i = from; i < from + reportsBetweenFetches && i < reports.size(); ++i) send(*reports[i]);
        const Clock::time_point end = Clock::now();
        pass.allocations += allocationsSoFar() - allocationsBefore;
        pass.ns += std::chrono::duration<double, std::nano>(end - start).count();
        side.drain();
    }
    pass.calls = callsSince(before);
    return pass;
}

struct Budget {
    int rounds;
    std::chrono::duration<double> time;
};

bool runCase(Kind kind, int contacts, int windows, const Budget& budget, CaseResult& result) {
    const std::string name = caseName(kind, contacts, windows);
    SideBySideRig side(windows, layoutFor(contacts));
    CQXBareSequence bare(side.rig.windows, side.rig.touchWindows, side.rig.gestureWindows, side.inputWindow);
    CQXReferenceSequence reference(side.rig.windows, side.rig.touchWindows, side.rig.gestureWindows, side.inputWindow);
    const bool bareHolds = static_cast<std::size_t>(contacts) <= bench::mostContacts;
    std::vector<PlannedReport> first, second;
    if (kind == Kind::move) {
        for (const PlannedReport& down : side.planFrame(contacts, true, true, 0)) {
            side.send(down);
            if (bareHolds) bare.follow(down);
            reference.follow(down);
        }
        first = side.planFrame(contacts, true, false, 2);
        second = side.planFrame(contacts, true, false, 0);
    } else {
        first = side.planFrame(contacts, true, true, 0);
        second = side.planFrame(contacts, false, false, 0);
    }
    side.drain();
    const std::vector<const PlannedReport*> reports = roundOf(first, second);
    const double moments = static_cast<double>(reports.size()) / static_cast<double>(first.size());

    // Without a bare sequence the reference stands in its place.
    bench::CQXRoundMedians medians;
    std::uint64_t allocations = 0;
    std::uint64_t calls = 0;
    int counted = 0;
    bool referenceAlike = true;
    const Clock::time_point start = Clock::now();
    for (int round = 0;; ++round) {
        const bool warm = round >= warmUpRounds && static_cast<double>(round) * moments >= warmUpMoments &&
                          Clock::now() - start >= warmUpTime;
        const Pass pipeline = timedPass(side, reports, [&](const PlannedReport& r) { side.send(r); });
        Pass bareRun;
        if (bareHolds) bareRun = timedPass(side, reports, [&](const PlannedReport& r) { bare.run(r); });
        const Pass referenceRun = timedPass(side, reports, [&](const PlannedReport& r) { reference.run(r); });
        if (bareHolds && bareRun.calls != pipeline.calls) {
            std::fprintf(stderr, "%s: the bare sequence's calls differ from the pipeline's in a round of %zu reports\n",
                         name.c_str(), reports.size());
            bench::printCalls("pipeline", pipeline.calls);
            bench::printCalls("bare", bareRun.calls);
            return false;
        }
        referenceAlike = referenceAlike && referenceRun.calls == pipeline.calls;
        if (!warm) continue;
        const double bareNs = bareHolds ? bareRun.ns : referenceRun.ns;
        medians.add(pipeline.ns / moments, bareNs / moments, referenceRun.ns / moments);
        allocations += pipeline.allocations;
        calls += bench::total(pipeline.calls);
        ++counted;
        if (counted >= budget.rounds || (counted >= fewestRounds && Clock::now() - start >= budget.time)) break;
    }
    result.bareRan = bareHolds;
    result.ownFromReference = !bareHolds && referenceAlike;
    result.ownGiven = bareHolds || referenceAlike;
    result.pipelineNs = medians.pipelineNs();
    result.bareNs = bareHolds ? medians.bareNs() : 0.0;
    result.referenceNs = medians.referenceNs();
    result.ownNs = medians.ownNs();
    result.allocsPerReport =
        static_cast<double>(allocations) / (static_cast<double>(counted) * static_cast<double>(reports.size()));
    result.callsPerMoment = static_cast<double>(calls) / (static_cast<double>(counted) * moments);
    return true;
}

double fromEnvironment(const char* variable, double fallback) {
    const char* text = std::getenv(variable);
    const double value = text != nullptr ? std::strtod(text, nullptr) : 0.0;
    return value > 0.0 ? value : fallback;
}

void printRow(const std::string& name, const CaseResult& r) {
    char bare[16] = "        -";
    char bareRatio[16] = "        -";
    char own[24] = "        -    ";
    if (r.bareRan) {
        std::snprintf(bare, sizeof(bare), "%9.0f", r.bareNs);
        std::snprintf(bareRatio, sizeof(bareRatio), "%9.2f", r.pipelineNs / r.bareNs);
    }
    if (r.ownGiven) std::snprintf(own, sizeof(own), "%9.0f%s", r.ownNs, r.ownFromReference ? " ref" : "    ");
    std::printf("%-26s %11.0f %s %s %11.0f %9.2f %s %9.3f %9.1f\n", name.c_str(), r.pipelineNs, bare, bareRatio,
                r.referenceNs, r.pipelineNs / r.referenceNs, own, r.allocsPerReport, r.callsPerMoment);
}

void printTable(const std::map<std::string, CaseResult>& results) {
    std::printf("\n%-26s %11s %9s %9s %11s %9s %13s %9s %9s\n", "per moment, ns", "pipeline", "bare", "ratio",
                "reference", "ratio ref", "own", "allocs/rep", "calls");
    for (Kind kind : {Kind::move, Kind::tap}) {
        for (int contacts : contactCounts) {
            for (int windows : windowCounts) {
                const std::string name = caseName(kind, contacts, windows);
                const auto found = results.find(name);
                if (found != results.end()) printRow(name, found->second);
            }
        }
    }
    std::printf("\n%-26s %9s %9s %9s %9s\n", "own work, N / 1 windows", "8", "64", "1000", "10000");
    for (Kind kind : {Kind::move, Kind::tap}) {
        for (int contacts : contactCounts) {
            const auto one = results.find(caseName(kind, contacts, 1));
            if (one == results.end() || !one->second.ownGiven) continue;
            std::printf("%-5s %2d contact%s          ", bench::kindName(kind), contacts, contacts == 1 ? " " : "s");
            for (int windows : windowCounts) {
                if (windows == 1) continue;
                const auto many = results.find(caseName(kind, contacts, windows));
                if (many == results.end() || !many->second.ownGiven) {
                    std::printf("         -");
                } else {
                    std::printf(" %9.2f", many->second.ownNs / one->second.ownNs);
                }
            }
            std::printf("\n");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string filter = argc > 1 ? argv[1] : "";
    const Budget budget{static_cast<int>(fromEnvironment("QXTOUCH_SCALING_ROUNDS", 400)),
                        std::chrono::duration<double>(fromEnvironment("QXTOUCH_SCALING_SECONDS", 2.0))};
    std::map<std::string, CaseResult> results;
    bool ok = true;
    for (Kind kind : {Kind::move, Kind::tap}) {
        for (int contacts : contactCounts) {
            for (int windows : windowCounts) {
                const std::string name = caseName(kind, contacts, windows);
                if (name.find(filter) == std::string::npos) continue;
                CaseResult result{};
                if (!runCase(kind, contacts, windows, budget, result)) {
                    ok = false;
                    continue;
                }
                results[name] = result;
                printRow(name, result);
                std::fflush(stdout);
            }
        }
    }
    printTable(results);
    return ok ? 0 : 1;
}
