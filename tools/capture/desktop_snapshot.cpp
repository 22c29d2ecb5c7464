#include "desktop_snapshot.h"

#include "common/monitor_listing.h"
#include "common/printed_text.h"
#include "devices/device_state.h"
#include "devices/digitizer_enumeration.h"
#include "devices/pen_settings.h"
#include "support/registry_value.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <new>
#include <string>
#include <utility>

namespace capture {

namespace {

// Registry value names are at most 16383 characters; data is grown to what
// the value needs, up to this, so that a corrupt size cannot take all memory.
constexpr std::uint32_t longestValueName = 16383;
constexpr std::uint32_t largestValueData = 1u << 20;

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

const std::int32_t success = static_cast<std::int32_t>(os::errorSuccess);

// The values of an open key, in the registry's order: at most `most`, each
// with at most `largest` bytes of data. What is left out (a value whose data
// is larger, those beyond `most`) sets `cut`; a value that cannot be read is
// passed over.
std::vector<recording::RecordedRegistryValue> readValues(os::RegistryKey key, std::uint32_t largest, std::size_t most,
                                                         bool& cut) {
    std::vector<recording::RecordedRegistryValue> values;
    std::uint32_t count = 0;
    std::uint32_t longestName = 0;
    if (os::regQueryInfoKeyW(key, nullptr, &count, &longestName) != success) return values;
    std::vector<wchar_t> name(std::min(longestName, longestValueName) + 1);
    for (std::uint32_t index = 0; index < count; ++index) {
        std::uint32_t nameLength = static_cast<std::uint32_t>(name.size());
        std::int32_t result = os::regEnumValueW(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr);
        // A name that grew since the key was asked is asked again with room
        // for the longest a name can be.
        if (result == static_cast<std::int32_t>(os::errorMoreData) && name.size() <= longestValueName) {
            name.resize(longestValueName + 1);
            nameLength = static_cast<std::uint32_t>(name.size());
            result = os::regEnumValueW(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr);
        }
        if (result == static_cast<std::int32_t>(os::errorNoMoreItems)) break;
        if (result != success) continue;
        const std::wstring valueName(name.data(), std::min<std::size_t>(nameLength, name.size()));
        const StoredValue stored = readRegistryValue(key, valueName.c_str(), largest);
        if (!stored.present) continue;
        if (stored.unreadBytes != 0) {
            // Too large to take, rather than unreadable.
            if (stored.unreadBytes > largest) cut = true;
            continue;
        }
        if (values.size() == most) {
            cut = true;
            break;
        }
        recording::RecordedRegistryValue value;
        value.name = valueName;
        value.type = stored.type;
        if (stored.type == os::regSz || stored.type == os::regExpandSz) {
            value.text = textOf(stored.data);
        } else {
            value.bytes = stored.data;
        }
        values.push_back(std::move(value));
    }
    return values;
}

std::vector<recording::RecordedRegistryValue> readPenMapping() {
    os::RegistryKey key{};
    // The 64-bit view, as the library reads it from a 32-bit process.
    if (os::regOpenKeyExW(os::hkeyLocalMachine, penSettingsKey, 0, os::keyRead | os::keyWow64_64Key, &key) != success) {
        return {};
    }
    bool cut = false;
    std::vector<recording::RecordedRegistryValue> values =
        readValues(key, largestValueData, static_cast<std::size_t>(-1), cut);
    os::regCloseKey(key);
    return values;
}

// The configuration's keys as they are walked: depth first, each key before
// its subkeys, subkeys in the registry's order (their names').
class CQXConfigurationWalk {
public:
    explicit CQXConfigurationWalk(std::vector<recording::RecordedRegistryKey>& keys) : keys_(keys) {}

    // The key `path` of `root`, opened as `key` (which is closed here), and
    // everything below it.
    void walk(os::RegistryKey root, os::RegistryKey key, std::uint32_t access, const std::wstring& path) {
        if (keys_.size() == recording::maxConfigurationKeys) {
            cut_ = true;
            os::regCloseKey(key);
            return;
        }
        recording::RecordedRegistryKey recorded;
        recorded.root = root;
        recorded.path = path;
        recorded.values = readValues(
            key, static_cast<std::uint32_t>(recording::maxConfigurationData),
            std::min(recording::maxConfigurationValuesPerKey, recording::maxConfigurationValues - values_), cut_);
        // Values are dropped from the end until the key fits what is left.
        std::size_t bytes = recording::configurationBytes(recorded);
        while (!recorded.values.empty() && bytes_ + bytes > recording::maxConfigurationBytes) {
            recorded.values.pop_back();
            bytes = recording::configurationBytes(recorded);
            cut_ = true;
        }
        if (bytes_ + bytes > recording::maxConfigurationBytes) {
            cut_ = true;
            os::regCloseKey(key);
            return;
        }
        bytes_ += bytes;
        values_ += recorded.values.size();
        keys_.push_back(std::move(recorded));

        std::uint32_t subKeys = 0;
        if (os::regQueryInfoKeyW(key, &subKeys, nullptr, nullptr) == success) {
            // A key's name is at most 255 characters.
            wchar_t name[recording::maxRegistryKeyName + 1];
            for (std::uint32_t index = 0; index < subKeys; ++index) {
                std::uint32_t length = static_cast<std::uint32_t>(std::size(name));
                const std::int32_t result = os::regEnumKeyExW(key, index, name, &length);
                if (result == static_cast<std::int32_t>(os::errorNoMoreItems)) break;
                if (result != success) continue;
                const std::wstring child(name, std::min<std::size_t>(length, recording::maxRegistryKeyName));
                os::RegistryKey opened{};
                if (os::regOpenKeyExW(key, child.c_str(), 0, access, &opened) != success) continue;
                walk(root, opened, access, path.empty() ? child : path + L"\\" + child);
            }
        }
        os::regCloseKey(key);
    }

    bool cut() const { return cut_; }

private:
    std::vector<recording::RecordedRegistryKey>& keys_;
    std::size_t values_ = 0;
    std::size_t bytes_ = 0;
    bool cut_ = false;
};

// The library's configuration as the registry holds it, HKEY_CURRENT_USER
// first. HKEY_LOCAL_MACHINE is read in the 32-bit view, the library's own,
// whatever this program's build.
bool readConfigurationKeys(std::vector<recording::RecordedRegistryKey>& keys) {
    CQXConfigurationWalk walk(keys);
    const struct {
        os::RegistryKey root;
        std::uint32_t access;
    } roots[] = {{os::hkeyCurrentUser, os::keyRead}, {os::hkeyLocalMachine, os::keyRead | os::keyWow64_32Key}};
    for (const auto& r : roots) {
        os::RegistryKey key{};
        if (os::regOpenKeyExW(r.root, recording::configurationKey, 0, r.access, &key) == success) {
            walk.walk(r.root, key, r.access, L"");
        }
    }
    return !walk.cut();
}

}  // namespace

bool snapshotDesktop(DesktopSnapshot& snapshot) {
    snapshot = DesktopSnapshot{};
    snapshot.recorded.monitors = tools::readMonitors();
    snapshot.recorded.penMapping = readPenMapping();
    snapshot.configurationCut = !readConfigurationKeys(snapshot.recorded.configuration);

    // The library's own enumeration, on a device state of the capture's:
    // the same devices, families and monitors the library would take.
    DeviceState devices;
    if (!readDeviceTable(devices)) {
        return false;
    }
    snapshot.configuration = devices.configuration.inForce();
    for (const auto& [device, info] : devices.deviceTable) {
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
    DeviceState devices;
    if (!readDeviceTable(devices)) {
        return false;
    }
    const auto entry = devices.deviceTable.find(device);
    if (entry == devices.deviceTable.end()) {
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
