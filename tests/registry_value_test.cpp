// One registry value read whole, up to the size its reader takes.
#include "support/registry_value.h"

#include "test_support.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;

const wchar_t keyPath[] = L"Software\\qxtouch-test";

struct ValueCase {
    const char* what;
    // An empty vector differs from none: the value then exists with zero bytes, and the read must
    // report it as present.
    std::optional<std::vector<std::uint8_t>> stored;  // REG_BINARY under "v"; none: no such value
    // Inclusive limit in bytes: with 4, four stored bytes are read and five are not.
    std::uint32_t largest;
    bool present;
    std::vector<std::uint8_t> data;
    // The value's whole size when it is over the limit, not the excess: 5 bytes against a limit of
    // 4 give 5, not 1. Zero otherwise.
    std::uint32_t unreadBytes;
};

class RegistryValueTest : public DesktopTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(RegistryValueTest, ReadsTheDataUpToTheReadersSize) {
    const ValueCase& c = GetParam();
    // Made in every case, so that the open below succeeds and only the value can be missing.
    desktop.createRegistryKey(os::hkeyCurrentUser, keyPath);
    if (c.stored) desktop.setRegistryValue(os::hkeyCurrentUser, keyPath, L"v", os::regBinary, *c.stored);
    os::RegistryKey key{};
    ASSERT_EQ(os::regOpenKeyExW(os::hkeyCurrentUser, keyPath, 0, os::keyRead, &key), 0);

    const StoredValue value = readRegistryValue(key, L"v", c.largest);
    os::regCloseKey(key);

    EXPECT_EQ(value.present, c.present);
    // A value too large to read still reports its stored type; only a missing one gives regNone.
    EXPECT_EQ(value.type, c.present ? os::regBinary : os::regNone);
    EXPECT_EQ(value.data, c.data);
    EXPECT_EQ(value.unreadBytes, c.unreadBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryValueTest,
    ::testing::Values(
        ValueCase{"no such value", std::nullopt, 8, false, {}, 0},
        ValueCase{"no data", std::vector<std::uint8_t>{}, 8, true, {}, 0},
        ValueCase{"as large as the reader takes", std::vector<std::uint8_t>{1, 2, 3, 4}, 4, true, {1, 2, 3, 4}, 0},
        // Told by its size, not read.
        ValueCase{"one byte larger", std::vector<std::uint8_t>{1, 2, 3, 4, 5}, 4, true, {}, 5}),
    qxtest::nameFromWhat<ValueCase>);

}  // namespace
