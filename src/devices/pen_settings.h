// The system's pen and touch settings as the library reads them: values
// under HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Wisp\Pen\Digimon whose names
// hold a device's path and whose data is the monitor the settings put that
// device on.
#pragma once

#include "support/qx_string.h"

// The key, read in the 64-bit view, where 64-bit Windows keeps it.
inline constexpr wchar_t penSettingsKey[] = L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon";

// What the pen settings say of a device.
struct PenMapping {
    bool named = false;          // a value names the device
    TQXString<wchar_t> value;    // that value's name, as stored
    TQXString<wchar_t> monitor;  // its data up to the terminator, the device name of a monitor ("\\.\DISPLAY2");
                                 // empty when empty or unreadable
};

// Searches the values for the first REG_SZ whose name contains the device's
// path from its "hid" on, compared without case, and reads its data. A match
// is told in the debugger output, in the system's own words.
PenMapping readPenMapping(const TQXString<char>& deviceName);

// The part of a device name that registry value names are searched for:
// lower-cased, from its first "hid" on.
TQXString<wchar_t> registryNeedle(const TQXString<char>& deviceName);
