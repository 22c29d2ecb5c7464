// Placing a digitizer on the monitor it covers.
#pragma once

#include "devices/digitizer_info.h"
#include "support/qx_string.h"

#include <cstdint>

// True when a REG_SZ value name under HKLM "SOFTWARE\Microsoft\Wisp\Pen\Digimon"
// contains the device's path from its "hid" on, compared without case.
// `matchedValue`, when given, receives the name of the value that matched, as
// stored, and is left as it was when none did: tools show it to say why a
// digitizer was placed where it was.
bool mapDigitizerToDisplay(const TQXString<char>& deviceName, TQXString<wchar_t>* matchedValue = nullptr);

// Fills the monitor fields from the monitor at (0, y), or the nearest one,
// with the monitor's rectangle as the process sees it. True when every
// monitor field was filled.
bool mapToMonitor(std::int32_t y, DigitizerInfo& info);

// Fills monitorRect and orientation from the display's current mode.
bool readDisplaySettings(const wchar_t* monitorName, DigitizerInfo& info);

// The part of a device name that registry value names are searched for:
// lower-cased, from its first "hid" on.
TQXString<wchar_t> registryNeedle(const TQXString<char>& deviceName);
