// Kernel services of the simulated desktop: the tick count, module
// references and the debugger output.
#include "sim_test_support.h"

#include <string>
#include <vector>

namespace simtest {
namespace {

// ------------------------------------------------- clock, module, debugger

TEST_F(SimDesktopTest, TickCountCanBeFrozenAdvancedAndWrapped) {
    desktop().setTickCount(100);
    EXPECT_EQ(os::getTickCount(), 100u);
    desktop().advanceTickCount(5);
    EXPECT_EQ(os::getTickCount(), 105u);
    desktop().setTickCount(0xFFFFFFF0u);
    desktop().advanceTickCount(0x20);
    EXPECT_EQ(os::getTickCount(), 0x10u);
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
    static const int inLibrary = 0;
    os::ModuleHandle module{};
    ASSERT_TRUE(os::getModuleHandleExW(os::getModuleHandleExFlagFromAddress, &inLibrary, &module));
    EXPECT_EQ(module, os::currentModule());
    EXPECT_EQ(desktop().moduleReferences(), 1);
    os::freeLibraryAndExitThread(module, 0);
    EXPECT_EQ(desktop().moduleReferences(), 0);

    EXPECT_FALSE(os::dllShutdownInProgress());
    desktop().setDllShutdownInProgress(true);
    EXPECT_TRUE(os::dllShutdownInProgress());
}

TEST_F(SimDesktopTest, DebuggerOutputKeepsOneEntryPerCallInUtf8) {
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
