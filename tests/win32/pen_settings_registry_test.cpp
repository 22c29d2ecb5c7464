// The search of the pen settings against the real registry key (Wine's
// registry), through the real backend.
#include "devices/pen_settings.h"
#include "win32_test_support.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Wow64 redirection would send a 32-bit program's writes to another view;
// the library reads the 64-bit one.
constexpr REGSAM view = KEY_WOW64_64KEY;
const wchar_t* const keyPath[] = {L"SOFTWARE\\Microsoft", L"SOFTWARE\\Microsoft\\Wisp",
                                  L"SOFTWARE\\Microsoft\\Wisp\\Pen", penSettingsKey};

// Tablet PC settings name each pen or touch digitizer in a value name: a
// number, a dash, and the device interface path.
const wchar_t digitizerValue[] =
    L"20-\\\\?\\HID#VID_0EEF&PID_C000&Col01#7&2c7a5d1e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
const wchar_t otherValueOfAnotherType[] =
    L"20-\\\\?\\HID#VID_0EEF&PID_7777&Col01#7&2c7a5d1e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

bool keyExists(const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Writes the values into the key, making the key (and its parents) if they
// are missing, and removes all of it again afterwards.
class DigimonKey : public testing::Test {
protected:
    void SetUp() override {
        for (const wchar_t* path : keyPath)
            if (!keyExists(path)) created.push_back(path);
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath[3], 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        setString(digitizerValue, L"\\\\.\\DISPLAY2");
        const DWORD number = 1;
        ASSERT_EQ(RegSetValueExW(key, otherValueOfAnotherType, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                 sizeof(number)),
                  ERROR_SUCCESS);
        written = {digitizerValue, otherValueOfAnotherType};
    }
    void TearDown() override {
        if (key == nullptr) return;
        for (const std::wstring& name : written) RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
        for (auto path = created.rbegin(); path != created.rend(); ++path)
            EXPECT_EQ(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, *path, view, 0), ERROR_SUCCESS);
    }
    void setString(const wchar_t* name, const wchar_t* data) {
        const auto bytes = static_cast<DWORD>((std::wcslen(data) + 1) * sizeof(wchar_t));
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
    }

    HKEY key = nullptr;
    std::vector<const wchar_t*> created;
    std::vector<std::wstring> written;
};

TEST_F(DigimonKey, ADeviceNamedInAValueNameMatches) {
    struct Case {
        const char* deviceName;
        bool matches;
    };
    const Case cases[] = {
        // as the raw-input device list spells it: lower case, "\\?\" before "hid"
        {"\\\\?\\hid#vid_0eef&pid_c000&col01#7&2c7a5d1e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}", true},
        // upper case, and another prefix before "HID"
        {"\\??\\HID#VID_0EEF&PID_C000&COL01#7&2C7A5D1E&0&0000#{4D1E55B2-F16F-11CF-88CB-001111000030}", true},
        // another product
        {"\\\\?\\hid#vid_0eef&pid_c001&col01#7&2c7a5d1e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}", false},
        // named only by a value of type REG_DWORD
        {"\\\\?\\hid#vid_0eef&pid_7777&col01#7&2c7a5d1e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}", false},
        // the display named in the data, not in a name
        {"\\\\.\\DISPLAY2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceName);
        qxtest::DebugOutputCapture output;
        const PenMapping mapping = readPenMapping(TQXString<char>(c.deviceName));
        EXPECT_EQ(mapping.named, c.matches);
        EXPECT_EQ(std::wstring(mapping.monitor), c.matches ? L"\\\\.\\DISPLAY2" : L"");
        const std::vector<std::string> expected =
            c.matches ? std::vector<std::string>{"mapDigitizerToDisplay found a digitizer match in registry !!!"}
                      : std::vector<std::string>{};
        EXPECT_EQ(output.texts(), expected);
    }
}

TEST_F(DigimonKey, NoMatchOnceTheValueIsGone) {
    ASSERT_EQ(RegDeleteValueW(key, digitizerValue), ERROR_SUCCESS);
    const char devicePath[] =
        "\\\\?\\hid#vid_0eef&pid_c000&col01#7&2c7a5d1e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    EXPECT_FALSE(readPenMapping(TQXString<char>(devicePath)).named);
}

}  // namespace
