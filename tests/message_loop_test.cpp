// The input thread's message loop against what other programs and careless
// clients put on its queue: stray stop and quit messages, thread messages by
// the thousand, a null window handle. The loop must go on serving input
// through all of them, and the library's own stop must always get through.
#include "input/input_thread.h"
#include "scenario/catalogue.h"
#include "scenario/reports.h"
#include "test_support.h"

#include <cstdint>
#include <thread>
#include <vector>

namespace {

using qxtest::DesktopTest;
using qxtest::qxWindow;
using scenario::Bytes;
using scenario::encodeReport0EEF;

// The messages and the queue limit as Windows has them, written out.
constexpr std::uint32_t stopMessage = 0x480;
constexpr std::uint32_t quitMessage = 0x0012;
constexpr std::uint32_t touchDataMessage = 0x470;
constexpr std::size_t postedQueueLimit = 10000;

// Contact `number` (id number + 1) of a 0x0EEF panel, down or lifted, at
// one spot of the screen.
Bytes contact(std::uint8_t number, bool touching) { return encodeReport0EEF({{number, touching, 0x100, 0x100}}); }

class MessageLoopTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        addPrimaryMonitor();
        device = desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
    }

    // A window over the whole monitor, registered for touches.
    os::WindowHandle screenWindow() {
        const os::WindowHandle window = makeWindow(os::Rect{0, 0, 1920, 1080});
        EXPECT_TRUE(qxTouchRegisterWindow(qxWindow(window), false));
        return window;
    }
    // Contact ids of the touches queued for the window, as fetched.
    std::vector<std::int32_t> fetchContacts(os::WindowHandle window) {
        std::vector<TouchPoint> touches(16);
        touches.resize(qxTouchGetTouches(qxWindow(window), touches.data(), 16));
        std::vector<std::int32_t> ids;
        for (const TouchPoint& t : touches) ids.push_back(t.contactId);
        return ids;
    }
    void tap(std::uint8_t number) {
        ASSERT_TRUE(desktop.sendReport(device, contact(number, true)));
        ASSERT_TRUE(desktop.sendReport(device, contact(number, false)));
    }
    bool stopPostRefused() const {
        for (const sim::PostedMessage& posted : desktop.postedMessages()) {
            if (posted.message == stopMessage && !posted.delivered) return true;
        }
        return false;
    }
    void expectStopped() {
        EXPECT_TRUE(desktop.windowsOfClass(L"TEST_M_TOUCH").empty());
        EXPECT_FALSE(desktop.classIsRegistered(L"TEST_M_TOUCH"));
        EXPECT_EQ(touchManager().input().state().inputWindow.load(), os::nullWindow);
        EXPECT_EQ(desktop.moduleReferences(), 0);
    }

    scenario::LibraryView manager{touchManager()};
    os::DeviceHandle device{};
};

// A count for the null handle, as qxTouchGetTouchCount(GetFocus()) makes it
// while no window has the focus, must not make a client of "no window":
// such a client would be owed a notification for every up, and a post to no
// window lands on the posting thread's own queue.
TEST_F(MessageLoopTest, TapsAfterACountForTheNullHandleLeaveTheStopWorking) {
    startLibrary();
    EXPECT_EQ(qxTouchGetTouchCount(nullptr), 0u);
    // One up more than the input thread's queue could hold.
    for (int i = 0; i < 10001; ++i) tap(0);
    ASSERT_TRUE(desktop.waitUntilIdle(60000));
    EXPECT_EQ(qxTouchGetTouchCount(nullptr), 0u);
    for (const sim::PostedMessage& posted : desktop.postedMessages()) {
        EXPECT_NE(posted.window, os::nullWindow) << "message 0x" << std::hex << posted.message;
    }
    EXPECT_TRUE(qxTouchDeinitialize());
    expectStopped();
}

// Another program fills the input thread's queue with thread messages while
// the thread is busy, so that the library's own stop message is refused.
// The loop reads and drops them, and the stop still ends it.
TEST_F(MessageLoopTest, StopGetsThroughAQueueFilledWithThreadMessages) {
    const os::WindowHandle window = screenWindow();
    startLibrary();
    qxtest::StalledPass stall;
    ASSERT_TRUE(desktop.sendReport(device, contact(0, true)));
    stall.waitUntilInside();
    const std::uint32_t inputThread = manager.lifecycle.thread().id();
    std::size_t queued = 0;
    while (desktop.postThreadMessage(inputThread, os::wmUser + 1, 0, 0)) ++queued;
    EXPECT_EQ(queued, postedQueueLimit);
    desktop.clearPostedMessages();

    bool stopped = false;
    std::thread stopper([&] { stopped = qxTouchDeinitialize(); });
    // Until the stop message has been refused, the stopper has not given up
    // on it; what follows shows that it is not needed.
    while (!stopPostRefused()) std::this_thread::yield();
    stall.release();
    stopper.join();
    EXPECT_TRUE(stopped);
    expectStopped();
    // The report in hand when the stop came was finished and notified.
    std::vector<std::uint32_t> toWindow;
    for (const sim::PostedMessage& posted : desktop.postedMessages()) {
        if (posted.window == window) toWindow.push_back(posted.message);
    }
    EXPECT_EQ(toWindow, std::vector<std::uint32_t>{touchDataMessage});
}

// The same thread messages while nothing holds the thread up: they are
// taken off the queue as they come, input between them is served.
TEST_F(MessageLoopTest, ThreadMessagesFromOthersAreDroppedAndInputFlows) {
    const os::WindowHandle window = screenWindow();
    startLibrary();
    const std::uint32_t inputThread = manager.lifecycle.thread().id();
    // More in all than the queue holds, never more at once than it holds.
    for (std::uint8_t number = 0; number < 4; ++number) {
        for (int i = 0; i < 3000; ++i) ASSERT_TRUE(desktop.postThreadMessage(inputThread, os::wmUser + 1, 0, 0));
        tap(number);
        ASSERT_TRUE(desktop.waitUntilIdle());
    }
    EXPECT_EQ(fetchContacts(window), (std::vector<std::int32_t>{1, 1, 2, 2, 3, 3, 4, 4}));
    EXPECT_TRUE(qxTouchDeinitialize());
    expectStopped();
}

// Only a stop that the library asked for ends its loop. Any program can post
// to a top-level window or to a thread; none of these is such a stop.
struct StrayMessage {
    const char* what;
    bool toThread;  // posted to the input thread, else to the input window
    std::uint32_t message;
};

class StrayMessageTest : public MessageLoopTest, public ::testing::WithParamInterface<StrayMessage> {};

TEST_P(StrayMessageTest, IsIgnoredAndInputKeepsArriving) {
    const StrayMessage& c = GetParam();
    const os::WindowHandle window = screenWindow();
    startLibrary();
    const os::WindowHandle input = manager.input.inputWindow.load();
    tap(0);
    ASSERT_TRUE(desktop.waitUntilIdle());
    if (c.toThread) {
        ASSERT_TRUE(desktop.postThreadMessage(manager.lifecycle.thread().id(), c.message, 0, 0));
    } else {
        ASSERT_TRUE(os::postMessageW(input, c.message, 0, 0));
    }
    ASSERT_TRUE(desktop.waitUntilIdle());
    tap(1);
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_FALSE(manager.lifecycle.thread().wait(0)) << "the thread still runs";
    EXPECT_EQ(desktop.windowsOfClass(L"TEST_M_TOUCH"), std::vector<os::WindowHandle>{input});
    EXPECT_EQ(fetchContacts(window), (std::vector<std::int32_t>{1, 1, 2, 2}));
    // Still started, and the library's own stop still works.
    EXPECT_TRUE(qxTouchInitialize());
    EXPECT_EQ(desktop.windowsOfClass(L"TEST_M_TOUCH"), std::vector<os::WindowHandle>{input});
    EXPECT_TRUE(qxTouchDeinitialize());
    expectStopped();
}

INSTANTIATE_TEST_SUITE_P(Cases, StrayMessageTest,
                         ::testing::Values(StrayMessage{"stop message to the window", false, stopMessage},
                                           StrayMessage{"quit to the window", false, quitMessage},
                                           StrayMessage{"quit to the thread", true, quitMessage},
                                           StrayMessage{"stop message to the thread", true, stopMessage}),
                         qxtest::nameFromWhat<StrayMessage>);

}  // namespace
