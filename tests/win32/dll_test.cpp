// qxtouch.dll as an application uses it: loaded with LoadLibrary, its
// functions found with GetProcAddress, on the real window manager.
#include "loaded_library.h"
#include "qxtouch.h"
#include "win32_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using qxtest::ClientWindow;
using qxtest::dllName;
using qxtest::ExportName;
using qxtest::exportTable;
using qxtest::findInputWindow;
using qxtest::inputWindowClass;
using qxtest::Library;
using qxtest::waitForInputWindow;

// The pointer types are the functions' own types, not merely convertible.
#define QXTEST_POINTER_TYPE_IS_EXACT(name) static_assert(std::is_same<PFN_##name, decltype(&name)>::value, "PFN_" #name)
QXTEST_POINTER_TYPE_IS_EXACT(qxTouchGetVersion);
QXTEST_POINTER_TYPE_IS_EXACT(qxTouchInitialize);
QXTEST_POINTER_TYPE_IS_EXACT(qxTouchDeinitialize);
QXTEST_POINTER_TYPE_IS_EXACT(qxTouchRegisterWindow);
QXTEST_POINTER_TYPE_IS_EXACT(qxTouchUnregisterWindow);
QXTEST_POINTER_TYPE_IS_EXACT(qxTouchDefTouchProc);
QXTEST_POINTER_TYPE_IS_EXACT(qxTouchGetTouchCount);
QXTEST_POINTER_TYPE_IS_EXACT(qxTouchGetTouches);
QXTEST_POINTER_TYPE_IS_EXACT(qxTouchDefGestureProc);
QXTEST_POINTER_TYPE_IS_EXACT(qxTouchGetGestureCount);
QXTEST_POINTER_TYPE_IS_EXACT(qxTouchGetGestures);
QXTEST_POINTER_TYPE_IS_EXACT(qxTouchGetDigitizerCount);
QXTEST_POINTER_TYPE_IS_EXACT(qxTouchGetDigitizers);
#undef QXTEST_POINTER_TYPE_IS_EXACT

BOOL CALLBACK collectWindow(HWND window, LPARAM windows) {
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

std::vector<HWND> windowsOfThread(DWORD threadId) {
    std::vector<HWND> windows;
    EnumThreadWindows(threadId, collectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::wstring classNameOf(HWND window) {
    wchar_t name[64] = {};
    const int length = GetClassNameW(window, name, 64);
    return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// Each test loads its own copy of the DLL and ends with it unloaded.
class Dll : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetModuleHandleW(dllName), nullptr) << "an earlier test left the DLL loaded";
        ASSERT_TRUE(library.load()) << "qxtouch.dll or one of its exports is missing, error " << GetLastError();
    }
    void TearDown() override {
        if (library.module == nullptr) return;
        EXPECT_TRUE(FreeLibrary(library.module));
        EXPECT_EQ(GetModuleHandleW(dllName), nullptr) << "FreeLibrary left the DLL mapped";
    }
    Library library;
};

TEST_F(Dll, EveryExportResolvesByOrdinalAndByNameToTheSameFunction) {
    for (const ExportName& entry : exportTable) {
        const FARPROC byName = GetProcAddress(library.module, entry.name);
        const FARPROC byOrdinal = GetProcAddress(library.module, MAKEINTRESOURCEA(entry.ordinal));
        EXPECT_NE(byName, nullptr) << entry.name;
        EXPECT_EQ(byName, byOrdinal) << entry.name << " @" << entry.ordinal;
    }
    EXPECT_EQ(GetProcAddress(library.module, MAKEINTRESOURCEA(14)), nullptr);
    EXPECT_EQ(GetProcAddress(library.module, "DllMain"), nullptr);
}

TEST_F(Dll, VersionIsOneStaticStringAtEveryStage) {
    const char* before = library.getVersion();
    ASSERT_NE(before, nullptr);
    EXPECT_STREQ(before, "0.14");
    EXPECT_STREQ(before, QXTOUCH_VERSION_STRING);
    MEMORY_BASIC_INFORMATION memory{};
    ASSERT_NE(VirtualQuery(before, &memory, sizeof(memory)), 0u);
    EXPECT_EQ(memory.AllocationBase, static_cast<void*>(library.module)) << "the string lives in the DLL's image";

    ASSERT_TRUE(library.initialize());
    EXPECT_EQ(library.getVersion(), before);
    library.deinitialize();
    EXPECT_EQ(library.getVersion(), before);
    EXPECT_STREQ(library.getVersion(), "0.14");
}

TEST_F(Dll, QueuesOfARealWindowAreRegisteredCountedFetchedAndDiscarded) {
    ClientWindow client;
    ASSERT_NE(client.get(), nullptr);
    TouchPoint touches[3];
    GestureEvent gestures[3];
    std::memset(touches, 0xA5, sizeof(touches));
    std::memset(gestures, 0xA5, sizeof(gestures));
    const auto untouched = [&] {
        for (std::size_t i = 0; i < sizeof(touches); ++i)
            if (reinterpret_cast<const unsigned char*>(touches)[i] != 0xA5 ||
                reinterpret_cast<const unsigned char*>(gestures)[i] != 0xA5)
                return false;
        return true;
    };

    // Before the start, while started and after the stop: the tables exist
    // throughout, and with no digitizer nothing is ever queued.
    for (int stage = 0; stage < 3; ++stage) {
        SCOPED_TRACE(stage == 0 ? "before the start" : stage == 1 ? "started" : "after the stop");
        if (stage == 1) {
            ASSERT_TRUE(library.initialize());
        }
        if (stage == 2) library.deinitialize();

        EXPECT_TRUE(library.registerWindow(client.get(), false));
        EXPECT_TRUE(library.registerWindow(client.get(), true));
        EXPECT_EQ(library.getTouchCount(client.get()), 0u);
        EXPECT_EQ(library.getGestureCount(client.get()), 0u);
        EXPECT_EQ(library.getTouches(client.get(), touches, 0xFFFFFFFFu), 0u);
        EXPECT_EQ(library.getGestures(client.get(), gestures, 3), 0u);
        EXPECT_EQ(library.getTouches(client.get(), touches, 0), 0u);
        library.defTouchProc(client.get());
        library.defGestureProc(client.get());
        library.unregisterWindow(client.get());
        library.unregisterWindow(client.get());
        EXPECT_EQ(library.getTouchCount(client.get()), 0u);
        EXPECT_TRUE(untouched());
    }
    library.unregisterWindow(client.get());
}

// Wine lists no touch screen: no digitizer before the start, while started
// (once the input thread has read the device list) and after the stop; the
// refusals are the same whatever the list holds.
TEST_F(Dll, ListsNoDigitizerAndRefusesWhatIsNoArray) {
    QXDigitizerInfo room[2];
    std::memset(room, 0xA5, sizeof(room));
    room[0].size = sizeof(QXDigitizerInfo);
    QXDigitizerInfo kept[2];
    std::memcpy(kept, room, sizeof(room));
    for (int stage = 0; stage < 3; ++stage) {
        SCOPED_TRACE(stage == 0 ? "before the start" : stage == 1 ? "started" : "after the stop");
        if (stage == 1) {
            ASSERT_TRUE(library.initialize());
            ASSERT_NE(waitForInputWindow(), nullptr);
        }
        if (stage == 2) library.deinitialize();

        EXPECT_EQ(library.getDigitizerCount(), 0u);
        EXPECT_EQ(library.getDigitizers(room, 2), 0u);
        EXPECT_EQ(library.getDigitizers(nullptr, 0), 0u);
        EXPECT_EQ(library.getDigitizers(nullptr, 1), QXTOUCH_REFUSED);
        room[0].size = QXTOUCH_DIGITIZER_INFO_SIZE_1 - 1;
        EXPECT_EQ(library.getDigitizers(room, 2), QXTOUCH_REFUSED);
        // 2^31 bytes an entry, 2^32 - 1 entries: more than 32 bits of address.
        room[0].size = 0x80000000u;
        EXPECT_EQ(library.getDigitizers(room, 0xFFFFFFFFu), QXTOUCH_REFUSED);
        room[0].size = sizeof(QXDigitizerInfo);
        EXPECT_EQ(std::memcmp(room, kept, sizeof(room)), 0) << "an entry was written";
    }
}

TEST_F(Dll, DeinitializeReportsWhetherThereWasAThreadToWaitFor) {
    EXPECT_FALSE(library.deinitialize()) << "never started";
    ASSERT_TRUE(library.initialize());
    EXPECT_TRUE(library.initialize()) << "already started";
    EXPECT_TRUE(library.deinitialize());
    EXPECT_TRUE(library.deinitialize()) << "the ended thread is kept until the next start";
}

TEST_F(Dll, HiddenInputWindowExistsOnlyWhileStarted) {
    ASSERT_EQ(findInputWindow(), nullptr);
    ASSERT_TRUE(library.initialize());
    const HWND window = waitForInputWindow();
    ASSERT_NE(window, nullptr) << "no window of class TEST_M_TOUCH appeared";

    const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
    EXPECT_NE(threadId, GetCurrentThreadId()) << "the window belongs to the library's own thread";
    EXPECT_EQ(classNameOf(window), inputWindowClass);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE, 0);
    const std::vector<HWND> threadWindows = windowsOfThread(threadId);
    EXPECT_NE(std::find(threadWindows.begin(), threadWindows.end(), window), threadWindows.end());

    EXPECT_TRUE(library.deinitialize());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(findInputWindow(), nullptr);
    for (HWND remaining : windowsOfThread(threadId)) EXPECT_NE(classNameOf(remaining), inputWindowClass);
}

TEST_F(Dll, DeviceReportReachesTheDebugger) {
    qxtest::DebugOutputCapture output;
    ASSERT_TRUE(library.initialize());
    const HWND window = waitForInputWindow();
    ASSERT_NE(window, nullptr);
    const DWORD inputThread = GetWindowThreadProcessId(window, nullptr);
    // Wine has no touch-screen digitizer, so the report is its summary line
    // alone, written before the window was made.
    EXPECT_EQ(output.textsFromThread(inputThread), std::vector<std::string>{"Found 0 digitizers.\n"});
    library.deinitialize();
}

TEST_F(Dll, DisplayChangeSentToTheInputWindowWritesTheDeviceReportAgain) {
    qxtest::DebugOutputCapture output;
    ASSERT_TRUE(library.initialize());
    const HWND window = waitForInputWindow();
    ASSERT_NE(window, nullptr);
    const DWORD inputThread = GetWindowThreadProcessId(window, nullptr);
    ASSERT_EQ(output.textsFromThread(inputThread), std::vector<std::string>{"Found 0 digitizers.\n"});
    // The system sends it to every top-level window after a display change;
    // sent here to the input window alone, it is handled on the input thread
    // before the call returns. The bound only keeps a hung thread from
    // stalling the run.
    DWORD_PTR result = 0;
    ASSERT_NE(SendMessageTimeoutW(window, WM_DISPLAYCHANGE, 32,
                                  MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)),
                                  SMTO_ABORTIFHUNG, 10000, &result),
              0);
    EXPECT_EQ(output.textsFromThread(inputThread),
              (std::vector<std::string>{"Found 0 digitizers.\n", "Found 0 digitizers.\n"}));
    EXPECT_TRUE(IsWindow(window)) << "the input window lives on";
    EXPECT_TRUE(library.deinitialize());
}

TEST_F(Dll, RegistersForDeviceChangesAndInputStillStarts) {
    qxtest::DebugOutputCapture output;
    ASSERT_TRUE(library.initialize());
    const HWND window = waitForInputWindow();
    ASSERT_NE(window, nullptr);
    const DWORD inputThread = GetWindowThreadProcessId(window, nullptr);
    ASSERT_EQ(output.textsFromThread(inputThread), std::vector<std::string>{"Found 0 digitizers.\n"});
    // Answered only from the message loop, which the thread enters after its
    // registration.
    DWORD_PTR result = 0;
    ASSERT_NE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &result), 0);

    UINT count = 0;
    ASSERT_EQ(GetRegisteredRawInputDevices(nullptr, &count, sizeof(RAWINPUTDEVICE)), 0u);
    std::vector<RAWINPUTDEVICE> registered(count);
    ASSERT_EQ(GetRegisteredRawInputDevices(registered.data(), &count, sizeof(RAWINPUTDEVICE)), count);
    const auto entry = std::find_if(registered.begin(), registered.end(),
                                    [](const RAWINPUTDEVICE& d) { return d.usUsagePage == 0x0D && d.usUsage == 0x04; });
    ASSERT_NE(entry, registered.end());
    EXPECT_EQ(entry->dwFlags, static_cast<DWORD>(RIDEV_INPUTSINK | RIDEV_DEVNOTIFY));
    EXPECT_EQ(entry->hwndTarget, window);

    // Wine lists no touch screen, so no change comes by itself; sent here,
    // each is handled on the input thread before the call returns. A
    // removal of a device the library does not know changes nothing; an
    // arrival of one makes it look at the device list again at once.
    const LPARAM unknownDevice = 0x1234;
    ASSERT_NE(SendMessageTimeoutW(window, WM_INPUT_DEVICE_CHANGE, GIDC_REMOVAL, unknownDevice, SMTO_ABORTIFHUNG, 10000,
                                  &result),
              0);
    EXPECT_EQ(output.textsFromThread(inputThread), std::vector<std::string>{"Found 0 digitizers.\n"});
    ASSERT_NE(SendMessageTimeoutW(window, WM_INPUT_DEVICE_CHANGE, GIDC_ARRIVAL, unknownDevice, SMTO_ABORTIFHUNG, 10000,
                                  &result),
              0);
    EXPECT_EQ(output.textsFromThread(inputThread),
              (std::vector<std::string>{
                  "Found 0 digitizers.\n",
                  "QXTOUCH: New device handle detected, trying to reenumerate the digitizer devices!\n",
                  "Found 0 digitizers.\n",
              }));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(library.deinitialize());
}

TEST_F(Dll, CloseFromAnotherProgramLeavesTheInputWindowAndTheLibraryStoppable) {
    qxtest::DebugOutputCapture output;
    ASSERT_TRUE(library.initialize());
    const HWND window = waitForInputWindow();
    ASSERT_NE(window, nullptr);
    const DWORD inputThread = GetWindowThreadProcessId(window, nullptr);
    ASSERT_EQ(output.textsFromThread(inputThread), std::vector<std::string>{"Found 0 digitizers.\n"});
    // Posted messages are handled in order: the display change, which writes
    // the device report again, is seen only once the close has been handled,
    // and only if the window survived it.
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    ASSERT_TRUE(PostMessageW(window, WM_DISPLAYCHANGE, 32,
                             MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN))));
    EXPECT_TRUE(qxtest::waitUntil([&] { return output.textsFromThread(inputThread).size() == 2; }))
        << "the display change after the close was never handled";
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(findInputWindow(), window);
    EXPECT_TRUE(library.deinitialize());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(findInputWindow(), nullptr);
}

TEST_F(Dll, FiftyStartStopCycles) {
    const qxtest::Watchdog watchdog("fifty start/stop cycles", 60000);
    for (int cycle = 0; cycle < 50; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(library.initialize());
        ASSERT_NE(waitForInputWindow(), nullptr);
        ASSERT_TRUE(library.deinitialize());
        ASSERT_EQ(findInputWindow(), nullptr);
    }
}

TEST_F(Dll, StopRightAfterStartNeverWaitsForever) {
    // The stop may come before the input thread has its window; it must
    // reach the thread all the same.
    const qxtest::Watchdog watchdog("a stop right after a start", 30000);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(library.initialize());
        EXPECT_TRUE(library.deinitialize());
        EXPECT_EQ(findInputWindow(), nullptr);
    }
}

TEST_F(Dll, UnloadsAfterAStop) {
    ASSERT_TRUE(library.initialize());
    ASSERT_NE(waitForInputWindow(), nullptr);
    ASSERT_TRUE(library.deinitialize());
    // TearDown checks that FreeLibrary unmaps the DLL.
}

// ------------------------------------------------ unloading while started
// These may hang or end the process, so each runs in a child process with a
// bound.

enum ChildExit : int {
    childOk = 0,
    childLoadFailed = 10,
    childNoWindow = 11,
    childFreeFailed = 12,
    childPostRefused = 13,
};

QXTEST_CHILD_SCENARIO(freeWhileStarted) {
    Library library;
    if (!library.load()) return childLoadFailed;
    if (!library.initialize() || waitForInputWindow() == nullptr) return childNoWindow;
    if (!FreeLibrary(library.module)) return childFreeFailed;
    return childOk;
}

QXTEST_CHILD_SCENARIO(exitWhileStarted) {
    Library library;
    if (!library.load()) return childLoadFailed;
    if (!library.initialize() || waitForInputWindow() == nullptr) return childNoWindow;
    return childOk;  // the process exits with the input thread running
}

TEST(DllUnload, FreeLibraryWhileStartedReturns) {
    const qxtest::ChildResult child = qxtest::runChildScenario("freeWhileStarted", 30000);
    ASSERT_TRUE(child.finished) << "the child hung";
    EXPECT_EQ(child.exitCode, static_cast<DWORD>(childOk));
}

TEST(DllUnload, ProcessExitWhileStartedEndsTheProcess) {
    const qxtest::ChildResult child = qxtest::runChildScenario("exitWhileStarted", 30000);
    ASSERT_TRUE(child.finished) << "the child hung";
    EXPECT_EQ(child.exitCode, static_cast<DWORD>(childOk));
}

// ------------------------------------------- what other programs may post
// A program may post to any top-level window and to any thread. The
// library's stop message and WM_QUIT from elsewhere end nothing: the input
// window keeps handling what comes after them, and the library stops when
// it is asked to.

// The library's stop message, as any program could post it.
constexpr UINT stopInputMessage = WM_USER + 0x80;
// How the parent names its input window to the child.
constexpr char inputWindowVariable[] = "QXTEST_INPUT_WINDOW";

// The stop message and WM_QUIT, each to the window and to its thread.
QXTEST_CHILD_SCENARIO(postStopsAndQuits) {
    char text[32] = {};
    if (GetEnvironmentVariableA(inputWindowVariable, text, sizeof(text)) == 0) return childNoWindow;
    const HWND window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(std::strtoul(text, nullptr, 16)));
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    if (thread == 0) return childNoWindow;
    const bool posted = PostMessageW(window, stopInputMessage, 0, 0) && PostMessageW(window, WM_QUIT, 0, 0) &&
                        PostThreadMessageW(thread, stopInputMessage, 0, 0) && PostThreadMessageW(thread, WM_QUIT, 0, 0);
    return posted ? childOk : childPostRefused;
}

// Whether the input window still handles posted messages: a display change
// posted after whatever came before it writes the device report again.
::testing::AssertionResult handlesADisplayChangeAfterwards(HWND window, const qxtest::DebugOutputCapture& output,
                                                           DWORD inputThread) {
    const std::size_t before = output.textsFromThread(inputThread).size();
    if (!PostMessageW(window, WM_DISPLAYCHANGE, 32,
                      MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)))) {
        return ::testing::AssertionFailure() << "the display change could not be posted: error " << GetLastError();
    }
    if (!qxtest::waitUntil([&] { return output.textsFromThread(inputThread).size() == before + 1; })) {
        return ::testing::AssertionFailure() << "the display change was never handled";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Dll, StopMessagesAndQuitsFromAnotherProgramAreIgnored) {
    const qxtest::Watchdog watchdog("stop messages and quits from another program", 60000);
    qxtest::DebugOutputCapture output;
    ASSERT_TRUE(library.initialize());
    const HWND window = waitForInputWindow();
    ASSERT_NE(window, nullptr);
    const DWORD inputThread = GetWindowThreadProcessId(window, nullptr);
    char text[32];
    std::snprintf(text, sizeof(text), "%lx", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window)));
    ASSERT_TRUE(SetEnvironmentVariableA(inputWindowVariable, text));
    const qxtest::ChildResult child = qxtest::runChildScenario("postStopsAndQuits", 30000);
    SetEnvironmentVariableA(inputWindowVariable, nullptr);
    ASSERT_TRUE(child.finished) << "the child hung";
    ASSERT_EQ(child.exitCode, static_cast<DWORD>(childOk));

    EXPECT_TRUE(handlesADisplayChangeAfterwards(window, output, inputThread));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(findInputWindow(), window);
    EXPECT_TRUE(library.initialize()) << "still started";
    EXPECT_EQ(findInputWindow(), window) << "and no second thread";
    EXPECT_TRUE(library.deinitialize());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(findInputWindow(), nullptr);
}

// A count for the null handle (qxTouchGetTouchCount(GetFocus()) with no
// focus) and WM_QUIT posted to the input thread and window by this process
// leave two start/stop cycles working.
TEST_F(Dll, NullHandleAndPostedQuitsLeaveStartAndStopWorking) {
    const qxtest::Watchdog watchdog("start and stop after a null handle and posted quits", 60000);
    qxtest::DebugOutputCapture output;
    EXPECT_EQ(library.getTouchCount(nullptr), 0u);
    EXPECT_EQ(library.getGestureCount(nullptr), 0u);
    EXPECT_FALSE(library.registerWindow(nullptr, false)) << "the null handle is never registered";
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(library.initialize());
        const HWND window = waitForInputWindow();
        ASSERT_NE(window, nullptr);
        const DWORD inputThread = GetWindowThreadProcessId(window, nullptr);
        EXPECT_EQ(library.getTouchCount(nullptr), 0u);
        ASSERT_TRUE(PostThreadMessageW(inputThread, WM_QUIT, 0, 0));
        ASSERT_TRUE(PostMessageW(window, WM_QUIT, 0, 0));
        EXPECT_TRUE(handlesADisplayChangeAfterwards(window, output, inputThread));
        EXPECT_TRUE(library.deinitialize());
        EXPECT_FALSE(IsWindow(window));
    }
}

}  // namespace
