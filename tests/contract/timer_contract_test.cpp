// Window timers: WM_TIMER to the window's procedure with the timer's id, until
// killed, replaced or the window destroyed. The clock is the real one here (the
// simulated desktop's runs from its reset), so absence is shown by order: a
// timer that would have come first under the window's own elapse did not
// come before a bound timer of a generous elapse. tests/sim/timers_test.cpp
// steps a frozen clock through the same rules.
#include "contract_fixture.h"

#include <cstdint>
#include <vector>

namespace {

using contract::ContractTest;

constexpr const wchar_t* className = L"qxtouch-contract-timer";

// Short enough to keep the tests quick; the system holds it to 10 ms anyway.
constexpr std::uint32_t shortElapse = 10;
// Generous against a short elapse on a loaded machine.
constexpr std::uint32_t boundElapse = 200;
constexpr std::uintptr_t boundId = 99;

std::vector<os::WParam> timersDispatched;

os::LResult timerProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam) {
    if (message == os::wmTimer) timersDispatched.push_back(wParam);
    return os::defWindowProcW(window, message, wParam, lParam);
}

class TimerContractTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        timersDispatched.clear();
        os::WndClassEx wc{};
        wc.size = sizeof(os::WndClassEx);
        wc.windowProc = timerProc;
        wc.className = className;
        ASSERT_NE(os::registerClassExW(&wc), 0);
        window = newWindow();
        ASSERT_NE(window, os::nullWindow);
    }
    void TearDown() override {
        os::destroyWindow(window);
        os::unregisterClassW(className, os::nullModule);
    }
    static os::WindowHandle newWindow() {
        return os::createWindowExW(0, className, L"", 0, 10, 10, 10, 10, os::nullWindow, 0, os::nullModule, nullptr);
    }
    // The next WM_TIMER of the thread's windows, dispatched.
    static os::Message nextTimer() {
        os::Message m{};
        EXPECT_EQ(os::getMessageW(&m, os::nullWindow, os::wmTimer, os::wmTimer), 1);
        os::dispatchMessageW(&m);
        return m;
    }
    // The id of the first timer to come once the bound timer is set too; the
    // bound is killed again.
    os::WParam firstToComeWithinBound() {
        EXPECT_TRUE(os::setTimer(window, boundId, boundElapse));
        const os::WParam first = nextTimer().wParam;
        EXPECT_TRUE(os::killTimer(window, boundId));
        return first;
    }
    os::WindowHandle window{};
};

TEST_F(TimerContractTest, ComesToTheWindowProcedureWithItsIdUntilKilled) {
    ASSERT_TRUE(os::setTimer(window, 7, shortElapse));
    for (int i = 0; i < 2; ++i) {
        const os::Message m = nextTimer();
        EXPECT_EQ(m.window, window);
        EXPECT_EQ(m.message, os::wmTimer);
        EXPECT_EQ(m.wParam, 7u);
        EXPECT_EQ(m.lParam, 0) << "no timer procedure";
    }
    EXPECT_EQ(timersDispatched, (std::vector<os::WParam>{7, 7}));

    EXPECT_TRUE(os::killTimer(window, 7));
    EXPECT_EQ(firstToComeWithinBound(), boundId);
    os::setLastError(0);
    EXPECT_FALSE(os::killTimer(window, 7)) << "killed already";
    EXPECT_EQ(os::getLastError(), os::errorInvalidParameter);
}

TEST_F(TimerContractTest, SettingAnIdAgainReplacesItsTimer) {
    struct Case {
        const char* what;
        std::uint32_t firstElapse;
        std::uint32_t secondElapse;
        os::WParam first;
    };
    const Case cases[] = {
        {"a short timer made long", shortElapse, 600000, boundId},
        {"a long timer made short", 600000, shortElapse, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(os::setTimer(window, 7, c.firstElapse));
        ASSERT_TRUE(os::setTimer(window, 7, c.secondElapse));
        EXPECT_EQ(firstToComeWithinBound(), c.first);
        EXPECT_TRUE(os::killTimer(window, 7));
        EXPECT_FALSE(os::killTimer(window, 7)) << "one timer of the id, not two";
    }
}

TEST_F(TimerContractTest, PostedMessageComesBeforeADueTimer) {
    ASSERT_TRUE(os::setTimer(window, 7, shortElapse));
    os::sleep(5 * shortElapse);
    ASSERT_TRUE(os::postMessageW(window, os::wmUser + 1, 0, 0));
    os::Message m{};
    ASSERT_EQ(os::getMessageW(&m, window, 0, 0), 1);
    EXPECT_EQ(m.message, os::wmUser + 1);
    EXPECT_EQ(nextTimer().wParam, 7u);
    EXPECT_TRUE(os::killTimer(window, 7));
}

TEST_F(TimerContractTest, DestroyedWindowTakesItsTimersAlong) {
    const os::WindowHandle doomed = newWindow();
    ASSERT_NE(doomed, os::nullWindow);
    ASSERT_TRUE(os::setTimer(doomed, 7, shortElapse));
    ASSERT_TRUE(os::destroyWindow(doomed));
    EXPECT_EQ(firstToComeWithinBound(), boundId);
    EXPECT_FALSE(os::killTimer(doomed, 7));
}

TEST_F(TimerContractTest, NoTimerWithoutAWindow) {
    const os::WindowHandle gone = newWindow();
    ASSERT_NE(gone, os::nullWindow);
    ASSERT_TRUE(os::destroyWindow(gone));
    // A window that is gone: Windows says ERROR_INVALID_WINDOW_HANDLE and Wine
    // ERROR_INVALID_HANDLE, for both calls. The seam refuses a null window
    // itself, with the error Windows gives for a bad one.
    struct Case {
        os::WindowHandle window;
        bool errorOfTheSeam;
    };
    for (const Case& c : {Case{gone, false}, Case{os::nullWindow, true}}) {
        SCOPED_TRACE(os::handleValue(c.window));
        os::setLastError(0);
        EXPECT_FALSE(os::setTimer(c.window, 7, shortElapse));
        if (c.errorOfTheSeam) {
            EXPECT_EQ(os::getLastError(), os::errorInvalidWindowHandle);
        }
        os::setLastError(0);
        EXPECT_FALSE(os::killTimer(c.window, 7));
        if (c.errorOfTheSeam) {
            EXPECT_EQ(os::getLastError(), os::errorInvalidWindowHandle);
        }
    }
}

}  // namespace
