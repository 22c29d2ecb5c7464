// Raw-input registration and the device queries, as digitizer enumeration
// and the input window use them.
#include "contract_fixture.h"

#include <vector>

namespace {

using contract::ContractTest;

// The window class is registered under this name in SetUp and unregistered under it in TearDown,
// so both must use the same string.
constexpr const wchar_t* className = L"qxtouch-contract-raw-input";

os::LResult defaultProc(os::WindowHandle w, std::uint32_t m, os::WParam wp, os::LParam lp) {
    return os::defWindowProcW(w, m, wp, lp);
}

// Gives each test a real window, because a background sink registration is refused without a
// target. Teardown takes things down in reverse order: registration, window, class.
class RawInputTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        os::WndClassEx wc{};
        wc.size = sizeof(wc);
        wc.windowProc = defaultProc;
        wc.className = className;
        ASSERT_NE(os::registerClassExW(&wc), 0);
        window = os::createWindowExW(0, className, L"", 0, 10, 10, 10, 10, os::nullWindow, 0, os::nullModule, nullptr);
        ASSERT_NE(window, os::nullWindow);
    }
    void TearDown() override {
        // The removal names no window, since one that does is refused. Its result is ignored
        // because a test may have removed the registration already.
        os::RawInputDevice remove{0x0D, 0x04, os::ridevRemove, os::nullWindow};
        os::registerRawInputDevices(&remove, 1, sizeof(remove));
        os::destroyWindow(window);
        os::unregisterClassW(className, os::nullModule);
    }
    os::WindowHandle window{};
};

TEST_F(RawInputTest, RegistrationChecksItsArguments) {
    struct Case {
        const char* what;
        os::RawInputDevice device;
        std::uint32_t size;
        bool accepted;
    };
    // The cases run in order and share one registration: the second replaces what the first made,
    // and the last removes it. Size 12 is two 16-bit usages, 32-bit flags and a 4-byte window
    // handle.
    const Case cases[] = {
        {"touch screens to a background sink", {0x0D, 0x04, os::ridevInputSink, window}, 12, true},
        {"the same again, replacing the first", {0x0D, 0x04, os::ridevInputSink, window}, 12, true},
        {"a wrong structure size", {0x0D, 0x04, os::ridevInputSink, window}, 11, false},
        {"a sink without a window", {0x0D, 0x04, os::ridevInputSink, os::nullWindow}, 12, false},
        {"a removal naming a window", {0x0D, 0x04, os::ridevRemove, window}, 12, false},
        {"a removal", {0x0D, 0x04, os::ridevRemove, os::nullWindow}, 12, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::registerRawInputDevices(&c.device, 1, c.size), c.accepted) << c.what;
    }
}

TEST_F(RawInputTest, DeviceListIsCountedThenReadAndEachDeviceDescribed) {
    // A value the call has to overwrite, so that the check below it proves the count was written.
    std::uint32_t count = 0xFFFF;
    ASSERT_EQ(os::getRawInputDeviceList(nullptr, &count, 8), 0u);
    ASSERT_LT(count, 0xFFFFu);
    EXPECT_EQ(os::getRawInputDeviceList(nullptr, &count, 7), os::rawInputError);
    if (count == 0) return;  // a machine without any input device has no list to read

    std::vector<os::RawInputDeviceList> list(count);
    // Cannot wrap, as a count of 0 has returned above. With one device it asks with room for 0
    // entries, which must fail with 122 (ERROR_INSUFFICIENT_BUFFER) and write back the full count.
    std::uint32_t tooFew = count - 1;
    os::setLastError(0);
    EXPECT_EQ(os::getRawInputDeviceList(list.data(), &tooFew, 8), os::rawInputError);
    EXPECT_EQ(os::getLastError(), 122u);
    EXPECT_EQ(tooFew, count);

    std::uint32_t room = count;
    ASSERT_EQ(os::getRawInputDeviceList(list.data(), &room, 8), count);
    for (const os::RawInputDeviceList& entry : list) {
        os::RidDeviceInfo info{};
        info.size = sizeof(info);
        std::uint32_t size = sizeof(info);
        EXPECT_EQ(os::getRawInputDeviceInfoA(entry.device, os::ridiDeviceInfo, &info, &size), 32u);
        EXPECT_EQ(info.type, entry.type);

        std::uint32_t nameSize = 0;
        ASSERT_EQ(os::getRawInputDeviceInfoA(entry.device, os::ridiDeviceName, nullptr, &nameSize), 0u);
        // The size includes the terminator, so more than 1 means at least one real character.
        ASSERT_GT(nameSize, 1u);
        std::vector<char> name(nameSize, '#');
        std::uint32_t copied = os::getRawInputDeviceInfoA(entry.device, os::ridiDeviceName, name.data(), &nameSize);
        ASSERT_NE(copied, os::rawInputError);
        EXPECT_EQ(name[nameSize - 1], '\0');
    }
}

}  // namespace
