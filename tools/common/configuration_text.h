// The library's configuration as the tools explain it: what it said of a
// placement (the entries that apply, each value passed over and why, or the
// Match texts of entries that apply to nothing), and every entry with the
// touch screens present that it applies to, for `--list`.
#pragma once

#include "devices/configuration.h"
#include "devices/digitizer_info.h"

#include <ostream>
#include <string>
#include <vector>

namespace tools {

// What the configuration said of a digitizer's placement, in the words
// that follow the placement's own; "" when the configuration has no entry.
// "configuration HKEY_CURRENT_USER\...\panel applies to this device",
// "passed over HKEY_CURRENT_USER\...\panel\Monitor = "\\.\DISPLAY9" (no
// monitor of that name)", "no configuration entry applies to this device;
// the entries' Match: "VID_0596&PID_0500"", joined by "; ".
std::string configurationWords(const DigitizerInfo& info, const Configuration& configuration);

// A touch screen present, by the name the tool shows it by.
struct PresentPanel {
    std::string name;  // "touch1", "0x00010001"
    const DigitizerInfo* info;
};

// Every entry of both roots, the current user's first: its key, its values
// as a person would write them, and the touch screens present it applies
// to (and for which of them a longer Match wins).
void listConfiguration(const Configuration& configuration, const std::vector<PresentPanel>& panels, std::ostream& out);

}  // namespace tools
