// The library's own configuration as the registry holds it: per digitizer,
// the monitor it covers, an orientation in place of the display mode's, and
// a calibration, kept under Software\qxtouch\Digitizers of the current user,
// with the machine's as the fallback (docs/configuration.md). Records only:
// reading them is configuration_state.h's, what they say of a digitizer
// configuration_rules.h's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The key below which each entry is a key of its own, in either root.
inline constexpr wchar_t configurationEntriesKey[] = L"Software\\qxtouch\\Digitizers";

// The most data a value of an entry is read with. No setting needs more: a
// device path is a few hundred characters. Longer data is not read, and the
// value counts as bad.
inline constexpr std::uint32_t configurationValueBytes = 4096;

// One value of an entry as the registry holds it; present false when the
// entry has no value of that name.
struct StoredValue {
    bool present = false;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    // Not 0 for data that was not read: its size as the registry gave it,
    // more than configurationValueBytes, or one it no longer had when the
    // data was asked for.
    std::uint32_t unreadBytes = 0;
    bool operator==(const StoredValue& other) const {
        return present == other.present && type == other.type && data == other.data && unreadBytes == other.unreadBytes;
    }
};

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
    bool operator==(const ConfiguredMonitor& other) const { return name == other.name && key == other.key; }
};
