// The contract fixture on the real system: its own monitors, and the test
// key written with the registry's own functions.
#include "contract_fixture.h"

#include <windows.h>

namespace contract {
namespace {

BOOL CALLBACK collectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM context) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) {
        auto* rects = reinterpret_cast<std::vector<os::Rect>*>(context);
        rects->push_back({info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom});
    }
    return TRUE;
}

}  // namespace

void prepareDesktop() {}

std::vector<os::Rect> monitorRectangles() {
    std::vector<os::Rect> rects;
    EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&rects));
    return rects;
}

bool createTestKey(const std::vector<RegistryValue>& values) {
    deleteTestKey();
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, testKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    bool written = true;
    for (const RegistryValue& v : values) {
        written = written && RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(),
                                            static_cast<DWORD>(v.data.size())) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return written;
}

std::string scratchFilePath(const std::string& name) {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(MAX_PATH + 1, folder);
    return std::string(folder, length) + "qxtouch-contract-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

// With a subkey named, RegDeleteTreeW removes that key itself along with
// everything below it; a missing key is no error here.
void deleteTestKey() { RegDeleteTreeW(HKEY_CURRENT_USER, testKeyPath); }

}  // namespace contract
