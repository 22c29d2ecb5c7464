// Finding the touch-screen digitizers among the raw-input devices.
#pragma once

#include "api/touch_manager.h"

// Empties and refills the device table. False only when the device list
// cannot be read; the table is then empty.
bool enumerateDigitizers(CQXTouchManager& manager);

// True when the device is in the table, after one re-enumeration (and a new
// device report) when it was not.
bool ensureDigitizerKnown(CQXTouchManager& manager, os::DeviceHandle device);
