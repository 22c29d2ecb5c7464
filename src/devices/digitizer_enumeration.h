// Finding the touch-screen digitizers among the raw-input devices, and
// keeping the table of them as devices come and go and the desktop and the
// configuration change. These operations only change the table: what a
// change means beyond it (contacts to end, the list to publish, the lines to
// write) they hand back in a TableChange, which the input room carries out
// (input/device_upkeep.h).
#pragma once

#include "devices/device_state.h"
#include "devices/digitizer_info.h"
#include "platform/os.h"

#include <cstdint>
#include <string>
#include <vector>

// The HID collection of a touch screen: usage page Digitizer, usage Touch Screen.
constexpr std::uint16_t usagePageDigitizer = 0x0D;
constexpr std::uint16_t usageTouchScreen = 0x04;

// What a change to the table leaves to be done, in this order: the contacts
// still down on each device that left the table are ended, the list is
// published, the problems are told (tellProblems).
struct TableChange {
    // The entries that left the table, with the contacts down on them.
    DeviceTable removed;
    // A debugger line for each bad value of the configuration that the
    // placements passed over.
    std::vector<std::wstring> problems;
};

// Reads the configuration now, as an enumeration and a display change do; a
// lack of memory for the entries leaves the one in force.
void readConfigurationNow(DeviceState& state) noexcept;

// At a report: reads the configuration again when a second or more has
// passed since the last read (`tick`, the system's tick count); true when it
// changed, and every digitizer is then to be placed again.
bool configurationChangedAt(DeviceState& state, std::uint32_t tick) noexcept;

// Writes the problem lines not written at the previous placement
// (CQXConfigurationState::tellProblems).
void tellProblems(DeviceState& state, const std::vector<std::wstring>& problems) noexcept;

// Reads the configuration, then empties and refills the device table, and
// the devices left out of it (state.leftOutDevices), which a failed read
// leaves as they were. False only when the device list cannot be read; the
// table is then empty. A device listed again under its handle keeps its
// contacts and its frame; the entries of the others go to change.removed.
bool rebuildDeviceTable(DeviceState& state, TableChange& change);

// A device that went away: it is no longer among the devices left out, and
// its entry moves from the table to change.removed. False, and nothing more,
// for a device the table does not hold.
bool removeDevice(DeviceState& state, os::DeviceHandle device, TableChange& change) noexcept;

// After the display or the configuration changed: places every digitizer of
// the table on its monitor again by the same rules as the enumeration,
// keeping everything else of it, its active contacts above all, so that
// strokes in progress go on. What a failing monitor query would have filled
// keeps its value from before the change.
void placeDevicesAgain(DeviceState& state, TableChange& change);

// The table as the library's enumeration finds it, for a tool that asks
// where the library puts each digitizer without running its input thread:
// rebuilt, with the configuration's problems told as the input thread tells
// them. False when the device list cannot be read.
bool readDeviceTable(DeviceState& state);
