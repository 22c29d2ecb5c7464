// The cases the two side-by-side benchmarks (the host's on the simulated
// desktop, the Windows build's on real windows) both run: moves and taps of
// 1 or 10 contacts among 1, 8 or 64 windows, the reports each plans for
// them, and the closing table of the own work among 64 windows divided by
// that among one.
#pragma once

#include "bare_sequence.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace bench {

enum class Kind { move, tap };

inline const char* kindName(Kind kind) { return kind == Kind::move ? "move" : "tap"; }

inline std::string caseName(Kind kind, int contacts, int windows) {
    return std::string(kindName(kind)) + "/contacts:" + std::to_string(contacts) +
           "/windows:" + std::to_string(windows);
}

// The two reports a block alternates. Moves: the contacts go down first
// (sent now, and followed by each sequence) and then move two pixels to
// and fro. Taps: one report puts them all down, the next lifts them.
template <class Rig, class... Sequences>
std::array<PlannedReport, 2> plannedReports(Rig& rig, Kind kind, int contacts, Sequences&... sequences) {
    if (kind == Kind::move) {
        const PlannedReport first = rig.plan(contacts, true, true, 0);
        rig.send(first);
        (sequences.follow(first), ...);
        return {rig.plan(contacts, true, false, 2), rig.plan(contacts, true, false, 0)};
    }
    return {rig.plan(contacts, true, true, 0), rig.plan(contacts, false, false, 0)};
}

// A block's time in nanoseconds per report: `iterations` times the two
// reports, each handed to `send` (the pipeline, or a sequence's run).
template <class Send>
double blockNsPerReport(const std::array<PlannedReport, 2>& reports, int iterations, Send send) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) {
        send(reports[0]);
        send(reports[1]);
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / (2.0 * iterations);
}

// The own work among 64 windows divided by that among one, for every kind
// and contact count that ran in both.
template <class CaseResult>
void printOwnRatios(const std::map<std::string, CaseResult>& results) {
    std::printf("\nlibrary's own work, 64 / 1 windows\n");
    for (Kind kind : {Kind::move, Kind::tap}) {
        for (int contacts : {1, 10}) {
            const auto many = results.find(caseName(kind, contacts, 64));
            const auto one = results.find(caseName(kind, contacts, 1));
            if (many == results.end() || one == results.end()) continue;
            std::printf("%-5s %2d contact%s %9.2f\n", kindName(kind), contacts, contacts == 1 ? " " : "s",
                        many->second.ownNs / one->second.ownNs);
        }
    }
}

}  // namespace bench
