// The library's own configuration: per digitizer, the monitor it covers, an
// orientation in place of the display mode's, and a calibration, kept in the
// registry under Software\qxtouch\Digitizers of the current user, with the
// machine's as the fallback (docs/configuration.md).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The key below which each entry is a key of its own, in either root.
inline constexpr wchar_t configurationEntriesKey[] = L"Software\\qxtouch\\Digitizers";

// Entries read of each root: the first by name. A configuration the library
// uses is a few entries; one of thousands must not cost the application
// its memory at every read.
inline constexpr std::uint32_t configurationEntriesRead = 256;

// One value of an entry as the registry holds it; present false when the
// entry has no value of that name.
struct StoredValue {
    bool present = false;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    // Not 0 for data that was not read: its size as the registry gave it,
    // more than any setting needs (4096 bytes), or one it no longer had
    // when the data was asked for.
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

// Entries of each root that were not read: those after the first
// configurationEntriesRead by name.
struct PassedOverEntries {
    std::uint32_t currentUser = 0;
    std::uint32_t localMachine = 0;
};

// Reads both roots through the registry seam: HKEY_CURRENT_USER, then
// HKEY_LOCAL_MACHINE in the view a 32-bit program sees as its own, each up
// to its first configurationEntriesRead entries by name (the order the
// registry lists them in); `passedOver`, when given, gets how many more
// each holds. A root without the key has no entries.
Configuration readConfiguration(PassedOverEntries* passedOver = nullptr);

// A monitor an entry gives, with the key that gives it.
struct ConfiguredMonitor {
    std::wstring name;
    std::wstring key;
};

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

// The pure part: which entries match the device path (the ANSI name the
// raw-input list gives) and what their values say.
DigitizerSettings settingsFor(const Configuration& configuration, const std::string& deviceName);

// The debugger line for a configured monitor that no monitor has the name of.
std::wstring missingMonitorProblem(const ConfiguredMonitor& monitor);

// Six numbers with at most nine decimals, '.' as the decimal point whatever
// the locale, separated by spaces: "1 0 0.0125 0 -1 1".
std::string calibrationText(const double (&calibration)[6]);

// What the input thread keeps of the configuration: the one in force, when
// it was read, and the problems already written out.
class CQXConfigurationState {
public:
    // Reads the configuration now; true when it differs from the one in
    // force, which it then becomes. Writes one debugger line for a root
    // whose number of entries passed over is not 0 and not the one of the
    // last read.
    bool readNow(std::uint32_t tick);
    // At a report: reads again when a second or more has passed since the
    // last read (ticks compared modulo 2^32). True when what was read
    // differs from the configuration in force.
    bool readIfDue(std::uint32_t tick);
    const Configuration& inForce() const { return inForce_; }

    // Writes each of the lines of one placement of every digitizer that was
    // not written at the previous placement: a bad value is told once, not
    // at every re-read, and again when it comes back after it was mended.
    void tellProblems(const std::vector<std::wstring>& lines);

private:
    Configuration inForce_;
    std::uint32_t lastRead_ = 0;
    bool everRead_ = false;
    std::set<std::wstring> told_;
    PassedOverEntries passedOver_;
};
