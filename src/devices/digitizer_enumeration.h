// Finding the touch-screen digitizers among the raw-input devices. Each of
// the operations below that changes the table publishes it for callers
// (publishDigitizers) before it returns.
#pragma once

#include "core/touch_manager.h"

#include <cstdint>

// The HID collection of a touch screen: usage page Digitizer, usage Touch Screen.
constexpr std::uint16_t usagePageDigitizer = 0x0D;
constexpr std::uint16_t usageTouchScreen = 0x04;

// Empties and refills the device table, and the devices left out of it
// (manager.leftOutDevices), which a failed read leaves as they were. False
// only when the device list cannot be read; the table is then empty. The
// contacts down on a device that is listed again under its handle stay down;
// those of a device that is no longer in the table are ended (endLostDevice).
bool enumerateDigitizers(CQXTouchManager& manager);

// A device that went away: it is no longer among the devices left out; the
// contacts down on it are ended (endLostDevice), its entry leaves the table
// and the device report is written again. Nothing more happens for a device
// that is not in the table.
void forgetDigitizer(CQXTouchManager& manager, os::DeviceHandle device);

// At a report: true when the device is in the table, after one
// re-enumeration (and a new device report) when it was not. A device that
// the last enumeration listed and found to be no touch screen is not looked
// at again: false, with no enumeration and no line, so that it does not read
// the device list at each of its reports.
bool ensureDigitizerKnown(CQXTouchManager& manager, os::DeviceHandle device);

// A device arrived: enumerates as ensureDigitizerKnown does for a handle the
// table does not hold, one left out before too (the arrival may be what it
// was waiting for), and so rebuilds the devices left out.
void digitizerArrived(CQXTouchManager& manager, os::DeviceHandle device);

// After the display changed (a rotation, a new resolution, monitors moved):
// places every digitizer in the table on its monitor again by the same
// rules as the enumeration (the configuration read again), keeps everything else of it, its active
// contacts above all, so that strokes in progress go on, and writes the
// device report. What a failing monitor query would have filled keeps its
// value from before the change.
void followDisplayChange(CQXTouchManager& manager);

// At a report: reads the library's configuration again when a second or
// more has passed since the last read (`tick`, the system's tick count), and
// when it changed places every digitizer again as a display change does,
// active contacts kept, and writes the device report.
void followConfigurationChange(CQXTouchManager& manager, std::uint32_t tick);
