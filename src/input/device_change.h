// Touch screens that arrive and go while the input thread runs.
#pragma once

#include "input/input_state.h"

// The WM_INPUT_DEVICE_CHANGE of `device`: `change` is gidcArrival or
// gidcRemoval. An arrival of a device not yet in the table enters it and
// writes the device report at once, not at its first report; an arrival of
// a known device (the system sends one for each present device when the
// registration is made) changes nothing. A removal ends the contacts down on
// the device, takes it out of the table and writes the device report.
void handleDeviceChange(InputState& input, os::WParam change, os::DeviceHandle device);
