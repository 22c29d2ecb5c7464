// The desktop as a whole: fault injection, its own memory while the
// application's allocations fail, and the count of service calls.
#include "platform/sim/raw_input_block.h"
#include "sim_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

// The application's operator new, refusing on a thread while asked to: the
// desktop's services must keep working, as Windows' do, when the program's
// own allocations fail.
namespace {
// Runs the os:: services against the simulated desktop, mostly from tables whose rows pair a Fault
// or a Service with a callable that uses it. The fault test runs a row once unarmed, then four
// times with the fault armed, and compares which calls failed and with what error. The counting
// test snapshots the counters around a row and expects one counter to have moved by one. Both
// tables depend on windows, registry values and files that the test body sets up first. The flag
// below is the state that the replaced operator new shares with the test that makes it fail.
thread_local bool refuseOperatorNew = false;
}

// Replaces the allocator for the whole test program, so the test framework and the standard
// containers come through here too. The standard array and nothrow forms forward to this one
// unless they are replaced themselves.
void* operator new(std::size_t bytes) {
    // The flag is thread_local, so a thread started while it is set still allocates normally.
    if (refuseOperatorNew) throw std::bad_alloc();
    // malloc(0) may return null, which would look like a failure, so a request for zero bytes asks
    // for one.
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
// Both forms pair with the malloc above. Neither looks at the flag, so memory can still be
// released while new allocations are refused.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace simtest {
namespace {

using sim::Fault;

// ------------------------------------------------------------ fault injection

// One call of a service: nothing when it succeeded, else the error it
// reported (the last error, or the result of a registry function).
using Outcome = std::optional<std::uint32_t>;

// What a failing call that sets no last error leaves in it.
constexpr std::uint32_t untouched = 0xC0FFEEu;

// Call this directly after the service under test, as another service call in between may replace
// the last error. After a success the last error is ignored, whatever it holds.
Outcome lastErrorUnless(bool succeeded) {
    if (succeeded) return std::nullopt;
    return os::getLastError();
}

// A file of the test's own, made afresh, for the file services.
struct ScratchFile {
    // The process id keeps test programs running at the same time apart. Two objects alive in one
    // process would share a path, so the cases hold one at a time.
    ScratchFile() : path("/tmp/qxtouch-sim-test-" + std::to_string(::getpid()) + ".txt") {
        handle = os::createFileA(path.c_str(), os::genericWrite, 0, nullptr, os::createAlways, os::fileAttributeNormal,
                                 os::nullHandle);
    }
    // Owns both the handle and the file on disk. A copy would close the same handle and remove the
    // same path a second time, so keep to one object per file.
    ~ScratchFile() {
        os::closeHandle(handle);
        std::remove(path.c_str());
    }
    std::string path;
    os::KernelHandle handle{};
};

// A row of the fault table. The callable must reach the faulted service once per run, since the
// test counts runs to predict which ones fail, and it must undo what it made, since it runs five
// times.
struct FaultCase {
    const char* what;
    Fault fault;
    std::function<Outcome()> call;
    // Compared only when a call fails. It is the last error, the result of a registry function, or
    // a fixed 0 where the row reads no error at all.
    std::uint32_t error;
};

// The handles are captured by value and must stay valid while the rows run. The rows also count on
// the class "sim-test", the monitor DISPLAY1 and the key SOFTWARE\sim already being there.
std::vector<FaultCase> faultCases(os::WindowHandle window, os::DeviceHandle device, os::MonitorHandle monitor) {
    return {
        {"CreateThread", Fault::createThread,
         [] {
             // A null handle means that no thread was started, so there is nothing to wait for or
             // close. On success the wait lets the thread finish before its handle goes.
             os::KernelHandle t = os::createThread(nullptr, 0, emptyRoutine, nullptr, 0, nullptr);
             if (os::handleValue(t) == 0) return Outcome(os::getLastError());
             os::waitForSingleObject(t, os::infinite);
             os::closeHandle(t);
             return Outcome();
         },
         8},
        {"RegisterClassExW", Fault::registerClass,
         [] {
             os::WndClassEx wc = testClass(L"fault-class");
             bool ok = os::registerClassExW(&wc) != 0;
             // Without this the next run would find the name already registered and fail for a
             // reason other than the fault. It is skipped after a failure, so the error read next
             // is still that of the registration.
             if (ok) os::unregisterClassW(L"fault-class", os::nullModule);
             return lastErrorUnless(ok);
         },
         8},
        {"CreateWindowExW", Fault::createWindow,
         [] {
             os::WindowHandle w =
                 os::createWindowExW(0, L"sim-test", L"", 0, 0, 0, 1, 1, os::nullWindow, 0, os::nullModule, nullptr);
             if (w != os::nullWindow) os::destroyWindow(w);
             return lastErrorUnless(w != os::nullWindow);
         },
         1816},
        {"RegisterRawInputDevices", Fault::registerRawInput,
         [window] { return lastErrorUnless(registerTouchInput(window)); }, 8},
        {"GetRawInputDeviceList count", Fault::deviceListCount,
         [] {
             // With a null list the call returns 0 on success and puts the number of devices in
             // count, so the result is compared with 0.
             std::uint32_t count = 0;
             return lastErrorUnless(os::getRawInputDeviceList(nullptr, &count, 8) == 0);
         },
         87},
        {"GetRawInputDeviceInfoA info", Fault::deviceInfo,
         [device] {
             os::RidDeviceInfo info{};
             info.size = sizeof(info);
             std::uint32_t size = sizeof(info);
             // Success is the number of bytes copied, 32 for this structure, and not a plain true.
             return lastErrorUnless(os::getRawInputDeviceInfoA(device, os::ridiDeviceInfo, &info, &size) == 32);
         },
         6},
        {"GetRawInputDeviceInfoA name", Fault::deviceName,
         [device] {
             // With a null buffer the call only reports the needed length through size, and
             // returns 0 when that works.
             std::uint32_t size = 0;
             return lastErrorUnless(os::getRawInputDeviceInfoA(device, os::ridiDeviceName, nullptr, &size) == 0);
         },
         6},
        {"HeapAlloc", Fault::heapAlloc,
         [] {
             void* block = os::heapAlloc(16);
             // Runs for a null block too, before the last error is read. The row expects the
             // planted value, so neither the refused allocation nor this free may change it.
             os::heapFree(block);
             return lastErrorUnless(block != nullptr);
         },
         untouched},
        {"GetMessageW", Fault::getMessage,
         [window] {
             // Posted first so that the call below has a message to take and does not block
             // waiting for one.
             os::postMessageW(window, os::wmUser, 0, 0);
             os::Message m{};
             // An error is returned as -1, which would count as true, so the result is compared
             // with 1.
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
             // Registry functions return their error as the result, so these rows never read the
             // last error.
             auto r = static_cast<std::uint32_t>(
                 os::regOpenKeyExW(os::hkeyLocalMachine, L"SOFTWARE\\sim", 0, os::keyRead | os::keyWow64_64Key, &key));
             os::regCloseKey(key);
             return r == 0 ? Outcome() : Outcome(r);
         },
         5},
        {"RegQueryInfoKeyW", Fault::regQueryInfoKey,
         [] {
             // 77 is a marker: if it has changed after a failed query, the call wrote to its
             // output.
             std::uint32_t values = 77;
             auto r = static_cast<std::uint32_t>(os::regQueryInfoKeyW(os::hkeyLocalMachine, nullptr, &values, nullptr));
             if (r != 0 && values != 77) ADD_FAILURE() << "a failed query wrote its output";
             return r == 0 ? Outcome() : Outcome(r);
         },
         5},
        {"RegEnumValueW", Fault::regEnumValue,
         [] {
             os::RegistryKey key{};
             // Opening the key has a fault of its own, so it still works while the enumeration is
             // armed. Index 0 is the value named "value" that the test stored; its five letters
             // and terminator fit the 16 characters below.
             os::regOpenKeyExW(os::hkeyLocalMachine, L"SOFTWARE\\sim", 0, os::keyRead | os::keyWow64_64Key, &key);
             wchar_t name[16];
             std::uint32_t length = 16;
             auto r = static_cast<std::uint32_t>(os::regEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr));
             os::regCloseKey(key);
             return r == 0 ? Outcome() : Outcome(r);
         },
         234},
        {"RegCreateKeyExW", Fault::regCreateKey,
         [] {
             os::RegistryKey key{};
             auto r = static_cast<std::uint32_t>(
                 os::regCreateKeyExW(os::hkeyCurrentUser, L"Software\\sim-made", os::keyWrite, &key));
             // The key starts zeroed and must still be zero after a refusal, so that a caller
             // cannot mistake it for an open one.
             if (r != 0 && key != os::RegistryKey{}) ADD_FAILURE() << "a refused create gave a handle";
             os::regCloseKey(key);
             return r == 0 ? Outcome() : Outcome(r);
         },
         5},
        {"RegSetValueExW", Fault::regSetValue,
         [] {
             os::RegistryKey key{};
             os::regCreateKeyExW(os::hkeyCurrentUser, L"Software\\sim-set", os::keyWrite, &key);
             const std::uint8_t one[4] = {1, 0, 0, 0};
             auto r = static_cast<std::uint32_t>(os::regSetValueExW(key, L"n", os::regDword, one, 4));
             std::uint32_t size = 0;
             // Asks for the size alone, which is enough to tell whether the value exists. The
             // result of the write is already kept in r.
             const bool stored = os::regQueryValueExW(key, L"n", nullptr, nullptr, &size) == 0;
             if (r != 0 && stored) ADD_FAILURE() << "a refused write stored the value";
             // The value must be gone before the next run. Otherwise the value stored by a run
             // that succeeded would still be found in the following run that fails, and the check
             // above would report it as written by the refused call.
             os::regDeleteTreeW(os::hkeyCurrentUser, L"Software\\sim-set");
             os::regCloseKey(key);
             return r == 0 ? Outcome() : Outcome(r);
         },
         5},
        {"SetTimer", Fault::setTimer,
         [window] {
             const bool ok = os::setTimer(window, 9, 10);
             // Kept now because killTimer below may change the last error.
             const std::uint32_t error = os::getLastError();
             // killTimer succeeds only if the timer exists, so its result must equal that of
             // setTimer. This catches a success that set nothing as well as a refusal that left a
             // timer behind.
             if (os::killTimer(window, 9) != ok)
                 ADD_FAILURE() << (ok ? "no timer was set" : "a refused set left a timer");
             return ok ? Outcome() : Outcome(error);
         },
         1816},
        {"MultiByteToWideChar", Fault::multiByteToWideChar,
         [] { return lastErrorUnless(os::multiByteToWideChar(os::cpAcp, 0, "hid", 3, nullptr, 0) == 3); }, 1113},
        {"WideCharToMultiByte", Fault::wideCharToMultiByte,
         [] {
             // With no output buffer the call returns the length it needs. That is 3 here, without
             // a terminator, because the input length is given as 3.
             return lastErrorUnless(os::wideCharToMultiByte(os::cpAcp, 0, L"hid", 3, nullptr, 0, nullptr, nullptr) ==
                                    3);
         },
         1113},
        {"GetWindowRect", Fault::windowRect,
         [window] {
             // Filled with known numbers so that a failed call that writes to the rectangle shows
             // up as a changed left edge.
             os::Rect rect{1, 2, 3, 4};
             const bool ok = os::getWindowRect(window, &rect);
             if (!ok && rect.left != 1) ADD_FAILURE() << "a failed call wrote the rectangle";
             return lastErrorUnless(ok);
         },
         1400},
        {"ScreenToClient", Fault::screenToClient,
         [window] {
             os::Point point{5, 6};
             const bool ok = os::screenToClient(window, &point);
             if (!ok && point.x != 5) ADD_FAILURE() << "a failed call moved the point";
             return lastErrorUnless(ok);
         },
         1400},
        {"WriteFile", Fault::writeFile,
         [] {
             // The file lives until after the return value has been worked out, so closing and
             // removing it cannot disturb the last error that is read.
             const ScratchFile file;
             std::uint32_t written = 7;
             const bool ok = os::writeFile(file.handle, "line\n", 5, &written, nullptr);
             // Here a failed call does write its output: the 7 must become 0 on failure and 5, the
             // length of "line\n", on success.
             EXPECT_EQ(written, ok ? 5u : 0u);
             return lastErrorUnless(ok);
         },
         os::errorDiskFull},
        {"FlushFileBuffers", Fault::flushFileBuffers,
         [] {
             const ScratchFile file;
             return lastErrorUnless(os::flushFileBuffers(file.handle));
         },
         1117},
        {"QueryPerformanceFrequency", Fault::performanceCounter,
         [] {
             std::int64_t frequency = -1;
             bool ok = os::queryPerformanceFrequency(&frequency);
             // A failure must replace the -1 with 0. The outcome is then a fixed 0, as the last
             // error is not part of what this row checks.
             if (!ok && frequency != 0) ADD_FAILURE() << "no counter, yet a frequency";
             return ok ? Outcome() : Outcome(0);
         },
         0},
    };
}

// Arming with (2, 1) lets one call through and fails the next two, so four runs give pass, fail,
// fail, pass. The fault is then used up, and a row needs no disarming before the next one begins.
TEST_F(SimDesktopTest, EachFaultFailsTheArmedCallsAfterTheSkippedOnes) {
    desktop().addMonitor({L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true});
    desktop().setRegistryString(os::hkeyLocalMachine, L"SOFTWARE\\sim", L"value", L"data");
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    os::WndClassEx wc = testClass(L"sim-test");
    ASSERT_NE(os::registerClassExW(&wc), 0);
    os::WindowHandle window =
        os::createWindowExW(0, L"sim-test", L"", 0, 0, 0, 1, 1, os::nullWindow, 0, os::nullModule, nullptr);
    os::MonitorHandle monitor = os::monitorFromPoint({0, 0}, os::monitorDefaultToNull);

    const std::vector<FaultCase> cases = faultCases(window, device, monitor);
    // Goes through the enumerators below the sentinel, so a fault added without a row in the table
    // fails here.
    for (std::size_t f = 0; f < static_cast<std::size_t>(Fault::count_); ++f) {
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(),
                                [f](const FaultCase& c) { return static_cast<std::size_t>(c.fault) == f; }))
            << "no case for fault " << f;
    }
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Shows that the row works with its setup as it stands, so later failures come from the
        // fault. It runs before arming and so does not use up the skipped call.
        ASSERT_FALSE(c.call().has_value()) << "unarmed";
        desktop().arm(c.fault, 2, 1);
        std::vector<bool> failed;
        for (int i = 0; i < 4; ++i) {
            // Planted before each run so that an error left by an earlier call is not taken for
            // this one's. The HeapAlloc row expects to find exactly this value.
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
    desktop().disarm(Fault::heapAlloc);
    void* block = os::heapAlloc(8);
    EXPECT_NE(block, nullptr);
    os::heapFree(block);

    // This fault covers the counter here as well as the frequency in the table. Both must write 0
    // on failure, hence the start value of -1.
    desktop().arm(Fault::performanceCounter, sim::everyCall);
    std::int64_t count = -1;
    EXPECT_FALSE(os::queryPerformanceCounter(&count));
    EXPECT_EQ(count, 0);
}

// The sentinel is one past the last fault, so arming it must be ignored rather than used as an
// index. The allocation afterwards shows that it did not switch on that real fault.
TEST_F(SimDesktopTest, SentinelIsNoFaultToArm) {
    desktop().arm(Fault::count_, sim::everyCall);
    desktop().disarm(Fault::count_);
    void* block = os::heapAlloc(8);
    EXPECT_NE(block, nullptr);
    os::heapFree(block);
}

// The setup comes before the refusal because it builds strings of its own. The names are longer
// than a typical short-string buffer, so a desktop that kept them in ordinary strings would need
// operator new and be caught.
TEST_F(SimDesktopTest, SeamCallsWorkWhileTheApplicationsOperatorNewFails) {
    desktop().addMonitor({L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true});
    desktop().setRegistryString(os::hkeyLocalMachine, L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon",
                                L"\\\\?\\HID#VID_0EEF&PID_0001#a-name-longer-than-any-short-string", L"x");
    os::DeviceHandle device = desktop().plugDevice(touchScreen(std::string(300, 'n')));
    // This device is added by the count query further down, which puts the work of plugging it in
    // under the refusal too.
    desktop().plugOnNextDeviceCount(touchScreen(std::string(300, 'm')));
    static const wchar_t* const className = L"a-window-class-whose-name-needs-the-heap-to-be-held";

    // Counts what went wrong; nothing here may allocate through operator new.
    int failures = 0;
    auto check = [&failures](bool ok) { failures += ok ? 0 : 1; };
    refuseOperatorNew = true;
    try {
        os::KernelHandle thread = os::createThread(nullptr, 0, emptyRoutine, nullptr, 0, nullptr);
        check(os::waitForSingleObject(thread, os::infinite) == os::waitObject0);
        check(os::closeHandle(thread));

        std::uint32_t count = 0;
        check(os::getRawInputDeviceList(nullptr, &count, 8) == 0);
        os::RawInputDeviceList list[4];
        count = 4;
        // Two devices: the one plugged during setup and the one that the count query just before
        // brought in.
        check(os::getRawInputDeviceList(list, &count, 8) == 2);
        char name[400];
        std::uint32_t size = sizeof(name);
        // 300 letters and the terminator.
        check(os::getRawInputDeviceInfoA(device, os::ridiDeviceName, name, &size) == 301);

        // The monitor covers rows 0 to 1079, so row 1080 lies just below it and only the
        // nearest-monitor rule finds it.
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
        check(os::regEnumValueW(key, 0, valueName, &valueNameLength, nullptr, nullptr, nullptr) == 0);
        check(os::regCloseKey(key) == 0);

        os::WndClassEx wc = testClass(className);
        check(os::registerClassExW(&wc) != 0);
        os::WindowHandle window = os::createWindowExW(0, className, L"a window title long enough for the heap", 0, 0, 0,
                                                      1, 1, os::nullWindow, 0, os::nullModule, nullptr);
        os::setWindowLongW(window, os::gwlUserData, 42);
        check(registerTouchInput(window));
        // Sending a report plays the part of the device and is not a service the application
        // calls, so allocation is allowed for this one step.
        refuseOperatorNew = false;
        check(desktop().sendReport(device, {1, 2, 3}));
        refuseOperatorNew = true;
        // Posted after the report was sent but taken out before it, because posted messages go
        // ahead of input. The second getMessageW below checks this by expecting wmInput.
        check(os::postMessageW(window, os::wmUser, 0, 0));
        os::Message m{};
        check(os::getMessageW(&m, window, 0, 0) == 1);
        check(os::dispatchMessageW(&m) == 0);
        check(os::getMessageW(&m, window, 0, 0) == 1 && m.message == os::wmInput);
        std::uint8_t block[64];
        size = sizeof(block);
        // 27 bytes: a 16-byte header, two 4-byte fields for the report size and count, and the 3
        // bytes of the report.
        check(os::getRawInputData(blockOf(m), os::ridInput, block, &size, 16) == 27);
        os::outputDebugStringA("a line of debugger output long enough to need the heap\n");
        os::outputDebugStringW(L"a wide line of debugger output long enough to need the heap\n");
        // The window goes first, as a class cannot be unregistered while a window of it exists.
        check(os::destroyWindow(window));
        check(os::unregisterClassW(className, os::nullModule));

        wchar_t wide[8];
        check(os::multiByteToWideChar(os::cpAcp, 0, "hid", 3, wide, 8) == 3);
        std::int64_t counter = 0;
        check(os::queryPerformanceCounter(&counter));
        os::getTickCount();
    } catch (const std::bad_alloc&) {
        // Must come before FAIL, whose message allocates and would throw again from inside this
        // handler.
        refuseOperatorNew = false;
        FAIL() << "a seam call allocated with the application's operator new";
    }
    refuseOperatorNew = false;
    EXPECT_EQ(failures, 0);
}

// ---------------------------------------------------------- service calls

struct CountedCall {
    const char* what;
    sim::Service service;
    std::function<void()> call;
};

// Services appear with failing calls beside working ones, as a failure must count too. gone is the
// handle of a window already destroyed, and file must stay open while the rows run.
std::vector<CountedCall> countedCalls(os::WindowHandle window, os::WindowHandle gone, os::KernelHandle file) {
    using sim::Service;
    return {
        {"GetWindowRect", Service::getWindowRect,
         [window] {
             os::Rect r{};
             os::getWindowRect(window, &r);
         }},
        {"GetWindowRect of a destroyed window", Service::getWindowRect,
         [gone] {
             os::Rect r{};
             os::getWindowRect(gone, &r);
         }},
        {"GetWindowRect without a rectangle", Service::getWindowRect, [window] { os::getWindowRect(window, nullptr); }},
        {"WindowFromPoint over the window", Service::windowFromPoint,
         [] {
             // Inside the test's window, which spans 10 to 20 both ways; the row after this one
             // uses a point far outside it.
             os::windowFromPoint({15, 15});
         }},
        {"WindowFromPoint over nothing", Service::windowFromPoint,
         [] {
             os::windowFromPoint({-500, -500});
         }},
        {"GetWindowLongW", Service::getWindowLongW, [window] { os::getWindowLongW(window, os::gwlStyle); }},
        {"GetWindowLongW of a destroyed window", Service::getWindowLongW,
         [gone] { os::getWindowLongW(gone, os::gwlStyle); }},
        {"GetWindowLongW with a bad index", Service::getWindowLongW, [window] { os::getWindowLongW(window, 1000); }},
        {"GetAncestor", Service::getAncestor, [window] { os::getAncestor(window, os::gaRoot); }},
        {"GetAncestor of a destroyed window", Service::getAncestor, [gone] { os::getAncestor(gone, os::gaRoot); }},
        {"PtInRect", Service::ptInRect,
         [] {
             const os::Rect r{0, 0, 10, 10};
             os::ptInRect(&r, {5, 5});
         }},
        {"PtInRect without a rectangle", Service::ptInRect,
         [] {
             os::ptInRect(nullptr, {5, 5});
         }},
        {"ScreenToClient", Service::screenToClient,
         [window] {
             os::Point p{15, 15};
             os::screenToClient(window, &p);
         }},
        {"ScreenToClient of a destroyed window", Service::screenToClient,
         [gone] {
             os::Point p{15, 15};
             os::screenToClient(gone, &p);
         }},
        {"PostMessageW", Service::postMessageW, [window] { os::postMessageW(window, os::wmUser, 0, 0); }},
        {"PostMessageW to a destroyed window", Service::postMessageW,
         [gone] { os::postMessageW(gone, os::wmUser, 0, 0); }},
        {"GetTickCount", Service::getTickCount, [] { os::getTickCount(); }},
        {"WriteFile", Service::writeFile, [file] { os::writeFile(file, "x", 1, nullptr, nullptr); }},
        {"WriteFile of a closed file", Service::writeFile,
         [] { os::writeFile(os::invalidHandleValue, "x", 1, nullptr, nullptr); }},
        {"FlushFileBuffers", Service::flushFileBuffers, [file] { os::flushFileBuffers(file); }},
        {"FlushFileBuffers of a closed file", Service::flushFileBuffers,
         [] { os::flushFileBuffers(os::invalidHandleValue); }},
        {"GetRawInputData of a held block", Service::getRawInputData,
         [] {
             // Holding a block is done on the desktop directly and is not a counted service, so
             // this row adds only the read.
             const os::RawInputHandle held =
                 desktop().holdRawInputBlock(sim::rawHidBlock(os::DeviceHandle{4}, {{1, 2}}));
             std::uint32_t size = 0;
             os::getRawInputData(held, os::ridInput, nullptr, &size, sizeof(os::RawInputHeader));
         }},
        {"GetRawInputData of no block", Service::getRawInputData,
         [] {
             std::uint32_t size = 0;
             os::getRawInputData(os::RawInputHandle{3}, os::ridInput, nullptr, &size, sizeof(os::RawInputHeader));
         }},
        {"DefRawInputProc", Service::defRawInputProc,
         [] { os::defRawInputProc(nullptr, 0, sizeof(os::RawInputHeader)); }},
        {"GetRawInputDeviceList, the count", Service::getRawInputDeviceList,
         [] {
             std::uint32_t count = 0;
             os::getRawInputDeviceList(nullptr, &count, sizeof(os::RawInputDeviceList));
         }},
        {"GetRawInputDeviceList, the list", Service::getRawInputDeviceList,
         [] {
             os::RawInputDeviceList list[1]{};
             std::uint32_t count = 1;
             os::getRawInputDeviceList(list, &count, sizeof(os::RawInputDeviceList));
         }},
        {"GetRawInputDeviceList with a bad entry size", Service::getRawInputDeviceList,
         [] {
             std::uint32_t count = 0;
             os::getRawInputDeviceList(nullptr, &count, 1);
         }},
        {"HeapAlloc", Service::heapAlloc, [] { os::heapFree(os::heapAlloc(16)); }},
        {"HeapAlloc refused", Service::heapAlloc,
         [] {
             // The refused allocation still has to be counted. Disarming afterwards keeps the
             // fault from reaching later calls.
             desktop().arm(Fault::heapAlloc);
             os::heapAlloc(16);
             desktop().disarm(Fault::heapAlloc);
         }},
    };
}

// A snapshot indexed by the number of the service. Taking it must not move a counter, or the
// comparisons before and after a call would not hold.
std::vector<std::uint64_t> allServiceCalls() {
    std::vector<std::uint64_t> calls;
    for (std::size_t s = 0; s < static_cast<std::size_t>(sim::Service::count_); ++s) {
        calls.push_back(desktop().serviceCalls(static_cast<sim::Service>(s)));
    }
    return calls;
}

// The windows and the file are made before the counters are reset, so setup calls do not show in
// the figures.
TEST_F(SimDesktopTest, EveryCallOfAServiceIsCountedFailedOrNot) {
    os::WindowHandle window = desktop().createWindow({L"", L"", os::wsVisible, 0, {10, 10, 20, 20}});
    os::WindowHandle gone = desktop().createWindow({});
    ASSERT_TRUE(os::destroyWindow(gone));
    const ScratchFile file;
    desktop().resetServiceCalls();
    EXPECT_EQ(allServiceCalls(), std::vector<std::uint64_t>(static_cast<std::size_t>(sim::Service::count_), 0));

    const std::vector<CountedCall> calls = countedCalls(window, gone, file.handle);
    for (std::size_t s = 0; s < static_cast<std::size_t>(sim::Service::count_); ++s) {
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                                [s](const CountedCall& c) { return static_cast<std::size_t>(c.service) == s; }))
            << "no call of service " << s;
    }
    for (const CountedCall& c : calls) {
        SCOPED_TRACE(c.what);
        // The expected state is the current snapshot with one entry raised by one. Comparing the
        // whole list also catches a call that is counted under the wrong service or under two.
        std::vector<std::uint64_t> expected = allServiceCalls();
        ++expected[static_cast<std::size_t>(c.service)];
        c.call();
        EXPECT_EQ(allServiceCalls(), expected);
    }
}

// A held block reads as a WM_INPUT's would, as often as asked, until reset.
TEST_F(SimDesktopTest, HeldBlockIsReadAgainAndAgainUntilReset) {
    const std::vector<std::uint8_t> block = sim::rawHidBlock(os::DeviceHandle{4}, {{0x10, 0x20, 0x30}});
    const os::RawInputHandle held = desktop().holdRawInputBlock(block);
    // The second round shows that reading does not use the block up.
    for (int read = 0; read < 2; ++read) {
        std::vector<std::uint8_t> bytes(block.size());
        // size goes in as the room available and may be changed by the call, so it is set afresh
        // for each read.
        std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
        ASSERT_EQ(os::getRawInputData(held, os::ridInput, bytes.data(), &size, sizeof(os::RawInputHeader)),
                  block.size());
        EXPECT_EQ(bytes, block);
    }
    desktop().reset();
    std::uint32_t size = 0;
    // Asking only for the size is enough: a handle that is no longer held gives the error value,
    // not a length.
    EXPECT_EQ(os::getRawInputData(held, os::ridInput, nullptr, &size, sizeof(os::RawInputHeader)), os::rawInputError);
}

TEST_F(SimDesktopTest, ServiceCallsStartAgainFromZero) {
    os::getTickCount();
    // A call with no rectangle still counts, so both counters are above zero before the reset and
    // the zeros below mean something.
    os::ptInRect(nullptr, {0, 0});
    desktop().resetServiceCalls();
    EXPECT_EQ(desktop().serviceCalls(sim::Service::getTickCount), 0u);
    EXPECT_EQ(desktop().serviceCalls(sim::Service::ptInRect), 0u);

    os::getTickCount();
    EXPECT_EQ(desktop().serviceCalls(sim::Service::getTickCount), 1u);
    // A full reset of the desktop clears the counters as well, not only the reset made for them.
    desktop().reset();
    EXPECT_EQ(desktop().serviceCalls(sim::Service::getTickCount), 0u);
    EXPECT_EQ(desktop().serviceCalls(sim::Service::count_), 0u) << "the sentinel counts nothing";
}

// Four threads of 20000 rounds must end at exactly 80000 for each service. A counter raised
// without synchronisation could lose some of these, so the exact figure is the point of the test.
TEST_F(SimDesktopTest, CallsFromSeveralThreadsAreAllCounted) {
    constexpr int threads = 4;
    constexpr std::uint64_t callsPerThread = 20000;
    // Captures nothing, so it converts to the plain function pointer that createThread takes; the
    // constant it uses needs no capture.
    auto routine = [](void*) -> std::uint32_t {
        const os::Rect r{0, 0, 10, 10};
        for (std::uint64_t i = 0; i < callsPerThread; ++i) {
            os::getTickCount();
            os::ptInRect(&r, {1, 1});
        }
        return 0;
    };
    std::vector<os::KernelHandle> handles;
    for (int t = 0; t < threads; ++t) handles.push_back(os::createThread(nullptr, 0, routine, nullptr, 0, nullptr));
    // Read while they count: never more than they will have made in the end.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_LE(desktop().serviceCalls(sim::Service::getTickCount), threads * callsPerThread);
    }
    for (os::KernelHandle h : handles) {
        // All the threads must have ended before the totals below are read, or the exact
        // comparison could run too early.
        ASSERT_EQ(os::waitForSingleObject(h, os::infinite), os::waitObject0);
        os::closeHandle(h);
    }
    EXPECT_EQ(desktop().serviceCalls(sim::Service::getTickCount), threads * callsPerThread);
    EXPECT_EQ(desktop().serviceCalls(sim::Service::ptInRect), threads * callsPerThread);
}

}  // namespace
}  // namespace simtest
