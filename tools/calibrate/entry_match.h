// Which Match the calibration writes for a panel, and which entries of the
// configuration already apply to it: the library's own comparison
// (matchApplies) decides both, so that the text written is one the library
// finds in the panel's path.
#pragma once

#include "devices/configuration_rules.h"

#include <cstddef>
#include <string>
#include <vector>

namespace calibrate {

// The part of a device path (ANSI, as the raw-input list gives it) that
// names the device and not the port it is plugged into: up to the '#' that
// ends the segment after "HID#", found without regard to case
// ("\\?\HID#VID_0EEF&PID_7200&Col01"); the whole path where there is no
// such '#'.
std::wstring deviceText(const std::string& deviceName);

struct MatchChoice {
    std::wstring match;
    // Where the device's text is found in another present panel's path too:
    // that path, and the match is the calibrated panel's whole path.
    std::string sharedWith;
};

// The Match for panel `chosen` of the present panels' paths: its device's
// text, or its whole path where another panel shares that text.
MatchChoice chooseMatch(const std::vector<std::string>& paths, std::size_t chosen);

// The present panels (by their index in `paths`) that `match` applies to.
std::vector<std::size_t> panelsMatched(const std::wstring& match, const std::vector<std::string>& paths);

// An entry of one root whose Match applies to a panel.
struct MatchingEntry {
    std::wstring name;  // of its key under Digitizers
    std::wstring key;   // root included, as the library names it
    std::wstring match;
};

// The entries of `root` whose Match applies to the panel at `deviceName`,
// in the root's order. Entries the library passes over (a Match that is not
// REG_SZ, or empty) apply to nothing.
std::vector<MatchingEntry> entriesMatching(const std::vector<ConfigurationEntry>& root, const std::string& deviceName);

// The entries of `root` that a text names, for a panel that is not
// connected: its Match holds the text or is held in it (a part of the
// panel's path, or the whole of it), or the entry's key is called so, all
// without regard to case. Entries the library passes over are not among
// them.
std::vector<MatchingEntry> entriesNamedBy(const std::vector<ConfigurationEntry>& root, const std::wstring& text);

}  // namespace calibrate
