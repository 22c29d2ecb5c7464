// The input thread's answer to a change of the device table: the
// enumerations, a device that arrives or goes, a display or configuration
// change. devices/ changes the table and hands back what the change ended;
// here those contacts are ended through the pipeline, then the digitizer
// list is published for callers, the configuration's problems told and,
// where the table was rebuilt or a device went, the device report written.
#pragma once

#include "devices/digitizer_info.h"
#include "input/input_state.h"
#include "platform/os.h"

#include <cstdint>

// Empties and refills the device table (devices/digitizer_enumeration.h),
// ends the contacts of the devices no longer in it and publishes the list.
// False only when the device list cannot be read; the table is then empty.
bool enumerateDigitizers(InputState& input);

// At a report: the device's entry in the table, after one re-enumeration
// (and a new device report) when the table did not hold it; null when it is
// still not there. A device that the last enumeration listed and found to be
// no touch screen is not looked at again: null, with no enumeration and no
// line, so that it does not read the device list at each of its reports.
DigitizerInfo* ensureDigitizerKnown(InputState& input, os::DeviceHandle device);

// A device arrived: enumerates as ensureDigitizerKnown does for a handle the
// table does not hold, one left out before too (the arrival may be what it
// was waiting for), and so rebuilds the devices left out.
void digitizerArrived(InputState& input, os::DeviceHandle device);

// A device that went away: it is no longer among the devices left out; the
// contacts down on it are ended (endLostDevice), its entry leaves the table
// and the device report is written again. Nothing more happens for a device
// that is not in the table.
void forgetDigitizer(InputState& input, os::DeviceHandle device);

// After the display changed (a rotation, a new resolution, monitors moved):
// the configuration read again, every digitizer placed again with its
// contacts kept, and the device report written.
void followDisplayChange(InputState& input);

// At a report (`tick`, the system's tick count): when the configuration read
// again a second or more after the last read differs, every digitizer is
// placed again as at a display change, and the device report written.
void followConfigurationChange(InputState& input, std::uint32_t tick);

// Publishes the table as it is now (devices/digitizer_list.h). Out of memory
// for the new list leaves the old one, which the next change replaces. With
// the lock held by a client the list is owed, and goes out with the carried
// reports (publishOwedDigitizers).
void publishDigitizers(InputState& input) noexcept;
// Publishes the list owed, if one is and no client holds the lock; true when
// none is owed now.
bool publishOwedDigitizers(InputState& input) noexcept;

// Empties the published list: the input thread is ending, and a stopped
// library knows no digitizer.
void withdrawDigitizers(InputState& input) noexcept;
