#include "devices/pen_settings.h"

#include "platform/os.h"
#include "support/registry_value.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

// The registry's own limit on the length of a value name, in characters.
constexpr std::uint32_t maxValueName = 16383;

// Reads value `index` and tells whether it is a REG_SZ whose name contains
// the needle. `more` turns false past the last value.
bool valueMatches(os::RegistryKey key, std::uint32_t index, std::vector<wchar_t>& name,
                  const TQXString<wchar_t>& needle, bool& more) {
    auto length = static_cast<std::uint32_t>(name.size());
    std::uint32_t type = os::regNone;
    const std::int32_t result = os::regEnumValueW(key, index, name.data(), &length, &type, nullptr, nullptr);
    if (result == static_cast<std::int32_t>(os::errorNoMoreItems)) {
        more = false;
        return false;
    }
    // Any other failure (a name that grew since the key was queried) leaves
    // no complete name to look at; the values after it are still searched.
    if (result != static_cast<std::int32_t>(os::errorSuccess) || type != os::regSz) {
        return false;
    }
    TQXString<wchar_t> haystack(std::wstring(name.data(), std::min<std::size_t>(length, name.size())));
    makeLower(haystack);
    return haystack.find(needle) != std::wstring::npos;
}

}  // namespace

TQXString<wchar_t> registryNeedle(const TQXString<char>& deviceName) {
    TQXString<wchar_t> needle = toWide(deviceName);
    makeLower(needle);
    const auto hid = needle.find(L"hid");
    if (hid != std::wstring::npos) {
        needle.erase(0, hid);
    }
    return needle;
}

namespace {

// A monitor's device name fits the 32 characters of MONITORINFOEXW; data
// much longer than that names no monitor and is not read.
constexpr std::uint32_t maxDataBytes = 1024;

// The data of the value named `found` as text, up to its first terminator;
// empty when it cannot be read whole or is no longer a REG_SZ (the key
// changed since the search).
TQXString<wchar_t> stringData(os::RegistryKey key, const std::wstring& found) {
    const StoredValue value = readRegistryValue(key, found.c_str(), maxDataBytes);
    if (value.unreadBytes != 0 || value.type != os::regSz) {
        return {};
    }
    return registryText(value.data.data(), value.data.size());
}

}  // namespace

PenMapping readPenMapping(const TQXString<char>& deviceName) {
    PenMapping mapping;
    os::RegistryKey key{};
    if (os::regOpenKeyExW(os::hkeyLocalMachine, penSettingsKey, 0, os::keyRead | os::keyWow64_64Key, &key) !=
        static_cast<std::int32_t>(os::errorSuccess)) {
        return mapping;
    }
    std::uint32_t values = 0;
    std::uint32_t longestName = 0;
    os::regQueryInfoKeyW(key, nullptr, &values, &longestName);
    try {
        const TQXString<wchar_t> needle = registryNeedle(deviceName);
        // An empty needle is contained in every name: a device whose name
        // could not be read would match the first value of any kind of entry.
        if (!needle.empty()) {
            std::vector<wchar_t> name(std::min(longestName, maxValueName) + std::size_t{1});
            bool more = true;
            for (std::uint32_t index = 0; index < values && more; ++index) {
                if (valueMatches(key, index, name, needle, more)) {
                    mapping.named = true;
                    break;
                }
            }
            if (mapping.named) {
                // A copy that fails takes nothing from the match.
                try {
                    const std::wstring matched(name.data(), ::wcsnlen(name.data(), name.size()));
                    mapping.monitor = stringData(key, matched);
                    mapping.value.assign(matched);
                } catch (...) {
                }
            }
        }
    } catch (...) {
        // Out of memory for the names: no match can be claimed.
        mapping.named = false;
    }
    if (mapping.named) {
        os::outputDebugStringA("mapDigitizerToDisplay found a digitizer match in registry !!!");
    }
    os::regCloseKey(key);
    return mapping;
}
