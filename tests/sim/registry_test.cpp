// The simulated registry.
#include "sim_test_support.h"

#include <string>

namespace simtest {
namespace {

// ----------------------------------------------------------------- registry

TEST_F(SimDesktopTest, RegistryEnumerationCountsCallsAndReportsDataSize) {
    const std::wstring path = L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon";
    desktop().setRegistryString(os::hkeyLocalMachine, path, L"\\\\?\\hid#vid_0eef", L"\\\\.\\DISPLAY2");
    desktop().setRegistryValue(os::hkeyLocalMachine, path, L"n", os::regDword, {1, 0, 0, 0});
    os::RegistryKey key{};
    ASSERT_EQ(os::regOpenKeyExW(os::hkeyLocalMachine, L"software\\microsoft\\wisp\\pen\\digimon", 0,
                                os::keyRead | os::keyWow64_64Key, &key),
              0);
    EXPECT_EQ(desktop().openRegistryKeys(), 1u);

    wchar_t name[32];
    std::uint32_t nameLength = 32, type = 0, dataLength = 4;
    std::uint8_t data[4];
    EXPECT_EQ(os::regEnumValueW(key, 0, name, &nameLength, &type, data, &dataLength), 234);
    EXPECT_EQ(dataLength, 26u) << "the size the data needs";
    nameLength = 32;
    EXPECT_EQ(os::regEnumValueW(key, 1, name, &nameLength, &type, nullptr, &dataLength), 0);
    EXPECT_EQ(std::wstring(name), L"n");
    EXPECT_EQ(type, os::regDword);
    EXPECT_EQ(dataLength, 4u);
    EXPECT_EQ(os::regEnumValueW(key, 2, name, &nameLength, nullptr, nullptr, nullptr), 259);
    EXPECT_EQ(desktop().regEnumValueCalls(), 3u);

    desktop().deleteRegistryKey(os::hkeyLocalMachine, L"SOFTWARE\\Microsoft\\Wisp");
    EXPECT_EQ(os::regQueryInfoKeyW(key, nullptr, nullptr, nullptr), 1018) << "ERROR_KEY_DELETED";
    EXPECT_EQ(os::regCloseKey(key), 0);
    EXPECT_EQ(desktop().openRegistryKeys(), 0u);
    EXPECT_EQ(os::regOpenKeyExW(os::hkeyLocalMachine, path.c_str(), 0, os::keyRead, &key), 2);
}

}  // namespace
}  // namespace simtest
