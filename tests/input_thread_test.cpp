// The input thread on the simulated desktop: its window and registration,
// its setup failures, the teardown, and how raw input reaches the decoders
// (seen in the touches that a window covering the screen receives).
#include "input/input_thread.h"

#include "input/input_pass_observer.h"
#include "input/raw_input_dispatch.h"
#include "platform/sim/raw_input_block.h"
#include "platform/sim/scenario/catalogue.h"
#include "platform/sim/scenario/reports.h"
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using qxtest::DesktopTest;
using scenario::Bytes;
using scenario::encodeReport0596;
using scenario::encodeReport0EEF;

const std::string reenumerating = "QXTOUCH: New device handle detected, trying to reenumerate the digitizer devices!\n";
const std::string shortRead = "GetRawInputData does not return correct size !\n";

sim::DeviceSpec touchScreen(std::uint32_t vendor, std::uint32_t product) {
    sim::DeviceSpec spec;
    spec.vendorId = vendor;
    spec.productId = product;
    spec.name = "\\\\?\\HID#VID_" + std::to_string(vendor) + "&PID_" + std::to_string(product) + "#1";
    return spec;
}

// A vendor-0x0EEF report with one touching contact (number 0 at raw 0x0123, 0x0456).
const Bytes report0EEF{0x01, 0x01, 0x01, 0x00, 0x23, 0x01, 0x56, 0x04, 0, 0, 0, 0};

// A report whose one contact, number n - 1, decodes to contact id n.
Bytes reportOfContact(std::uint8_t id) {
    return encodeReport0EEF({{static_cast<std::uint8_t>(id - 1), true, 0x100, 0x100}});
}

// What reached a window: device and contact id of each queued touch.
struct Decoded {
    os::DeviceHandle device;
    std::int32_t contactId;
    bool operator==(const Decoded& other) const { return device == other.device && contactId == other.contactId; }
};
void PrintTo(const Decoded& d, std::ostream* out) {
    *out << "{device 0x" << std::hex << os::handleValue(d.device) << std::dec << ", contact " << d.contactId << '}';
}

std::vector<Decoded> touchesOf(CQXTouchManager& manager, os::WindowHandle window) {
    const qxtest::TablesView view(manager);
    std::vector<Decoded> seen;
    const auto entry = manager.touchClients.find(window);
    if (entry == manager.touchClients.end()) return seen;
    for (const TouchPoint& t : entry->second.queue) seen.push_back(Decoded{os::DeviceHandle{t.device}, t.contactId});
    return seen;
}

// Three contacts of one 0x0EEF panel at one spot: put down, then lifted.
const Bytes threeDown = encodeReport0EEF({{0, true, 0x100, 0x100}, {1, true, 0x100, 0x100}, {2, true, 0x100, 0x100}});
const Bytes threeLifted =
    encodeReport0EEF({{0, false, 0x100, 0x100}, {1, false, 0x100, 0x100}, {2, false, 0x100, 0x100}});

class InputThreadTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        addPrimaryMonitor();
    }
    CQXTouchManager& manager = touchManager();
    std::vector<os::WindowHandle> inputWindows() const { return desktop.windowsOfClass(L"TEST_M_TOUCH"); }
    // Started as on a system that refuses device notifications (the first
    // registration fails, the library registers again without them): a
    // device plugged from now on stays unknown until its first report.
    void startWithoutDeviceNotifications() {
        desktop.arm(sim::Fault::registerRawInput);
        startLibrary();
        const auto registrations = desktop.rawInputRegistrations();
        ASSERT_EQ(registrations.size(), 1u);
        ASSERT_EQ(registrations[0].flags, 0x100u);
    }
    // A window over the whole monitor, registered for touches.
    os::WindowHandle screenWindow() {
        const os::WindowHandle window = makeWindow(os::Rect{0, 0, 1920, 1080});
        EXPECT_TRUE(qxTouchRegisterWindow(qxtest::qxWindow(window), false));
        return window;
    }
};

TEST_F(InputThreadTest, WithoutDigitizersTheLoopStillRuns) {
    startLibrary();
    EXPECT_EQ(output(), std::vector<std::string>{"Found 0 digitizers.\n"});
    const auto windows = inputWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(manager.inputWindow.load(), windows[0]);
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
        const qxtest::TablesView view(manager);
        view.manager.touchClients[client].queue.push_back(TouchPoint{1, 2, 3, 4, TOUCH_DOWN, 5});
        EXPECT_EQ(view.manager.deviceTable.size(), 1u);
    }
    EXPECT_TRUE(qxTouchDeinitialize());
    EXPECT_TRUE(manager.touchClients.empty());
    EXPECT_TRUE(manager.gestureClients.empty());
    EXPECT_TRUE(manager.touchNotifySet.empty());
    EXPECT_TRUE(manager.deviceTable.empty());
    EXPECT_EQ(manager.inputWindow.load(), os::nullWindow);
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
        const qxtest::TablesView view(manager);
        view.manager.touchClients[client].queue.push_back(TouchPoint{1, 2, 3, 4, TOUCH_DOWN, 5});
    }
    desktop.arm(c.fault, c.failures);
    ASSERT_TRUE(qxTouchInitialize());
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_TRUE(manager.inputThread.wait(0)) << "the thread has ended";
    EXPECT_EQ(output(), c.output);
    EXPECT_TRUE(inputWindows().empty());
    EXPECT_FALSE(desktop.classIsRegistered(L"TEST_M_TOUCH"));
    EXPECT_EQ(manager.inputWindow.load(), os::nullWindow);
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

TEST_F(InputThreadTest, DigitizerPluggedAfterTheStartIsFoundOnItsFirstReport) {
    const os::WindowHandle window = screenWindow();
    startWithoutDeviceNotifications();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    ASSERT_TRUE(desktop.sendReport(device, report0EEF));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(output(),
              (std::vector<std::string>{
                  "Found 0 digitizers.\n",
                  reenumerating,
                  "Found 1 digitizers.\n",
                  "1. vendor: 3823, product: 1, monitor: \\\\.\\DISPLAY1(0,0,1920,1080), orientation: 0 primary\n",
              }));
    EXPECT_EQ(touchesOf(manager, window), (std::vector<Decoded>{{device, 1}}));
}

TEST_F(InputThreadTest, EachFamilyGoesToItsOwnDecoderAndOtherVendorsToNone) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle a = desktop.plugDevice(touchScreen(0x0596, 1));
    const os::DeviceHandle b = desktop.plugDevice(touchScreen(0x0EEF, 1));
    const os::DeviceHandle other = desktop.plugDevice(touchScreen(0x1234, 1));
    startLibrary();
    desktop.clearDebugOutput();
    // Each report decodes only in its own family's layout: the 62-byte one
    // has no contact count at byte 1, the short one is too short for 0x0596.
    const Bytes ofA = encodeReport0596(19, {{2, true, 0x100, 0x100}});
    const Bytes ofB = reportOfContact(5);
    ASSERT_TRUE(desktop.sendReport(other, ofB));
    ASSERT_TRUE(desktop.sendReport(a, ofA));
    ASSERT_TRUE(desktop.sendReport(b, ofB));
    ASSERT_TRUE(desktop.sendReport(a, ofB));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager, window), (std::vector<Decoded>{{a, 3}, {b, 5}}));
    EXPECT_EQ(output(), std::vector<std::string>{}) << "known devices need no re-enumeration";
}

TEST_F(InputThreadTest, BatchedReportsAreEachDecodedInOrder) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    ASSERT_TRUE(desktop.sendReports(device, {reportOfContact(1), reportOfContact(2), reportOfContact(3)}));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager, window), (std::vector<Decoded>{{device, 1}, {device, 2}, {device, 3}}));
    // One notification per report: three passes, each of which queued a touch.
    std::size_t notifications = 0;
    for (const auto& posted : desktop.postedMessages()) notifications += posted.message == QXM_TOUCHDATA;
    EXPECT_EQ(notifications, 3u);
}

TEST_F(InputThreadTest, HandleStillUnknownAfterReenumerationIsDropped) {
    const os::WindowHandle window = screenWindow();
    startWithoutDeviceNotifications();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    // The re-enumeration cannot read the new device's information.
    desktop.arm(sim::Fault::deviceInfo);
    ASSERT_TRUE(desktop.sendReport(device, report0EEF));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager, window), std::vector<Decoded>{});
    // The next report of the handle tries again, and now finds it.
    ASSERT_TRUE(desktop.sendReport(device, report0EEF));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager, window), (std::vector<Decoded>{{device, 1}}));
    const auto lines = output();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), reenumerating), 2);
}

TEST_F(InputThreadTest, InputOfAnotherTypeIsIgnored) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    desktop.clearDebugOutput();
    desktop.clearPostedMessages();
    ASSERT_TRUE(desktop.sendNonHidInput(device, os::rimTypeKeyboard));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager, window), std::vector<Decoded>{});
    EXPECT_EQ(output(), std::vector<std::string>{});
    EXPECT_TRUE(desktop.postedMessages().empty());
}

TEST_F(InputThreadTest, ShortReadIsReportedAndOnlyWholeReportsAreHandedOn) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    desktop.clearDebugOutput();
    // Two reports of twelve bytes: 24 + 24 bytes in all; 40 read hold the first only.
    desktop.shortenNextRawInputRead(40);
    ASSERT_TRUE(desktop.sendReports(device, {reportOfContact(1), reportOfContact(2)}));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(output(), std::vector<std::string>{shortRead});
    EXPECT_EQ(touchesOf(manager, window), (std::vector<Decoded>{{device, 1}}));
}

TEST_F(InputThreadTest, ReadShorterThanTheHeaderExaminesNothing) {
    const os::WindowHandle window = screenWindow();
    startWithoutDeviceNotifications();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    desktop.clearDebugOutput();
    desktop.shortenNextRawInputRead(15);
    ASSERT_TRUE(desktop.sendReport(device, report0EEF));
    ASSERT_TRUE(desktop.waitUntilIdle());
    // Not even the unknown handle was looked at.
    EXPECT_EQ(output(), std::vector<std::string>{shortRead});
    EXPECT_EQ(touchesOf(manager, window), std::vector<Decoded>{});
}

TEST_F(InputThreadTest, MessageWhoseBufferCannotBeAllocatedIsDropped) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    desktop.arm(sim::Fault::heapAlloc);
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(1)));
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(2)));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager, window), (std::vector<Decoded>{{device, 2}}));
}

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
        // The thread is still there: the lifted slots end the contacts it
        // remembered, and the one it could not remember starts afresh.
        ASSERT_TRUE(desktop.sendReport(device, threeLifted));
        ASSERT_TRUE(desktop.waitUntilIdle());
        EXPECT_EQ(manager.deviceTable.at(device).activeContacts.size(), static_cast<std::size_t>(refused));
        manager.deviceTable.at(device).activeContacts.clear();
    }
    EXPECT_EQ(inputWindows().size(), 1u);
}

// Another program may post a close to the input window at any time; the
// window stays, the loop goes on and touches keep arriving.
TEST_F(InputThreadTest, CloseFromOutsideLeavesTheWindowAndTouchesArrive) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    const os::WindowHandle input = manager.inputWindow.load();
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(1)));
    ASSERT_TRUE(os::postMessageW(input, os::wmClose, 0, 0));
    ASSERT_TRUE(desktop.waitUntilIdle());
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(2)));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(inputWindows(), std::vector<os::WindowHandle>{input});
    EXPECT_FALSE(manager.inputThread.wait(0)) << "the thread still runs";
    EXPECT_EQ(touchesOf(manager, window), (std::vector<Decoded>{{device, 1}, {device, 2}}));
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
    ASSERT_TRUE(manager.inputThread.wait(os::infinite));
    EXPECT_TRUE(inputWindows().empty());
    EXPECT_FALSE(desktop.classIsRegistered(L"TEST_M_TOUCH"));
    EXPECT_EQ(manager.inputWindow.load(), os::nullWindow);
    EXPECT_TRUE(manager.touchClients.empty());
    EXPECT_TRUE(qxTouchDeinitialize());

    desktop.clearDebugOutput();
    const os::WindowHandle again = screenWindow();
    startLibrary();
    ASSERT_EQ(inputWindows().size(), 1u);
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(3)));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager, again), (std::vector<Decoded>{{device, 3}}));
    EXPECT_TRUE(touchesOf(manager, window).empty());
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
    const os::WindowHandle input = manager.inputWindow.load();
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(1)));
    ASSERT_TRUE(desktop.waitUntilIdle());

    desktop.arm(c.fault, sim::everyCall);
    for (std::uint8_t id = 2; id <= 4; ++id) desktop.sendReport(device, reportOfContact(id));
    ASSERT_TRUE(desktop.waitUntilIdle());
    desktop.disarm(c.fault);
    EXPECT_FALSE(manager.inputThread.wait(0)) << "the thread still runs";
    EXPECT_EQ(inputWindows(), std::vector<os::WindowHandle>{input});

    desktop.clearPostedMessages();
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(5)));
    ASSERT_TRUE(desktop.waitUntilIdle());
    std::vector<std::int32_t> contacts;
    for (const Decoded& d : touchesOf(manager, window)) contacts.push_back(d.contactId);
    EXPECT_EQ(contacts, c.contacts);
    std::size_t notices = 0;
    for (const auto& posted : desktop.postedMessages()) {
        if (posted.window == window && posted.message == QXM_TOUCHDATA && posted.delivered) ++notices;
    }
    EXPECT_EQ(notices, 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LastingFaultTest,
                         ::testing::Values(LastingFault{"posting", sim::Fault::postMessage, {1, 2, 3, 4, 5}},
                                           LastingFault{"heap blocks", sim::Fault::heapAlloc, {1, 5}},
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
    EXPECT_EQ(touchesOf(manager, above), (std::vector<Decoded>{{device, 1}}));
    EXPECT_EQ(touchesOf(manager, below), (std::vector<Decoded>{{device, 2}}));
    EXPECT_FALSE(manager.inputThread.wait(0)) << "the thread still runs";
}

// Records lost for lack of memory are counted and written once for the
// report, after the rest of it has been delivered.
TEST_F(InputThreadTest, RecordsLostToRefusedAllocationsAreWrittenOncePerReport) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    const std::vector<std::string> oneLost{"QXTOUCH - records dropped: out of memory (1)\n"};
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

// Records what the input thread showed it, one letter a call.
class PassLog final : public InputPassObserver {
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
    EXPECT_EQ(touchesOf(manager, window).size(), 4u);
}

// Every WM_INPUT whose block could be read is finished by DefRawInputProc,
// handed the block as read: one pointer, a count of 1 and a header of 16
// bytes, whether the input was decoded, ignored or of no digitizer at all.
enum class PassedOnInput { reports, keyboard, unknownDevice, noBuffer };

struct PassedOnCase {
    const char* what;
    const char* digitizer;             // from the scenario catalogue
    std::vector<std::size_t> samples;  // its sample reports, sent as one block
    PassedOnInput input;
};

class PassedOnTest : public InputThreadTest, public ::testing::WithParamInterface<PassedOnCase> {};

TEST_P(PassedOnTest, EachReadBlockIsPassedOnOnce) {
    const PassedOnCase& c = GetParam();
    const scenario::Digitizer& digitizer = scenario::digitizerNamed(c.digitizer);
    screenWindow();
    os::DeviceHandle device{};
    if (c.input != PassedOnInput::unknownDevice) device = desktop.plugDevice(digitizer.device);
    startLibrary();
    if (c.input == PassedOnInput::unknownDevice) {
        // Plugged after the start, and the re-enumeration cannot read it.
        device = desktop.plugDevice(digitizer.device);
        desktop.arm(sim::Fault::deviceInfo, sim::everyCall);
    }
    if (c.input == PassedOnInput::noBuffer) desktop.arm(sim::Fault::heapAlloc);

    std::vector<Bytes> reports;
    for (std::size_t i : c.samples) reports.push_back(digitizer.samples.at(i).bytes);
    Bytes block;
    if (c.input == PassedOnInput::keyboard) {
        ASSERT_TRUE(desktop.sendNonHidInput(device, os::rimTypeKeyboard));
        const Bytes keyboard(16, 0);  // RAWKEYBOARD, all zero
        sim::buildRawInputBlock(block, os::rimTypeKeyboard, device, os::rimInputSink, keyboard.data(), keyboard.size());
    } else {
        ASSERT_TRUE(desktop.sendReports(device, reports));
        block = sim::rawHidBlock(device, reports);
    }
    ASSERT_TRUE(desktop.waitUntilIdle());

    const std::vector<sim::DefRawInputProcCall> calls = desktop.defRawInputProcCalls();
    if (c.input == PassedOnInput::noBuffer) {
        EXPECT_TRUE(calls.empty()) << "nothing was read that could be passed on";
        return;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].count, 1);
    EXPECT_EQ(calls[0].headerSize, 16u);
    ASSERT_EQ(calls[0].blocks.size(), 1u);
    EXPECT_EQ(calls[0].blocks[0], block);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassedOnTest,
    ::testing::Values(
        PassedOnCase{"a 0x0EEF report", "panel0EEF", {0}, PassedOnInput::reports},
        PassedOnCase{"a 0x0596 report", "panel0596", {0}, PassedOnInput::reports},
        PassedOnCase{"two 0x0EEF reports batched", "panel0EEF", {0, 2}, PassedOnInput::reports},
        PassedOnCase{"three 0x0596 reports batched", "panel0596", {0, 1, 2}, PassedOnInput::reports},
        PassedOnCase{"a touch screen of another vendor", "otherVendor", {0}, PassedOnInput::reports},
        PassedOnCase{"keyboard input", "panel0EEF", {}, PassedOnInput::keyboard},
        PassedOnCase{"a device still unknown after re-enumerating", "panel0EEF", {0}, PassedOnInput::unknownDevice},
        PassedOnCase{"a block without a buffer to read it into", "panel0EEF", {0}, PassedOnInput::noBuffer}),
    qxtest::nameFromWhat<PassedOnCase>);

// Memory that runs out in one pass of a report costs only what that pass
// could not store: the rest of the report is delivered, and the loss is
// written once, after it.
struct PassLoss {
    const char* what;
    bool inLiftingReport;  // armed for the report that lifts the three contacts, else for the one that puts them down
    std::uint64_t holds;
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
        if (lifting == c.inLiftingReport) failing.emplace(c.refusals, 0, c.holds);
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

const std::string droppedOne = "QXTOUCH - records dropped: out of memory (1)\n";
constexpr int everyAllocation = 1 << 30;

INSTANTIATE_TEST_SUITE_P(
    Cases, PassLossTest,
    ::testing::Values(
        PassLoss{"routing of the second contact",
                 false,
                 qxtest::routingHold(2),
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
                 qxtest::trackingHold(2),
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
                 qxtest::classificationHold(3),
                 1,
                 {{1, TOUCH_DOWN}, {2, TOUCH_DOWN}, {3, TOUCH_DOWN}, {1, TOUCH_UP}, {2, TOUCH_UP}, {3, TOUCH_UP}},
                 {{1, GESTURE_END}, {2, GESTURE_BEGIN}, {2, GESTURE_END}, {3, GESTURE_BEGIN}, {3, GESTURE_END}},
                 {droppedOne}}),
    qxtest::nameFromWhat<PassLoss>);

TEST_F(InputThreadTest, OtherMessagesGetTheDefaultAnswer) {
    EXPECT_EQ(inputWindowProc(os::WindowHandle{0x1234}, os::wmNull, 0, 0), 0);
}

// ------------------------------------------------- blocks handed to dispatch

struct BlockCase {
    const char* name;
    std::uint32_t type;
    std::uint32_t sizeHid;
    std::uint32_t count;
    std::vector<Bytes> reports;
    std::size_t filled;                 // bytes of the block that were read; 0: all
    std::vector<std::int32_t> decoded;  // contact ids that reached the window
};

// The manager is the test's own, fed by dispatchRawInput directly.
class DispatchTest : public DesktopTest, public ::testing::WithParamInterface<BlockCase> {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        window = makeWindow(os::Rect{0, 0, 1920, 1080});
        DigitizerInfo& info = local.deviceTable[device];
        info.family = Family0EEF;
        info.monitorRect = os::Rect{0, 0, 1920, 1080};
        local.touchClients[window];
    }
    void dispatch(const Bytes& block, std::size_t filled) { dispatchRawInput(local, block.data(), filled); }

    const os::DeviceHandle device{0x10};
    CQXTouchManager local;
    os::WindowHandle window{};
};

TEST_P(DispatchTest, HandsOnOnlyWholeReports) {
    const BlockCase& c = GetParam();
    Bytes joined;
    for (const Bytes& r : c.reports) joined.insert(joined.end(), r.begin(), r.end());
    Bytes block;
    if (c.type == os::rimTypeHid) {
        sim::buildRawHidBlock(block, device, os::rimInputSink, c.sizeHid, c.count, joined.data(), joined.size());
    } else {
        sim::buildRawInputBlock(block, c.type, device, os::rimInputSink, joined.data(), joined.size());
    }
    dispatch(block, c.filled != 0 ? c.filled : block.size());
    std::vector<Decoded> expected;
    for (std::int32_t id : c.decoded) expected.push_back(Decoded{device, id});
    EXPECT_EQ(touchesOf(local, window), expected);
}

const std::vector<Bytes> oneReport{reportOfContact(1)};
const std::vector<Bytes> threeReports{reportOfContact(1), reportOfContact(2), reportOfContact(3)};

INSTANTIATE_TEST_SUITE_P(
    Blocks, DispatchTest,
    ::testing::Values(BlockCase{"OneReport", os::rimTypeHid, 12, 1, oneReport, 0, {1}},
                      BlockCase{"ThreeBatched", os::rimTypeHid, 12, 3, threeReports, 0, {1, 2, 3}},
                      BlockCase{"CountBeyondTheBytes", os::rimTypeHid, 12, 5, threeReports, 0, {1, 2, 3}},
                      BlockCase{"CountZero", os::rimTypeHid, 12, 0, oneReport, 0, {}},
                      BlockCase{"ReportSizeBeyondTheBytes", os::rimTypeHid, 20, 1, oneReport, 0, {}},
                      BlockCase{"ReportSizeZero", os::rimTypeHid, 0, 4, oneReport, 0, {}},
                      BlockCase{"CountTimesSizeOverflows32Bits", os::rimTypeHid, 0x80000000u, 2, threeReports, 0, {}},
                      BlockCase{"HugeCount", os::rimTypeHid, 12, 0xFFFFFFFFu, threeReports, 0, {1, 2, 3}},
                      BlockCase{"HeaderOnly", os::rimTypeHid, 12, 1, oneReport, 16, {}},
                      BlockCase{"OneSizeFieldShort", os::rimTypeHid, 12, 1, oneReport, 23, {}},
                      BlockCase{"SecondReportCutShort", os::rimTypeHid, 12, 2, threeReports, 24 + 12 + 11, {1}},
                      BlockCase{"InputOfAnotherType", os::rimTypeMouse, 12, 1, oneReport, 0, {}}),
    [](const ::testing::TestParamInfo<BlockCase>& param) { return std::string(param.param.name); });

TEST_F(DesktopTest, DispatchIgnoresKnownDevicesOfOtherVendors) {
    const os::DeviceHandle device{0x10};
    CQXTouchManager local;
    DigitizerInfo& info = local.deviceTable[device];
    info.family = FamilyNone;
    info.monitorRect = os::Rect{0, 0, 1920, 1080};
    const os::WindowHandle window = makeWindow(os::Rect{0, 0, 1920, 1080});
    local.touchClients[window];
    const Bytes block = sim::rawHidBlock(device, {reportOfContact(1)});
    dispatchRawInput(local, block.data(), block.size());
    EXPECT_EQ(touchesOf(local, window), std::vector<Decoded>{});
    EXPECT_EQ(local.deviceTable.size(), 1u);
    EXPECT_TRUE(desktop.postedMessages().empty());
}

}  // namespace
