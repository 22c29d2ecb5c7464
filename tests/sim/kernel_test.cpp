// Kernel services of the simulated desktop: the tick count, module
// references, console events and the debugger output.
#include "sim_test_support.h"

#include <string>
#include <vector>

namespace simtest {
namespace {

// ------------------------------------------------- clock, module, debugger

TEST_F(SimDesktopTest, TickCountCanBeFrozenAdvancedAndWrapped) {
    // Setting the count also stops it, so the exact comparisons below don't depend on how fast the
    // test runs.
    desktop().setTickCount(100);
    EXPECT_EQ(os::getTickCount(), 100u);
    desktop().advanceTickCount(5);
    EXPECT_EQ(os::getTickCount(), 105u);
    desktop().setTickCount(0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, which leaves 0x10 in 32 bits.
    desktop().advanceTickCount(0x20);
    EXPECT_EQ(os::getTickCount(), 0x10u);
    // Lets the count run again; it must not start below the value it was frozen at.
    desktop().runTickCount();
    std::uint32_t last = os::getTickCount();
    EXPECT_GE(last, 0x10u);
    for (int i = 0; i < 1000; ++i) {
        std::uint32_t now = os::getTickCount();
        // Equal is allowed, as many reads fall within one tick.
        ASSERT_GE(now, last);
        last = now;
    }
}

// The handlers a console event reached, in order, and which of them handles
// it; the routines are plain functions, so they share one log.
std::vector<std::string> consoleCalls;
// Set by each case before the event is sent; firstHandler returns it as its answer.
bool firstHandles = false;
bool firstHandler(std::uint32_t type) {
    consoleCalls.push_back("first " + std::to_string(type));
    return firstHandles;
}
// Declines each event, so the one before it in the list is asked as well.
bool secondHandler(std::uint32_t type) {
    consoleCalls.push_back("second " + std::to_string(type));
    return false;
}

TEST_F(SimDesktopTest, ConsoleEventsReachTheLastHandlerAddedFirst) {
    struct Case {
        const char* what;
        bool firstHandles;
        bool removeSecond;
        bool handled;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"none handles it", false, false, false, {"second 0", "first 0"}},
        {"the first added handles it after the second", true, false, true, {"second 0", "first 0"}},
        {"a removed handler is not called", true, true, true, {"first 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the handlers of the case before, which would otherwise be called again and
        // lengthen the log.
        desktop().reset();
        consoleCalls.clear();
        firstHandles = c.firstHandles;
        ASSERT_TRUE(os::setConsoleCtrlHandler(&firstHandler, true));
        ASSERT_TRUE(os::setConsoleCtrlHandler(&secondHandler, true));
        if (c.removeSecond) {
            ASSERT_TRUE(os::setConsoleCtrlHandler(&secondHandler, false));
        }
        // ctrlCEvent is 0, hence the "second 0" and "first 0" in the expected logs.
        EXPECT_EQ(desktop().sendConsoleCtrlEvent(os::ctrlCEvent), c.handled);
        EXPECT_EQ(consoleCalls, c.calls);
    }
    // Removing a handler that is not there fails as Windows fails it.
    os::setLastError(0);
    // Relies on the last case having removed secondHandler; a case added after it must do so too.
    EXPECT_FALSE(os::setConsoleCtrlHandler(&secondHandler, false));
    EXPECT_EQ(os::getLastError(), os::errorInvalidParameter);
    // A reset forgets every handler.
    desktop().reset();
    consoleCalls.clear();
    EXPECT_FALSE(desktop().sendConsoleCtrlEvent(os::ctrlBreakEvent));
    EXPECT_TRUE(consoleCalls.empty());
}

TEST_F(SimDesktopTest, ModuleReferencesAreCountedAndReleased) {
    // Static, so that its address lies in the module's image and not on the stack, as the lookup
    // by address needs.
    static const int inLibrary = 0;
    os::ModuleHandle module{};
    ASSERT_TRUE(os::getModuleHandleExW(os::getModuleHandleExFlagFromAddress, &inLibrary, &module));
    EXPECT_EQ(module, os::currentModule());
    EXPECT_EQ(desktop().moduleReferences(), 1);
    // On Windows this would end the thread; here it returns, and the test can see the reference
    // given back.
    os::freeLibraryAndExitThread(module, 0);
    EXPECT_EQ(desktop().moduleReferences(), 0);

    EXPECT_FALSE(os::dllShutdownInProgress());
    desktop().setDllShutdownInProgress(true);
    EXPECT_TRUE(os::dllShutdownInProgress());
}

TEST_F(SimDesktopTest, DebuggerOutputKeepsOneEntryPerCallInUtf8) {
    // The byte E9 is é in the Western ANSI code page and becomes the two bytes C3 A9 in UTF-8; the
    // euro sign below becomes three.
    os::outputDebugStringA("QXTOUCH: caf\xE9\n");
    os::outputDebugStringW(L"GetRawInputData does not return correct size !\n");
    os::outputDebugStringW(L"\u20AC");
    EXPECT_EQ(desktop().debugOutput(), (std::vector<std::string>{"QXTOUCH: caf\xC3\xA9\n",
                                                                 "GetRawInputData does not return correct size !\n",
                                                                 "\xE2\x82\xAC"}));
    desktop().clearDebugOutput();
    EXPECT_TRUE(desktop().debugOutput().empty());
}

}  // namespace
}  // namespace simtest
