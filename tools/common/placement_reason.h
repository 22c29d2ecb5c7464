// Why the library put a digitizer on the monitor it did, in words, from the
// row of its family (the words that explain its placement rule) and what
// the placement recorded of its decision (placementSource, placementReason).
#pragma once

#include "devices/configuration.h"
#include "devices/digitizer_info.h"

#include <string>

namespace tools {

// "vendor 0x0596 product 0x0504: second screen (the monitor at 0, 1080)",
// "registry value \"20-\\\\?\\HID#...\" names this device: second screen ...",
// "registry value \"20-...\" names this device: the monitor it gives,
// \\\\.\\DISPLAY2 (the monitor at 1920, 0)",
// "registry value \"20-...\" names this device, but the monitor it gives,
// \"\\\\.\\DISPLAY9\", was not found: second screen (the monitor at 0, 1080)",
// "configuration HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\panel
// gives the monitor \\.\\DISPLAY2 (the monitor at 1920, 0); calibration
// -1 0 1 0 1 0 from the configuration", "not placed: another vendor".
// Reads nothing of the desktop: what changed there since the placement does
// not change the words.
std::string placementReason(const DigitizerInfo& info);
// The same, followed by what the configuration the digitizer was placed
// with said of it (common/configuration_text.h): the entries that apply,
// the values passed over, or that none applies.
std::string placementReason(const DigitizerInfo& info, const Configuration& configuration);

}  // namespace tools
