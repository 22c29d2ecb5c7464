// The library's own configuration as the registry holds it: per digitizer,
// the monitor it covers, an orientation in place of the display mode's, and
// a calibration, kept under Software\qxtouch\Digitizers of the current user,
// with the machine's as the fallback (docs/configuration.md). Records only:
// reading them is configuration_state.h's, what they say of a digitizer
// configuration_rules.h's.
#pragma once

#include "support/registry_value.h"

#include <cstdint>
#include <string>
#include <vector>

// The key below which each entry is a key of its own, in either root.
inline constexpr wchar_t configurationEntriesKey[] = L"Software\\qxtouch\\Digitizers";

// The most data a value of an entry is read with (StoredValue). No setting
// needs more: a device path is a few hundred characters. Longer data is not
// read, and the value counts as bad.
inline constexpr std::uint32_t configurationValueBytes = 4096;

// One key under Digitizers, as read: nothing of it is checked yet.
struct ConfigurationEntry {
    std::wstring key;  // the whole path, root included, for the messages
    StoredValue match;
    StoredValue monitor;
    StoredValue orientation;
    StoredValue calibration;
    bool operator==(const ConfigurationEntry& other) const {
        return key == other.key && match == other.match && monitor == other.monitor &&
               orientation == other.orientation && calibration == other.calibration;
    }
};

// Both roots' entries, each in the order the registry lists its keys.
struct Configuration {
    std::vector<ConfigurationEntry> currentUser;
    std::vector<ConfigurationEntry> localMachine;
    bool operator==(const Configuration& other) const {
        return currentUser == other.currentUser && localMachine == other.localMachine;
    }
    bool operator!=(const Configuration& other) const { return !(*this == other); }
};

// A monitor an entry gives, with the key that gives it.
struct ConfiguredMonitor {
    std::wstring name;
    std::wstring key;
};

// Why a value of the configuration was passed over.
enum class IgnoredBecause : std::uint8_t {
    tooLong,           // longer than configurationValueBytes
    changedWhileRead,  // it changed between the asking of its size and the reading of its data
    notText,           // not REG_SZ
    empty,             // an empty text
    notNumber,         // not REG_DWORD
    notOrientation,    // a number outside 0 to 3
    notSixNumbers,     // a calibration that is not six numbers
    notInvertible,     // a calibration that maps the panel onto a line
    noMonitorOfThatName,
};

// One value of the configuration passed over, with what the debugger line
// about it says.
struct IgnoredValue {
    std::wstring key;   // the entry's, root included
    std::wstring name;  // the value's: "Monitor"
    // The value as the line shows it: a text in its quotes ("\\.\DISPLAY9"),
    // a number by its type (REG_DWORD 7), anything else by type and size.
    std::wstring shown;
    IgnoredBecause why = IgnoredBecause::notText;
};
