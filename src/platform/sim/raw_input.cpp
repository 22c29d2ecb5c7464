// Raw input of the simulated desktop: devices, registrations, the RAWINPUT
// blocks behind WM_INPUT and the queries that read them.
#include "platform/sim/desktop.h"
#include "platform/sim/raw_input_block.h"
#include "platform/sim/state.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sim::detail {
namespace {

// Simulates the raw input side of the desktop on one shared State, which the entry points work on
// under its mutex. Plugging a device adds a record; registering ties a usage page and usage to a
// window. Sending input needs both: it looks up the device, then the registration for its usage,
// stores a block under a fresh handle and hands out a WM_INPUT with that handle in lParam. The
// program reads the block back through the handle, first asking for the size and then for the
// bytes. Helpers whose names end in Locked expect the caller to hold the mutex already.
constexpr std::uint32_t headerSize = sizeof(os::RawInputHeader);     // 16
// This and the next size give the zero-filled bodies that sendNonHidInput passes to the block
// builder.
constexpr std::uint32_t rawMouseSize = 24;                           // RAWMOUSE of the 32-bit platform
constexpr std::uint32_t rawKeyboardSize = 16;                        // RAWKEYBOARD
constexpr std::uint32_t deviceInfoSize = sizeof(os::RidDeviceInfo);  // 32

// Returns null for an unknown handle. The pointer leads into s.devices, so it must not be kept
// across an unplug, which shifts the records.
DeviceRecord* findDeviceLocked(State& s, os::DeviceHandle device) {
    auto it = std::find_if(s.devices.begin(), s.devices.end(),
                           [device](const DeviceRecord& d) { return d.handle == device; });
    return it == s.devices.end() ? nullptr : &*it;
}

bool registeredFor(const os::RawInputDevice& r, const DeviceRecord& d) {
    return r.usagePage == d.spec.usagePage && r.usage == d.spec.usage;
}

// Posts WM_INPUT_DEVICE_CHANGE (`change` GIDC_ARRIVAL or GIDC_REMOVAL, the
// device handle in lParam) to the window registered for the device's usage
// with RIDEV_DEVNOTIFY, as Windows posts it.
void notifyDeviceChangeLocked(State& s, const DeviceRecord& d, std::uint32_t change) {
    for (const os::RawInputDevice& r : s.registrations) {
        // The opt-in flag and a real target are both needed: a registration without a window still
        // counts for the usage but has nowhere to post a change.
        if (!registeredFor(r, d) || (r.flags & os::ridevDevNotify) == 0 || r.target == os::nullWindow) continue;
        if (WindowRecord* target = findWindowLocked(s, r.target)) {
            // No raw block belongs to this message, hence 0 and false where deliverLocked passes
            // its block's handle and true.
            queueMessageLocked(s, *target, os::wmInputDeviceChange, change,
                               static_cast<os::LParam>(os::handleValue(d.handle)), 0, false);
        }
    }
}

// Takes the device description by value: a device plugged during a seam call is moved in,
// never copied, so that the call allocates nothing with operator new.
os::DeviceHandle plugLocked(State& s, DeviceSpec spec) {
    // The counter only moves forward here, so a device plugged again gets a new handle and an old
    // one keeps failing the lookup.
    os::DeviceHandle handle{s.nextDeviceValue};
    s.nextDeviceValue += 4;
    s.devices.push_back({handle, std::move(spec)});
    // Comes after push_back because the message needs the stored record with its handle; `spec`
    // has been moved from by now.
    notifyDeviceChangeLocked(s, s.devices.back(), os::gidcArrival);
    return handle;
}

// The device list as the system reports it: the chosen order first, then
// the remaining devices in plug order.
SysVector<const DeviceRecord*> listedDevicesLocked(State& s) {
    // With A, B and C plugged in that order and a chosen order of C, C, A, the result is C, A, B.
    // The entries point into s.devices, so the list is good only while the mutex is held and no
    // device is added or removed.
    SysVector<const DeviceRecord*> listed;
    for (os::DeviceHandle h : s.deviceOrder) {
        const DeviceRecord* d = findDeviceLocked(s, h);
        // A chosen handle without a device is passed over, and a repeated one counts once, at its
        // first place.
        if (d != nullptr && std::find(listed.begin(), listed.end(), d) == listed.end()) listed.push_back(d);
    }
    for (const DeviceRecord& d : s.devices) {
        // Comparing addresses is enough to spot a device already listed, since both loops take
        // their pointers from s.devices.
        if (std::find(listed.begin(), listed.end(), &d) == listed.end()) listed.push_back(&d);
    }
    return listed;
}

// Queues the WM_INPUT of a block from `device` for the window registered for
// the device's usage; `build` makes the block for the wParam it will carry.
// With `handOut`, the message goes to the calling thread instead, as its own
// getMessageW hands a message out (CQXDesktop::receiveReport).
template <class Build>
bool deliverLocked(State& s, os::DeviceHandle device, Build build, os::Message* handOut = nullptr) {
    // Returns false, with no block stored, when the device is unknown, its usage has no
    // registration, or the registration has no window that can be found.
    const DeviceRecord* d = findDeviceLocked(s, device);
    if (d == nullptr) return false;
    auto reg = std::find_if(s.registrations.begin(), s.registrations.end(), [d](const os::RawInputDevice& r) {
        return r.usagePage == d->spec.usagePage && r.usage == d->spec.usage;
    });
    if (reg == s.registrations.end() || reg->target == os::nullWindow) return false;
    WindowRecord* target = findWindowLocked(s, reg->target);
    if (target == nullptr) return false;
    // The registration's flag alone picks the wParam; which window is in the foreground plays no
    // part here.
    const std::uint32_t wParam = (reg->flags & os::ridevInputSink) != 0 ? os::rimInputSink : os::rimInput;

    SysVector<std::uint8_t> block;
    // The block is built before a handle is taken and stored before the message goes out, so a
    // receiver finds complete bytes behind the handle.
    build(block, wParam);
    std::uint32_t handle = s.nextRawInputValue;
    s.nextRawInputValue += 2;
    s.rawBlocks.emplace(handle, std::move(block));
    if (handOut != nullptr) {
        ThreadRecord& self = threadRecordLocked(s, os::getCurrentThreadId());
        // Notes the block as held by the calling thread. receiveReport releases what is on this
        // list at its next call, and defRawInputProc uses it to size its copies.
        self.retrievedBlocks.push_back(handle);
        *handOut = os::Message{target->handle, os::wmInput, wParam, static_cast<os::LParam>(handle),
                               tickCountLocked(s), {0, 0}};
        return true;
    }
    // The handle goes in twice: as the lParam the window sees, and as a separate argument that
    // tells the queue which block the message carries.
    queueMessageLocked(s, *target, os::wmInput, wParam, static_cast<os::LParam>(handle), handle, true);
    return true;
}

bool deliverHidLocked(State& s, os::DeviceHandle device, std::uint32_t sizeHid, std::uint32_t count,
                      const std::uint8_t* reports, std::size_t length, os::Message* handOut = nullptr) {
    // The lambda captures by reference, which works because deliverLocked runs it before
    // returning; `reports` has to stay valid only for this call.
    return deliverLocked(
        s, device,
        [&](SysVector<std::uint8_t>& block, std::uint32_t wParam) {
            sim::buildRawHidBlock(block, device, wParam, sizeHid, count, reports, length);
        },
        handOut);
}

}  // namespace
}  // namespace sim::detail

namespace os {

using namespace sim::detail;
using sim::Fault;
using sim::Service;

// Works in three passes: check the entries, store them, then announce devices already present. A
// rejected call leaves the registrations as they were.
bool registerRawInputDevices(const RawInputDevice* devices, std::uint32_t count, std::uint32_t size) {
    if (devices == nullptr || count == 0 || size != sizeof(RawInputDevice)) {
        setLastError(errorInvalidParameter);
        return false;
    }
    State& s = state();
    Lock lock(s.mutex);
    if (failNowLocked(s, Fault::registerRawInput)) {
        setLastError(errorNotEnoughMemory);
        return false;
    }
    // Every entry is checked before any takes effect.
    for (std::uint32_t i = 0; i < count; ++i) {
        const RawInputDevice& d = devices[i];
        bool remove = (d.flags & ridevRemove) != 0;
        // A removal must name no window, while an input sink must name one, since it has no
        // focused window to fall back on.
        if ((remove && d.target != nullWindow) || ((d.flags & ridevInputSink) != 0 && d.target == nullWindow)) {
            setLastError(errorInvalidParameter);
            return false;
        }
        if (d.target != nullWindow && findWindowLocked(s, d.target) == nullptr) {
            setLastError(errorInvalidWindowHandle);
            return false;
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const RawInputDevice& d = devices[i];
        auto same = [&d](const RawInputDevice& r) { return r.usagePage == d.usagePage && r.usage == d.usage; };
        // Looked up afresh for each entry, so there is one registration per usage page and usage.
        // If one call lists the same pair twice, the later entry replaces the earlier one.
        auto it = std::find_if(s.registrations.begin(), s.registrations.end(), same);
        if ((d.flags & ridevRemove) != 0) {
            // Removing a usage that was not registered is no error.
            if (it != s.registrations.end()) s.registrations.erase(it);
        } else if (it != s.registrations.end()) {
            *it = d;
        } else {
            s.registrations.push_back(d);
        }
    }
    // A registration for device changes is told of every device present
    // at once, each as an arrival, in the order the device list gives them.
    for (const DeviceRecord* present : listedDevicesLocked(s)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const RawInputDevice& d = devices[i];
            // Looks at the entries of this call, not at the stored registrations, so windows
            // registered earlier are not told again about devices they already know.
            if ((d.flags & ridevDevNotify) == 0 || (d.flags & ridevRemove) != 0 || !registeredFor(d, *present)) {
                continue;
            }
            if (WindowRecord* target = findWindowLocked(s, d.target)) {
                queueMessageLocked(s, *target, wmInputDeviceChange, gidcArrival,
                                   static_cast<LParam>(handleValue(present->handle)), 0, false);
            }
        }
    }
    return true;
}

std::uint32_t getRawInputData(RawInputHandle rawInput, std::uint32_t command, void* data, std::uint32_t* size,
                              std::uint32_t headerSizeArgument) {
    // Counted before the arguments are checked, so rejected calls are included.
    countCall(Service::getRawInputData);
    if (headerSizeArgument != headerSize || size == nullptr || (command != ridInput && command != ridHeader)) {
        setLastError(errorInvalidParameter);
        return rawInputError;
    }
    State& s = state();
    Lock lock(s.mutex);
    auto it = s.rawBlocks.find(static_cast<std::uint32_t>(rawInput));
    if (it == s.rawBlocks.end()) {
        setLastError(errorInvalidHandle);
        return rawInputError;
    }
    const SysVector<std::uint8_t>& block = it->second;
    // A header request is answered with the fixed header size, whatever the length of the block.
    const auto needed = command == ridInput ? static_cast<std::uint32_t>(block.size()) : headerSize;
    // A null buffer is the size query: it returns 0 and reports the size through `size`. With a
    // buffer, the return value is the number of bytes copied.
    if (data == nullptr) {
        *size = needed;
        return 0;
    }
    // Here `*size` stays as the caller set it; getRawInputDeviceList, by contrast, writes the
    // needed count back.
    if (*size < needed) {
        setLastError(errorInsufficientBuffer);
        return rawInputError;
    }
    std::uint32_t copied = needed;
    // Works for one read. Size queries, header reads and failed calls do not use it up. For a
    // 40-byte block, a limit of 20 copies and returns 20, while a limit of 100 still gives 40.
    if (command == ridInput && s.shortenRead) {
        s.shortenRead = false;
        copied = std::min(s.shortenTo, needed);
    }
    std::memcpy(data, block.data(), copied);
    return copied;
}

LResult defRawInputProc(void* const* rawInputs, std::int32_t count, std::uint32_t headerSizeArgument) {
    countCall(Service::defRawInputProc);
    State& s = state();
    Lock lock(s.mutex);
    // What the caller may hand back: a block its current WM_INPUT carried,
    // read into a buffer of the size GetRawInputData announced.
    std::size_t largest = headerSize;
    auto self = s.threads.find(getCurrentThreadId());
    if (self != s.threads.end()) {
        // Finds the longest block this thread currently holds, which becomes the upper limit for
        // the copies below.
        for (std::uint32_t block : self->second->retrievedBlocks) {
            auto it = s.rawBlocks.find(block);
            if (it != s.rawBlocks.end()) largest = std::max(largest, it->second.size());
        }
    }
    DefRawInputProcRecord record;
    record.count = count;
    record.headerSize = headerSizeArgument;
    // A null array or a count of zero or less still leaves a record, just without blocks.
    for (std::int32_t i = 0; rawInputs != nullptr && i < count; ++i) {
        SysVector<std::uint8_t> copy;
        // A null entry is kept as an empty block, so positions in the record match those in the
        // caller's array.
        if (const auto* bytes = static_cast<const std::uint8_t*>(rawInputs[i])) {
            RawInputHeader header;
            std::memcpy(&header, bytes, sizeof(header));
            // Clamps the size the header claims between the header's own size and `largest`. With
            // 16 and 40 as the limits, a claim of 4 copies 16 bytes, 30 copies 30 and 5000 copies
            // 40.
            const std::size_t size = std::min<std::size_t>(std::max<std::size_t>(header.size, headerSize), largest);
            copy.assign(bytes, bytes + size);
        }
        record.blocks.push_back(std::move(copy));
    }
    // Keeps only the latest calls: at the limit, the oldest record makes room for the new one.
    if (s.defRawInputProcCalls.size() >= defRawInputProcLimit) s.defRawInputProcCalls.pop_front();
    s.defRawInputProcCalls.push_back(std::move(record));
    // The call has been recorded by now even if its header size is wrong; only the result tells
    // the two cases apart.
    return headerSizeArgument == headerSize ? 0 : -1;
}

std::uint32_t getRawInputDeviceList(RawInputDeviceList* list, std::uint32_t* count, std::uint32_t size) {
    countCall(Service::getRawInputDeviceList);
    if (count == nullptr || size != sizeof(RawInputDeviceList)) {
        setLastError(errorInvalidParameter);
        return rawInputError;
    }
    State& s = state();
    Lock lock(s.mutex);
    if (list == nullptr) {
        if (failNowLocked(s, Fault::deviceListCount)) {
            setLastError(errorInvalidParameter);
            return rawInputError;
        }
        *count = static_cast<std::uint32_t>(s.devices.size());
        // A device that arrives right after the count was taken.
        for (sim::DeviceSpec& spec : s.plugOnCount) plugLocked(s, std::move(spec));
        // The descriptions were moved from, so they must go; this also makes the arrival happen
        // once. With two devices and one planned, the caller is told 2, and a list call with room
        // for 2 then fails and reports 3.
        s.plugOnCount.clear();
        return 0;
    }
    SysVector<const DeviceRecord*> listed = listedDevicesLocked(s);
    const auto n = static_cast<std::uint32_t>(listed.size());
    // The needed count is written back so that the caller can enlarge its buffer and try again.
    if (*count < n) {
        *count = n;
        setLastError(errorInsufficientBuffer);
        return rawInputError;
    }
    for (std::uint32_t i = 0; i < n; ++i) list[i] = {listed[i]->handle, listed[i]->spec.type};
    return n;
}

std::uint32_t getRawInputDeviceInfoA(DeviceHandle device, std::uint32_t command, void* data, std::uint32_t* size) {
    if (size == nullptr || (command != ridiDeviceName && command != ridiDeviceInfo)) {
        setLastError(errorInvalidParameter);
        return rawInputError;
    }
    State& s = state();
    Lock lock(s.mutex);
    const DeviceRecord* d = findDeviceLocked(s, device);
    if (d == nullptr) {
        setLastError(errorInvalidHandle);
        return rawInputError;
    }
    if (command == ridiDeviceName) {
        if (failNowLocked(s, Fault::deviceName)) {
            setLastError(errorInvalidHandle);
            return rawInputError;
        }
        // Characters, terminator included.
        const auto needed = static_cast<std::uint32_t>(d->spec.name.size() + 1);
        // For the name "abc" the size query reports 4, and a buffer of 3 is refused with 4 written
        // back.
        if (data == nullptr) {
            *size = needed;
            return 0;
        }
        if (*size < needed) {
            *size = needed;
            setLastError(errorInsufficientBuffer);
            return rawInputError;
        }
        std::memcpy(data, d->spec.name.c_str(), needed);
        return needed;
    }
    if (failNowLocked(s, Fault::deviceInfo)) {
        setLastError(errorInvalidHandle);
        return rawInputError;
    }
    if (data == nullptr) {
        *size = deviceInfoSize;
        return 0;
    }
    if (*size < deviceInfoSize) {
        *size = deviceInfoSize;
        setLastError(errorInsufficientBuffer);
        return rawInputError;
    }
    auto* info = static_cast<RidDeviceInfo*>(data);
    // The caller must fill in the structure's own size before the call, besides passing the buffer
    // size; a size query does not need it.
    if (info->size != deviceInfoSize) {
        setLastError(errorInvalidParameter);
        return rawInputError;
    }
    info->type = d->spec.type;
    // Zeroed before the HID fields are set, so a mouse or keyboard reports its type and an
    // otherwise empty body.
    std::memset(info->raw, 0, sizeof(info->raw));
    if (d->spec.type == rimTypeHid) {
        info->hid.vendorId = d->spec.vendorId;
        info->hid.productId = d->spec.productId;
        info->hid.versionNumber = d->spec.versionNumber;
        info->hid.usagePage = d->spec.usagePage;
        info->hid.usage = d->spec.usage;
    }
    return deviceInfoSize;
}

}  // namespace os

namespace sim {

using namespace detail;

os::DeviceHandle CQXDesktop::plugDevice(const DeviceSpec& spec) {
    State& s = state();
    Lock lock(s.mutex);
    // The description is copied into plugLocked's parameter here, so the caller's own stays
    // intact.
    return plugLocked(s, spec);
}

void CQXDesktop::unplugDevice(os::DeviceHandle device) {
    State& s = state();
    Lock lock(s.mutex);
    // The notice needs the record, so it has to precede the erase. Registrations are left alone: a
    // later device of the same usage is served by them.
    if (const DeviceRecord* d = findDeviceLocked(s, device)) notifyDeviceChangeLocked(s, *d, os::gidcRemoval);
    s.devices.erase(std::remove_if(s.devices.begin(), s.devices.end(),
                                   [device](const DeviceRecord& d) { return d.handle == device; }),
                    s.devices.end());
    // Its handle is never given out again: its place in the chosen order goes too.
    s.deviceOrder.erase(std::remove(s.deviceOrder.begin(), s.deviceOrder.end(), device), s.deviceOrder.end());
}

void CQXDesktop::setDeviceListOrder(const std::vector<os::DeviceHandle>& order) {
    State& s = state();
    Lock lock(s.mutex);
    // Replaces the former order. Handles are not checked here, since listedDevicesLocked skips
    // unknown ones; an empty order restores plug order.
    s.deviceOrder.assign(order.begin(), order.end());
}

void CQXDesktop::plugOnNextDeviceCount(const DeviceSpec& spec) {
    State& s = state();
    Lock lock(s.mutex);
    // Waits for the next successful count query of getRawInputDeviceList. Several descriptions add
    // up and are plugged together, in the order given.
    s.plugOnCount.push_back(spec);
}

bool CQXDesktop::sendReports(os::DeviceHandle device, const std::vector<std::vector<std::uint8_t>>& reports) {
    State& s = state();
    Lock lock(s.mutex);
    if (reports.empty()) return false;
    // Each run of reports of one size travels as one batched block.
    for (std::size_t first = 0; first < reports.size();) {
        // Only neighbours are joined, which keeps the order of the reports: sizes 8, 8, 8, 3, 8
        // become three blocks with 3, 1 and 1 reports.
        std::size_t last = first + 1;
        while (last < reports.size() && reports[last].size() == reports[first].size()) ++last;
        SysVector<std::uint8_t> bytes;
        for (std::size_t i = first; i < last; ++i) bytes.insert(bytes.end(), reports[i].begin(), reports[i].end());
        // The mutex is held over the whole loop, so another thread cannot unplug the device or
        // change its registration between two runs.
        if (!deliverHidLocked(s, device, static_cast<std::uint32_t>(reports[first].size()),
                              static_cast<std::uint32_t>(last - first), bytes.data(), bytes.size())) {
            return false;
        }
        first = last;
    }
    return true;
}

bool CQXDesktop::sendReport(os::DeviceHandle device, const std::vector<std::uint8_t>& report) {
    // Goes out as a batch of one. An empty report is passed on with size 0, while receiveReport
    // refuses it.
    return sendReports(device, {report});
}

bool CQXDesktop::receiveReport(os::DeviceHandle device, const std::vector<std::uint8_t>& report,
                               os::Message& message) {
    State& s = state();
    Lock lock(s.mutex);
    // What this thread was handed before goes now, as its next getMessageW
    // would release it.
    releaseRetrievedLocked(s, threadRecordLocked(s, os::getCurrentThreadId()));
    // Checked after the release above, so even a refused call gives up the blocks this thread
    // held.
    if (report.empty()) return false;
    if (!deliverHidLocked(s, device, static_cast<std::uint32_t>(report.size()), 1, report.data(), report.size(),
                          &message)) {
        return false;
    }
    restartLockHolds();
    return true;
}

bool CQXDesktop::sendRawHidBlock(os::DeviceHandle device, std::uint32_t sizeHid, std::uint32_t count,
                                 const std::vector<std::uint8_t>& bytes) {
    State& s = state();
    Lock lock(s.mutex);
    // `sizeHid` and `count` are passed on as given, without comparing them with the number of
    // bytes, so a caller can ask for a block whose figures and contents disagree.
    return deliverHidLocked(s, device, sizeHid, count, bytes.data(), bytes.size());
}

os::RawInputHandle CQXDesktop::holdRawInputBlock(const std::vector<std::uint8_t>& block) {
    State& s = state();
    Lock lock(s.mutex);
    const std::uint32_t handle = s.nextRawInputValue;
    s.nextRawInputValue += 2;
    // Stores the bytes as they are, with no message to carry them; the caller passes the returned
    // handle to getRawInputData itself.
    s.rawBlocks.emplace(handle, SysVector<std::uint8_t>(block.begin(), block.end()));
    return static_cast<os::RawInputHandle>(handle);
}

bool CQXDesktop::sendNonHidInput(os::DeviceHandle device, std::uint32_t type) {
    State& s = state();
    Lock lock(s.mutex);
    // Other types get an empty body. `type` is not compared with the device's own type, and the
    // registration is still found by the device's usage.
    std::size_t bodySize = type == os::rimTypeMouse ? rawMouseSize : type == os::rimTypeKeyboard ? rawKeyboardSize : 0;
    const SysVector<std::uint8_t> body(bodySize, 0);
    return deliverLocked(s, device, [&](SysVector<std::uint8_t>& block, std::uint32_t wParam) {
        sim::buildRawInputBlock(block, type, device, wParam, body.data(), body.size());
    });
}

void CQXDesktop::shortenNextRawInputRead(std::uint32_t bytes) {
    State& s = state();
    Lock lock(s.mutex);
    // A second call before the read simply replaces the limit.
    s.shortenRead = true;
    s.shortenTo = bytes;
}

std::vector<os::RawInputDevice> CQXDesktop::rawInputRegistrations() const {
    State& s = state();
    Lock lock(s.mutex);
    // Returns a copy, so the caller can go through it after the mutex is released.
    return std::vector<os::RawInputDevice>(s.registrations.begin(), s.registrations.end());
}

std::vector<DefRawInputProcCall> CQXDesktop::defRawInputProcCalls() const {
    State& s = state();
    Lock lock(s.mutex);
    std::vector<DefRawInputProcCall> calls;
    for (const DefRawInputProcRecord& r : s.defRawInputProcCalls) {
        DefRawInputProcCall call{r.count, r.headerSize, {}};
        // Each block is copied out of the shared state, so later calls or a clear do not alter
        // what the caller received.
        for (const auto& block : r.blocks) call.blocks.emplace_back(block.begin(), block.end());
        calls.push_back(std::move(call));
    }
    return calls;
}

void CQXDesktop::clearDefRawInputProcCalls() {
    State& s = state();
    Lock lock(s.mutex);
    s.defRawInputProcCalls.clear();
}

std::size_t CQXDesktop::liveRawInputBlocks() const {
    State& s = state();
    Lock lock(s.mutex);
    // Counts blocks whose message is still queued, those handed to a thread and not yet released,
    // and those from holdRawInputBlock.
    return s.rawBlocks.size();
}

}  // namespace sim
