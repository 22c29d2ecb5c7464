// Start/stop and load/unload cycles of the real DLL, each scenario in a child
// process of its own (qxtouch_lifecycle_child.exe), killed when it outlives
// its bound. The child prints what it saw and measured; its output is
// repeated here, for the test log.
#include "win32_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

qxtest::ProgramResult runChild(const wchar_t* scenario, DWORD timeoutMs) {
    const qxtest::ProgramResult child =
        qxtest::runProgramBesideThis(L"qxtouch_lifecycle_child.exe", scenario, timeoutMs);
    std::fwrite(child.output.data(), 1, child.output.size(), stdout);
    std::fflush(stdout);
    return child;
}

// A thousand cycles take about half a minute under Wine; the bound is there
// for a hang, not for speed.
TEST(DllLifecycle, StartStopAndLoadFreeCyclesLeaveNoThreadAndNoHandleOfTheLibrary) {
    const qxtest::ProgramResult child = runChild(L"cycles", 300000);
    ASSERT_TRUE(child.started) << "CreateProcessW: error " << child.exitCode;
    ASSERT_TRUE(child.finished) << "the child was still running after 300 s and was ended";
    EXPECT_EQ(child.exitCode, 0u);
    EXPECT_NE(child.output.find("figures: cycles 1000+200, "), std::string::npos);
}

TEST(DllLifecycle, FreeLibraryWhileStartedKeepsTheDllUntilItsThreadEnds) {
    const qxtest::ProgramResult child = runChild(L"free-while-started", 60000);
    ASSERT_TRUE(child.started) << "CreateProcessW: error " << child.exitCode;
    ASSERT_TRUE(child.finished) << "the child was still running after 60 s and was ended";
    EXPECT_EQ(child.exitCode, 0u);
}

}  // namespace
