#include "input/device_upkeep.h"

#include "devices/digitizer_enumeration.h"
#include "devices/digitizer_list.h"
#include "devices/digitizer_report.h"
#include "pipeline/report_pipeline.h"

#include <vector>

namespace {

// The ups of the contacts that were down on the devices that left the
// table, before the list without them is published.
void endRemoved(InputState& input, const TableChange& change) {
    for (const auto& [device, info] : change.removed) {
        endLostDevice(input.delivery(), device, info.activeContacts);
    }
}

// A handle the table does not hold: the table is rebuilt, and the device
// report written, in case it is a touch screen new to it. Its entry when it
// is one.
DigitizerInfo* enumerateFor(InputState& input, os::DeviceHandle device) {
    os::outputDebugStringA("QXTOUCH: New device handle detected, trying to reenumerate the digitizer devices!\n");
    if (!enumerateDigitizers(input)) {
        return nullptr;
    }
    reportDigitizers(input.devices.deviceTable);
    const auto entry = input.devices.deviceTable.find(device);
    return entry != input.devices.deviceTable.end() ? &entry->second : nullptr;
}

void placeAgain(InputState& input) {
    TableChange change;
    placeDevicesAgain(input.devices, change);
    publishDigitizers(input);
    tellProblems(input.devices, change.problems);
    reportDigitizers(input.devices.deviceTable);
}

}  // namespace

bool enumerateDigitizers(InputState& input) {
    TableChange change;
    const bool read = rebuildDeviceTable(input.devices, change);
    endRemoved(input, change);
    publishDigitizers(input);
    tellProblems(input.devices, change.problems);
    return read;
}

DigitizerInfo* ensureDigitizerKnown(InputState& input, os::DeviceHandle device) {
    const auto entry = input.devices.deviceTable.find(device);
    if (entry != input.devices.deviceTable.end()) {
        return &entry->second;
    }
    if (input.devices.leftOutDevices.count(device) != 0) {
        return nullptr;
    }
    return enumerateFor(input, device);
}

void digitizerArrived(InputState& input, os::DeviceHandle device) {
    if (input.devices.deviceTable.count(device) == 0) {
        enumerateFor(input, device);
    }
}

void forgetDigitizer(InputState& input, os::DeviceHandle device) {
    TableChange change;
    if (!removeDevice(input.devices, device, change)) {
        return;
    }
    endRemoved(input, change);
    publishDigitizers(input);
    reportDigitizers(input.devices.deviceTable);
}

void followDisplayChange(InputState& input) {
    readConfigurationNow(input.devices);
    placeAgain(input);
}

void followConfigurationChange(InputState& input, std::uint32_t tick) {
    if (configurationChangedAt(input.devices, tick)) {
        placeAgain(input);
    }
}

void publishDigitizers(InputState& input) noexcept {
    std::vector<QXDigitizerInfo> list;
    try {
        list = describeDigitizers(input.devices.deviceTable);
    } catch (...) {
        return;
    }
    // Owed until a client lets go, as a report is; a list owed before goes
    // for this one.
    input.owedDigitizers.swap(list);
    input.digitizersOwed = true;
    publishOwedDigitizers(input);
}

bool publishOwedDigitizers(InputState& input) noexcept {
    if (!input.digitizersOwed) {
        return true;
    }
    if (!input.clients.publishDigitizersIfFree(input.owedDigitizers)) {
        // Asked before the last try: that try has the lock, or the holder
        // lets go after the ask and wakes the input window.
        input.clients.wakeOnRelease(input.inputWindow.load());
        if (!input.clients.publishDigitizersIfFree(input.owedDigitizers)) {
            return false;
        }
    }
    input.digitizersOwed = false;
    // The old list, now here, is freed outside the lock.
    std::vector<QXDigitizerInfo>().swap(input.owedDigitizers);
    return true;
}

void withdrawDigitizers(InputState& input) noexcept {
    input.digitizersOwed = false;
    std::vector<QXDigitizerInfo>().swap(input.owedDigitizers);
    // The thread is ending: this one waits for a client, as the tables'
    // emptying does.
    std::vector<QXDigitizerInfo> none;
    input.clients.publishDigitizers(none);
}
