// The input thread on the simulated desktop: its window and registration,
// its setup failures, its teardown and stop, what other programs post to
// its window, and the passes an observer sees.
#include "input/input_thread.h"

#include "input/input_pass_observer.h"
#include "input_thread_fixture.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using inputtest::Bytes;
using inputtest::Decoded;
using inputtest::DesktopTest;
using inputtest::InputThreadTest;
using inputtest::reportOfContact;
using inputtest::touchesOf;
using inputtest::touchScreen;

TEST_F(InputThreadTest, WithoutDigitizersTheLoopStillRuns) {
    startLibrary();
    EXPECT_EQ(output(), std::vector<std::string>{"Found 0 digitizers.\n"});
    const auto windows = inputWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(manager.input.inputWindow.load(), windows[0]);
    EXPECT_FALSE(desktop.windowIsVisible(windows[0]));
    const auto registrations = desktop.rawInputRegistrations();
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].usagePage, 0x0D);
    EXPECT_EQ(registrations[0].usage, 0x04);
    // RIDEV_INPUTSINK | RIDEV_DEVNOTIFY
    EXPECT_EQ(registrations[0].flags, 0x2100u);
    EXPECT_EQ(registrations[0].target, windows[0]);
}

TEST_F(InputThreadTest, TeardownEmptiesTheTablesAndRemovesTheWindow) {
    const os::WindowHandle client = makeWindow();
    ASSERT_TRUE(qxTouchRegisterWindow(qxtest::qxWindow(client), false));
    ASSERT_TRUE(qxTouchRegisterWindow(qxtest::qxWindow(client), true));
    desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    {
        manager.clients.publishReport([&](ClientEntries& entries) {
            entries.touch[client].queue.push_back(TouchPoint{1, 2, 3, 4, TOUCH_DOWN, 5});
            EXPECT_EQ(manager.deviceTable.size(), 1u);
        });
    }
    EXPECT_TRUE(qxTouchDeinitialize());
    EXPECT_TRUE(scenario::entriesOf(manager.clients).touch.empty());
    EXPECT_TRUE(scenario::entriesOf(manager.clients).gesture.empty());
    EXPECT_TRUE(manager.scratch.touchNotifySet.empty());
    EXPECT_TRUE(manager.deviceTable.empty());
    EXPECT_EQ(manager.input.inputWindow.load(), os::nullWindow);
    EXPECT_TRUE(inputWindows().empty());
    EXPECT_FALSE(desktop.classIsRegistered(L"TEST_M_TOUCH"));
}

// Each failure of the setup ends the thread and leaves the tables as they were.
struct SetupFailure {
    const char* what;
    sim::Fault fault;
    std::vector<std::string> output;
    std::size_t devices;  // left in the device table
    // Calls that fail: a registration refused once is made again without
    // device notifications, so only a second refusal ends the thread.
    std::uint32_t failures = 1;
};

class InputSetupFailureTest : public InputThreadTest, public ::testing::WithParamInterface<SetupFailure> {};

TEST_P(InputSetupFailureTest, EndsTheThreadAndTheNextStartWorks) {
    const SetupFailure& c = GetParam();
    desktop.plugDevice(touchScreen(0x1234, 1));
    const os::WindowHandle client = makeWindow();
    ASSERT_TRUE(qxTouchRegisterWindow(qxtest::qxWindow(client), false));
    {
        manager.clients.publishReport([&](ClientEntries& entries) {
            entries.touch[client].queue.push_back(TouchPoint{1, 2, 3, 4, TOUCH_DOWN, 5});
        });
    }
    desktop.arm(c.fault, c.failures);
    ASSERT_TRUE(qxTouchInitialize());
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_TRUE(manager.lifecycle.thread().wait(0)) << "the thread has ended";
    EXPECT_EQ(output(), c.output);
    EXPECT_TRUE(inputWindows().empty());
    EXPECT_FALSE(desktop.classIsRegistered(L"TEST_M_TOUCH"));
    EXPECT_EQ(manager.input.inputWindow.load(), os::nullWindow);
    EXPECT_EQ(manager.deviceTable.size(), c.devices);
    EXPECT_EQ(qxTouchGetTouchCount(qxtest::qxWindow(client)), 1u);
    // Still started: a further start does nothing until the stop.
    EXPECT_TRUE(qxTouchInitialize());
    EXPECT_EQ(desktop.openKernelHandles(), 1u);
    qxTouchDeinitialize();
    desktop.clearDebugOutput();
    startLibrary();
    EXPECT_EQ(inputWindows().size(), 1u);
}

const std::vector<std::string> foundOne{"Found 1 digitizers.\n",
                                        "1. vendor: 4660, product: 1, monitor: (0,0,0,0), orientation: 0\n"};

INSTANTIATE_TEST_SUITE_P(Cases, InputSetupFailureTest,
                         ::testing::Values(SetupFailure{"device list", sim::Fault::deviceListCount, {}, 0},
                                           SetupFailure{"window class", sim::Fault::registerClass, foundOne, 1},
                                           SetupFailure{"window", sim::Fault::createWindow, foundOne, 1},
                                           SetupFailure{"raw-input registration", sim::Fault::registerRawInput,
                                                        foundOne, 1, 2}),
                         qxtest::nameFromWhat<SetupFailure>);

// A report still queued when the stop is asked for is never decoded: the
// thread is held in the pass of a first report while a second one waits and
// the stop is posted.
TEST_F(InputThreadTest, InputBehindTheStopMessageIsNeverDecoded) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    desktop.clearPostedMessages();
    qxtest::StalledPass stall;
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(1)));
    stall.waitUntilInside();
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(2)));
    bool stopped = false;
    std::thread stopper([&] { stopped = qxTouchDeinitialize(); });
    auto stopPosted = [&] {
        for (const auto& posted : desktop.postedMessages()) {
            if (posted.message == QXM_STOPINPUT && posted.delivered) return true;
        }
        return false;
    };
    while (!stopPosted()) std::this_thread::yield();
    stall.release();
    stopper.join();
    EXPECT_TRUE(stopped);
    std::vector<os::WindowHandle> notified;
    for (const auto& posted : desktop.postedMessages()) {
        if (posted.message == QXM_TOUCHDATA) notified.push_back(posted.window);
    }
    EXPECT_EQ(notified, std::vector<os::WindowHandle>{window}) << "for the first report alone";
}

// Another program may post a close to the input window at any time; the
// window stays, the loop goes on and touches keep arriving.
TEST_F(InputThreadTest, CloseFromOutsideLeavesTheWindowAndTouchesArrive) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    const os::WindowHandle input = manager.input.inputWindow.load();
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(1)));
    ASSERT_TRUE(os::postMessageW(input, os::wmClose, 0, 0));
    ASSERT_TRUE(desktop.waitUntilIdle());
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(2)));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(inputWindows(), std::vector<os::WindowHandle>{input});
    EXPECT_FALSE(manager.lifecycle.thread().wait(0)) << "the thread still runs";
    EXPECT_EQ(touchesOf(manager.clients, window), (std::vector<Decoded>{{device, 1}, {device, 2}}));
    EXPECT_TRUE(qxTouchDeinitialize());
    EXPECT_TRUE(inputWindows().empty());
}

// When reading the queue fails, the loop ends and the teardown runs as for a
// stop; the stop that follows returns and the next start works.
TEST_F(InputThreadTest, FailedReadOfTheQueueEndsTheLoopAndTheNextStartWorks) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(1)));
    ASSERT_TRUE(desktop.waitUntilIdle());
    desktop.arm(sim::Fault::getMessage);
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(2)));
    ASSERT_TRUE(desktop.waitUntilIdle());
    ASSERT_TRUE(manager.lifecycle.thread().wait(os::infinite));
    EXPECT_TRUE(inputWindows().empty());
    EXPECT_FALSE(desktop.classIsRegistered(L"TEST_M_TOUCH"));
    EXPECT_EQ(manager.input.inputWindow.load(), os::nullWindow);
    EXPECT_TRUE(scenario::entriesOf(manager.clients).touch.empty());
    EXPECT_TRUE(qxTouchDeinitialize());

    desktop.clearDebugOutput();
    const os::WindowHandle again = screenWindow();
    startLibrary();
    ASSERT_EQ(inputWindows().size(), 1u);
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(3)));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager.clients, again), (std::vector<Decoded>{{device, 3}}));
    EXPECT_TRUE(touchesOf(manager.clients, window).empty());
}

// Records what the input thread showed it, one letter a call.
class PassLog final : public CQXInputPassObserver {
public:
    void passBegins() noexcept override { note('b'); }
    void passEnded() noexcept override { note('e'); }
    std::string calls() const {
        const std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    bool onlyOtherThreads() const { return !sawCaller.load(); }

private:
    void note(char c) noexcept {
        sawCaller = sawCaller.load() || std::this_thread::get_id() == caller;
        const std::lock_guard<std::mutex> lock(mutex);
        log += c;
    }
    mutable std::mutex mutex;
    std::string log;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> sawCaller{false};
};

TEST_F(InputThreadTest, PassObserverSeesEveryInputMessageAndNothingElse) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    PassLog log;
    observeInputPasses(&log);
    startLibrary();
    EXPECT_EQ(log.calls(), "") << "setting up is no pass";
    // A batched block is one message and one pass; input of another type
    // is a WM_INPUT too, so it is a pass, if a short one.
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(1)));
    ASSERT_TRUE(desktop.sendReports(device, {reportOfContact(2), reportOfContact(3)}));
    ASSERT_TRUE(desktop.sendNonHidInput(device, os::rimTypeKeyboard));
    ASSERT_TRUE(os::postMessageW(inputWindows().at(0), os::wmClose, 0, 0));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(log.calls(), "bebebe");
    EXPECT_TRUE(log.onlyOtherThreads()) << "the passes run on the input thread";
    observeInputPasses(nullptr);
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(4)));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(log.calls(), "bebebe") << "a removed observer sees nothing";
    EXPECT_EQ(touchesOf(manager.clients, window).size(), 4u);
}

TEST_F(InputThreadTest, OtherMessagesGetTheDefaultAnswer) {
    EXPECT_EQ(inputWindowProc(os::WindowHandle{0x1234}, os::wmNull, 0, 0), 0);
}

}  // namespace
