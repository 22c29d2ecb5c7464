// Placing a digitizer on its monitor by its family's rule.
#pragma once

#include "devices/digitizer_info.h"
#include "support/qx_string.h"

// True when the family's rule puts the digitizer on the second screen (the
// monitor row at y 1080) rather than the first. Under the pen-settings rule
// `matchedValue`, when given, receives the name of the registry value that
// named the device (devices/display_mapping.h); it is left as it was
// otherwise.
bool coversSecondScreen(const DigitizerFamilyTraits& traits, const DigitizerInfo& info,
                        TQXString<wchar_t>* matchedValue = nullptr);

// Fills the monitor fields of a digitizer whose identity and family are
// set, by its family's rule. A digitizer of no family is placed on no
// monitor. The fields of a query that fails keep what they held: their
// initial values at enumeration, the digitizer's monitor before a display
// change.
void placeOnMonitor(DigitizerInfo& info);
