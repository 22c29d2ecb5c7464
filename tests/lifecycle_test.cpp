// Starting and stopping the input thread through the exported functions, and
// the manager's own start, stop and destruction.
#include "input/input_lifecycle.h"
#include "input/input_thread.h"
#include "support/kept_at_exit.h"
#include "test_support.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;
using qxtest::HeldElsewhere;
using qxtest::obtainableElsewhere;

using qxtest::qxWindow;

// Written out as a number, so the checks on posted messages compare with a fixed value and fail if
// the library starts posting another one.
constexpr std::uint32_t stopMessage = 0x480;

class LifecycleTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // A primary monitor and no digitizer: the thread's setup succeeds.
        addPrimaryMonitor();
    }

    // Looks windows up by class name, so client windows made by a test are not counted.
    std::vector<os::WindowHandle> inputWindows() const { return desktop.windowsOfClass(L"TEST_M_TOUCH"); }

    // Kernel handles that do not belong to the library's input thread.
    std::size_t handlesOfOthers() const {
        return desktop.openKernelHandles() - (touchManager().input().thread().isValid() ? 1u : 0u);
    }

    void expectStopped() {
        EXPECT_TRUE(inputWindows().empty());
        EXPECT_FALSE(desktop.classIsRegistered(L"TEST_M_TOUCH"));
        EXPECT_EQ(desktop.moduleReferences(), 0);
        EXPECT_FALSE(touchManager().input().isStarted());
    }
};

TEST_F(LifecycleTest, VersionIsTheSameStaticStringAtAnyTime) {
    const char* const before = qxTouchGetVersion();
    EXPECT_EQ(std::string(before), "0.14");
    startLibrary();
    // Compares the pointers, not the text: a caller may keep the pointer across starts and stops.
    // The std::string comparisons check the characters.
    EXPECT_EQ(qxTouchGetVersion(), before);
    qxTouchDeinitialize();
    EXPECT_EQ(qxTouchGetVersion(), before);
    EXPECT_EQ(std::string(qxTouchGetVersion()), "0.14");
}

// Ties the header's text, its two numbers and the function's answer together, so a new version
// number must be changed here and in the test above as well.
TEST_F(LifecycleTest, HeaderVersionIsTheLibrarys) {
    EXPECT_EQ(std::string(QXTOUCH_VERSION_STRING), "0.14");
    EXPECT_EQ(QXTOUCH_VERSION_MAJOR, 0);
    EXPECT_EQ(QXTOUCH_VERSION_MINOR, 14);
    EXPECT_EQ(std::string(qxTouchGetVersion()), QXTOUCH_VERSION_STRING);
}

TEST_F(LifecycleTest, RunningThreadHoldsOneModuleReferenceAndItsWindow) {
    startLibrary();
    EXPECT_TRUE(touchManager().input().isStarted());
    EXPECT_EQ(desktop.moduleReferences(), 1);
    const auto windows = inputWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(touchManager().input().state().inputWindow.load(), windows[0]);
    const auto registrations = desktop.rawInputRegistrations();
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].usagePage, 0x0D);
    EXPECT_EQ(registrations[0].usage, 0x04);
    EXPECT_EQ(registrations[0].target, windows[0]);

    EXPECT_TRUE(qxTouchDeinitialize());
    expectStopped();
}

TEST_F(LifecycleTest, SecondInitializeStartsNoSecondThread) {
    const std::size_t others = handlesOfOthers();
    startLibrary();
    const std::uint32_t thread = touchManager().input().thread().id();
    EXPECT_EQ(desktop.openKernelHandles(), others + 1);

    EXPECT_TRUE(qxTouchInitialize());
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(desktop.openKernelHandles(), others + 1);
    EXPECT_EQ(touchManager().input().thread().id(), thread);
    EXPECT_EQ(desktop.moduleReferences(), 1);
    EXPECT_EQ(inputWindows().size(), 1u);
}

TEST_F(LifecycleTest, SecondDeinitializePostsNothing) {
    startLibrary();
    const auto windows = inputWindows();
    ASSERT_EQ(windows.size(), 1u);
    desktop.clearPostedMessages();

    EXPECT_TRUE(qxTouchDeinitialize());
    expectStopped();
    // The ended thread's handle stays open: the second wait finds it ended.
    EXPECT_TRUE(qxTouchDeinitialize());
    EXPECT_FALSE(touchManager().input().isStarted());

    const auto posted = desktop.postedMessages();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, windows[0]);
    EXPECT_EQ(posted[0].message, stopMessage);
    EXPECT_EQ(posted[0].wParam, 0u);
    EXPECT_EQ(posted[0].lParam, 0);
    EXPECT_TRUE(posted[0].delivered);
}

TEST_F(LifecycleTest, StopOfAManagerThatNeverHadAThreadFindsNoThread) {
    CQXTouchManager owned;
    scenario::LibraryView manager{owned};
    EXPECT_FALSE(manager.lifecycle.stop());
    EXPECT_FALSE(manager.lifecycle.isStarted());
    EXPECT_TRUE(desktop.postedMessages().empty());
}

TEST_F(LifecycleTest, FailedThreadCreationIsReportedAndALaterCallSucceeds) {
    desktop.arm(sim::Fault::createThread);
    EXPECT_FALSE(qxTouchInitialize());
    EXPECT_FALSE(touchManager().input().isStarted());
    EXPECT_EQ(desktop.moduleReferences(), 0);
    EXPECT_TRUE(inputWindows().empty());

    startLibrary();
    EXPECT_TRUE(touchManager().input().isStarted());
    EXPECT_EQ(desktop.moduleReferences(), 1);
    EXPECT_EQ(inputWindows().size(), 1u);
}

// The thread's setup fails at one of its steps and the thread ends silently.
struct SetupFailure {
    // Becomes the last part of the generated test name, so it must be unique among the cases and
    // hold only characters that GoogleTest accepts there, with no spaces.
    const char* name;
    sim::Fault fault;
    // A registration refused once is made again without device
    // notifications: only a second refusal ends the thread.
    std::uint32_t failures = 1;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SetupFailure. Without it a failing case would be printed as raw bytes.
void PrintTo(const SetupFailure& failure, std::ostream* out) { *out << failure.name; }

class SetupFailureTest : public LifecycleTest, public ::testing::WithParamInterface<SetupFailure> {};

TEST_P(SetupFailureTest, StaysStartedUntilStoppedAndThenStartsAFreshThread) {
    desktop.arm(GetParam().fault, GetParam().failures);
    EXPECT_TRUE(qxTouchInitialize());
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_TRUE(touchManager().input().isStarted());
    EXPECT_TRUE(inputWindows().empty());
    EXPECT_FALSE(desktop.classIsRegistered(L"TEST_M_TOUCH"));
    EXPECT_EQ(desktop.moduleReferences(), 0);

    const std::size_t handles = desktop.openKernelHandles();
    const std::uint32_t thread = touchManager().input().thread().id();
    EXPECT_TRUE(qxTouchInitialize());
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(desktop.openKernelHandles(), handles);
    EXPECT_EQ(touchManager().input().thread().id(), thread);
    EXPECT_EQ(desktop.moduleReferences(), 0);

    desktop.clearPostedMessages();
    EXPECT_TRUE(qxTouchDeinitialize());
    EXPECT_TRUE(desktop.postedMessages().empty());
    EXPECT_FALSE(touchManager().input().isStarted());

    startLibrary();
    EXPECT_NE(touchManager().input().thread().id(), thread);
    EXPECT_EQ(desktop.moduleReferences(), 1);
    const auto windows = inputWindows();
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_EQ(desktop.rawInputRegistrations().size(), 1u);
    EXPECT_EQ(desktop.rawInputRegistrations()[0].target, windows[0]);
    EXPECT_TRUE(qxTouchDeinitialize());
    expectStopped();
}

// The registration case needs 2 failures: with 1, the second attempt would succeed, the thread
// would live on and the check for no input window would fail.
INSTANTIATE_TEST_SUITE_P(Steps, SetupFailureTest,
                         ::testing::Values(SetupFailure{"DeviceList", sim::Fault::deviceListCount},
                                           SetupFailure{"WindowClass", sim::Fault::registerClass},
                                           SetupFailure{"Window", sim::Fault::createWindow},
                                           SetupFailure{"RawInputRegistration", sim::Fault::registerRawInput, 2}),
                         [](const ::testing::TestParamInfo<SetupFailure>& tested) { return tested.param.name; });

TEST_F(LifecycleTest, RegistrationsLastWhileTheThreadRunsAndEndWithIt) {
    const os::WindowHandle window = makeWindow();
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), false));
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), true));
    {
        touchManager().clients().publishReport([&](ClientEntries& entries) {
            entries.touch[window].queue.push_back(TouchPoint{1, 2, 0x20041u, 1, TOUCH_DOWN, 100});
            entries.gesture[window].queue.push_back(GestureEvent{1, 2, 1, GESTURE_BEGIN, GESTURE_IN_PLACE, 0.0f});
        });
    }

    startLibrary();
    EXPECT_EQ(qxTouchGetTouchCount(qxWindow(window)), 1u);
    EXPECT_EQ(qxTouchGetGestureCount(qxWindow(window)), 1u);

    EXPECT_TRUE(qxTouchDeinitialize());
    {
        touchManager().clients().publishReport([&](ClientEntries& entries) {
            EXPECT_TRUE(entries.touch.empty());
            EXPECT_TRUE(entries.gesture.empty());
        });
    }
    EXPECT_EQ(qxTouchGetTouchCount(qxWindow(window)), 0u);
    EXPECT_EQ(qxTouchGetGestureCount(qxWindow(window)), 0u);
    // Each count registered the window again, with an empty queue.
    touchManager().clients().publishReport([&](ClientEntries& entries) {
        EXPECT_EQ(entries.touch.size(), 1u);
        EXPECT_EQ(entries.touch.count(window), 1u);
        EXPECT_EQ(entries.gesture.size(), 1u);
        EXPECT_EQ(entries.gesture.count(window), 1u);
    });
}

TEST_F(LifecycleTest, StopRightAfterStartNeverHangs) {
    // Most of these stops come before the thread has its window.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(qxTouchInitialize()) << "cycle " << i;
        // Nothing waits for the thread before this check, so the reference must already be held
        // when the start returns, not taken later by the thread itself.
        EXPECT_EQ(desktop.moduleReferences(), 1) << "cycle " << i;
        EXPECT_TRUE(qxTouchDeinitialize()) << "cycle " << i;
        EXPECT_EQ(desktop.moduleReferences(), 0) << "cycle " << i;
        ASSERT_TRUE(inputWindows().empty()) << "cycle " << i;
    }
    expectStopped();
}

TEST_F(LifecycleTest, StopStillEndsTheThreadWhenThePostFailsOnce) {
    startLibrary();
    const auto windows = inputWindows();
    ASSERT_EQ(windows.size(), 1u);
    desktop.clearPostedMessages();
    // Refuses one post only, so the stop's next attempt gets through.
    desktop.arm(sim::Fault::postMessage);

    EXPECT_TRUE(qxTouchDeinitialize());
    expectStopped();
    const auto posted = desktop.postedMessages();
    // Refused posts are listed too: the first entry is the refused one, the second the repeat that
    // ended the thread.
    ASSERT_EQ(posted.size(), 2u);
    for (const auto& message : posted) {
        EXPECT_EQ(message.window, windows[0]);
        EXPECT_EQ(message.message, stopMessage);
    }
    EXPECT_FALSE(posted[0].delivered);
    EXPECT_TRUE(posted[1].delivered);
}

TEST_F(LifecycleTest, StopAskedForBeforeTheWindowEndsTheThreadBeforeItsLoop) {
    CQXTouchManager owned;
    scenario::LibraryView manager{owned};
    manager.input.stopRequested.store(true);
    // On this thread: entering the message loop would never return.
    runInputThread(manager.input);
    EXPECT_EQ(manager.input.inputWindow.load(), os::nullWindow);
    EXPECT_TRUE(inputWindows().empty());
    EXPECT_FALSE(desktop.classIsRegistered(L"TEST_M_TOUCH"));
}

TEST_F(LifecycleTest, DestroyingAManagerWhoseThreadRunsStopsTheThread) {
    {
        CQXTouchManager owned;
        scenario::LibraryView manager{owned};
        ASSERT_TRUE(manager.lifecycle.start());
        ASSERT_TRUE(desktop.waitUntilIdle());
        ASSERT_EQ(inputWindows().size(), 1u);
        EXPECT_EQ(desktop.moduleReferences(), 1);
    }
    EXPECT_TRUE(inputWindows().empty());
    EXPECT_FALSE(desktop.classIsRegistered(L"TEST_M_TOUCH"));
    EXPECT_EQ(desktop.moduleReferences(), 0);
    EXPECT_TRUE(desktop.waitUntilIdle());
}

// At process exit another thread may have died holding the lock or halfway
// through a table. The library's manager is kept as it is then: its
// destruction takes no lock and walks, changes or frees no table. The
// manager lives in storage of the test's own, so that what the destruction
// left behind can be read afterwards.
TEST_F(LifecycleTest, ManagerLeftAtProcessExitKeepsItsTablesAndTakesNoLock) {
    struct Block {
        alignas(TQXKeptAtExit<CQXTouchManager>) unsigned char bytes[sizeof(TQXKeptAtExit<CQXTouchManager>)];
    };
    const auto block = std::make_unique<Block>();
    auto* kept = new (block->bytes) TQXKeptAtExit<CQXTouchManager>();
    scenario::LibraryView manager{**kept};
    const os::WindowHandle window{0x1234};
    const os::DeviceHandle device{0x10};
    scenario::entriesOf(manager.clients).touch[window].queue.push_back(TouchPoint{1, 2, 3, 4, TOUCH_DOWN, 5});
    manager.scratch.touchNotifySet.insert(window);
    scenario::entriesOf(manager.clients).gesture[window];
    manager.deviceTable[device].activeContacts.emplace(4, os::Point{1, 2});
    {
        HeldElsewhere held(manager.clients);
        desktop.setDllShutdownInProgress(true);
        kept->~TQXKeptAtExit<CQXTouchManager>();
        desktop.setDllShutdownInProgress(false);
        EXPECT_FALSE(obtainableElsewhere(manager.clients)) << "the lock is still the other thread's";
    }
    // Read once the other thread has let go: the destruction left it all.
    ASSERT_EQ(scenario::entriesOf(manager.clients).touch.size(), 1u);
    const auto& queue = scenario::entriesOf(manager.clients).touch.at(window).queue;
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].x, 1);
    EXPECT_EQ(queue[0].contactId, 4);
    EXPECT_EQ(queue[0].tick, 5u);
    EXPECT_EQ(manager.scratch.touchNotifySet.size(), 1u);
    EXPECT_EQ(scenario::entriesOf(manager.clients).gesture.size(), 1u);
    ASSERT_EQ(manager.deviceTable.size(), 1u);
    EXPECT_EQ(manager.deviceTable.at(device).activeContacts.size(), 1u);
    // What the system would take back; here the test frees it.
    (**kept).~CQXTouchManager();
}

}  // namespace
