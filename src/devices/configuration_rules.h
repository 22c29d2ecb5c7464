// What the library's configuration says of one digitizer: which entries
// match its device path, what their values say, the current user's entry
// before the machine's, and the words for what was passed over. Pure: the
// entries come in as read (devices/configuration_state.h).
#pragma once

#include "devices/configuration.h"

#include <cstdint>
#include <string>
#include <vector>

// What the configuration says of one digitizer, field by field, the current
// user's winning entry before the machine's. Fields whose values are bad are
// left out, and `problems` holds one debugger line for each.
struct DigitizerSettings {
    // In the order they are tried; a monitor that does not exist falls to
    // the next (which placement finds out, as only it asks the monitors).
    std::vector<ConfiguredMonitor> monitors;
    bool orientationGiven = false;
    std::int32_t orientation = 0;
    bool calibrated = false;
    double calibration[6] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
    std::vector<std::wstring> problems;
};

// A device path (the ANSI name the raw-input list gives) in the form a
// Match text is looked for in: widened and in lower case.
std::wstring matchedPath(const std::string& deviceName);
// Whether the Match text `match` applies to a path of that form: the text is
// found in it without regard to case. An empty text applies to none.
bool matchApplies(const std::wstring& match, const std::wstring& path);

// Which entries match the device path (the ANSI name the raw-input list
// gives) and what their values say.
DigitizerSettings settingsFor(const Configuration& configuration, const std::string& deviceName);

// The debugger line for a configured monitor that no monitor has the name of.
std::wstring missingMonitorProblem(const ConfiguredMonitor& monitor);

// Six numbers with at most nine decimals, '.' as the decimal point whatever
// the locale, separated by spaces: "1 0 0.0125 0 -1 1".
std::string calibrationText(const double (&calibration)[6]);
