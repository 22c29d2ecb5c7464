#include "devices/digitizer_enumeration.h"

#include "devices/digitizer_placement.h"
#include "families/family.h"
#include "support/heap_buffer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The device's name, or an empty one when it cannot be read: the entry is
// still useful without it, and an empty name never matches the registry.
std::string readDeviceName(os::DeviceHandle device) {
    std::uint32_t chars = 0;
    if (os::getRawInputDeviceInfoA(device, os::ridiDeviceName, nullptr, &chars) == os::rawInputError || chars == 0) {
        return std::string();
    }
    const CQXHeapBuffer bytes(chars);
    if (!bytes) {
        return std::string();
    }
    std::uint32_t size = chars;
    const std::uint32_t copied = os::getRawInputDeviceInfoA(device, os::ridiDeviceName, bytes.get(), &size);
    if (copied == os::rawInputError) {
        return std::string();
    }
    // The terminator is expected within the buffer, but never relied on.
    const char* text = bytes.as<char>();
    return std::string(text, ::strnlen(text, chars));
}

// What an enumeration made of a device of the list.
enum class Listed : std::uint8_t {
    entered,  // a touch screen, in the table
    leftOut,  // no touch screen
    unread,   // its information could not be read: not known to be none
};

Listed enterDevice(DeviceState& state, os::DeviceHandle device, std::vector<std::wstring>& problems) {
    os::RidDeviceInfo deviceInfo{};
    deviceInfo.size = sizeof(deviceInfo);
    std::uint32_t size = sizeof(deviceInfo);
    if (os::getRawInputDeviceInfoA(device, os::ridiDeviceInfo, &deviceInfo, &size) == os::rawInputError) {
        return Listed::unread;
    }
    if (deviceInfo.hid.usagePage != usagePageDigitizer || deviceInfo.hid.usage != usageTouchScreen) {
        return Listed::leftOut;
    }
    DigitizerInfo info;
    info.deviceName = readDeviceName(device);
    info.vendorId = deviceInfo.hid.vendorId;
    info.productId = deviceInfo.hid.productId;
    info.versionNumber = deviceInfo.hid.versionNumber;
    if (const DigitizerFamilyTraits* traits = traitsOfVendor(info.vendorId)) {
        info.family = traits->family;
    }
    placeOnMonitor(info, state.configuration.inForce(), &problems);
    state.deviceTable.insert_or_assign(device, std::move(info));
    return Listed::entered;
}

// Fills the empty table from the device list, and `leftOut`, empty, with the
// devices of the list that are no touch screens; false when the list cannot
// be read, and the table is then empty.
bool readDigitizers(DeviceState& state, TQXFlatSet<os::DeviceHandle>& leftOut, std::vector<std::wstring>& problems) {
    std::uint32_t count = 0;
    if (os::getRawInputDeviceList(nullptr, &count, sizeof(os::RawInputDeviceList)) != 0) {
        return false;
    }
    // On the 32-bit platform the room's size could wrap for an absurd count.
    const std::uint64_t roomBytes = (std::uint64_t{count} + 1) * sizeof(os::RawInputDeviceList);
    if (roomBytes > SIZE_MAX) {
        return false;
    }
    // Room for at least one entry, so that an empty list is a real buffer too.
    const CQXHeapBuffer room(static_cast<std::size_t>(roomBytes));
    if (!room) {
        return false;
    }
    auto* list = room.as<os::RawInputDeviceList>();
    std::uint32_t roomCount = count;
    // No retry: a device that arrived since the count makes this fail, and
    // the next report of an unknown handle enumerates again.
    const std::uint32_t listed = os::getRawInputDeviceList(list, &roomCount, sizeof(os::RawInputDeviceList));
    if (listed == os::rawInputError) {
        return false;
    }
    try {
        for (std::uint32_t i = 0; i < listed && i < count; ++i) {
            if (list[i].type != os::rimTypeHid || enterDevice(state, list[i].device, problems) == Listed::leftOut) {
                leftOut.insert(list[i].device);
            }
        }
    } catch (...) {
        // Out of memory for an entry: a table that is known to be incomplete
        // is no better than a failed read.
        state.deviceTable.clear();
        return false;
    }
    return true;
}

// A rebuild must not end strokes in progress: every device still listed
// under its handle keeps the contacts that are down on it (with their last
// positions), so that their next report is a move, not a second down. A
// device that is gone, or that a failed read left out, stays in `previous`
// with its contacts, to be ended as an unplugged device's are: no down is
// ever left without its up.
void carryContactsOver(DeviceTable& table, DeviceTable& previous) noexcept {
    for (auto at = previous.begin(); at != previous.end();) {
        const auto listed = table.find(at->first);
        if (listed == table.end()) {
            ++at;
            continue;
        }
        // A hybrid frame under way goes on too: its follow-ups still come
        // from the same device.
        listed->second.activeContacts.swap(at->second.activeContacts);
        listed->second.frame = at->second.frame;
        at = previous.erase(at);
    }
}

}  // namespace

void readConfigurationNow(DeviceState& state) noexcept {
    try {
        state.configuration.readNow(os::getTickCount());
    } catch (...) {
        // Out of memory for the entries: the configuration in force stays.
    }
}

bool configurationChangedAt(DeviceState& state, std::uint32_t tick) noexcept {
    try {
        return state.configuration.readIfDue(tick);
    } catch (...) {
        // Out of memory for the entries: the configuration in force stays.
        return false;
    }
}

void tellProblems(DeviceState& state, const std::vector<std::wstring>& problems) noexcept {
    try {
        state.configuration.tellProblems(problems);
    } catch (...) {
        // Out of memory for a line: the lines are only a diagnostic.
    }
}

bool rebuildDeviceTable(DeviceState& state, TableChange& change) {
    readConfigurationNow(state);
    change.removed.clear();
    change.removed.swap(state.deviceTable);
    TQXFlatSet<os::DeviceHandle> leftOut;
    const bool read = readDigitizers(state, leftOut, change.problems);
    if (read) {
        state.leftOutDevices = std::move(leftOut);
    }
    carryContactsOver(state.deviceTable, change.removed);
    return read;
}

bool removeDevice(DeviceState& state, os::DeviceHandle device, TableChange& change) noexcept {
    state.leftOutDevices.erase(device);
    const auto entry = state.deviceTable.find(device);
    if (entry == state.deviceTable.end()) {
        return false;
    }
    // Moved, not copied: the node changes tables without an allocation.
    change.removed.insert(state.deviceTable.extract(entry));
    return true;
}

bool readDeviceTable(DeviceState& state) {
    TableChange change;
    const bool read = rebuildDeviceTable(state, change);
    tellProblems(state, change.problems);
    return read;
}

void placeDevicesAgain(DeviceState& state, TableChange& change) {
    for (auto& entry : state.deviceTable) {
        DigitizerInfo& info = entry.second;
        try {
            // Placed as an enumeration would place it, but starting from
            // the monitor it has: a query that fails now leaves the fields
            // it would have filled as they were, where zeros would send
            // every contact to (0, 0) until the next change. A query that
            // succeeds fills every field it stands for, so nothing stale
            // survives a placement that worked.
            // Placing changes only the placement's fields; the copy is there
            // so that a placement cut short by a lack of memory changes none.
            DigitizerInfo placed = info;
            placeOnMonitor(placed, state.configuration.inForce(), &change.problems);
            info = std::move(placed);
        } catch (...) {
            // Out of memory while this digitizer was placed: it stays on the
            // monitor it had, and the others are placed all the same.
        }
    }
}
