// Placing a digitizer on its monitor: by the library's configuration, the
// system's pen settings or its family's rule.
#pragma once

#include "devices/configuration.h"
#include "devices/digitizer_info.h"

#include <string>
#include <vector>

// Fills the monitor fields of a digitizer whose identity and family are
// set, field by field from the library's configuration (the current user's
// entry, then the machine's), then for the monitor from the pen settings,
// then by its family's rule; and sets the orientation and calibration the
// configuration gives, or clears them. Records what decided in
// placementSource and placementReason. A digitizer of no family is placed
// on no monitor. The fields of a query that fails keep what they held:
// their initial values at enumeration, the digitizer's monitor before a
// display change. `problems`, when given, receives a debugger line for each
// bad value of the configuration that was passed over. Without a
// configuration, as with none of the library's own.
void placeOnMonitor(DigitizerInfo& info, const Configuration& configuration = Configuration{},
                    std::vector<std::wstring>* problems = nullptr);
