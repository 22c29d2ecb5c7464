#include "desktop_snapshot.h"

#include "common/printed_text.h"
#include "core/touch_manager.h"
#include "devices/digitizer_enumeration.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <utility>

namespace capture {

namespace {

const wchar_t penMappingKey[] = L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon";

// Registry value names are at most 16383 characters; data is grown to what
// the value needs, up to this, so that a corrupt size cannot take all memory.
constexpr std::uint32_t longestValueName = 16383;
constexpr std::uint32_t largestValueData = 1u << 20;

std::wstring wideUpTo(const wchar_t* text, std::size_t most) {
    std::size_t length = 0;
    while (length < most && text[length] != L'\0') ++length;
    return std::wstring(text, length);
}

struct MonitorWalk {
    std::vector<recording::RecordedMonitor>* monitors;
    bool failed;
};

bool addMonitor(os::MonitorHandle monitor, const os::Rect* seen, os::LParam data) {
    auto& walk = *reinterpret_cast<MonitorWalk*>(data);
    // Called by the system: nothing may be thrown through it.
    try {
        os::MonitorInfoEx info{};
        info.size = sizeof(info);
        if (!os::getMonitorInfoW(monitor, &info)) {
            return true;
        }
        recording::RecordedMonitor recorded;
        recorded.device = wideUpTo(info.device, sizeof(info.device) / sizeof(info.device[0]));
        recorded.primary = (info.flags & os::monitorInfoPrimary) != 0;
        // The library places digitizers by the display mode, not by what
        // the process sees of the monitor: the mode is what is recorded.
        os::DevMode mode{};
        mode.size = sizeof(mode);
        if (os::enumDisplaySettingsW(info.device, os::enumCurrentSettings, &mode)) {
            recorded.rect =
                os::Rect{mode.position.x, mode.position.y, mode.position.x + static_cast<std::int32_t>(mode.pelsWidth),
                         mode.position.y + static_cast<std::int32_t>(mode.pelsHeight)};
            recorded.reportsOrientation = (mode.fields & os::dmDisplayOrientation) != 0;
            recorded.orientation = recorded.reportsOrientation ? mode.displayOrientation : 0;
        } else {
            recorded.rect = *seen;
        }
        walk.monitors->push_back(std::move(recorded));
        return true;
    } catch (const std::exception&) {
        walk.failed = true;
        return false;
    }
}

// REG_SZ data as the registry stores it: UTF-16LE, ending in its terminator
// (which a careless writer may have left out).
std::wstring textOf(const std::vector<std::uint8_t>& data) {
    std::wstring text;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        std::uint32_t unit = data[i] | (static_cast<std::uint32_t>(data[i + 1]) << 8);
        if constexpr (sizeof(wchar_t) > 2) {
            // Code points where wchar_t holds them whole.
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < data.size()) {
                const std::uint32_t low = data[i + 2] | (static_cast<std::uint32_t>(data[i + 3]) << 8);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
        }
        text.push_back(static_cast<wchar_t>(unit));
    }
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

std::vector<recording::RecordedRegistryValue> readPenMapping() {
    std::vector<recording::RecordedRegistryValue> values;
    os::RegistryKey key{};
    // The 64-bit view, as the library reads it from a 32-bit process.
    if (os::regOpenKeyExW(os::hkeyLocalMachine, penMappingKey, 0, os::keyRead | os::keyWow64_64Key, &key) !=
        static_cast<std::int32_t>(os::errorSuccess)) {
        return values;
    }
    std::uint32_t count = 0;
    std::uint32_t longestName = 0;
    os::regQueryInfoKeyW(key, nullptr, &count, &longestName);
    std::vector<wchar_t> name(std::min(longestName, longestValueName) + 1);
    std::vector<std::uint8_t> data(256);
    for (std::uint32_t index = 0; index < count; ++index) {
        std::int32_t result = 0;
        std::uint32_t nameLength = 0;
        std::uint32_t dataLength = 0;
        std::uint32_t type = 0;
        // A value that grew since the key was asked is asked again with room
        // for it, a few times.
        for (int attempt = 0; attempt < 4; ++attempt) {
            nameLength = static_cast<std::uint32_t>(name.size());
            dataLength = static_cast<std::uint32_t>(data.size());
            result = os::regEnumValueW(key, index, name.data(), &nameLength, &type, data.data(), &dataLength);
            if (result != static_cast<std::int32_t>(os::errorMoreData)) break;
            if (name.size() <= longestValueName) name.resize(longestValueName + 1);
            if (dataLength > data.size() && dataLength <= largestValueData) {
                data.resize(dataLength);
            } else if (data.size() < largestValueData) {
                data.resize(data.size() * 2);
            }
        }
        if (result == static_cast<std::int32_t>(os::errorNoMoreItems)) break;
        if (result != static_cast<std::int32_t>(os::errorSuccess)) continue;
        recording::RecordedRegistryValue value;
        value.name.assign(name.data(), std::min<std::size_t>(nameLength, name.size()));
        value.type = type;
        const std::vector<std::uint8_t> bytes(data.begin(),
                                              data.begin() + std::min<std::size_t>(dataLength, data.size()));
        if (type == os::regSz || type == os::regExpandSz) {
            value.text = textOf(bytes);
        } else {
            value.bytes = bytes;
        }
        values.push_back(std::move(value));
    }
    os::regCloseKey(key);
    return values;
}

}  // namespace

bool snapshotDesktop(DesktopSnapshot& snapshot) {
    snapshot = DesktopSnapshot{};
    MonitorWalk walk{&snapshot.recorded.monitors, false};
    os::enumDisplayMonitors(&addMonitor, reinterpret_cast<os::LParam>(&walk));
    if (walk.failed) {
        throw std::bad_alloc();
    }
    snapshot.recorded.penMapping = readPenMapping();

    // The library's own enumeration, on a manager of the capture's: the
    // same devices, families and monitors the library would take.
    CQXTouchManager manager;
    if (!enumerateDigitizers(manager)) {
        return false;
    }
    for (const auto& [device, info] : manager.deviceTable) {
        CapturedDigitizer captured;
        captured.id = "touch" + std::to_string(snapshot.digitizers.size() + 1);
        captured.device = device;
        captured.info = info;
        snapshot.recorded.digitizers.push_back(recordedDigitizer(captured));
        snapshot.digitizers.push_back(std::move(captured));
    }
    return true;
}

recording::RecordedDigitizer recordedDigitizer(const CapturedDigitizer& captured) {
    const DigitizerInfo& info = captured.info;
    recording::RecordedDigitizer recorded;
    recorded.id = captured.id;
    recorded.type = os::rimTypeHid;
    recorded.usagePage = usagePageDigitizer;
    recorded.usage = usageTouchScreen;
    recorded.vendor = info.vendorId;
    recorded.product = info.productId;
    recorded.version = info.versionNumber;
    // The library holds the name in the ANSI code page; the recording's
    // text is UTF-8, and a byte beyond ASCII would not survive it as it is.
    recorded.path = tools::utf8FromAnsi(info.deviceName);
    return recorded;
}

bool enterArrivedDigitizer(os::DeviceHandle device, CapturedDigitizer& captured) {
    CQXTouchManager manager;
    if (!enumerateDigitizers(manager)) {
        return false;
    }
    const auto entry = manager.deviceTable.find(device);
    if (entry == manager.deviceTable.end()) {
        return false;
    }
    captured.device = device;
    captured.info = entry->second;
    return true;
}

const std::string* digitizerIdOf(const DesktopSnapshot& snapshot, os::DeviceHandle device) {
    for (const CapturedDigitizer& d : snapshot.digitizers) {
        if (d.device == device) return &d.id;
    }
    return nullptr;
}

}  // namespace capture
