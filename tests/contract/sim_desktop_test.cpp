// The simulated desktop where the contract tests cannot reach it: its control
// interface, fault injection, raw-input blocks and waiting until idle.
#include "platform/os.h"
#include "platform/sim/desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The application's operator new, refusing on a thread while asked to: the
// desktop's services must keep working, as Windows' do, when the program's
// own allocations fail.
namespace {
// Held per thread, so only the thread that sets it is refused. A thread started meanwhile begins
// with false and can allocate.
thread_local bool refuseOperatorNew = false;
}

// Replaces the global operator new of the whole test program. The standard array form calls this
// one, so arrays are refused too. While the flag is set it throws before it touches malloc.
void* operator new(std::size_t bytes) {
    if (refuseOperatorNew) throw std::bad_alloc();
    // malloc may return null for 0 bytes, which would look like exhausted memory below, so at
    // least 1 byte is asked for.
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
// Has to release with free, because the replaced operator new takes its memory from malloc. It
// ignores the flag, so memory can be given back while allocations are refused.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using sim::Fault;

// Ends consumerLoop when it arrives there. Elsewhere it serves as an ordinary posted message.
constexpr std::uint32_t qxmStop = 0x480;

sim::Desktop& desktop() { return sim::desktop(); }

// Copies the bytes into a vector so that a failed comparison prints them. The caller must have at
// least size bytes readable at data.
std::vector<std::uint8_t> bytesOf(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(p, p + size);
}

// A digitizer's touch-screen collection.
sim::DeviceSpec touchScreen(std::string name = "\\\\?\\HID#VID_0EEF&PID_0001#1") {
    // Type, usage page and usage stay at the defaults of the spec. DeviceInformationAndName reads
    // them back as HID, 0x0D and 0x04, which is the usage that registerTouchInput asks for.
    sim::DeviceSpec spec;
    spec.vendorId = 0x0EEF;
    spec.productId = 0x0001;
    spec.versionNumber = 0x0100;
    spec.name = std::move(name);
    return spec;
}

// Registers for usage page 0x0D, usage 0x04. With the default flag a window is required; passing 0
// for the flags makes messages carry rimInput in place of rimInputSink.
bool registerTouchInput(os::WindowHandle target, std::uint32_t flags = os::ridevInputSink) {
    os::RawInputDevice device{0x0D, 0x04, flags, target};
    return os::registerRawInputDevices(&device, 1, sizeof(device));
}

// Asks for the size first, then reads into a buffer of that size. An empty result means that
// either call failed. The 16 is the header size: type, size, device and wParam at 4 bytes each.
std::vector<std::uint8_t> readBlock(os::RawInputHandle block) {
    std::uint32_t size = 0;
    if (os::getRawInputData(block, os::ridInput, nullptr, &size, 16) != 0) return {};
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t read = os::getRawInputData(block, os::ridInput, bytes.data(), &size, 16);
    if (read == os::rawInputError) return {};
    // A read may return fewer bytes than the size announced, so the tail that was not written is
    // cut off.
    bytes.resize(read);
    return bytes;
}

// The lParam of an input message is the block's handle. It must be used before the same thread
// gets its next message, since that frees the block.
os::RawInputHandle blockOf(const os::Message& m) { return static_cast<os::RawInputHandle>(m.lParam); }

// Resets the shared desktop on both sides of a test, so devices, windows, armed faults and
// recorded posts do not carry over into the next one.
class SimDesktopTest : public ::testing::Test {
protected:
    void SetUp() override { desktop().reset(); }
    void TearDown() override { desktop().reset(); }
};

// ------------------------------------------------------------ fault injection

// One call of a service: nothing when it succeeded, else the error it
// reported (the last error, or the result of a registry function).
using Outcome = std::optional<std::uint32_t>;

// What a failing call that sets no last error leaves in it.
constexpr std::uint32_t untouched = 0xC0FFEEu;

// Leaves all messages to the default procedure. Classes made by testClass use it unless another is
// given.
os::LResult plainProc(os::WindowHandle w, std::uint32_t m, os::WParam wp, os::LParam lp) {
    return os::defWindowProcW(w, m, wp, lp);
}

// Returns at once, so a wait on its thread ends by itself.
std::uint32_t emptyRoutine(void*) { return 0; }

// Keeps only the name pointer, so the string must outlive the registration call. The size field
// has to be set before the class is registered.
os::WndClassEx testClass(const wchar_t* name, os::WindowProc proc = plainProc) {
    os::WndClassEx wc{};
    wc.size = sizeof(wc);
    wc.windowProc = proc;
    wc.className = name;
    return wc;
}

// The service call is evaluated as the argument, so the last error is read directly after it.
// Nothing else that may change the last error should come between.
Outcome lastErrorUnless(bool succeeded) {
    if (succeeded) return std::nullopt;
    return os::getLastError();
}

// Ties one fault to a call that it makes fail and to the error expected then. The call runs five
// times in the test, so it has to clean up what it creates and work again afterwards.
struct FaultCase {
    const char* what;
    Fault fault;
    std::function<Outcome()> call;
    std::uint32_t error;
};

// The lambdas capture the three handles by value, so the cases may run only while the window,
// device and monitor exist. The number that closes each entry is the Windows error code expected
// from the failing call.
std::vector<FaultCase> faultCases(os::WindowHandle window, os::DeviceHandle device, os::MonitorHandle monitor) {
    return {
        {"CreateThread", Fault::createThread,
         [] {
             os::KernelHandle t = os::createThread(nullptr, 0, emptyRoutine, nullptr, 0, nullptr);
             if (os::handleValue(t) == 0) return Outcome(os::getLastError());
             // Waits and closes the handle, so repeated calls leave no thread or handle behind.
             os::waitForSingleObject(t, os::infinite);
             os::closeHandle(t);
             return Outcome();
         },
         8},
        {"RegisterClassExW", Fault::registerClass,
         [] {
             os::WndClassEx wc = testClass(L"fault-class");
             bool ok = os::registerClassExW(&wc) != 0;
             // Without this the next call would fail because the class name is taken, and not
             // because of the fault.
             if (ok) os::unregisterClassW(L"fault-class", os::nullModule);
             return lastErrorUnless(ok);
         },
         8},
        {"CreateWindowExW", Fault::createWindow,
         [] {
             // Uses the class sim-test, which the test has to register before it runs the cases.
             os::WindowHandle w = os::createWindowExW(0, L"sim-test", L"", 0, 0, 0, 1, 1, os::nullWindow, 0,
                                                      os::nullModule, nullptr);
             if (w != os::nullWindow) os::destroyWindow(w);
             return lastErrorUnless(w != os::nullWindow);
         },
         1816},
        {"RegisterRawInputDevices", Fault::registerRawInput,
         [window] { return lastErrorUnless(registerTouchInput(window)); }, 8},
        {"GetRawInputDeviceList count", Fault::deviceListCount,
         [] {
             std::uint32_t count = 0;
             return lastErrorUnless(os::getRawInputDeviceList(nullptr, &count, 8) == 0);
         },
         87},
        {"GetRawInputDeviceInfoA info", Fault::deviceInfo,
         [device] {
             os::RidDeviceInfo info{};
             info.size = sizeof(info);
             std::uint32_t size = sizeof(info);
             return lastErrorUnless(os::getRawInputDeviceInfoA(device, os::ridiDeviceInfo, &info, &size) == 32);
         },
         6},
        {"GetRawInputDeviceInfoA name", Fault::deviceName,
         [device] {
             std::uint32_t size = 0;
             return lastErrorUnless(os::getRawInputDeviceInfoA(device, os::ridiDeviceName, nullptr, &size) == 0);
         },
         6},
        {"HeapAlloc", Fault::heapAlloc,
         [] {
             // The error is read only after heapFree, which also runs on a null block. The
             // expected value, untouched, therefore holds only if neither call sets the last
             // error.
             void* block = os::heapAlloc(16);
             os::heapFree(block);
             return lastErrorUnless(block != nullptr);
         },
         untouched},
        {"GetMessageW", Fault::getMessage,
         [window] {
             // Posted first so that getMessageW has something to return and does not block. When
             // the fault strikes, the message stays in the queue for a later call.
             os::postMessageW(window, os::wmUser, 0, 0);
             os::Message m{};
             return lastErrorUnless(os::getMessageW(&m, window, 0, 0) == 1);
         },
         1400},
        {"PostMessageW", Fault::postMessage,
         [window] { return lastErrorUnless(os::postMessageW(window, os::wmUser, 0, 0)); }, 1816},
        {"GetMonitorInfoW", Fault::monitorInfo,
         [monitor] {
             os::MonitorInfoEx info{};
             info.size = sizeof(info);
             return lastErrorUnless(os::getMonitorInfoW(monitor, &info));
         },
         1461},
        {"EnumDisplaySettingsW", Fault::displaySettings,
         [] {
             os::DevMode mode{};
             mode.size = sizeof(mode);
             return lastErrorUnless(os::enumDisplaySettingsW(L"\\\\.\\DISPLAY1", os::enumCurrentSettings, &mode));
         },
         87},
        {"RegOpenKeyExW", Fault::regOpenKey,
         [] {
             os::RegistryKey key{};
             auto r = static_cast<std::uint32_t>(
                 os::regOpenKeyExW(os::hkeyLocalMachine, L"SOFTWARE\\sim", 0, os::keyRead, &key));
             os::regCloseKey(key);
             return r == 0 ? Outcome() : Outcome(r);
         },
         5},
        {"RegQueryInfoKeyW", Fault::regQueryInfoKey,
         [] {
             // A marker value: if the call fails, 77 must still be there, which shows that a
             // failed query leaves its output alone.
             std::uint32_t values = 77;
             auto r = static_cast<std::uint32_t>(os::regQueryInfoKeyW(os::hkeyLocalMachine, nullptr, &values, nullptr));
             if (r != 0 && values != 77) ADD_FAILURE() << "a failed query wrote its output";
             return r == 0 ? Outcome() : Outcome(r);
         },
         5},
        {"RegEnumValueW", Fault::regEnumValue,
         [] {
             os::RegistryKey key{};
             // Opens the key anew each time and closes it below, so a failure of the enumeration
             // cannot leak the handle.
             os::regOpenKeyExW(os::hkeyLocalMachine, L"SOFTWARE\\sim", 0, os::keyRead, &key);
             wchar_t name[16];
             std::uint32_t length = 16;
             auto r = static_cast<std::uint32_t>(os::regEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr));
             os::regCloseKey(key);
             return r == 0 ? Outcome() : Outcome(r);
         },
         234},
        {"MultiByteToWideChar", Fault::multiByteToWideChar,
         [] { return lastErrorUnless(os::multiByteToWideChar(os::cpAcp, 0, "hid", 3, nullptr, 0) == 3); }, 1113},
        {"WideCharToMultiByte", Fault::wideCharToMultiByte,
         [] {
             return lastErrorUnless(os::wideCharToMultiByte(os::cpAcp, 0, L"hid", 3, nullptr, 0, nullptr, nullptr) ==
                                    3);
         },
         1113},
        {"QueryPerformanceFrequency", Fault::performanceCounter,
         [] {
             // Starts at -1 because a failing call has to write 0. A frequency left at -1 is
             // reported as a failure of its own.
             std::int64_t frequency = -1;
             bool ok = os::queryPerformanceFrequency(&frequency);
             if (!ok && frequency != 0) ADD_FAILURE() << "no counter, yet a frequency";
             // Outcome(0) holds a value and so counts as a failure with error 0. The empty Outcome
             // means success; the two must not be confused.
             return ok ? Outcome() : Outcome(0);
         },
         0},
    };
}

TEST_F(SimDesktopTest, EachFaultFailsTheArmedCallsAfterTheSkippedOnes) {
    // The monitor, the registry value, the device and the window class are what the calls in
    // faultCases need to succeed while nothing is armed.
    desktop().addMonitor({L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true});
    desktop().setRegistryString(os::hkeyLocalMachine, L"SOFTWARE\\sim", L"value", L"data");
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    os::WndClassEx wc = testClass(L"sim-test");
    ASSERT_NE(os::registerClassExW(&wc), 0);
    os::WindowHandle window = os::createWindowExW(0, L"sim-test", L"", 0, 0, 0, 1, 1, os::nullWindow, 0,
                                                  os::nullModule, nullptr);
    os::MonitorHandle monitor = os::monitorFromPoint({0, 0}, os::monitorDefaultToNull);

    const std::vector<FaultCase> cases = faultCases(window, device, monitor);
    // Walks the enumeration up to its sentinel, so a new fault without an entry in faultCases
    // makes the test fail.
    for (std::size_t f = 0; f < static_cast<std::size_t>(Fault::count_); ++f) {
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(),
                                [f](const FaultCase& c) { return static_cast<std::size_t>(c.fault) == f; }))
            << "no case for fault " << f;
    }
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Proves that the call succeeds by itself. Without it a case that is simply wrong would
        // pass as an injected failure.
        ASSERT_FALSE(c.call().has_value()) << "unarmed";
        // Fail two calls after letting one through. Over the four calls below that gives success,
        // failure, failure, success.
        desktop().arm(c.fault, 2, 1);
        std::vector<bool> failed;
        for (int i = 0; i < 4; ++i) {
            // Plants a known value before each call, so a stale error from an earlier round cannot
            // match by chance.
            os::setLastError(untouched);
            Outcome outcome = c.call();
            failed.push_back(outcome.has_value());
            if (outcome) {
                EXPECT_EQ(*outcome, c.error);
            }
        }
        EXPECT_EQ(failed, (std::vector<bool>{false, true, true, false}));
    }
    os::destroyWindow(window);
}

TEST_F(SimDesktopTest, FaultArmedForEveryCallHoldsUntilDisarmed) {
    desktop().arm(Fault::heapAlloc, sim::everyCall);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(os::heapAlloc(8), nullptr);
    // With everyCall the fault does not run out by itself, so it has to be taken back explicitly.
    desktop().disarm(Fault::heapAlloc);
    void* block = os::heapAlloc(8);
    EXPECT_NE(block, nullptr);
    os::heapFree(block);

    desktop().arm(Fault::performanceCounter, sim::everyCall);
    // The failing counter must write 0 over this -1, as the frequency query does.
    std::int64_t count = -1;
    EXPECT_FALSE(os::queryPerformanceCounter(&count));
    EXPECT_EQ(count, 0);
}

TEST_F(SimDesktopTest, SentinelIsNoFaultToArm) {
    // The sentinel is one past the last real fault. Arming and disarming it must have no effect,
    // which the heap allocation after it confirms.
    desktop().arm(Fault::count_, sim::everyCall);
    desktop().disarm(Fault::count_);
    void* block = os::heapAlloc(8);
    EXPECT_NE(block, nullptr);
    os::heapFree(block);
}

TEST_F(SimDesktopTest, SeamCallsWorkWhileTheApplicationsOperatorNewFails) {
    desktop().addMonitor({L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true});
    desktop().setRegistryString(os::hkeyLocalMachine, L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon",
                                L"\\\\?\\HID#VID_0EEF&PID_0001#a-name-longer-than-any-short-string", L"x");
    // Names of 300 characters do not fit into a short-string buffer, so a desktop that stored or
    // copied them through operator new would be caught.
    os::DeviceHandle device = desktop().plugDevice(touchScreen(std::string(300, 'n')));
    // This second device arrives with the next count query, which happens while allocations are
    // refused. The desktop's own handling of the arrival is thus covered too.
    desktop().plugOnNextDeviceCount(touchScreen(std::string(300, 'm')));
    static const wchar_t* const className = L"a-window-class-whose-name-needs-the-heap-to-be-held";

    // Counts what went wrong; nothing here may allocate through operator new.
    int failures = 0;
    // Adds up failures in a plain int. An EXPECT that failed here would build its message on the
    // heap and throw from operator new.
    auto check = [&failures](bool ok) { failures += ok ? 0 : 1; };
    refuseOperatorNew = true;
    try {
        // Starting the thread happens on the refused thread, while the new thread has its own
        // flag, still false.
        os::KernelHandle thread = os::createThread(nullptr, 0, emptyRoutine, nullptr, 0, nullptr);
        check(os::waitForSingleObject(thread, os::infinite) == os::waitObject0);
        check(os::closeHandle(thread));

        std::uint32_t count = 0;
        // This query triggers the planned arrival, so the list read after it finds 2 devices.
        check(os::getRawInputDeviceList(nullptr, &count, 8) == 0);
        os::RawInputDeviceList list[4];
        count = 4;
        check(os::getRawInputDeviceList(list, &count, 8) == 2);
        char name[400];
        std::uint32_t size = sizeof(name);
        // 300 characters and the terminator.
        check(os::getRawInputDeviceInfoA(device, os::ridiDeviceName, name, &size) == 301);

        // The point lies one row below the monitor, so the nearest-monitor search is exercised as
        // well.
        os::MonitorHandle monitor = os::monitorFromPoint({0, 1080}, os::monitorDefaultToNearest);
        os::MonitorInfoEx info{};
        info.size = sizeof(info);
        check(os::getMonitorInfoW(monitor, &info));
        os::DevMode mode{};
        mode.size = sizeof(mode);
        check(os::enumDisplaySettingsW(info.device, os::enumCurrentSettings, &mode));

        os::RegistryKey key{};
        check(os::regOpenKeyExW(os::hkeyLocalMachine, L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon", 0,
                                os::keyRead | os::keyWow64_64Key, &key) == 0);
        std::uint32_t values = 0, longest = 0;
        check(os::regQueryInfoKeyW(key, nullptr, &values, &longest) == 0);
        wchar_t valueName[128];
        std::uint32_t valueNameLength = 128;
        // The value name is longer than a short string, so returning it would expose a temporary
        // string made on the application's heap.
        check(os::regEnumValueW(key, 0, valueName, &valueNameLength, nullptr, nullptr, nullptr) == 0);
        check(os::regCloseKey(key) == 0);

        os::WndClassEx wc = testClass(className);
        check(os::registerClassExW(&wc) != 0);
        os::WindowHandle window = os::createWindowExW(0, className, L"a window title long enough for the heap", 0, 0,
                                                      0, 1, 1, os::nullWindow, 0, os::nullModule, nullptr);
        os::setWindowLongW(window, os::gwlUserData, 42);
        check(registerTouchInput(window));
        // The braces build a vector in the test itself, which needs operator new. Refusal is
        // lifted for this one line only and then set again.
        refuseOperatorNew = false;
        check(desktop().sendReport(device, {1, 2, 3}));
        refuseOperatorNew = true;
        check(os::postMessageW(window, os::wmUser, 0, 0));
        os::Message m{};
        // The message posted after the report comes out first, because posted messages go before
        // input. The input message follows at the second call.
        check(os::getMessageW(&m, window, 0, 0) == 1);
        check(os::dispatchMessageW(&m) == 0);
        check(os::getMessageW(&m, window, 0, 0) == 1 && m.message == os::wmInput);
        std::uint8_t block[64];
        size = sizeof(block);
        // A 16-byte header, 8 bytes for the two size fields and a 3-byte report make 27.
        check(os::getRawInputData(blockOf(m), os::ridInput, block, &size, 16) == 27);
        os::outputDebugStringA("a line of debugger output long enough to need the heap\n");
        os::outputDebugStringW(L"a wide line of debugger output long enough to need the heap\n");
        check(os::destroyWindow(window));
        check(os::unregisterClassW(className, os::nullModule));

        wchar_t wide[8];
        check(os::multiByteToWideChar(os::cpAcp, 0, "hid", 3, wide, 8) == 3);
        std::int64_t counter = 0;
        check(os::queryPerformanceCounter(&counter));
        os::getTickCount();
    } catch (const std::bad_alloc&) {
        // Has to come before FAIL, which allocates for its message and would otherwise throw again
        // out of this handler.
        refuseOperatorNew = false;
        FAIL() << "a seam call allocated with the application's operator new";
    }
    refuseOperatorNew = false;
    // Checked only now that allocation is allowed again.
    EXPECT_EQ(failures, 0);
}

// -------------------------------------------------------------- device list

TEST_F(SimDesktopTest, DeviceArrivingAfterTheCountMakesTheListReadFail) {
    os::DeviceHandle first = desktop().plugDevice(touchScreen());
    desktop().plugOnNextDeviceCount(touchScreen("\\\\?\\HID#late"));

    std::uint32_t count = 0;
    ASSERT_EQ(os::getRawInputDeviceList(nullptr, &count, 8), 0u);
    // The late device joins after the count is taken, so the caller is told 1 although 2 are
    // present from then on.
    EXPECT_EQ(count, 1u);
    os::RawInputDeviceList list[2]{};
    os::setLastError(0);
    // Room for 1 entry no longer suffices. The call fails with 122 and raises count to 2, so the
    // same call repeated with that count succeeds below.
    EXPECT_EQ(os::getRawInputDeviceList(list, &count, 8), os::rawInputError);
    EXPECT_EQ(os::getLastError(), 122u);
    EXPECT_EQ(count, 2u);

    ASSERT_EQ(os::getRawInputDeviceList(list, &count, 8), 2u);
    EXPECT_EQ(list[0].device, first);
    // Device handles are given out in steps of 4, which is how the test knows the handle of a
    // device it did not plug in itself.
    EXPECT_EQ(os::handleValue(list[1].device), os::handleValue(first) + 4);
    EXPECT_EQ(list[1].type, os::rimTypeHid);
}

TEST_F(SimDesktopTest, DeviceListFollowsTheChosenOrderAndForgetsUnpluggedDevices) {
    sim::DeviceSpec mouse;
    mouse.type = os::rimTypeMouse;
    os::DeviceHandle a = desktop().plugDevice(touchScreen());
    os::DeviceHandle b = desktop().plugDevice(mouse);
    os::DeviceHandle c = desktop().plugDevice(touchScreen("\\\\?\\HID#c"));
    // Names only two of the three devices. The one left out, b, follows after them.
    desktop().setDeviceListOrder({c, a});

    os::RawInputDeviceList list[3]{};
    std::uint32_t count = 3;
    ASSERT_EQ(os::getRawInputDeviceList(list, &count, 8), 3u);
    EXPECT_EQ((std::vector<os::DeviceHandle>{list[0].device, list[1].device, list[2].device}),
              (std::vector<os::DeviceHandle>{c, a, b}));
    EXPECT_EQ(list[2].type, os::rimTypeMouse);

    // The chosen order still names a, but an unplugged device must drop out of the list: c and b
    // remain.
    desktop().unplugDevice(a);
    ASSERT_EQ(os::getRawInputDeviceList(list, &count, 8), 2u);
    EXPECT_EQ(list[0].device, c);
    EXPECT_EQ(list[1].device, b);
    // An entry is 8 bytes, a 4-byte handle and a 4-byte type, so any other entry size is refused.
    EXPECT_EQ(os::getRawInputDeviceList(list, &count, 7), os::rawInputError);
}

TEST_F(SimDesktopTest, DeviceInformationAndName) {
    os::DeviceHandle device = desktop().plugDevice(touchScreen("\\\\?\\HID#VID_0EEF&PID_0001#1"));

    os::RidDeviceInfo info{};
    info.size = 32;
    std::uint32_t size = 32;
    ASSERT_EQ(os::getRawInputDeviceInfoA(device, os::ridiDeviceInfo, &info, &size), 32u);
    EXPECT_EQ(info.type, os::rimTypeHid);
    EXPECT_EQ(info.hid.vendorId, 0x0EEFu);
    EXPECT_EQ(info.hid.productId, 0x0001u);
    EXPECT_EQ(info.hid.versionNumber, 0x0100u);
    EXPECT_EQ(info.hid.usagePage, 0x0D);
    EXPECT_EQ(info.hid.usage, 0x04);

    // One byte too few for the 32-byte structure: the call fails and writes the needed size back.
    size = 31;
    EXPECT_EQ(os::getRawInputDeviceInfoA(device, os::ridiDeviceInfo, &info, &size), os::rawInputError);
    EXPECT_EQ(size, 32u);
    // The buffer size is right again, but the structure's own size field is wrong. Each of the two
    // is checked separately.
    info.size = 24;
    EXPECT_EQ(os::getRawInputDeviceInfoA(device, os::ridiDeviceInfo, &info, &size), os::rawInputError);

    size = 0;
    ASSERT_EQ(os::getRawInputDeviceInfoA(device, os::ridiDeviceName, nullptr, &size), 0u);
    // 27 characters and the terminator.
    EXPECT_EQ(size, 28u);
    char name[28];
    std::uint32_t small = 27;
    os::setLastError(0);
    EXPECT_EQ(os::getRawInputDeviceInfoA(device, os::ridiDeviceName, name, &small), os::rawInputError);
    EXPECT_EQ(os::getLastError(), 122u);
    EXPECT_EQ(small, 28u);
    // Uses size, which still holds 28 from the query. The failed attempt was made with a separate
    // variable for that reason.
    ASSERT_EQ(os::getRawInputDeviceInfoA(device, os::ridiDeviceName, name, &size), 28u);
    EXPECT_STREQ(name, "\\\\?\\HID#VID_0EEF&PID_0001#1");

    // The handle dies with the device, so asking for its name gives 6 (ERROR_INVALID_HANDLE).
    desktop().unplugDevice(device);
    os::setLastError(0);
    EXPECT_EQ(os::getRawInputDeviceInfoA(device, os::ridiDeviceName, nullptr, &size), os::rawInputError);
    EXPECT_EQ(os::getLastError(), 6u);
}

// ------------------------------------------------------ raw-input blocks

TEST_F(SimDesktopTest, RegistrationChecksItsArgumentsAndReplacesTheTarget) {
    os::WindowHandle first = desktop().createWindow({});
    os::WindowHandle second = desktop().createWindow({});
    os::RawInputDevice device{0x0D, 0x04, os::ridevInputSink, first};
    struct Refusal {
        os::RawInputDevice device;
        std::uint32_t size;
        std::uint32_t error;
    };
    // Each entry breaks one rule: the structure size, a sink without a window, a window that does
    // not exist, a removal that names a window. Only the unknown window gives 1400
    // (ERROR_INVALID_WINDOW_HANDLE); the others give 87 (ERROR_INVALID_PARAMETER).
    const Refusal refusals[] = {
        {device, 11, 87},
        {{0x0D, 0x04, os::ridevInputSink, os::nullWindow}, 12, 87},
        {{0x0D, 0x04, os::ridevInputSink, os::WindowHandle{0x7777}}, 12, 1400},
        {{0x0D, 0x04, os::ridevRemove, first}, 12, 87},
    };
    for (const Refusal& r : refusals) {
        os::setLastError(0);
        EXPECT_FALSE(os::registerRawInputDevices(&r.device, 1, r.size));
        EXPECT_EQ(os::getLastError(), r.error);
    }
    // A refused call must not leave a registration behind.
    EXPECT_TRUE(desktop().rawInputRegistrations().empty());

    ASSERT_TRUE(registerTouchInput(first));
    // The same usage registered again moves the target and adds no second entry, so only the
    // second window receives input afterwards.
    ASSERT_TRUE(registerTouchInput(second));
    auto registered = desktop().rawInputRegistrations();
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].target, second);

    os::RawInputDevice remove{0x0D, 0x04, os::ridevRemove, os::nullWindow};
    ASSERT_TRUE(os::registerRawInputDevices(&remove, 1, 12));
    EXPECT_TRUE(desktop().rawInputRegistrations().empty());
    // With no registration left there is no window to deliver to, and the report is refused.
    EXPECT_FALSE(desktop().sendReport(desktop().plugDevice(touchScreen()), {1}));
}

TEST_F(SimDesktopTest, ReportsOfOneSizeTravelAsOneBatchedBlock) {
    os::WindowHandle window = desktop().createWindow({});
    ASSERT_TRUE(registerTouchInput(window));
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    // The expected bytes below contain this handle in little-endian order, 41 00 02 00, so it is
    // checked here first.
    ASSERT_EQ(os::handleValue(device), 0x20041u);

    // Two reports of 3 bytes fit into one block with a count of 2. Its size is 24 bytes in front
    // of the data plus 6 of data, 30 in all.
    ASSERT_TRUE(desktop().sendReports(device, {{0x01, 0x02, 0x03}, {0x04, 0x05, 0x06}}));
    os::Message m{};
    ASSERT_EQ(os::getMessageW(&m, window, 0, 0), 1);
    EXPECT_EQ(m.message, os::wmInput);
    EXPECT_EQ(m.wParam, os::rimInputSink);
    EXPECT_EQ(readBlock(blockOf(m)), (std::vector<std::uint8_t>{
                                         0x02, 0x00, 0x00, 0x00,  // RIM_TYPEHID
                                         0x1E, 0x00, 0x00, 0x00,  // dwSize 30
                                         0x41, 0x00, 0x02, 0x00,  // hDevice
                                         0x01, 0x00, 0x00, 0x00,  // wParam RIM_INPUTSINK
                                         0x03, 0x00, 0x00, 0x00,  // dwSizeHid
                                         0x02, 0x00, 0x00, 0x00,  // dwCount
                                         0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                     }));
    std::uint8_t header[16];
    std::uint32_t size = 16;
    // Asking for the header alone copies 16 bytes, although the block is longer.
    ASSERT_EQ(os::getRawInputData(blockOf(m), os::ridHeader, header, &size, 16), 16u);
    EXPECT_EQ(bytesOf(header, 4), (std::vector<std::uint8_t>{0x02, 0x00, 0x00, 0x00}));
}

TEST_F(SimDesktopTest, BlocksOfOtherShapes) {
    os::WindowHandle window = desktop().createWindow({});
    // Registered without the sink flag, so both the message's wParam and the wParam field in each
    // block header are 0.
    ASSERT_TRUE(registerTouchInput(window, 0));
    os::DeviceHandle device = desktop().plugDevice(touchScreen());

    struct Shape {
        const char* what;
        std::function<bool()> send;
        std::vector<std::uint8_t> firstBytes;  // type, size, and RAWHID's two sizes where there are any
    };
    // The entries depend on their order. The first one sends two blocks, as reports of different
    // sizes cannot share one, and the second has nothing to send and reads the block still queued.
    const Shape shapes[] = {
        {"reports of two sizes: the first block", [&] { return desktop().sendReports(device, {{1, 2}, {3, 4, 5}}); },
         {2, 0, 0, 0, 26, 0, 0, 0, 0x41, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 2}},
        {"reports of two sizes: the second block", nullptr,
         {2, 0, 0, 0, 27, 0, 0, 0, 0x41, 0, 2, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 3, 4, 5}},
        {"a header that disagrees with its bytes", [&] { return desktop().sendRawHidBlock(device, 64, 3, {9, 9}); },
         {2, 0, 0, 0, 26, 0, 0, 0, 0x41, 0, 2, 0, 0, 0, 0, 0, 64, 0, 0, 0, 3, 0, 0, 0, 9, 9}},
        {"keyboard input", [&] { return desktop().sendNonHidInput(device, os::rimTypeKeyboard); },
         {1, 0, 0, 0, 32, 0, 0, 0, 0x41, 0, 2, 0, 0, 0, 0, 0}},
        {"mouse input", [&] { return desktop().sendNonHidInput(device, os::rimTypeMouse); },
         {0, 0, 0, 0, 40, 0, 0, 0, 0x41, 0, 2, 0, 0, 0, 0, 0}},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        // An empty function marks the entry that only reads what the one before it sent.
        if (s.send) {
            ASSERT_TRUE(s.send());
        }
        os::Message m{};
        ASSERT_EQ(os::getMessageW(&m, window, 0, 0), 1);
        EXPECT_EQ(m.wParam, os::rimInput) << "registered without RIDEV_INPUTSINK";
        // Read before the loop gets its next message, which would free the block.
        std::vector<std::uint8_t> block = readBlock(blockOf(m));
        // Keyboard and mouse entries list only the 16 header bytes, so the block may be longer. It
        // is cut to the listed length and compared from the start.
        ASSERT_GE(block.size(), s.firstBytes.size());
        block.resize(s.firstBytes.size());
        EXPECT_EQ(block, s.firstBytes);
    }
}

TEST_F(SimDesktopTest, ReadOfABlockChecksSizesAndCanBeShortened) {
    os::WindowHandle window = desktop().createWindow({});
    ASSERT_TRUE(registerTouchInput(window));
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    ASSERT_TRUE(desktop().sendReport(device, {1, 2, 3, 4}));
    os::Message m{};
    ASSERT_EQ(os::getMessageW(&m, window, 0, 0), 1);

    std::uint8_t buffer[64];
    std::uint32_t size = 0;
    // 8 is not the size of the 16-byte header, and the call is refused even though it only asks
    // for the size.
    EXPECT_EQ(os::getRawInputData(blockOf(m), os::ridInput, nullptr, &size, 8), os::rawInputError);
    ASSERT_EQ(os::getRawInputData(blockOf(m), os::ridInput, nullptr, &size, 16), 0u);
    // 24 bytes in front of the data and a 4-byte report.
    EXPECT_EQ(size, 28u);
    std::uint32_t small = 27;
    os::setLastError(0);
    // 27 bytes are one short of the block, so nothing less than the whole block is accepted as
    // room.
    EXPECT_EQ(os::getRawInputData(blockOf(m), os::ridInput, buffer, &small, 16), os::rawInputError);
    EXPECT_EQ(os::getLastError(), 122u);

    // Makes a single read return 20 bytes of the 28, so callers can be tested against a read
    // shorter than the size they were told.
    desktop().shortenNextRawInputRead(20);
    EXPECT_EQ(os::getRawInputData(blockOf(m), os::ridInput, buffer, &size, 16), 20u);
    EXPECT_EQ(os::getRawInputData(blockOf(m), os::ridInput, buffer, &size, 16), 28u) << "only the next read is short";

    os::setLastError(0);
    // A handle that names no block gives 6, the same error as a dead device handle.
    EXPECT_EQ(os::getRawInputData(os::RawInputHandle{0x1234}, os::ridInput, nullptr, &size, 16), os::rawInputError);
    EXPECT_EQ(os::getLastError(), 6u);
    void* const blocks[] = {buffer};
    EXPECT_EQ(os::defRawInputProc(blocks, 1, 16), 0);
}

TEST_F(SimDesktopTest, BlockLivesUntilTheNextGetMessage) {
    os::WindowHandle window = desktop().createWindow({});
    ASSERT_TRUE(registerTouchInput(window));
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    ASSERT_TRUE(desktop().sendReport(device, {7}));
    ASSERT_TRUE(os::postMessageW(window, os::wmUser, 0, 0));

    os::Message input{};
    // The filter admits input messages only. It fetches the report first, although the posted
    // message would otherwise come before it.
    ASSERT_EQ(os::getMessageW(&input, window, os::wmInput, os::wmInput), 1);
    // 24 bytes in front of the data and 1 report byte.
    EXPECT_EQ(readBlock(blockOf(input)).size(), 25u);
    EXPECT_EQ(desktop().liveRawInputBlocks(), 1u);

    os::Message next{};
    // Getting another message frees the block of the previous one. A handle kept beyond this point
    // no longer reads anything.
    ASSERT_EQ(os::getMessageW(&next, window, 0, 0), 1);
    EXPECT_EQ(next.message, os::wmUser);
    EXPECT_EQ(desktop().liveRawInputBlocks(), 0u);
    std::uint32_t size = 0;
    EXPECT_EQ(os::getRawInputData(blockOf(input), os::ridInput, nullptr, &size, 16), os::rawInputError);
}

TEST_F(SimDesktopTest, QueuedBlocksGoWithTheirWindow) {
    os::WindowHandle window = desktop().createWindow({});
    ASSERT_TRUE(registerTouchInput(window));
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(desktop().sendReport(device, {1}));
    // Blocks count as live while their messages are still waiting in the queue, not only once they
    // are fetched.
    EXPECT_EQ(desktop().liveRawInputBlocks(), 3u);

    // No message was fetched, so destroying the window is the only thing that can free these three
    // blocks.
    ASSERT_TRUE(os::destroyWindow(window));
    EXPECT_EQ(desktop().liveRawInputBlocks(), 0u);
    EXPECT_FALSE(desktop().sendReport(device, {1})) << "the registration's target is gone";
}

TEST_F(SimDesktopTest, PostedMessagesComeBeforeInput) {
    os::WindowHandle window = desktop().createWindow({});
    ASSERT_TRUE(registerTouchInput(window));
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    ASSERT_TRUE(desktop().sendReport(device, {1}));
    // Posted after the report but fetched before it. A loop that leaves on this message can
    // therefore end with input still unread.
    ASSERT_TRUE(os::postMessageW(window, qxmStop, 0, 0));

    os::Message m{};
    ASSERT_EQ(os::getMessageW(&m, window, 0, 0), 1);
    EXPECT_EQ(m.message, qxmStop);
    ASSERT_EQ(os::getMessageW(&m, window, 0, 0), 1);
    EXPECT_EQ(m.message, os::wmInput);
}

// ------------------------------------------- posting and the test's windows

TEST_F(SimDesktopTest, EveryPostIsRecordedAndOnlyRealWindowsTakeThem) {
    sim::WindowSpec clientSpec;
    clientSpec.className = L"client";
    os::WindowHandle client = desktop().createWindow(clientSpec);
    os::WindowHandle gone = desktop().createWindow({});
    // This handle was valid once, while 0x999 further down was not handed out by this test. Posts
    // to both fail, and both are recorded.
    ASSERT_TRUE(os::destroyWindow(gone));

    EXPECT_TRUE(os::postMessageW(client, 0x470, 1, 2));
    os::setLastError(0);
    EXPECT_FALSE(os::postMessageW(gone, 0x471, 3, 4));
    EXPECT_EQ(os::getLastError(), 1400u);
    EXPECT_FALSE(os::postMessageW(os::WindowHandle{0x999}, 0x470, 0, 0));

    auto posted = desktop().postedMessages();
    // The record holds refused posts too. Whether one reached a window is told only by its
    // delivered field.
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].window, client);
    EXPECT_EQ(posted[0].message, 0x470u);
    EXPECT_EQ(posted[0].wParam, 1u);
    EXPECT_EQ(posted[0].lParam, 2);
    EXPECT_TRUE(posted[0].delivered);
    EXPECT_EQ(posted[1].window, gone);
    EXPECT_FALSE(posted[1].delivered);
    EXPECT_FALSE(posted[2].delivered);

    // The thread that asks for a test window's messages gets what was posted to it.
    os::Message m{};
    ASSERT_EQ(os::getMessageW(&m, client, 0, 0), 1);
    EXPECT_EQ(m.message, 0x470u);
    // Empties the record of posts, which is kept apart from the windows' queues: reading the
    // message above did not shorten it.
    desktop().clearPostedMessages();
    EXPECT_TRUE(desktop().postedMessages().empty());
}

TEST_F(SimDesktopTest, QueueTakesTenThousandUnreadPostsAsWindowsDoes) {
    os::WindowHandle client = desktop().createWindow({});
    // Exactly 10000 unread messages fit. The next one fails with 1816 (ERROR_NOT_ENOUGH_QUOTA) and
    // is recorded as not delivered.
    for (int i = 0; i < 10000; ++i) ASSERT_TRUE(os::postMessageW(client, 0x470, 0, 0)) << i;
    os::setLastError(0);
    EXPECT_FALSE(os::postMessageW(client, 0x470, 0, 0));
    EXPECT_EQ(os::getLastError(), 1816u);
    EXPECT_FALSE(desktop().postedMessages().back().delivered);

    os::Message m{};
    // Taking out one message frees one place, so the limit is on unread messages and not on the
    // number ever posted.
    ASSERT_EQ(os::getMessageW(&m, client, 0, 0), 1);
    EXPECT_TRUE(os::postMessageW(client, 0x470, 0, 0)) << "room again once one was read";
}

TEST_F(SimDesktopTest, TestWindowsHaveGeometryAndVisibility) {
    // A framed window: title bar and borders around the client area.
    os::WindowHandle frame = desktop().createWindow(
        {L"frame", L"Frame", os::wsVisible, 0, {100, 100, 400, 300}, {8, 31, 292, 192}});
    os::WindowHandle child = desktop().createWindow(
        {L"child", L"", os::wsChild | os::wsVisible, 0, {0, 0, 50, 50}, {}, frame});
    os::WindowHandle hidden = desktop().createWindow({L"hidden", L"", 0, 0, {0, 0, 2000, 2000}});
    os::WindowHandle hiddenChild = desktop().createWindow(
        {L"child", L"", os::wsChild, 0, {100, 0, 150, 50}, {}, frame});

    os::Rect r{};
    ASSERT_TRUE(os::getWindowRect(child, &r));
    // A child is placed relative to its parent's client area, which starts at 100+8 and 100+31.
    // Its rectangle of 50 by 50 therefore runs from 108,131 to 158,181 on the screen.
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{108, 131, 158, 181}));
    os::Point p{110, 110};
    ASSERT_TRUE(os::screenToClient(frame, &p));
    EXPECT_EQ(p.x, 2);
    // 110 lies above the client area's top at 131, so the result is negative: 110 - 131 = -21.
    // Points outside are converted and not refused.
    EXPECT_EQ(p.y, -21);

    struct Hit {
        os::Point point;
        os::WindowHandle expected;
    };
    // The point 210,140 lies within the hidden child, which spans 208 to 258 across. A window that
    // is not visible lets the hit through to the one behind it, or to none at all.
    const Hit hits[] = {
        {{120, 110}, frame},   // title bar: the frame, not the child
        {{110, 140}, child},
        {{210, 140}, frame},   // over the hidden child
        {{500, 500}, os::nullWindow},  // only the hidden window there
    };
    for (const Hit& h : hits) EXPECT_EQ(os::windowFromPoint(h.point), h.expected) << h.point.x << "," << h.point.y;
    EXPECT_TRUE(desktop().windowIsVisible(child));
    EXPECT_FALSE(desktop().windowIsVisible(hidden));
    EXPECT_FALSE(desktop().windowIsVisible(hiddenChild));
    // Class names are compared without regard to case, and hidden windows are listed as well. Both
    // children appear in the order of their creation.
    EXPECT_EQ(desktop().windowsOfClass(L"CHILD"), (std::vector<os::WindowHandle>{child, hiddenChild}));
    EXPECT_EQ(os::getWindowLongW(child, os::gwlStyle), static_cast<os::LongPtr>(os::wsChild | os::wsVisible));

    // The newest of overlapping windows is on top.
    os::WindowHandle above = desktop().createWindow({L"above", L"", os::wsVisible, 0, {150, 150, 160, 160}});
    // The point also lies within the frame and its child, both created earlier.
    EXPECT_EQ(os::windowFromPoint({155, 155}), above);
}

// ---------------------------------------------------------- threads and idle

struct Consumer {
    // Guards the two vectors, which the consumer's thread fills while the test may read them.
    std::mutex mutex;
    std::vector<std::uint32_t> messages;
    // The size of each input block as read inside the window procedure. A 0 would mean that the
    // block was already gone when its message was dispatched.
    std::vector<std::size_t> inputSizes;
    // Hands the window from the loop's thread to the test's thread. It is fulfilled once, after
    // the window is registered for input.
    std::promise<os::WindowHandle> window;
};
// A window procedure gets no argument of the test's own, so the state is reached through this
// pointer. The fixture sets it before the thread starts and clears it after the thread has ended.
Consumer* consumer = nullptr;

os::LResult consumerProc(os::WindowHandle w, std::uint32_t message, os::WParam wp, os::LParam lp) {
    std::lock_guard<std::mutex> lock(consumer->mutex);
    consumer->messages.push_back(message);
    // Has to read the block here, while the message is being dispatched, because the loop's next
    // getMessageW frees it.
    if (message == os::wmInput) consumer->inputSizes.push_back(readBlock(static_cast<os::RawInputHandle>(lp)).size());
    return os::defWindowProcW(w, message, wp, lp);
}

// A message loop on its own window, as the library's input thread runs one.
std::uint32_t consumerLoop(void*) {
    // Created on this thread because a thread can get messages only for its own windows.
    os::WindowHandle w = os::createWindowExW(0, L"consumer", L"", 0, 0, 0, 1, 1, os::nullWindow, 0, os::nullModule,
                                             nullptr);
    registerTouchInput(w);
    // Comes after the registration, so a test that has received the window can send reports at
    // once without losing any.
    consumer->window.set_value(w);
    os::Message m{};
    // Only a positive result goes on. A quit message gives 0 and an error gives -1, and both end
    // the loop.
    while (os::getMessageW(&m, w, 0, 0) > 0) {
        os::dispatchMessageW(&m);
        // Checked after the dispatch, so the stop message is recorded like the others before the
        // loop ends.
        if (m.message == qxmStop) break;
    }
    os::destroyWindow(w);
    return 0;
}

// Runs consumerLoop on a thread of its own for the length of a test. The test posts and sends from
// its thread, and the window procedure notes down what arrives.
class ConsumerTest : public SimDesktopTest {
protected:
    void SetUp() override {
        SimDesktopTest::SetUp();
        // Must be set before the thread starts, as creating the window there may already call
        // consumerProc.
        consumer = &state;
        os::WndClassEx wc = testClass(L"consumer", consumerProc);
        ASSERT_NE(os::registerClassExW(&wc), 0);
        thread = os::createThread(nullptr, 0, consumerLoop, nullptr, 0, nullptr);
        ASSERT_NE(os::handleValue(thread), 0u);
        // Blocks until the loop's thread has created and registered its window, so each test
        // begins with a window that takes input.
        window = state.window.get_future().get();
    }
    void TearDown() override {
        os::postMessageW(window, qxmStop, 0, 0);
        // The state belongs to the fixture and must outlive the thread. Clearing the pointer
        // before this wait ends could leave consumerProc with a null pointer.
        os::waitForSingleObject(thread, os::infinite);
        os::closeHandle(thread);
        consumer = nullptr;
        SimDesktopTest::TearDown();
    }
    Consumer state;
    os::KernelHandle thread{};
    os::WindowHandle window{};
};

TEST_F(ConsumerTest, IdleOnceTheLoopHasHandledEverything) {
    // Also waits out the start of the loop, before the first message is sent.
    ASSERT_TRUE(desktop().waitUntilIdle());
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    for (std::uint32_t i = 0; i < 200; ++i) {
        // Posts and reports alternate, so both kinds are waiting at the same time while the loop
        // works through them.
        ASSERT_TRUE(os::postMessageW(window, os::wmUser + 1, i, 0));
        ASSERT_TRUE(desktop().sendReport(device, {1, 2, 3}));
    }
    ASSERT_TRUE(desktop().waitUntilIdle());
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Counts one message number only, since the procedure also records the others that a
        // window receives.
        EXPECT_EQ(std::count(state.messages.begin(), state.messages.end(), os::wmUser + 1), 200);
        // Each 3-byte report makes a block of 24 + 3 = 27 bytes. 200 equal entries show that none
        // was lost, merged with another or freed too early.
        EXPECT_EQ(state.inputSizes, std::vector<std::size_t>(200, 27u)) << "each block readable while dispatched";
    }
    EXPECT_EQ(desktop().liveRawInputBlocks(), 0u) << "a long run holds no blocks";
}

TEST_F(ConsumerTest, NotIdleWhileAThreadIsBusyElsewhere) {
    os::CriticalSection gate;
    os::initializeCriticalSection(&gate);
    // Held by the test's thread, so the new thread stops at its first line and stays there until
    // the gate is opened.
    os::enterCriticalSection(&gate);
    std::function<void()> body = [&gate] {
        os::enterCriticalSection(&gate);
        os::leaveCriticalSection(&gate);
    };
    // A thread routine is a plain function pointer and cannot capture. The address of body goes
    // through the void pointer, so body has to live until the thread has ended.
    os::KernelHandle blocked = os::createThread(
        nullptr, 0, [](void* p) -> std::uint32_t { (*static_cast<std::function<void()>*>(p))(); return 0; }, &body, 0,
        nullptr);
    // The blocked thread waits for the gate and not for a message, so the desktop is not idle and
    // the wait gives up after its limit.
    EXPECT_FALSE(desktop().waitUntilIdle(20));
    os::leaveCriticalSection(&gate);
    EXPECT_TRUE(desktop().waitUntilIdle());
    // The thread must be finished before the gate it uses is deleted and before body goes out of
    // scope.
    os::waitForSingleObject(blocked, os::infinite);
    os::closeHandle(blocked);
    os::deleteCriticalSection(&gate);
}

TEST_F(SimDesktopTest, EndOfAThreadTakesItsWindowsAndQueueAlong) {
    os::WndClassEx wc = testClass(L"left-behind");
    ASSERT_NE(os::registerClassExW(&wc), 0);
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    std::function<void()> body = [&] {
        os::WindowHandle w = os::createWindowExW(0, L"left-behind", L"", 0, 0, 0, 1, 1, os::nullWindow, 0,
                                                 os::nullModule, nullptr);
        registerTouchInput(w);
        // Leaves a report in the queue that no one reads, so the thread ends with a window, a
        // registration and a live block still in place.
        desktop().sendReport(device, {1});
    };
    os::KernelHandle thread = os::createThread(
        nullptr, 0, [](void* p) -> std::uint32_t { (*static_cast<std::function<void()>*>(p))(); return 0; }, &body, 0,
        nullptr);
    ASSERT_EQ(os::waitForSingleObject(thread, os::infinite), 0u);
    EXPECT_TRUE(desktop().windowsOfClass(L"left-behind").empty());
    EXPECT_EQ(desktop().liveRawInputBlocks(), 0u);
    // A class cannot be unregistered while one of its windows exists, so success here confirms
    // again that the thread's window is gone.
    EXPECT_TRUE(os::unregisterClassW(L"left-behind", os::nullModule));
    // Counted after the thread has ended but before its handle is closed. The difference of 1
    // belongs to that handle alone.
    const std::size_t open = desktop().openKernelHandles();
    os::closeHandle(thread);
    EXPECT_EQ(desktop().openKernelHandles(), open - 1) << "the ended thread's handle stays open until closed";
}

TEST_F(SimDesktopTest, GetMessageRefusesAnotherThreadsWindow) {
    os::WndClassEx wc = testClass(L"mine");
    ASSERT_NE(os::registerClassExW(&wc), 0);
    os::WindowHandle mine = os::createWindowExW(0, L"mine", L"", 0, 0, 0, 1, 1, os::nullWindow, 0, os::nullModule,
                                                nullptr);
    std::int32_t result = 0;
    std::function<void()> body = [&] {
        os::Message m{};
        // Asked from a thread that did not create the window. The call must return -1 at once, as
        // waiting here would hang the test.
        result = os::getMessageW(&m, mine, 0, 0);
    };
    os::KernelHandle thread = os::createThread(
        nullptr, 0, [](void* p) -> std::uint32_t { (*static_cast<std::function<void()>*>(p))(); return 0; }, &body, 0,
        nullptr);
    ASSERT_EQ(os::waitForSingleObject(thread, os::infinite), 0u);
    os::closeHandle(thread);
    EXPECT_EQ(result, -1);
    os::destroyWindow(mine);
}

// ----------------------------------------------------------------- monitors

TEST_F(SimDesktopTest, MonitorChoiceWithoutAMonitorUnderThePoint) {
    // Even the primary and nearest choices give no monitor while the desktop has none, so a caller
    // has to expect a null result with those flags too.
    for (std::uint32_t flags : {os::monitorDefaultToNull, os::monitorDefaultToPrimary, os::monitorDefaultToNearest}) {
        EXPECT_EQ(os::monitorFromPoint({0, 0}, flags), os::nullMonitor) << "no monitor at all, flags " << flags;
    }
    // The secondary monitor is added first, so the primary one cannot be chosen merely for being
    // first in the list.
    os::MonitorHandle right = desktop().addMonitor({L"\\\\.\\DISPLAY2", {1920, 0, 3840, 1080}, false});
    os::MonitorHandle primary = desktop().addMonitor({L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true});
    struct Case {
        os::Point point;
        std::uint32_t flags;
        os::MonitorHandle expected;
    };
    // Right and bottom edges lie outside a monitor: x 1919 belongs to the primary and x 1920 to
    // its neighbour. A y of 1080 is below both, so there the flag decides.
    const Case cases[] = {
        {{0, 1080}, os::monitorDefaultToNearest, primary},  // the row below a primary monitor 1080 high
        {{3000, 1080}, os::monitorDefaultToNearest, right},
        {{3000, 1080}, os::monitorDefaultToPrimary, primary},
        {{3000, 1080}, os::monitorDefaultToNull, os::nullMonitor},
        {{1920, 0}, os::monitorDefaultToNull, right},
        {{1919, 1079}, os::monitorDefaultToNull, primary},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::monitorFromPoint(c.point, c.flags), c.expected) << c.point.x << "," << c.point.y;
    }
    os::MonitorInfoEx info{};
    info.size = sizeof(info);
    ASSERT_TRUE(os::getMonitorInfoW(right, &info));
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(std::wstring(info.device), L"\\\\.\\DISPLAY2");
    EXPECT_EQ(info.work.right, 3840) << "the whole monitor when no work area is given";
    // Too small for either form of the structure, so the call is refused although the monitor is
    // valid.
    info.size = 12;
    EXPECT_FALSE(os::getMonitorInfoW(right, &info));
}

TEST_F(SimDesktopTest, DisplayModeReportsOrientationAsTheDriverDoes) {
    struct Case {
        sim::MonitorSpec spec;
        std::uint32_t fields;
        std::uint32_t orientation;
    };
    // The last value in a spec tells whether the mode reports its orientation field. With false
    // the 0x80 bit (DM_DISPLAYORIENTATION) is missing, 0x00180020 instead of 0x001800A0, while the
    // orientation itself is still filled in as 1.
    const Case cases[] = {
        {{L"\\\\.\\DISPLAY1", {0, 0, 1080, 1920}, true, os::dmdo90, true}, 0x001800A0u, 1},
        {{L"\\\\.\\DISPLAY1", {0, 0, 1080, 1920}, true, os::dmdo90, false}, 0x00180020u, 1},
        {{L"\\\\.\\DISPLAY1", {-1280, 0, 0, 1024}, true}, 0x001800A0u, 0},
    };
    for (const Case& c : cases) {
        // Each case describes the same display name anew, so the monitor of the case before has to
        // go first.
        desktop().reset();
        desktop().addMonitor(c.spec);
        os::DevMode mode{};
        mode.size = sizeof(mode);
        // Asked for in lower case, which shows that display names are matched without regard to
        // case.
        ASSERT_TRUE(os::enumDisplaySettingsW(L"\\\\.\\display1", os::enumCurrentSettings, &mode));
        EXPECT_EQ(mode.fields, c.fields);
        EXPECT_EQ(mode.displayOrientation, c.orientation);
        // The third case starts at -1280, so the position must keep its sign. The width there is 0
        // - (-1280) = 1280.
        EXPECT_EQ(mode.position.x, c.spec.rect.left);
        EXPECT_EQ(mode.pelsWidth, static_cast<std::uint32_t>(c.spec.rect.right - c.spec.rect.left));
        EXPECT_EQ(mode.pelsHeight, static_cast<std::uint32_t>(c.spec.rect.bottom - c.spec.rect.top));
        // A structure size that is too small makes the query fail for a display that exists.
        mode.size = 10;
        EXPECT_FALSE(os::enumDisplaySettingsW(L"\\\\.\\DISPLAY1", os::enumCurrentSettings, &mode));
    }
}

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
    // The name fits but 4 bytes do not hold the data, so the call gives 234 and writes the full
    // size, 13 characters at 2 bytes, into dataLength.
    EXPECT_EQ(os::regEnumValueW(key, 0, name, &nameLength, &type, data, &dataLength), 234);
    EXPECT_EQ(dataLength, 26u) << "the size the data needs";
    // Set again because the call before used the variable for its output.
    nameLength = 32;
    EXPECT_EQ(os::regEnumValueW(key, 1, name, &nameLength, &type, nullptr, &dataLength), 0);
    EXPECT_EQ(std::wstring(name), L"n");
    EXPECT_EQ(type, os::regDword);
    EXPECT_EQ(dataLength, 4u);
    // There are two values, so index 2 is the first past the end and gives 259.
    EXPECT_EQ(os::regEnumValueW(key, 2, name, &nameLength, nullptr, nullptr, nullptr), 259);
    // Failed calls count as well: one for the small buffer, one that succeeded and one past the
    // end.
    EXPECT_EQ(desktop().regEnumValueCalls(), 3u);

    // Deletes the parent, and with it the key that is still open. The handle can no longer be
    // queried but must still be closed, and it counts as open until then.
    desktop().deleteRegistryKey(os::hkeyLocalMachine, L"SOFTWARE\\Microsoft\\Wisp");
    EXPECT_EQ(os::regQueryInfoKeyW(key, nullptr, nullptr, nullptr), 1018) << "ERROR_KEY_DELETED";
    EXPECT_EQ(os::regCloseKey(key), 0);
    EXPECT_EQ(desktop().openRegistryKeys(), 0u);
    EXPECT_EQ(os::regOpenKeyExW(os::hkeyLocalMachine, path.c_str(), 0, os::keyRead, &key), 2);
}

// ------------------------------------------------- clock, module, debugger

TEST_F(SimDesktopTest, TickCountCanBeFrozenAdvancedAndWrapped) {
    desktop().setTickCount(100);
    EXPECT_EQ(os::getTickCount(), 100u);
    desktop().advanceTickCount(5);
    EXPECT_EQ(os::getTickCount(), 105u);
    desktop().setTickCount(0xFFFFFFF0u);
    // The 32-bit count wraps: 0xFFFFFFF0 + 0x20 comes to 0x10.
    desktop().advanceTickCount(0x20);
    EXPECT_EQ(os::getTickCount(), 0x10u);
    // Lets the clock run again from the value it was frozen at, so later readings may be equal or
    // higher but not lower.
    desktop().runTickCount();
    std::uint32_t last = os::getTickCount();
    EXPECT_GE(last, 0x10u);
    for (int i = 0; i < 1000; ++i) {
        std::uint32_t now = os::getTickCount();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST_F(SimDesktopTest, ModuleReferencesAreCountedAndReleased) {
    // Any address within the program will do for finding its module; this one is local to the
    // test.
    static const int inLibrary = 0;
    os::ModuleHandle module{};
    ASSERT_TRUE(os::getModuleHandleExW(os::getModuleHandleExFlagFromAddress, &inLibrary, &module));
    EXPECT_EQ(module, os::currentModule());
    EXPECT_EQ(desktop().moduleReferences(), 1);
    // On Windows this call ends the thread. Here it returns, which is what lets the test go on and
    // check that the reference was released.
    os::freeLibraryAndExitThread(module, 0);
    EXPECT_EQ(desktop().moduleReferences(), 0);

    EXPECT_FALSE(os::dllShutdownInProgress());
    desktop().setDllShutdownInProgress(true);
    EXPECT_TRUE(os::dllShutdownInProgress());
}

TEST_F(SimDesktopTest, DebuggerOutputKeepsOneEntryPerCallInUtf8) {
    // The byte E9 is é in the ANSI code page and becomes the two UTF-8 bytes C3 A9 in the record.
    os::outputDebugStringA("QXTOUCH: caf\xE9\n");
    os::outputDebugStringW(L"GetRawInputData does not return correct size !\n");
    // Has no line break, yet it forms an entry of its own: entries follow the calls and not the
    // lines. The euro sign becomes three UTF-8 bytes.
    os::outputDebugStringW(L"\u20AC");
    EXPECT_EQ(desktop().debugOutput(), (std::vector<std::string>{"QXTOUCH: caf\xC3\xA9\n",
                                                                 "GetRawInputData does not return correct size !\n",
                                                                 "\xE2\x82\xAC"}));
    desktop().clearDebugOutput();
    EXPECT_TRUE(desktop().debugOutput().empty());
}

}  // namespace
