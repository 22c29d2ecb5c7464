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
// left out, and `ignored` tells each.
struct DigitizerSettings {
    // The keys of the entries that match the device path: the current
    // user's winner, then the machine's (at most one of each root).
    std::vector<std::wstring> matchedEntries;
    // In the order they are tried; a monitor that does not exist falls to
    // the next (which placement finds out, as only it asks the monitors).
    std::vector<ConfiguredMonitor> monitors;
    bool orientationGiven = false;
    std::int32_t orientation = 0;
    std::wstring orientationKey;  // the entry that gave it
    bool calibrated = false;
    double calibration[6] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
    std::wstring calibrationKey;  // the entry that gave it
    // Every bad value, in the order the entries are read.
    std::vector<IgnoredValue> ignored;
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

// A configured monitor that no monitor has the name of, passed over.
IgnoredValue missingMonitor(const ConfiguredMonitor& monitor);

// A value as a person would write it: a text in its quotes ("\\.\DISPLAY9"),
// a number by its type (REG_DWORD 7), anything else by type and size.
std::wstring shownValue(const StoredValue& value);

// Why a value was passed over, in the words of the debugger line:
// "not six numbers".
const wchar_t* ignoredWords(IgnoredBecause why);
// A value passed over and why, as the debugger line says it after its
// opening words: "HKEY_CURRENT_USER\...\panel\Monitor = "\\.\DISPLAY9" (no
// monitor of that name)".
std::wstring ignoredValueText(const IgnoredValue& value);
// The debugger line for a value passed over: "QXTOUCH: configuration value
// ignored: HKEY_CURRENT_USER\...\panel\Monitor = "\\.\DISPLAY9" (no
// monitor of that name)".
std::wstring ignoredValueLine(const IgnoredValue& value);

// Six numbers with at most nine decimals, '.' as the decimal point whatever
// the locale, separated by spaces: "1 0 0.0125 0 -1 1".
std::string calibrationText(const double (&calibration)[6]);
