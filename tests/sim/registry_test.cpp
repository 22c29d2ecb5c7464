// The simulated registry.
#include "sim_test_support.h"

#include <string>

namespace simtest {
namespace {

// ----------------------------------------------------------------- registry

TEST_F(SimDesktopTest, RegistryEnumerationCountsCallsAndReportsDataSize) {
    // Values written through the desktop's control interface land at the literal path, so this key
    // sits in the 64-bit view of HKLM\SOFTWARE, outside WOW6432Node.
    const std::wstring path = L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon";
    desktop().setRegistryString(os::hkeyLocalMachine, path, L"\\\\?\\hid#vid_0eef", L"\\\\.\\DISPLAY2");
    desktop().setRegistryValue(os::hkeyLocalMachine, path, L"n", os::regDword, {1, 0, 0, 0});
    os::RegistryKey key{};
    // The lower-case path must find the key stored in mixed case. The 64-bit flag is needed too:
    // without it the open would be redirected to WOW6432Node, where nothing was written.
    ASSERT_EQ(os::regOpenKeyExW(os::hkeyLocalMachine, L"software\\microsoft\\wisp\\pen\\digimon", 0,
                                os::keyRead | os::keyWow64_64Key, &key),
              0);
    EXPECT_EQ(desktop().openRegistryKeys(), 1u);

    wchar_t name[32];
    std::uint32_t nameLength = 32, type = 0, dataLength = 4;
    std::uint8_t data[4];
    // The value's data is 12 characters and a terminator, 13 * 2 = 26 bytes, so the 4-byte buffer
    // is too small. The call returns 234 (ERROR_MORE_DATA) and puts the needed size in dataLength.
    EXPECT_EQ(os::regEnumValueW(key, 0, name, &nameLength, &type, data, &dataLength), 234);
    EXPECT_EQ(dataLength, 26u) << "the size the data needs";
    // nameLength goes in as the buffer's capacity and comes back as the name's length, so it is
    // set again before the next call.
    nameLength = 32;
    // A null data pointer asks for type and size only. dataLength still holds 26 from the call
    // before and must come back as 4, the size of a DWORD.
    EXPECT_EQ(os::regEnumValueW(key, 1, name, &nameLength, &type, nullptr, &dataLength), 0);
    EXPECT_EQ(std::wstring(name), L"n");
    EXPECT_EQ(type, os::regDword);
    EXPECT_EQ(dataLength, 4u);
    // The key has two values, so index 2 is past the end: 259 is ERROR_NO_MORE_ITEMS.
    EXPECT_EQ(os::regEnumValueW(key, 2, name, &nameLength, nullptr, nullptr, nullptr), 259);
    // The counter includes the calls that returned 234 and 259, not just the one that succeeded.
    EXPECT_EQ(desktop().regEnumValueCalls(), 3u);

    // The deletion names a key two levels above the open one, so it must take the whole subtree
    // and turn the handle stale. A stale handle still counts as open until it is closed.
    desktop().deleteRegistryKey(os::hkeyLocalMachine, L"SOFTWARE\\Microsoft\\Wisp");
    EXPECT_EQ(os::regQueryInfoKeyW(key, nullptr, nullptr, nullptr), 1018) << "ERROR_KEY_DELETED";
    EXPECT_EQ(os::regCloseKey(key), 0);
    EXPECT_EQ(desktop().openRegistryKeys(), 0u);
    EXPECT_EQ(os::regOpenKeyExW(os::hkeyLocalMachine, path.c_str(), 0, os::keyRead, &key), 2);
}

// A 32-bit process on 64-bit Windows: HKLM\SOFTWARE without KEY_WOW64_64KEY
// is the 32-bit view, kept under SOFTWARE\WOW6432Node; other roots and keys
// are the same in both views.
TEST_F(SimDesktopTest, Wow64RedirectsHklmSoftwareUnlessThe64BitViewIsAskedFor) {
    const std::wstring path64 = L"SOFTWARE\\Vendor\\App";
    const std::wstring path32 = L"SOFTWARE\\WOW6432Node\\Vendor\\App";
    // Each key gets one value whose name tells which key it is. The loop below reads the name at
    // index 0 to learn which view an open reached.
    desktop().setRegistryString(os::hkeyLocalMachine, path64, L"seen-by-64", L"x");
    desktop().setRegistryString(os::hkeyLocalMachine, path32, L"seen-by-32", L"x");
    desktop().setRegistryString(os::hkeyLocalMachine, L"SYSTEM\\Shared", L"system", L"x");
    desktop().setRegistryString(os::hkeyCurrentUser, L"Software\\Vendor\\App", L"user", L"x");
    constexpr std::uint32_t wow64_32 = 0x0200;  // KEY_WOW64_32KEY

    struct Case {
        const char* what;
        os::RegistryKey root;
        const wchar_t* subKey;
        std::uint32_t access;
        std::wstring firstValue;  // empty: the open fails with ERROR_FILE_NOT_FOUND
    };
    // A path that already names WOW6432Node must not be redirected a second time, with or without
    // the 64-bit flag. Several paths differ in case from the stored ones, so the redirection has
    // to ignore case as well.
    const Case cases[] = {
        {"no flag: the 32-bit view", os::hkeyLocalMachine, L"SOFTWARE\\Vendor\\App", os::keyRead, L"seen-by-32"},
        {"KEY_WOW64_64KEY", os::hkeyLocalMachine, L"software\\vendor\\app", os::keyRead | os::keyWow64_64Key,
         L"seen-by-64"},
        {"KEY_WOW64_32KEY", os::hkeyLocalMachine, L"SOFTWARE\\Vendor\\App", os::keyRead | wow64_32, L"seen-by-32"},
        {"WOW6432Node named, no flag", os::hkeyLocalMachine, L"SOFTWARE\\WOW6432Node\\Vendor\\App", os::keyRead,
         L"seen-by-32"},
        {"WOW6432Node named, 64-bit view", os::hkeyLocalMachine, L"SOFTWARE\\Wow6432Node\\Vendor\\App",
         os::keyRead | os::keyWow64_64Key, L"seen-by-32"},
        {"outside SOFTWARE", os::hkeyLocalMachine, L"SYSTEM\\Shared", os::keyRead, L"system"},
        {"another root", os::hkeyCurrentUser, L"Software\\Vendor\\App", os::keyRead, L"user"},
        {"a key only in the 64-bit view, no flag", os::hkeyLocalMachine, L"SOFTWARE\\Vendor\\Other", os::keyRead, L""},
    };
    desktop().setRegistryString(os::hkeyLocalMachine, L"SOFTWARE\\Vendor\\Other", L"only-64", L"x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os::RegistryKey key{};
        const std::int32_t opened = os::regOpenKeyExW(c.root, c.subKey, 0, c.access, &key);
        // A failed open leaves no handle, so the case ends here, before the enumeration and the
        // close.
        if (c.firstValue.empty()) {
            EXPECT_EQ(opened, 2);
            continue;
        }
        ASSERT_EQ(opened, 0);
        wchar_t name[32];
        std::uint32_t nameLength = 32;
        EXPECT_EQ(os::regEnumValueW(key, 0, name, &nameLength, nullptr, nullptr, nullptr), 0);
        // The length that comes back leaves out the terminator, so the string built from it equals
        // the name exactly.
        EXPECT_EQ(std::wstring(name, nameLength), c.firstValue);
        EXPECT_EQ(os::regCloseKey(key), 0);
    }

    // HKLM\SOFTWARE itself is redirected too.
    os::RegistryKey software{};
    ASSERT_EQ(os::regOpenKeyExW(os::hkeyLocalMachine, L"SOFTWARE", 0, os::keyRead, &software), 0);
    std::uint32_t subKeys = 0;
    // The writes above put both Vendor and WOW6432Node directly under the 64-bit SOFTWARE key, so
    // a count of 2 here would mean the open was not redirected.
    ASSERT_EQ(os::regQueryInfoKeyW(software, &subKeys, nullptr, nullptr), 0);
    EXPECT_EQ(subKeys, 1u) << "the 32-bit view holds Vendor only";
    os::regCloseKey(software);
}

// What a tool writes from a 32-bit process lands where the library, also
// 32-bit, reads it: in the 32-bit view of HKLM\SOFTWARE. A handle to the
// deleted tree stays open and fails as Windows fails it.
TEST_F(SimDesktopTest, KeysCreatedInHklmSoftwareGoToThe32BitViewAndATreeDeleteForgetsTheirHandles) {
    os::RegistryKey made{};
    ASSERT_EQ(os::regCreateKeyExW(os::hkeyLocalMachine, L"Software\\qxtouch\\Digitizers\\one", os::keyWrite, &made),
              0);
    const std::uint8_t two[4] = {2, 0, 0, 0};
    ASSERT_EQ(os::regSetValueExW(made, L"Orientation", os::regDword, two, 4), 0);

    os::RegistryKey seen{};
    // Reading through the 64-bit view with WOW6432Node spelled out shows where the key really
    // lies. A second redirected open would find it wherever the redirection had put it.
    ASSERT_EQ(os::regOpenKeyExW(os::hkeyLocalMachine, L"SOFTWARE\\WOW6432Node\\qxtouch\\Digitizers\\one", 0,
                                os::keyRead | os::keyWow64_64Key, &seen),
              0);
    std::uint8_t data[4] = {};
    std::uint32_t size = 4, type = 0;
    // The value was set as "Orientation"; value names, like key names, are matched without regard
    // to case.
    ASSERT_EQ(os::regQueryValueExW(seen, L"orientation", &type, data, &size), 0);
    EXPECT_EQ(type, os::regDword);
    EXPECT_EQ(data[0], 2);
    EXPECT_EQ(os::regCloseKey(seen), 0);
    EXPECT_EQ(os::regOpenKeyExW(os::hkeyLocalMachine, L"SOFTWARE\\qxtouch", 0, os::keyRead | os::keyWow64_64Key, &seen),
              2)
        << "nothing in the 64-bit view";

    // The delete is redirected just as the create was, so it removes the tree in the 32-bit view,
    // including the key that made still refers to.
    ASSERT_EQ(os::regDeleteTreeW(os::hkeyLocalMachine, L"Software\\qxtouch"), 0);
    EXPECT_EQ(os::regSetValueExW(made, L"Orientation", os::regDword, two, 4), 1018) << "ERROR_KEY_DELETED";
    EXPECT_EQ(os::regCloseKey(made), 0);
}

}  // namespace
}  // namespace simtest
