// Message queues of the simulated desktop: posting and its record, the order
// of retrieval, the threads that own queues, and waiting until they are idle.
#include "sim_test_support.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace simtest {
namespace {

// The input report is sent before the message is posted, so getting qxmStop first cannot come from
// arrival order; posted messages rank ahead of input in retrieval.
TEST_F(SimDesktopTest, PostedMessagesComeBeforeInput) {
    os::WindowHandle window = desktop().createWindow({});
    ASSERT_TRUE(registerTouchInput(window));
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    ASSERT_TRUE(desktop().sendReport(device, {1}));
    ASSERT_TRUE(os::postMessageW(window, qxmStop, 0, 0));

    os::Message m{};
    ASSERT_EQ(os::getMessageW(&m, window, 0, 0), 1);
    EXPECT_EQ(m.message, qxmStop);
    ASSERT_EQ(os::getMessageW(&m, window, 0, 0), 1);
    EXPECT_EQ(m.message, os::wmInput);
}

// ------------------------------------------- posting and the test's windows

TEST_F(SimDesktopTest, EveryPostIsRecordedAndOnlyRealWindowsTakeThem) {
    // Three posts cover the cases: a live window, a window already destroyed, and a handle value
    // that was not obtained from createWindow.
    sim::WindowSpec clientSpec;
    clientSpec.className = L"client";
    os::WindowHandle client = desktop().createWindow(clientSpec);
    os::WindowHandle gone = desktop().createWindow({});
    ASSERT_TRUE(os::destroyWindow(gone));

    EXPECT_TRUE(os::postMessageW(client, 0x470, 1, 2));
    // Clearing the last error first means that the 1400 read below must have been set by the
    // refused post.
    os::setLastError(0);
    EXPECT_FALSE(os::postMessageW(gone, 0x471, 3, 4));
    EXPECT_EQ(os::getLastError(), 1400u);
    EXPECT_FALSE(os::postMessageW(os::WindowHandle{0x999}, 0x470, 0, 0));

    auto posted = desktop().postedMessages();
    // Refused posts are recorded too, in call order, so the record holds three entries and only
    // the first has its delivered flag set.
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
    desktop().clearPostedMessages();
    EXPECT_TRUE(desktop().postedMessages().empty());
}

TEST_F(SimDesktopTest, QueueTakesTenThousandUnreadPostsAsWindowsDoes) {
    os::WindowHandle client = desktop().createWindow({});
    // Nothing reads the queue during this loop, so all 10000 messages stay in it; the streamed
    // index tells which post failed if the limit is lower.
    for (int i = 0; i < 10000; ++i) ASSERT_TRUE(os::postMessageW(client, 0x470, 0, 0)) << i;
    os::setLastError(0);
    EXPECT_FALSE(os::postMessageW(client, 0x470, 0, 0));
    EXPECT_EQ(os::getLastError(), 1816u);
    // The post refused for lack of room is still the newest entry in the record.
    EXPECT_FALSE(desktop().postedMessages().back().delivered);

    os::Message m{};
    ASSERT_EQ(os::getMessageW(&m, client, 0, 0), 1);
    // Reading one message leaves 9999 unread, so one more post fits within the limit.
    EXPECT_TRUE(os::postMessageW(client, 0x470, 0, 0)) << "room again once one was read";
}

// ---------------------------------------------------------- threads and idle

TEST_F(ConsumerTest, IdleOnceTheLoopHasHandledEverything) {
    ASSERT_TRUE(desktop().waitUntilIdle());
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    // Posts and reports alternate, which gives the consumer thread 200 messages of each kind to
    // handle while more keep arriving.
    for (std::uint32_t i = 0; i < 200; ++i) {
        ASSERT_TRUE(os::postMessageW(window, os::wmUser + 1, i, 0));
        ASSERT_TRUE(desktop().sendReport(device, {1, 2, 3}));
    }
    ASSERT_TRUE(desktop().waitUntilIdle());
    {
        // consumerProc fills these vectors on the consumer thread under the same mutex. The braces
        // end the lock early, since holding it would stall that procedure.
        std::lock_guard<std::mutex> lock(state.mutex);
        EXPECT_EQ(std::count(state.messages.begin(), state.messages.end(), os::wmUser + 1), 200);
        // The 27 bytes are a 16-byte header, 8 bytes for the report size and count, and the 3
        // report bytes. readBlock returns an empty vector on failure, so an unreadable block would
        // show up here as 0.
        EXPECT_EQ(state.inputSizes, std::vector<std::size_t>(200, 27u)) << "each block readable while dispatched";
    }
    EXPECT_EQ(desktop().liveRawInputBlocks(), 0u) << "a long run holds no blocks";
}

// The test thread owns the gate while a second thread needs it, so that thread cannot finish. The
// desktop must not count as idle until the gate is released, even though the consumer has nothing
// to do.
TEST_F(ConsumerTest, NotIdleWhileAThreadIsBusyElsewhere) {
    os::CriticalSection gate;
    os::initializeCriticalSection(&gate);
    os::enterCriticalSection(&gate);
    std::function<void()> body = [&gate] {
        os::enterCriticalSection(&gate);
        os::leaveCriticalSection(&gate);
    };
    // A lambda without captures converts to the plain function pointer that createThread takes;
    // the capturing body travels through the void pointer and is called there.
    os::KernelHandle blocked = os::createThread(
        nullptr, 0, [](void* p) -> std::uint32_t { (*static_cast<std::function<void()>*>(p))(); return 0; }, &body, 0,
        nullptr);
    // The short limit of 20 makes the expected failure return quickly, as the gate is not released
    // before this call ends.
    EXPECT_FALSE(desktop().waitUntilIdle(20));
    os::leaveCriticalSection(&gate);
    EXPECT_TRUE(desktop().waitUntilIdle());
    // The thread uses body and gate by address, so it must have ended before the gate is deleted
    // and both locals go out of scope.
    os::waitForSingleObject(blocked, os::infinite);
    os::closeHandle(blocked);
    os::deleteCriticalSection(&gate);
}

// ---------------------------------------------------------- display changes

TEST_F(ConsumerTest, DisplayChangeIsSentToTheLoopsWindowAndNeverPosted) {
    sim::MonitorSpec spec{L"\\\\.\\DISPLAY1", {0, 0, 2560, 1440}, true};
    // At 150 percent, sizes are divided by 1.5 for the unaware process: 1440 becomes 960, and 2560
    // becomes 1706.67, rounded to 1707.
    spec.scale = 150;
    const os::MonitorHandle monitor = desktop().addMonitor(spec);
    ASSERT_TRUE(desktop().waitUntilIdle());
    ASSERT_TRUE(desktop().setDisplayMode(monitor, {0, 0, 1440, 2560}, os::dmdo90));
    ASSERT_TRUE(desktop().waitUntilIdle());
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // 32 bits per pixel; 960 by 1707, the rotated mode as the unaware process sees it.
        EXPECT_EQ(state.displayChanges, (std::vector<std::pair<os::WParam, os::LParam>>{{32, (1707 << 16) | 960}}));
    }
    EXPECT_TRUE(desktop().postedMessages().empty());

    // The loop still takes what is posted after it.
    ASSERT_TRUE(os::postMessageW(window, os::wmUser + 2, 0, 0));
    ASSERT_TRUE(desktop().waitUntilIdle());
    std::lock_guard<std::mutex> lock(state.mutex);
    EXPECT_EQ(state.messages.back(), os::wmUser + 2);
}

std::vector<os::WindowHandle> displayChangesSeen;
// Runs on the test thread, which creates every window of this class, so the vector needs no lock.
os::LResult displayChangeRecorder(os::WindowHandle w, std::uint32_t message, os::WParam wp, os::LParam lp) {
    if (message == os::wmDisplayChange) displayChangesSeen.push_back(w);
    return os::defWindowProcW(w, message, wp, lp);
}

TEST_F(SimDesktopTest, DisplayChangeReachesOnlyTopLevelWindowsAndTheCallersAtOnce) {
    const os::MonitorHandle monitor = desktop().addMonitor({L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true});
    os::WndClassEx wc = testClass(L"display-change", displayChangeRecorder);
    ASSERT_NE(os::registerClassExW(&wc), 0);
    const os::WindowHandle top =
        os::createWindowExW(0, L"display-change", L"", 0, 0, 0, 100, 100, os::nullWindow, 0, os::nullModule, nullptr);
    const os::WindowHandle child =
        os::createWindowExW(0, L"display-change", L"", os::wsChild, 0, 0, 10, 10, top, 0, os::nullModule, nullptr);
    ASSERT_NE(child, os::nullWindow);
    desktop().createWindow({});  // a window of the test's, with no procedure to call
    // Drops whatever was recorded during setup, so that only the mode change below counts.
    displayChangesSeen.clear();

    ASSERT_TRUE(desktop().setDisplayMode(monitor, {0, 0, 1280, 720}, os::dmdoDefault));
    // The test never calls getMessageW, so the entry for top can only come from a direct call of
    // its procedure. The child shares that procedure and would appear here if it were told as
    // well.
    EXPECT_EQ(displayChangesSeen, std::vector<os::WindowHandle>{top}) << "handled before setDisplayMode returned";
    // Destroying the parent destroys its child too, which leaves the class without windows so that
    // it can be unregistered.
    os::destroyWindow(top);
    EXPECT_TRUE(os::unregisterClassW(L"display-change", os::nullModule));
}

// The thread ends with its window still open and a report still unread, and both must be gone once
// the wait on it returns.
TEST_F(SimDesktopTest, EndOfAThreadTakesItsWindowsAndQueueAlong) {
    os::WndClassEx wc = testClass(L"left-behind");
    ASSERT_NE(os::registerClassExW(&wc), 0);
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    std::function<void()> body = [&] {
        os::WindowHandle w = os::createWindowExW(0, L"left-behind", L"", 0, 0, 0, 1, 1, os::nullWindow, 0,
                                                 os::nullModule, nullptr);
        registerTouchInput(w);
        desktop().sendReport(device, {1});
    };
    os::KernelHandle thread = os::createThread(
        nullptr, 0, [](void* p) -> std::uint32_t { (*static_cast<std::function<void()>*>(p))(); return 0; }, &body, 0,
        nullptr);
    ASSERT_EQ(os::waitForSingleObject(thread, os::infinite), 0u);
    EXPECT_TRUE(desktop().windowsOfClass(L"left-behind").empty());
    EXPECT_EQ(desktop().liveRawInputBlocks(), 0u);
    EXPECT_TRUE(os::unregisterClassW(L"left-behind", os::nullModule));
    // The count is taken after the thread has ended, so the drop by one can only come from
    // closeHandle.
    const std::size_t open = desktop().openKernelHandles();
    os::closeHandle(thread);
    EXPECT_EQ(desktop().openKernelHandles(), open - 1) << "the ended thread's handle stays open until closed";
}

TEST_F(SimDesktopTest, GetMessageRefusesAnotherThreadsWindow) {
    os::WndClassEx wc = testClass(L"mine");
    ASSERT_NE(os::registerClassExW(&wc), 0);
    os::WindowHandle mine = os::createWindowExW(0, L"mine", L"", 0, 0, 0, 1, 1, os::nullWindow, 0, os::nullModule,
                                                nullptr);
    // Starts at 0, a value the check below rejects, so -1 must come from getMessageW. The call has
    // to fail at once, because blocking would keep the wait on the thread from returning.
    std::int32_t result = 0;
    std::function<void()> body = [&] {
        os::Message m{};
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

}  // namespace
}  // namespace simtest
