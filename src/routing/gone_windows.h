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
void forgetGoneWindows(CQXClientTables& clients, GoneWindows& gone, CQXQueueDrops& queueDrops,
                       std::uint32_t now) noexcept;
