// Placing a digitizer on its monitor by its family's rule.
#pragma once

#include "devices/configuration_rules.h"
#include "devices/digitizer_info.h"
#include "platform/os.h"
#include "support/qx_string.h"

// Where a family's rule puts a digitizer, and what the rule read to say so.
struct ScreenChoice {
    // The rule's row: the second screen (the monitor row at y 1080) rather
    // than the first.
    bool second = false;
    // Under the pen-settings rule: the name of the registry value that named
    // the device, and its data, the device name of a monitor ("\\.\DISPLAY2";
    // empty when the data holds none).
    TQXString<wchar_t> value;
    TQXString<wchar_t> namedMonitor;
    // The monitor of that name, which the digitizer goes on in place of the
    // row's; nullMonitor when no monitor is named or none has the name.
    os::MonitorHandle monitor = os::nullMonitor;
    // The named monitor is the one at the row as well.
    bool monitorIsOnTheRow = false;
};

// Asks the family's rule, reading the pen settings and the monitors where
// the rule says to.
ScreenChoice chooseScreen(const DigitizerFamilyTraits& traits, const DigitizerInfo& info);

// Fills the monitor fields of a digitizer whose identity and family are
// set, field by field from the library's configuration (the current user's
// entry, then the machine's), then for the monitor from the pen settings,
// then by its family's rule; and sets the orientation and calibration the
// configuration gives, or clears them. A digitizer of no family is placed
// on no monitor. The fields of a query that fails keep what they held:
// their initial values at enumeration, the digitizer's monitor before a
// display change. `problems`, when given, receives a debugger line for each
// bad value of the configuration that was passed over. Without a
// configuration, as with none of the library's own.
void placeOnMonitor(DigitizerInfo& info, const Configuration& configuration = Configuration{},
                    std::vector<std::wstring>* problems = nullptr);

// The configured monitor that places the digitizer: the first of the
// settings' monitors that exists, and in `chosen` (when given) the setting
// that named it; nullMonitor when none does. `problems` receives a line for each one passed over.
os::MonitorHandle configuredMonitor(const DigitizerSettings& settings, const ConfiguredMonitor** chosen,
                                    std::vector<std::wstring>* problems);
