// Reading a key's values by index, as the display mapping searches them.
#include "contract_fixture.h"
#include "scenario/registry_data.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using contract::ContractTest;
using contract::RegistryValue;
using scenario::registryStringData;

// Value names as the digitizer mapping finds them, of several types.
const std::vector<RegistryValue>& testValues() {
    // Built once and returned by reference, so the fixture writes the very list that the tests
    // compare against. The types are 1 for a string, 4 for a little-endian number (0x2A is 42), 7
    // for a string list and 3 for binary. The blob has no data at all, and the string list is "a"
    // followed by two terminators.
    static const std::vector<RegistryValue> values = {
        {L"\\\\?\\HID#VID_0EEF&PID_0001#7&1a2b3c4d", 1, registryStringData(L"\\\\.\\DISPLAY2")},
        {L"count", 4, {0x2A, 0x00, 0x00, 0x00}},
        {L"x", 7, {'a', 0, 0, 0, 0, 0}},
        {L"blob", 3, {}},
    };
    return values;
}

// Writes the test values into a fresh key and holds that key open for reading in each test. The
// key has to exist before it is opened, and it is closed before it is deleted.
class RegistryTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        ASSERT_TRUE(contract::createTestKey(testValues()));
        ASSERT_EQ(os::regOpenKeyExW(os::hkeyCurrentUser, contract::testKeyPath, 0, os::keyRead, &key), 0);
    }
    void TearDown() override {
        os::regCloseKey(key);
        contract::deleteTestKey();
    }
    os::RegistryKey key{};
};

TEST_F(RegistryTest, EnumerationByIndexEndsWithNoMoreItemsAndSkipsNothing) {
    // Starts at 99 so that the expected 0 subkeys can only come from the call.
    std::uint32_t subKeys = 99, values = 0, longest = 0;
    ASSERT_EQ(os::regQueryInfoKeyW(key, &subKeys, &values, &longest), 0);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 4u);
    // The longest name is the HID path with 36 characters, counted without its terminator.
    EXPECT_EQ(longest, 36u);

    std::vector<std::pair<std::wstring, std::uint32_t>> seen;
    std::uint32_t index = 0;
    // Only 259 (ERROR_NO_MORE_ITEMS) ends the loop normally, so the index left over is the number
    // of values read.
    for (;; ++index) {
        std::vector<wchar_t> name(longest + 1, L'#');
        // Goes in as the room including the terminator and comes out as the length without it, so
        // it has to be set anew for each value.
        std::uint32_t nameLength = longest + 1;
        std::uint32_t type = 0;
        std::int32_t result = os::regEnumValueW(key, index, name.data(), &nameLength, &type, nullptr, nullptr);
        if (result == 259) break;
        ASSERT_EQ(result, 0) << "index " << index;
        // The buffer was filled with '#', so a zero here was written by the call.
        ASSERT_EQ(name[nameLength], L'\0');
        seen.emplace_back(std::wstring(name.data(), nameLength), type);
    }
    EXPECT_EQ(index, 4u);

    std::vector<std::pair<std::wstring, std::uint32_t>> expected;
    for (const RegistryValue& v : testValues()) expected.emplace_back(v.name, v.type);
    // Both sides are sorted because the test does not rely on the order in which values are
    // enumerated.
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
}

TEST_F(RegistryTest, NameBufferWithoutRoomForTheTerminatorIsTooSmall) {
    for (std::uint32_t index = 0; index < 4; ++index) {
        wchar_t name[64];
        std::uint32_t nameLength = 64;
        ASSERT_EQ(os::regEnumValueW(key, index, name, &nameLength, nullptr, nullptr, nullptr), 0);
        // Looks for the 36-character name by its length, so its index does not matter.
        if (nameLength != 36) continue;
        // Room for the 36 characters but not for the terminator, which would take 37. The call
        // must answer 234 (ERROR_MORE_DATA) and not cut the name short.
        std::uint32_t exact = 36;
        EXPECT_EQ(os::regEnumValueW(key, index, name, &exact, nullptr, nullptr, nullptr), 234);
        return;
    }
    FAIL() << "the long value name was not enumerated";
}

TEST_F(RegistryTest, DataOfAStringValueIsItsUtf16TextWithTerminator) {
    for (std::uint32_t index = 0; index < 4; ++index) {
        wchar_t name[64];
        std::uint32_t nameLength = 64, type = 0;
        std::uint8_t data[64];
        std::uint32_t dataLength = sizeof(data);
        ASSERT_EQ(os::regEnumValueW(key, index, name, &nameLength, &type, data, &dataLength), 0);
        // Type 1 (REG_SZ) occurs once among the test values, so the first match is the display
        // name.
        if (type != 1) continue;
        EXPECT_EQ(std::vector<std::uint8_t>(data, data + dataLength), registryStringData(L"\\\\.\\DISPLAY2"));
        return;
    }
    FAIL() << "no REG_SZ value was enumerated";
}

// The size of a value's data, asked for without a buffer, as the library
// asks before it reads the monitor a pen-mapping value gives.
TEST_F(RegistryTest, SizeOfTheDataComesWithoutABuffer) {
    for (std::uint32_t index = 0; index < 4; ++index) {
        wchar_t name[64];
        std::uint32_t nameLength = 64, type = 0, dataLength = 0;
        ASSERT_EQ(os::regEnumValueW(key, index, name, &nameLength, &type, nullptr, &dataLength), 0);
        if (type != 1) continue;
        // The text has 12 characters, 13 with the terminator, at 2 bytes each: 26.
        EXPECT_EQ(dataLength, 26u);
        return;
    }
    FAIL() << "no REG_SZ value was enumerated";
}

TEST_F(RegistryTest, MissingKeyIsNotFoundAndClosedKeyIsGone) {
    os::RegistryKey missing{};
    EXPECT_EQ(os::regOpenKeyExW(os::hkeyCurrentUser, L"Software\\qxtouch-contract-test\\absent", 0, os::keyRead,
                                &missing),
              2);
    os::RegistryKey second{};
    ASSERT_EQ(os::regOpenKeyExW(os::hkeyCurrentUser, L"SOFTWARE\\QXTOUCH-CONTRACT-TEST", 0, os::keyRead, &second), 0)
        << "key names ignore case";
    EXPECT_EQ(os::regCloseKey(second), 0);
    // The second close of the same handle gives 6 (ERROR_INVALID_HANDLE), which shows that the
    // first one really released it.
    EXPECT_EQ(os::regCloseKey(second), 6);
}

// A value read by name, as the library reads its own configuration.
TEST_F(RegistryTest, ValueByNameGivesItsTypeDataAndSize) {
    std::uint32_t type = 0, size = 0;
    ASSERT_EQ(os::regQueryValueExW(key, L"COUNT", &type, nullptr, &size), 0) << "value names ignore case";
    EXPECT_EQ(type, 4u);
    EXPECT_EQ(size, 4u);
    std::uint8_t data[4] = {};
    // Two bytes for a four-byte number: the call gives 234 and replaces the 2 with the 4 it needs.
    std::uint32_t small = 2;
    EXPECT_EQ(os::regQueryValueExW(key, L"count", &type, data, &small), 234);
    EXPECT_EQ(small, 4u) << "a buffer too small is told the size it needs";
    std::uint32_t room = sizeof(data);
    ASSERT_EQ(os::regQueryValueExW(key, L"count", nullptr, data, &room), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + room), (std::vector<std::uint8_t>{0x2A, 0, 0, 0}));
    EXPECT_EQ(os::regQueryValueExW(key, L"absent", &type, nullptr, &size), 2);
}

// What the calibration tool writes and removes, read back as the library
// reads it: subkeys by index in the order of their names, values by name.
TEST_F(RegistryTest, WrittenKeysAndValuesReadBackAndATreeIsRemovedWhole) {
    const std::wstring base = std::wstring(contract::testKeyPath) + L"\\Digitizers";
    // Created out of order, so the sorted result further down cannot simply be the order of
    // creation. The first pass also creates the Digitizers key above them.
    for (const wchar_t* name : {L"beta", L"Alpha", L"gamma"}) {
        os::RegistryKey made{};
        ASSERT_EQ(os::regCreateKeyExW(os::hkeyCurrentUser, (base + L"\\" + name).c_str(), os::keyWrite, &made), 0);
        const std::vector<std::uint8_t> text = registryStringData(name);
        ASSERT_EQ(os::regSetValueExW(made, L"Match", 1, text.data(), static_cast<std::uint32_t>(text.size())), 0);
        const std::uint8_t dword[4] = {3, 0, 0, 0};
        ASSERT_EQ(os::regSetValueExW(made, L"Orientation", 4, dword, 4), 0);
        // Writing a value that exists must replace it and not fail.
        ASSERT_EQ(os::regSetValueExW(made, L"Orientation", 4, dword, 4), 0) << "written again";
        EXPECT_EQ(os::regCloseKey(made), 0);
    }
    os::RegistryKey digitizers{};
    ASSERT_EQ(os::regOpenKeyExW(os::hkeyCurrentUser, base.c_str(), 0, os::keyRead, &digitizers), 0);
    std::vector<std::wstring> names;
    for (std::uint32_t index = 0;; ++index) {
        wchar_t name[16];
        std::uint32_t length = 16;
        const std::int32_t result = os::regEnumKeyExW(digitizers, index, name, &length);
        if (result == 259) break;
        ASSERT_EQ(result, 0) << "index " << index;
        names.emplace_back(name, length);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}));
    // "Alpha" has 5 characters and needs 6 places.
    wchar_t tiny[5];
    std::uint32_t tinyLength = 5;
    EXPECT_EQ(os::regEnumKeyExW(digitizers, 0, tiny, &tinyLength), 234) << "no room for Alpha's terminator";

    os::RegistryKey beta{};
    // Opened relative to the Digitizers handle and in other letter case, so both the relative path
    // and the case rule are covered.
    ASSERT_EQ(os::regOpenKeyExW(digitizers, L"BETA", 0, os::keyRead, &beta), 0);
    std::uint8_t data[64];
    std::uint32_t size = sizeof(data), type = 0;
    ASSERT_EQ(os::regQueryValueExW(beta, L"match", &type, data, &size), 0);
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), registryStringData(L"beta"));
    EXPECT_EQ(os::regCloseKey(beta), 0);

    EXPECT_EQ(os::regDeleteTreeW(digitizers, L"gamma"), 0);
    // The second removal finds nothing and gives 2 (ERROR_FILE_NOT_FOUND), so a caller can tell it
    // from a removal that did something.
    EXPECT_EQ(os::regDeleteTreeW(digitizers, L"gamma"), 2) << "gone";
    std::uint32_t subKeys = 0;
    ASSERT_EQ(os::regQueryInfoKeyW(digitizers, &subKeys, nullptr, nullptr), 0);
    EXPECT_EQ(subKeys, 2u);
    EXPECT_EQ(os::regCloseKey(digitizers), 0);
    // Removes the key together with Alpha and beta, which are still below it. The handle to it is
    // closed first.
    EXPECT_EQ(os::regDeleteTreeW(os::hkeyCurrentUser, base.c_str()), 0);
    os::RegistryKey again{};
    EXPECT_EQ(os::regOpenKeyExW(os::hkeyCurrentUser, base.c_str(), 0, os::keyRead, &again), 2);
}

}  // namespace
