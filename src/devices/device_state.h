// What the input thread knows of the devices: the table of digitizers, the
// devices it left out, and the configuration in force. The input room holds
// it; the operations of devices/ read and change it and hand back what a
// change means for the rest (devices/digitizer_enumeration.h).
#pragma once

#include "devices/configuration_state.h"
#include "devices/digitizer_info.h"
#include "platform/os.h"
#include "support/flat_set.h"

struct DeviceState {
    DeviceTable deviceTable;
    // The devices that the last enumeration that read the device list
    // listed and found to be no touch screens: their reports are dropped
    // without another look until a device arrives or that one goes. One
    // whose information could not be read is not among them.
    TQXFlatSet<os::DeviceHandle> leftOutDevices;
    // The library's own configuration in force.
    CQXConfigurationState configuration;
};
