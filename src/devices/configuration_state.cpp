#include "devices/configuration_state.h"

#include "platform/os.h"

#include <utility>

namespace {

// A key name is at most 255 characters.
constexpr std::uint32_t maxKeyName = 256;

// The root's entries up to the first configurationEntriesRead; returns how
// many more there are.
std::uint32_t readRoot(os::RegistryKey root, const wchar_t* rootName, std::vector<ConfigurationEntry>& entries) {
    os::RegistryKey digitizers{};
    // The registry's 32-bit view (WOW6432Node on 64-bit Windows), where
    // qxtouch-calibrate writes the machine's settings: the 32- and the 64-bit
    // DLL read the one configuration. A subkey opened from this key stays in
    // its view.
    if (os::regOpenKeyExW(root, configurationEntriesKey, 0, os::keyRead | os::keyWow64_32Key, &digitizers) !=
        static_cast<std::int32_t>(os::errorSuccess)) {
        return 0;
    }
    std::uint32_t subKeys = 0;
    os::regQueryInfoKeyW(digitizers, &subKeys, nullptr, nullptr);
    // The registry lists sub-keys by name: the first ones listed are the
    // first by name.
    const std::uint32_t read = subKeys < configurationEntriesRead ? subKeys : configurationEntriesRead;
    wchar_t name[maxKeyName];
    for (std::uint32_t index = 0; index < read; ++index) {
        std::uint32_t length = maxKeyName;
        const std::int32_t result = os::regEnumKeyExW(digitizers, index, name, &length);
        if (result == static_cast<std::int32_t>(os::errorNoMoreItems)) {
            break;
        }
        if (result != static_cast<std::int32_t>(os::errorSuccess) || length >= maxKeyName) {
            continue;
        }
        const std::wstring entryName(name, length);
        os::RegistryKey entryKey{};
        if (os::regOpenKeyExW(digitizers, entryName.c_str(), 0, os::keyRead, &entryKey) !=
            static_cast<std::int32_t>(os::errorSuccess)) {
            continue;
        }
        // A value that changes while it is read counts as bad until the
        // next read, a second later.
        ConfigurationEntry entry;
        entry.key = std::wstring(rootName) + L"\\" + configurationEntriesKey + L"\\" + entryName;
        entry.match = readRegistryValue(entryKey, L"Match", configurationValueBytes);
        entry.monitor = readRegistryValue(entryKey, L"Monitor", configurationValueBytes);
        entry.orientation = readRegistryValue(entryKey, L"Orientation", configurationValueBytes);
        entry.calibration = readRegistryValue(entryKey, L"Calibration", configurationValueBytes);
        os::regCloseKey(entryKey);
        entries.push_back(std::move(entry));
    }
    os::regCloseKey(digitizers);
    return subKeys - read;
}

constexpr wchar_t currentUserName[] = L"HKEY_CURRENT_USER";
constexpr wchar_t localMachineName[] = L"HKEY_LOCAL_MACHINE";

// Once for each number of entries a root holds past those read: a
// configuration grown that large is told, not taken in part unnoticed.
void tellPassedOver(const wchar_t* rootName, std::uint32_t passed, std::uint32_t told) {
    if (passed == 0 || passed == told) {
        return;
    }
    const std::wstring line = L"QXTOUCH: configuration entries ignored: " + std::to_wstring(passed) + L" of the " +
                              std::to_wstring(passed + configurationEntriesRead) + L" under " + rootName + L"\\" +
                              configurationEntriesKey + L" (only the first " +
                              std::to_wstring(configurationEntriesRead) + L" by name are read)\n";
    os::outputDebugStringW(line.c_str());
}

}  // namespace

Configuration readConfigurationEntries(PassedOverEntries* passedOver) {
    Configuration configuration;
    PassedOverEntries passed;
    passed.currentUser = readRoot(os::hkeyCurrentUser, currentUserName, configuration.currentUser);
    passed.localMachine = readRoot(os::hkeyLocalMachine, localMachineName, configuration.localMachine);
    if (passedOver != nullptr) {
        *passedOver = passed;
    }
    return configuration;
}

bool CQXConfigurationState::readNow(std::uint32_t tick) {
    PassedOverEntries passed;
    Configuration read = readConfigurationEntries(&passed);
    lastRead_ = tick;
    everRead_ = true;
    const PassedOverEntries told = passedOver_;
    passedOver_ = passed;
    tellPassedOver(currentUserName, passed.currentUser, told.currentUser);
    tellPassedOver(localMachineName, passed.localMachine, told.localMachine);
    if (read == inForce_) {
        return false;
    }
    inForce_ = std::move(read);
    return true;
}

bool CQXConfigurationState::readIfDue(std::uint32_t tick) {
    constexpr std::uint32_t interval = 1000;
    if (everRead_ && tick - lastRead_ < interval) {
        return false;
    }
    return readNow(tick);
}

void CQXConfigurationState::tellProblems(const std::vector<std::wstring>& lines) {
    std::set<std::wstring> now(lines.begin(), lines.end());
    for (const std::wstring& line : now) {
        if (told_.count(line) == 0) {
            os::outputDebugStringW(line.c_str());
        }
    }
    told_.swap(now);
}
