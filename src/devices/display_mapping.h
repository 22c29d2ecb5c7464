// Placing a digitizer on the monitor it covers.
#pragma once

#include "devices/digitizer_info.h"
#include "platform/os.h"
#include "support/qx_string.h"

#include <cstdint>

// True when a REG_SZ value name under HKLM "SOFTWARE\Microsoft\Wisp\Pen\Digimon"
// contains the device's path from its "hid" on, compared without case.
// `matchedValue`, when given, receives the name of the value that matched, as
// stored, and is left as it was when none did: tools show it to say why a
// digitizer was placed where it was.
bool mapDigitizerToDisplay(const TQXString<char>& deviceName, TQXString<wchar_t>* matchedValue = nullptr);

// What the pen settings say of a device: the search above, with the data of
// the value that matched, which is the device name of the monitor that the
// system's pen and touch settings put the device on ("\\.\DISPLAY2").
struct PenMapping {
    bool named = false;          // a value names the device
    TQXString<wchar_t> value;    // that value's name, as stored
    TQXString<wchar_t> monitor;  // its data up to the terminator; empty when empty or unreadable
};
PenMapping readPenMapping(const TQXString<char>& deviceName);

// The monitor whose device name is `name`, compared without case as Windows
// compares display device names; nullMonitor when there is none.
os::MonitorHandle monitorNamed(const TQXString<wchar_t>& name);

// Fills the monitor fields from the monitor at (0, y), or the nearest one,
// with the monitor's rectangle as the process sees it. True when every
// monitor field was filled.
bool mapToMonitor(std::int32_t y, DigitizerInfo& info);
// The same from a given monitor; false for nullMonitor.
bool fillMonitorFields(os::MonitorHandle monitor, DigitizerInfo& info);

// Fills monitorRect and orientation from the display's current mode.
bool readDisplaySettings(const wchar_t* monitorName, DigitizerInfo& info);

// The part of a device name that registry value names are searched for:
// lower-cased, from its first "hid" on.
TQXString<wchar_t> registryNeedle(const TQXString<char>& deviceName);
