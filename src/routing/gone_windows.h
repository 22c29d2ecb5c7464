// Client windows that no longer exist. A window destroyed without
// unregistering (an application that ended, or forgot) would otherwise stay
// in the tables for ever, be handed every up and be posted for each one.
#pragma once

#include "clients/client_tables.h"
#include "platform/os.h"
#include "routing/queue_drops.h"

#include <cstdint>
#include <vector>

// Input thread only.
struct GoneWindows {
    // Windows whose post failed because they are gone, to be removed after
    // the report; may hold a window twice.
    std::vector<os::WindowHandle> found;
    std::uint32_t lastSweep = 0;  // tick of the last look at every entry
    bool swept = false;

    static constexpr std::uint32_t sweepEveryMs = 1000;

    // Whether forgetGoneWindows has anything to do at tick `now`. Tick
    // differences are taken modulo 2^32, so a wrap delays no sweep.
    bool sweepDue(std::uint32_t now) const noexcept { return !swept || now - lastSweep >= sweepEveryMs; }

    // A post to the window failed for want of the window. Without memory to
    // keep it the next sweep finds it instead.
    void note(os::WindowHandle window) noexcept {
        try {
            found.push_back(window);
        } catch (...) {
        }
    }
    void clear() noexcept {
        found.clear();
        swept = false;
    }
};

// Removes from both client tables, in one publishReport, the windows whose post
// failed in this report and, at most once a second by tick `now`, every
// entry for which IsWindow says there is no such window: windows registered
// only for gestures, or that were posted nothing lately, are found that way.
// Writes a line for each window removed and forgets its refusals in
// `queueDrops`. Input thread only, after the report's notifications. With
// the lock held by a client, nothing is done: the windows found stay for the
// next report, and the sweep stays due.
// Inline for the report after which, mostly, there is nothing to do.
void forgetFoundAndSweep(CQXClientTables& clients, GoneWindows& gone, CQXQueueDrops& queueDrops,
                         std::uint32_t now) noexcept;
inline void forgetGoneWindows(CQXClientTables& clients, GoneWindows& gone, CQXQueueDrops& queueDrops,
                              std::uint32_t now) noexcept {
    if (!gone.found.empty() || gone.sweepDue(now)) {
        forgetFoundAndSweep(clients, gone, queueDrops, now);
    }
}
