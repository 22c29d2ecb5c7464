// The library's configuration read from the registry through the seam, and
// what the input thread keeps of it between reads.
#pragma once

#include "devices/configuration.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Entries read of each root: the first by name. A configuration the library
// uses is a few entries; one of thousands must not cost the application
// its memory at every read.
inline constexpr std::uint32_t configurationEntriesRead = 256;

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
Configuration readConfigurationEntries(PassedOverEntries* passedOver = nullptr);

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
