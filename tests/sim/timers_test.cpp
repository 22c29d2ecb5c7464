// Window timers of the simulated desktop on its frozen clock: when a timer
// falls due, what becomes of the elapses nobody read, and where WM_TIMER
// stands among the other messages. tests/contract/timer_contract_test.cpp has
// what both backends promise.
#include "sim_test_support.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace simtest {
namespace {

using Timers = std::vector<std::pair<os::WParam, std::uint32_t>>;

constexpr std::uint32_t start = 1000;

struct Step {
    std::uint32_t advanceMs;
    Timers arrived;
};

// The timers a step of the clock brought to the loop's window, once the loop
// has handled them.
class TimerLoopTest : public ConsumerTest {
protected:
    void SetUp() override {
        ConsumerTest::SetUp();
        desktop().setTickCount(start);
    }
    Timers advance(std::uint32_t ms) {
        desktop().advanceTickCount(ms);
        EXPECT_TRUE(desktop().waitUntilIdle());
        std::lock_guard<std::mutex> lock(state.mutex);
        Timers arrived = std::move(state.timers);
        state.timers.clear();
        return arrived;
    }
    void runSteps(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << "to tick " << os::getTickCount() + step.advanceMs);
            EXPECT_EQ(advance(step.advanceMs), step.arrived);
        }
    }
};

TEST_F(TimerLoopTest, ComesEachElapseAndOnceForTheElapsesNobodyRead) {
    ASSERT_TRUE(os::setTimer(window, 7, 50));
    runSteps({
        {49, {}},
        {1, {{7, 1050}}},
        {50, {{7, 1100}}},
        // Asleep past three elapses (the loop stands for one
        // that was busy): one WM_TIMER, and the next a whole
        // elapse after it.
        {175, {{7, 1275}}},
        {49, {}},
        {1, {{7, 1325}}},
        // Read on time, it keeps its beat.
        {30, {}},
        {20, {{7, 1375}}},
    });
}

TEST_F(TimerLoopTest, ElapseIsHeldBetweenTheSystemsBounds) {
    struct Case {
        std::uint32_t asked;
        std::uint32_t held;
    };
    const Case cases[] = {{0, 10}, {1, 10}, {10, 10}, {11, 11}, {0xFFFFFFFFu, 0x7FFFFFFFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        desktop().setTickCount(start);
        ASSERT_TRUE(os::setTimer(window, 3, c.asked));
        EXPECT_EQ(advance(c.held - 1), Timers{});
        EXPECT_EQ(advance(1), (Timers{{3, start + c.held}}));
        ASSERT_TRUE(os::killTimer(window, 3));
    }
}

TEST_F(TimerLoopTest, SettingTheIdAgainStartsItAfresh) {
    ASSERT_TRUE(os::setTimer(window, 7, 50));
    EXPECT_EQ(advance(40), Timers{});
    ASSERT_TRUE(os::setTimer(window, 7, 50));
    runSteps({{40, {}}, {10, {{7, 1090}}}});
    ASSERT_TRUE(os::setTimer(window, 7, 20));
    runSteps({{19, {}}, {1, {{7, 1110}}}, {20, {{7, 1130}}}});
}

TEST_F(TimerLoopTest, KilledTimerComesNoMore) {
    ASSERT_TRUE(os::setTimer(window, 7, 50));
    EXPECT_EQ(advance(50), (Timers{{7, 1050}}));
    ASSERT_TRUE(os::killTimer(window, 7));
    EXPECT_EQ(advance(500), Timers{});
    os::setLastError(0);
    EXPECT_FALSE(os::killTimer(window, 7));
    EXPECT_EQ(os::getLastError(), os::errorInvalidParameter);
}

// Timers of a window of the test's own thread, whose queue nobody reads
// until the test does: what is due waits there.
class PendingTimerTest : public SimDesktopTest {
protected:
    void SetUp() override {
        SimDesktopTest::SetUp();
        desktop().setTickCount(start);
        os::WndClassEx wc = testClass(L"timer-test");
        ASSERT_NE(os::registerClassExW(&wc), 0);
        window = newWindow();
        ASSERT_NE(window, os::nullWindow);
    }
    static os::WindowHandle newWindow() {
        return os::createWindowExW(0, L"timer-test", L"", 0, 0, 0, 1, 1, os::nullWindow, 0, os::nullModule, nullptr);
    }
    // The next message of the thread's queue that the range takes, which
    // must be there already: the clock stands still.
    static os::Message next(std::uint32_t filterMin = 0, std::uint32_t filterMax = 0) {
        os::Message m{};
        EXPECT_EQ(os::getMessageW(&m, os::nullWindow, filterMin, filterMax), 1);
        return m;
    }
    os::WindowHandle window{};
};

TEST_F(PendingTimerTest, TimerMessageComesAfterPostedAndInputMessagesDueLongestFirst) {
    ASSERT_TRUE(registerTouchInput(window));
    const os::DeviceHandle device = desktop().plugDevice(touchScreen());
    ASSERT_TRUE(os::setTimer(window, 1, 30));
    ASSERT_TRUE(os::setTimer(window, 2, 10));
    ASSERT_TRUE(os::setTimer(window, 3, 10));
    desktop().advanceTickCount(30);
    ASSERT_TRUE(desktop().sendReport(device, {1}));
    ASSERT_TRUE(os::postMessageW(window, os::wmUser + 1, 0, 0));

    // A range without WM_TIMER leaves the timers waiting.
    EXPECT_EQ(next(os::wmUser, os::wmUser + 1).message, os::wmUser + 1);
    struct Expected {
        std::uint32_t message;
        os::WParam wParam;
    };
    // 2 and 3 fell due together, 20 ms before 1; 2 was set first.
    const Expected order[] = {{os::wmInput, os::rimInputSink}, {os::wmTimer, 2}, {os::wmTimer, 3}, {os::wmTimer, 1}};
    for (const Expected& e : order) {
        const os::Message m = next();
        EXPECT_EQ(m.message, e.message);
        EXPECT_EQ(m.wParam, e.wParam);
        if (m.message == os::wmTimer) {
            EXPECT_EQ(m.window, window);
            EXPECT_EQ(m.lParam, 0);
            EXPECT_EQ(m.time, start + 30);
        }
    }
}

// Which timer comes first once all are due tells whether one that would
// have come before it is gone: 1 fell due before 2.
TEST_F(PendingTimerTest, KillOrDestroyTakesAWaitingTimerMessageAway) {
    struct Case {
        const char* what;
        bool kill;
        bool destroy;
        os::WParam first;
    };
    const Case cases[] = {
        {"both wait", false, false, 1},
        {"1 killed while due", true, false, 2},
        {"1's window destroyed while due", false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const os::WindowHandle first = newWindow();
        ASSERT_TRUE(os::setTimer(first, 1, 10));
        ASSERT_TRUE(os::setTimer(window, 2, 20));
        desktop().advanceTickCount(20);
        if (c.kill) {
            ASSERT_TRUE(os::killTimer(first, 1));
        }
        if (c.destroy) {
            ASSERT_TRUE(os::destroyWindow(first));
        }
        EXPECT_EQ(next(os::wmTimer, os::wmTimer).wParam, c.first);
        ASSERT_TRUE(os::killTimer(window, 2));
        os::destroyWindow(first);
        os::setLastError(0);
        EXPECT_FALSE(os::killTimer(first, 1)) << "no timer outlives its window";
        EXPECT_EQ(os::getLastError(), os::errorInvalidWindowHandle);
    }
}

// A new desktop hands out the old window handles again, without the old timers.
TEST_F(PendingTimerTest, ResetForgetsEveryTimer) {
    ASSERT_TRUE(os::setTimer(window, 1, 10));
    desktop().reset();
    desktop().setTickCount(start);
    os::WndClassEx wc = testClass(L"timer-test");
    ASSERT_NE(os::registerClassExW(&wc), 0);
    ASSERT_EQ(newWindow(), window);
    ASSERT_TRUE(os::setTimer(window, 2, 20));
    desktop().advanceTickCount(20);
    EXPECT_EQ(next(os::wmTimer, os::wmTimer).wParam, 2u);
}

}  // namespace
}  // namespace simtest
