// Writes the device table to the debugger output.
#pragma once

#include "devices/digitizer_info.h"

void reportDigitizers(const DeviceTable& table);
