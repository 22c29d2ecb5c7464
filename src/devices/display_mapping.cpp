#include "devices/display_mapping.h"

#include "platform/os.h"
#include "support/registry_value.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

const wchar_t digimonKey[] = L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon";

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

// The search of the pen settings. `matchedValue` and `data`, when given,
// receive the matching value's name and data; both are left as they were
// when no value matched.
bool searchPenSettings(const TQXString<char>& deviceName, TQXString<wchar_t>* matchedValue, TQXString<wchar_t>* data) {
    os::RegistryKey key{};
    if (os::regOpenKeyExW(os::hkeyLocalMachine, digimonKey, 0, os::keyRead | os::keyWow64_64Key, &key) !=
        static_cast<std::int32_t>(os::errorSuccess)) {
        return false;
    }
    std::uint32_t values = 0;
    std::uint32_t longestName = 0;
    os::regQueryInfoKeyW(key, nullptr, &values, &longestName);
    bool found = false;
    try {
        const TQXString<wchar_t> needle = registryNeedle(deviceName);
        // An empty needle is contained in every name: a device whose name
        // could not be read would match the first value of any kind of entry.
        if (!needle.empty()) {
            std::vector<wchar_t> name(std::min(longestName, maxValueName) + std::size_t{1});
            bool more = true;
            for (std::uint32_t index = 0; index < values && more; ++index) {
                if (valueMatches(key, index, name, needle, more)) {
                    found = true;
                    break;
                }
            }
            if (found && (matchedValue != nullptr || data != nullptr)) {
                // Only a caller that asks for the name or the data pays for
                // them, and a copy that fails takes nothing from the match.
                try {
                    const std::wstring matched(name.data(), ::wcsnlen(name.data(), name.size()));
                    if (data != nullptr) {
                        *data = stringData(key, matched);
                    }
                    if (matchedValue != nullptr) {
                        matchedValue->assign(matched);
                    }
                } catch (...) {
                }
            }
        }
    } catch (...) {
        // Out of memory for the names: no match can be claimed.
        found = false;
    }
    if (found) {
        os::outputDebugStringA("mapDigitizerToDisplay found a digitizer match in registry !!!");
    }
    os::regCloseKey(key);
    return found;
}

// What enumerating the monitors looks for, and what it finds.
struct MonitorSearch {
    TQXString<wchar_t> name;  // lower-cased
    os::MonitorHandle found;
};

// Runs inside the system's enumeration: nothing here may throw, so the name
// is compared in place, lower-cased as makeLower does.
bool matchMonitorName(os::MonitorHandle monitor, const os::Rect*, os::LParam data) {
    auto& search = *reinterpret_cast<MonitorSearch*>(data);
    os::MonitorInfoEx monitorInfo{};
    monitorInfo.size = sizeof(monitorInfo);
    if (!os::getMonitorInfoW(monitor, &monitorInfo)) {
        return true;
    }
    constexpr std::size_t deviceChars = sizeof(monitorInfo.device) / sizeof(monitorInfo.device[0]);
    const std::size_t length = ::wcsnlen(monitorInfo.device, deviceChars);
    if (length != search.name.size()) {
        return true;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(monitorInfo.device[i]))) != search.name[i]) {
            return true;
        }
    }
    search.found = monitor;
    return false;
}

}  // namespace

bool mapDigitizerToDisplay(const TQXString<char>& deviceName, TQXString<wchar_t>* matchedValue) {
    return searchPenSettings(deviceName, matchedValue, nullptr);
}

PenMapping readPenMapping(const TQXString<char>& deviceName) {
    PenMapping mapping;
    mapping.named = searchPenSettings(deviceName, &mapping.value, &mapping.monitor);
    return mapping;
}

os::MonitorHandle monitorNamed(const TQXString<wchar_t>& name) {
    if (name.empty()) {
        return os::nullMonitor;
    }
    try {
        MonitorSearch search{name, os::nullMonitor};
        makeLower(search.name);
        os::enumDisplayMonitors(&matchMonitorName, reinterpret_cast<os::LParam>(&search));
        return search.found;
    } catch (...) {
        // Out of memory for a name: no monitor can be told by it.
        return os::nullMonitor;
    }
}

bool mapToMonitor(std::int32_t y, DigitizerInfo& info) {
    return fillMonitorFields(os::monitorFromPoint(os::Point{0, y}, os::monitorDefaultToNearest), info);
}

bool fillMonitorFields(os::MonitorHandle monitor, DigitizerInfo& info) {
    if (monitor == os::nullMonitor) {
        return false;
    }
    os::MonitorInfoEx monitorInfo{};
    monitorInfo.size = sizeof(monitorInfo);
    if (!os::getMonitorInfoW(monitor, &monitorInfo)) {
        return false;
    }
    constexpr std::size_t deviceChars = sizeof(monitorInfo.device) / sizeof(monitorInfo.device[0]);
    const TQXString<wchar_t> name(std::wstring(monitorInfo.device, ::wcsnlen(monitorInfo.device, deviceChars)));
    info.monitorName = toNarrow(name);
    info.isPrimary = monitorInfo.flags != 0;
    if (!readDisplaySettings(name.c_str(), info)) {
        return false;
    }
    // On a scaled display Windows shows a DPI-unaware process (most hosts
    // of a 32-bit DLL) logical pixels: rcMonitor, WindowFromPoint and
    // ScreenToClient all use them, while the mode stays physical. Contacts
    // placed on the mode would land as many times too far from the
    // monitor's origin as the display is scaled. Where the two agree, the
    // mode's rectangle stands.
    const os::Rect& seen = monitorInfo.monitor;
    const os::Rect mode = info.monitorRect;
    if (seen.left == mode.left && seen.top == mode.top && seen.right == mode.right && seen.bottom == mode.bottom) {
        info.modeRect = os::Rect{0, 0, 0, 0};
    } else {
        info.modeRect = mode;
        info.monitorRect = seen;
    }
    return true;
}

bool readDisplaySettings(const wchar_t* monitorName, DigitizerInfo& info) {
    os::DevMode mode{};
    mode.size = sizeof(mode);
    if (!os::enumDisplaySettingsW(monitorName, os::enumCurrentSettings, &mode)) {
        return false;
    }
    // Unsigned sums: a mode's size comes from the display driver, and a wrap
    // must not be undefined behaviour.
    const auto left = static_cast<std::uint32_t>(mode.position.x);
    const auto top = static_cast<std::uint32_t>(mode.position.y);
    info.monitorRect = os::Rect{mode.position.x, mode.position.y, static_cast<std::int32_t>(left + mode.pelsWidth),
                                static_cast<std::int32_t>(top + mode.pelsHeight)};
    info.orientation = 0;
    if ((mode.fields & os::dmDisplayOrientation) != 0 && mode.displayOrientation >= os::dmdo90 &&
        mode.displayOrientation <= os::dmdo270) {
        info.orientation = static_cast<std::int32_t>(mode.displayOrientation);
    }
    return true;
}
