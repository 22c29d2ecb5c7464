// Finding the touch-screen digitizers among the raw-input devices.
#pragma once

#include "api/touch_manager.h"

// Empties and refills the device table. False only when the device list
// cannot be read; the table is then empty.
bool enumerateDigitizers(CQXTouchManager& manager);

// True when the device is in the table, after one re-enumeration (and a new
// device report) when it was not.
bool ensureDigitizerKnown(CQXTouchManager& manager, os::DeviceHandle device);

// After the display changed (a rotation, a new resolution, monitors moved):
// places every digitizer in the table on its monitor again by the same
// rules as the enumeration, keeps everything else of it, its active
// contacts above all, so that strokes in progress go on, and writes the
// device report. What a failing monitor query would have filled keeps its
// value from before the change.
void followDisplayChange(CQXTouchManager& manager);
