#include "devices/monitor_queries.h"

#include <cwchar>
#include <cwctype>
#include <string>

namespace {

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
