// Why a digitizer is on the monitor it is on, recorded when the placement
// decides, so that whoever explains it later reads the decision instead of
// asking the rules again on a desktop that may have changed since. What
// decided is the entry's placementSource; this holds the facts that each
// source weighed.
#pragma once

#include "devices/configuration.h"

#include <string>
#include <vector>

struct PlacementReason {
    // The configuration. The keys of the entries that match the device
    // path, the current user's before the machine's (at most one of each).
    std::vector<std::wstring> matchedEntries;
    // The Monitor value that placed the digitizer and the key of its entry;
    // both empty when no configured monitor was found.
    ConfiguredMonitor monitor;
    // The entries whose values gave the orientation and the calibration;
    // empty when none did.
    std::wstring orientationKey;
    std::wstring calibrationKey;
    // Every value passed over, in the order their debugger lines are written:
    // the bad ones as the entries were read, then each configured monitor
    // not found before the one that placed the digitizer.
    std::vector<IgnoredValue> ignored;

    // The family's rule, asked when the configuration gave no monitor that
    // was found: it chose the second screen's row rather than the first.
    bool secondScreen = false;
    // Under a rule that reads the pen settings: the name of the value that
    // named the device (empty when none did) and the monitor its data names
    // (empty when it names none); whether a monitor of that name was found,
    // and whether it is the one at the second screen's row anyway.
    std::wstring penSettingsValue;
    std::wstring penSettingsMonitor;
    bool penSettingsMonitorFound = false;
    bool penSettingsMonitorOnTheRow = false;
};
