// Faults while reports flow through the input thread: allocations refused,
// posts, heap blocks and monitor information failing for a while, a window
// destroyed between reports. The thread lives on, what it could not store is
// lost and said to be once, and delivery resumes.
#include "input_thread_fixture.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using inputtest::Bytes;
using inputtest::Decoded;
using inputtest::DesktopTest;
using inputtest::InputThreadTest;
using inputtest::reportOfContact;
using inputtest::threeDown;
using inputtest::threeLifted;
using inputtest::touchesOf;
using inputtest::touchScreen;

TEST_F(InputThreadTest, RefusedAllocationsOnTheInputThreadLoseOneRecordAndTheThreadLivesOn) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    for (int skip = 0; skip < 8; ++skip) {
        SCOPED_TRACE("allocations let through first: " + std::to_string(skip));
        qxTouchDefTouchProc(qxtest::qxWindow(window));
        int refused = 0;
        {
            const qxtest::FailingAllocationsElsewhere failing(1, skip);
            ASSERT_TRUE(desktop.sendReport(device, threeDown));
            ASSERT_TRUE(desktop.waitUntilIdle());
            refused = failing.refused();
        }
        EXPECT_EQ(qxTouchGetTouchCount(qxtest::qxWindow(window)), refused != 0 ? 2u : 3u);
        // The thread is still there, and a down whose record was lost is
        // remembered all the same (remembering one takes no memory): the
        // lifted slots end all three contacts.
        ASSERT_TRUE(desktop.sendReport(device, threeLifted));
        ASSERT_TRUE(desktop.waitUntilIdle());
        EXPECT_TRUE(manager.deviceTable.at(device).activeContacts.empty());
    }
    EXPECT_EQ(inputWindows().size(), 1u);
}

// A fault that lasts while reports flow: the thread lives on, what was
// queued before stays as it was, and delivery resumes once the fault ends.
struct LastingFault {
    const char* what;
    sim::Fault fault;
    std::vector<std::int32_t> contacts;  // ids queued for the window at the end
};

class LastingFaultTest : public InputThreadTest, public ::testing::WithParamInterface<LastingFault> {};

TEST_P(LastingFaultTest, ThreadLivesOnAndDeliveryResumesAfterIt) {
    const LastingFault& c = GetParam();
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    const os::WindowHandle input = manager.input.inputWindow.load();
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(1)));
    ASSERT_TRUE(desktop.waitUntilIdle());

    desktop.arm(c.fault, sim::everyCall);
    for (std::uint8_t id = 2; id <= 4; ++id) desktop.sendReport(device, reportOfContact(id));
    ASSERT_TRUE(desktop.waitUntilIdle());
    desktop.disarm(c.fault);
    EXPECT_FALSE(manager.lifecycle.thread().wait(0)) << "the thread still runs";
    EXPECT_EQ(inputWindows(), std::vector<os::WindowHandle>{input});

    desktop.clearPostedMessages();
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(5)));
    ASSERT_TRUE(desktop.waitUntilIdle());
    std::vector<std::int32_t> contacts;
    for (const Decoded& d : touchesOf(manager.clients, window)) contacts.push_back(d.contactId);
    EXPECT_EQ(contacts, c.contacts);
    std::size_t notices = 0;
    for (const auto& posted : desktop.postedMessages()) {
        if (posted.window == window && posted.message == QXM_TOUCHDATA && posted.delivered) ++notices;
    }
    EXPECT_EQ(notices, 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LastingFaultTest,
                         ::testing::Values(LastingFault{"posting", sim::Fault::postMessage, {1, 2, 3, 4, 5}},
                                           // The block the first report was read into serves the next ones: a heap
                                           // that refuses every block loses no report of that size.
                                           LastingFault{"heap blocks", sim::Fault::heapAlloc, {1, 2, 3, 4, 5}},
                                           LastingFault{"monitor info", sim::Fault::monitorInfo, {1, 2, 3, 4, 5}}),
                         qxtest::nameFromWhat<LastingFault>);

// A registered window destroyed between two reports: its records stay where
// they were, and the next report goes to the window now under the contact.
TEST_F(InputThreadTest, WindowDestroyedBetweenReportsLeavesTheOthersServed) {
    const os::WindowHandle below = screenWindow();
    const os::WindowHandle above = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(1)));
    ASSERT_TRUE(desktop.waitUntilIdle());
    ASSERT_TRUE(os::destroyWindow(above));
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(2)));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager.clients, above), (std::vector<Decoded>{{device, 1}}));
    EXPECT_EQ(touchesOf(manager.clients, below), (std::vector<Decoded>{{device, 2}}));
    EXPECT_FALSE(manager.lifecycle.thread().wait(0)) << "the thread still runs";
}

// Records lost for lack of memory are counted and written once for the
// report, after the rest of it has been delivered.
TEST_F(InputThreadTest, RecordsLostToRefusedAllocationsAreWrittenOncePerReport) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    const std::vector<std::string> oneLost{"QXTOUCH: records dropped: out of memory (1)\n"};
    int refusals = 0;
    for (int skip = 0; skip < 8; ++skip) {
        SCOPED_TRACE("allocations let through first: " + std::to_string(skip));
        qxTouchDefTouchProc(qxtest::qxWindow(window));
        desktop.clearDebugOutput();
        int refused = 0;
        {
            const qxtest::FailingAllocationsElsewhere failing(1, skip);
            ASSERT_TRUE(desktop.sendReport(device, threeDown));
            ASSERT_TRUE(desktop.waitUntilIdle());
            refused = failing.refused();
        }
        refusals += refused;
        EXPECT_EQ(output(), refused != 0 ? oneLost : std::vector<std::string>{});
        EXPECT_EQ(qxTouchGetTouchCount(qxtest::qxWindow(window)), refused != 0 ? 2u : 3u);
        desktop.clearDebugOutput();
        ASSERT_TRUE(desktop.sendReport(device, threeLifted));
        ASSERT_TRUE(desktop.waitUntilIdle());
        EXPECT_EQ(output(), std::vector<std::string>{}) << "written for the report that lost records only";
        manager.deviceTable.at(device).activeContacts.clear();
    }
    EXPECT_NE(refusals, 0) << "no allocation was refused at all";
}

// Memory that runs out in one stage of a report (the routing or the tracking
// of one contact, the classification) costs only what that stage could not
// store: the rest of the report is delivered, and the loss is
// written once, after it.
struct PassLoss {
    const char* what;
    bool inLiftingReport;  // armed for the report that lifts the three contacts, else for the one that puts them down
    ReportStagePosition stage;
    int refusals;
    std::vector<std::pair<std::int32_t, std::int32_t>> touches;   // contact id, state
    std::vector<std::pair<std::int32_t, std::int32_t>> gestures;  // contact id, phase
    std::vector<std::string> output;
};

class PassLossTest : public InputThreadTest, public ::testing::WithParamInterface<PassLoss> {};

TEST_P(PassLossTest, RestOfTheReportIsDeliveredAndTheLossWrittenOnce) {
    const PassLoss& c = GetParam();
    const os::WindowHandle window = screenWindow();
    ASSERT_TRUE(qxTouchRegisterWindow(qxtest::qxWindow(window), true));
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    desktop.clearDebugOutput();
    int refused = 0;
    for (const bool lifting : {false, true}) {
        std::optional<qxtest::FailingAllocationsElsewhere> failing;
        if (lifting == c.inLiftingReport) failing.emplace(c.refusals, 0, c.stage);
        ASSERT_TRUE(desktop.sendReport(device, lifting ? threeLifted : threeDown));
        ASSERT_TRUE(desktop.waitUntilIdle());
        if (failing) refused = failing->refused();
    }
    EXPECT_NE(refused, 0) << "no allocation was refused";
    EXPECT_EQ(output(), c.output);
    std::vector<std::pair<std::int32_t, std::int32_t>> touches, gestures;
    TouchPoint records[8]{};
    for (std::uint32_t i = 0, n = qxTouchGetTouches(qxtest::qxWindow(window), records, 8); i < n; ++i) {
        touches.emplace_back(records[i].contactId, records[i].state);
    }
    GestureEvent events[8]{};
    for (std::uint32_t i = 0, n = qxTouchGetGestures(qxtest::qxWindow(window), events, 8); i < n; ++i) {
        gestures.emplace_back(events[i].contactId, events[i].phase);
    }
    EXPECT_EQ(touches, c.touches);
    EXPECT_EQ(gestures, c.gestures);
}

const std::string droppedOne = "QXTOUCH: records dropped: out of memory (1)\n";
constexpr int everyAllocation = 1 << 30;

INSTANTIATE_TEST_SUITE_P(
    Cases, PassLossTest,
    ::testing::Values(
        PassLoss{"routing of the second contact",
                 false,
                 qxtest::routingOf(2),
                 everyAllocation,
                 {{1, TOUCH_DOWN}, {3, TOUCH_DOWN}, {1, TOUCH_UP}, {2, TOUCH_UP}, {3, TOUCH_UP}},
                 {{1, GESTURE_BEGIN},
                  {1, GESTURE_END},
                  {2, GESTURE_BEGIN},
                  {2, GESTURE_END},
                  {3, GESTURE_BEGIN},
                  {3, GESTURE_END}},
                 {droppedOne}},
        // A lost sample is lost like a record: the stroke of contact 2 is its up alone.
        PassLoss{"tracking of the second contact",
                 false,
                 qxtest::trackingOf(2),
                 everyAllocation,
                 {{1, TOUCH_DOWN}, {2, TOUCH_DOWN}, {3, TOUCH_DOWN}, {1, TOUCH_UP}, {2, TOUCH_UP}, {3, TOUCH_UP}},
                 {{1, GESTURE_BEGIN},
                  {1, GESTURE_END},
                  {2, GESTURE_BEGIN},
                  {2, GESTURE_END},
                  {3, GESTURE_BEGIN},
                  {3, GESTURE_END}},
                 {droppedOne}},
        PassLoss{"the first allocation of classification",
                 true,
                 qxtest::classification,
                 1,
                 {{1, TOUCH_DOWN}, {2, TOUCH_DOWN}, {3, TOUCH_DOWN}, {1, TOUCH_UP}, {2, TOUCH_UP}, {3, TOUCH_UP}},
                 {{1, GESTURE_END}, {2, GESTURE_BEGIN}, {2, GESTURE_END}, {3, GESTURE_BEGIN}, {3, GESTURE_END}},
                 {droppedOne}}),
    qxtest::nameFromWhat<PassLoss>);

}  // namespace
