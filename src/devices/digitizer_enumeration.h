// Finding the touch-screen digitizers among the raw-input devices. Each of
// the operations below that changes the table publishes it for callers
// (publishDigitizers) before it returns.
#pragma once

#include "core/touch_manager.h"

#include <cstdint>

// The HID collection of a touch screen: usage page Digitizer, usage Touch Screen.
constexpr std::uint16_t usagePageDigitizer = 0x0D;
constexpr std::uint16_t usageTouchScreen = 0x04;

// Empties and refills the device table. False only when the device list
// cannot be read; the table is then empty. The contacts down on a device
// that is listed again under its handle stay down; those of a device that
// is no longer in the table are ended (endLostDevice).
bool enumerateDigitizers(CQXTouchManager& manager);

// A device that went away: the contacts down on it are ended
// (endLostDevice), its entry leaves the table and the device report is
// written again. Nothing happens for a device that is not in the table.
void forgetDigitizer(CQXTouchManager& manager, os::DeviceHandle device);

// True when the device is in the table, after one re-enumeration (and a new
// device report) when it was not.
bool ensureDigitizerKnown(CQXTouchManager& manager, os::DeviceHandle device);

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
