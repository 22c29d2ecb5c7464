// The library's configuration read by its own placement code from the real
// registry (Wine's) with the real monitor services: an entry written under
// HKEY_CURRENT_USER\Software\qxtouch\Digitizers and removed afterwards.
#include "devices/configuration_rules.h"
#include "devices/configuration_state.h"
#include "devices/digitizer_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Writes a configuration entry to the registry, has readConfiguration and placeOnMonitor apply it
// to a digitizer described in code, and checks the resulting placement and the reported problems.
// The fixture makes the key before each test and afterwards deletes only the keys that were not
// there before. The paths run from parent to child, and the clean-up relies on that order.
const wchar_t* const keyPath[] = {L"Software\\qxtouch", L"Software\\qxtouch\\Digitizers",
                                  L"Software\\qxtouch\\Digitizers\\qxtouch-win32-test"};
const char devicePath[] = "\\\\?\\HID#VID_0EEF&PID_C0DE&Col01#7&2c7a5d1e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

bool keyExists(const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The device name of the primary monitor, as the system gives it.
std::wstring primaryMonitor() {
    // GetMonitorInfoW fills in szDevice only when cbSize says the larger MONITORINFOEXW was
    // passed. If the call fails, the zeroed struct gives an empty name, which the test asserts
    // against.
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.szDevice;
}

class ConfigurationKey : public testing::Test {
protected:
    void SetUp() override {
        // Must come before RegCreateKeyExW, which also creates missing parents. If only
        // Software\qxtouch exists, the two keys below it are recorded and the user's own key
        // stays.
        for (const wchar_t* path : keyPath)
            if (!keyExists(path)) created.push_back(path);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath[2], 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        if (key != nullptr) RegCloseKey(key);
        // Goes from child to parent, because RegDeleteKeyW refuses a key that still has subkeys.
        for (auto path = created.rbegin(); path != created.rend(); ++path)
            EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, *path), ERROR_SUCCESS);
    }
    void setString(const wchar_t* name, const std::wstring& data) {
        // REG_SZ data is counted in bytes with its terminating null: the 12 characters of "-1 0 1
        // 0 1 0" make 13 * 2 = 26 bytes.
        const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes),
                  ERROR_SUCCESS);
    }
    void setNumber(const wchar_t* name, DWORD number) {
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number)),
                  ERROR_SUCCESS);
    }
    static DigitizerInfo panel() {
        DigitizerInfo info;
        info.vendorId = 0x0EEF;
        info.productId = 0xC0DE;
        info.family = Family0EEF;
        info.deviceName = devicePath;
        return info;
    }

    HKEY key = nullptr;
    std::vector<const wchar_t*> created;
};

TEST_F(ConfigurationKey, GivesTheMonitorOrientationAndCalibration) {
    const std::wstring monitor = primaryMonitor();
    ASSERT_FALSE(monitor.empty());
    setString(L"Match", L"vid_0eef&pid_c0de");
    setString(L"Monitor", monitor);
    setNumber(L"Orientation", 2);
    setString(L"Calibration", L"-1 0 1 0 1 0");
    DigitizerInfo info = panel();
    std::vector<std::wstring> problems;

    placeOnMonitor(info, readConfigurationEntries(), &problems);

    EXPECT_EQ(info.placementSource, PlacementSource::configuration);
    EXPECT_EQ(std::wstring(info.monitorName.begin(), info.monitorName.end()), monitor);
    EXPECT_EQ(info.orientation, 2);
    EXPECT_TRUE(info.orientationConfigured);
    EXPECT_TRUE(info.calibrated);
    EXPECT_EQ(calibrationText(info.calibration), "-1 0 1 0 1 0");
    EXPECT_TRUE(problems.empty());
}

TEST_F(ConfigurationKey, AMissingMonitorAndABadMatrixArePassedOver) {
    setString(L"Match", L"VID_0EEF&PID_C0DE");
    setString(L"Monitor", L"\\\\.\\DISPLAY99");
    setString(L"Calibration", L"1 2 0 2 4 0");
    DigitizerInfo info = panel();
    std::vector<std::wstring> problems;

    placeOnMonitor(info, readConfigurationEntries(), &problems);

    EXPECT_EQ(info.placementSource, PlacementSource::familyRule);
    EXPECT_FALSE(info.calibrated);
    const std::wstring entry =
        L"QXTOUCH: configuration value ignored: HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\"
        L"qxtouch-win32-test\\";
    EXPECT_EQ(problems,
              (std::vector<std::wstring>{entry + L"Calibration = \"1 2 0 2 4 0\" (not invertible)\n",
                                         entry + L"Monitor = \"\\\\.\\DISPLAY99\" (no monitor of that name)\n"}));
}

// The machine's entries where qxtouch-calibrate writes them: in the
// registry's 32-bit view (WOW6432Node on 64-bit Windows). The 32- and the
// 64-bit library read that view alone, so one configuration serves both; on
// 32-bit Windows the view flags change nothing.
struct MachineView {
    const char* what;
    REGSAM view;  // where the entry is written
    bool read;    // whether the library sees it
};

class MachineConfigurationKey : public testing::TestWithParam<MachineView> {
protected:
    static constexpr const wchar_t* entryPath = L"Software\\qxtouch\\Digitizers\\qxtouch-win32-machine-test";
    static constexpr const wchar_t* parents[] = {L"Software\\qxtouch\\Digitizers", L"Software\\qxtouch"};

    void TearDown() override {
        const REGSAM view = GetParam().view;
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, entryPath, view, 0);
        // The parents go too where this test made them: a key with others
        // below it is not deleted.
        for (const wchar_t* parent : parents) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, parent, view, 0);
    }
};

TEST_P(MachineConfigurationKey, IsReadFromTheThirtyTwoBitViewOnly) {
    const MachineView& c = GetParam();
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, entryPath, 0, nullptr, 0, KEY_ALL_ACCESS | c.view, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const std::wstring match = L"vid_0eef&pid_c0de";
    const auto bytes = static_cast<DWORD>((match.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(RegSetValueExW(key, L"Match", 0, REG_SZ, reinterpret_cast<const BYTE*>(match.c_str()), bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);

    const Configuration read = readConfigurationEntries();

    std::vector<std::wstring> keys;
    for (const ConfigurationEntry& entry : read.localMachine) keys.push_back(entry.key);
    const std::wstring ours = L"HKEY_LOCAL_MACHINE\\Software\\qxtouch\\Digitizers\\qxtouch-win32-machine-test";
    EXPECT_EQ(std::count(keys.begin(), keys.end(), ours), c.read ? 1 : 0);
}

const MachineView machineViews[] = {
    {"ThirtyTwoBitView", KEY_WOW64_32KEY, true},
#if defined(_WIN64)
    {"SixtyFourBitView", KEY_WOW64_64KEY, false},
#endif
};

INSTANTIATE_TEST_SUITE_P(Views, MachineConfigurationKey, testing::ValuesIn(machineViews),
                         [](const testing::TestParamInfo<MachineView>& view) { return std::string(view.param.what); });

}  // namespace
