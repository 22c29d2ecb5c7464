// Finding the touch screens among the raw-input devices, their family and
// their monitor.
#include "devices/digitizer_enumeration.h"

#include "input/device_change.h"
#include "input/device_upkeep.h"
#include "input/raw_input_dispatch.h"
#include "platform/sim/raw_input_block.h"
#include "scenario/reports.h"
#include "test_support.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;

// Runs enumerateDigitizers and ensureDigitizerKnown directly against the simulated desktop and
// checks the table of touch screens they build. A test plugs devices, calls one of the two with a
// manager that is never started, and then reads manager.deviceTable or the debugger output.
// Contacts are written into the table by hand, so that a second enumeration shows which survive
// and which are ended with an up in a registered window's queue. Faults are armed just before the
// call that should meet them, since an earlier enumeration often has to succeed first. The key
// below holds the pen settings, where a value named "20-" plus the device name gives the monitor.
const wchar_t digimon[] = L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon";

// Leaves the type, usage page and usage at their defaults, which is what makes the device count as
// a touch screen. The filter test relies on this: it changes one of those fields to get a device
// that must be left out.
sim::DeviceSpec touchScreen(std::uint32_t vendor, std::uint32_t product, std::string name) {
    sim::DeviceSpec spec;
    spec.vendorId = vendor;
    spec.productId = product;
    spec.versionNumber = 0x0100;
    spec.name = std::move(name);
    return spec;
}

// Two monitors stacked: the primary 1920 x 1080 at (0, 0), the second right below it.
class EnumerationTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        sim::MonitorSpec top;
        top.deviceName = L"\\\\.\\DISPLAY1";
        top.rect = os::Rect{0, 0, 1920, 1080};
        top.primary = true;
        desktop.addMonitor(top);
        sim::MonitorSpec below;
        below.deviceName = L"\\\\.\\DISPLAY2";
        below.rect = os::Rect{0, 1080, 1920, 2160};
        desktop.addMonitor(below);
    }
    scenario::LibraryState manager;

    // A window of the test's manager registered for touches (the manager is
    // not started: its tables are the test's own). Its client area is the
    // whole window, 300 x 200 at (100, 100).
    os::WindowHandle touchWindow() {
        const os::WindowHandle window = makeWindow(os::Rect{100, 100, 400, 300});
        scenario::entriesOf(manager.clients).touch[window];
        return window;
    }
    std::vector<std::string> queued(os::WindowHandle window) {
        std::vector<std::string> touches;
        for (const TouchPoint& t : scenario::entriesOf(manager.clients).touch.at(window).queue)
            touches.push_back(shown(t));
        return touches;
    }
    static std::string shown(const TouchPoint& t) {
        return "(" + std::to_string(t.x) + "," + std::to_string(t.y) + ") device " + std::to_string(t.device) +
               " contact " + std::to_string(t.contactId) + " state " + std::to_string(t.state) + " tick " +
               std::to_string(t.tick);
    }
};

// One panel, plugged in alone. With inRegistry set, the pen settings point it to DISPLAY2 while
// the fallback is DISPLAY1, so the monitor found tells whether the registry was followed.
struct FamilyCase {
    const char* what;
    std::uint32_t vendor;
    std::uint32_t product;
    bool inRegistry;
    DigitizerFamily family;
    const char* monitor;  // empty: not mapped
};

class FamilyTest : public EnumerationTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(FamilyTest, FamilyAndMonitorFollowFromTheIdentity) {
    const FamilyCase& c = GetParam();
    const std::string name = "\\\\?\\HID#VID_XXXX&PID_YYYY#1&2&3#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    if (c.inRegistry) {
        desktop.setRegistryString(os::hkeyLocalMachine, digimon,
                                  L"20-\\\\?\\HID#VID_XXXX&PID_YYYY#1&2&3#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                                  L"\\\\.\\DISPLAY2");
    }
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(c.vendor, c.product, name));
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    ASSERT_EQ(manager.deviceTable.count(device), 1u);
    const DigitizerInfo& info = manager.deviceTable.at(device);
    EXPECT_EQ(info.family, c.family);
    EXPECT_EQ(info.vendorId, c.vendor);
    EXPECT_EQ(info.productId, c.product);
    EXPECT_EQ(info.versionNumber, 0x0100u);
    EXPECT_EQ(info.deviceName, name);
    EXPECT_EQ(info.monitorName, c.monitor);
    EXPECT_TRUE(info.activeContacts.empty());
    const std::string m = c.monitor;
    const os::Rect expected = m.empty()                ? os::Rect{0, 0, 0, 0}
                              : m == "\\\\.\\DISPLAY1" ? os::Rect{0, 0, 1920, 1080}
                                                       : os::Rect{0, 1080, 1920, 2160};
    EXPECT_EQ(info.monitorRect.left, expected.left);
    EXPECT_EQ(info.monitorRect.top, expected.top);
    EXPECT_EQ(info.monitorRect.right, expected.right);
    EXPECT_EQ(info.monitorRect.bottom, expected.bottom);
    EXPECT_EQ(info.isPrimary, m == "\\\\.\\DISPLAY1");
    EXPECT_EQ(info.orientation, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FamilyTest,
    ::testing::Values(
        FamilyCase{"0x0596 any product: (0, 0)", 0x0596, 0x0001, false, Family0596, "\\\\.\\DISPLAY1"},
        FamilyCase{"0x0596 product 0x0504: (0, 1080)", 0x0596, 0x0504, false, Family0596, "\\\\.\\DISPLAY2"},
        FamilyCase{"0x0596 ignores the registry", 0x0596, 0x0001, true, Family0596, "\\\\.\\DISPLAY1"},
        FamilyCase{"0x0EEF not in the registry: (0, 0)", 0x0EEF, 0x0001, false, Family0EEF, "\\\\.\\DISPLAY1"},
        FamilyCase{"0x0EEF named in the registry: (0, 1080)", 0x0EEF, 0x0001, true, Family0EEF, "\\\\.\\DISPLAY2"},
        FamilyCase{"0x0EEF product 0x0504 is no special case", 0x0EEF, 0x0504, false, Family0EEF, "\\\\.\\DISPLAY1"},
        FamilyCase{"another vendor is entered but not mapped", 0x1234, 0x0504, true, FamilyNone, ""}),
    qxtest::nameFromWhat<FamilyCase>);

TEST_F(EnumerationTest, OnlyTouchScreenCollectionsOfHidDevicesAreEntered) {
    sim::DeviceSpec pen = touchScreen(0x0EEF, 1, "pen");
    pen.usage = 0x02;
    sim::DeviceSpec otherDigitizerUsage = touchScreen(0x0EEF, 1, "touch pad");
    otherDigitizerUsage.usage = 0x05;
    sim::DeviceSpec otherPage = touchScreen(0x0EEF, 1, "consumer");
    otherPage.usagePage = 0x0C;
    sim::DeviceSpec mouse = touchScreen(0, 0, "mouse");
    mouse.type = os::rimTypeMouse;
    sim::DeviceSpec keyboard = touchScreen(0, 0, "keyboard");
    keyboard.type = os::rimTypeKeyboard;
    desktop.plugDevice(pen);
    desktop.plugDevice(otherDigitizerUsage);
    desktop.plugDevice(otherPage);
    desktop.plugDevice(mouse);
    desktop.plugDevice(keyboard);
    const os::DeviceHandle screen = desktop.plugDevice(touchScreen(0x0596, 1, "screen"));
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    ASSERT_EQ(manager.deviceTable.size(), 1u);
    EXPECT_EQ(manager.deviceTable.begin()->first, screen);
}

TEST_F(EnumerationTest, NoDevicesGiveAnEmptyTable) {
    EXPECT_TRUE(enumerateDigitizers(manager.input));
    EXPECT_TRUE(manager.deviceTable.empty());
}

TEST_F(EnumerationTest, ReenumerationKeepsTheContactsOfDevicesStillListed) {
    const os::DeviceHandle kept = desktop.plugDevice(touchScreen(0x0EEF, 1, "a"));
    const os::DeviceHandle removed = desktop.plugDevice(touchScreen(0x0596, 1, "b"));
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    manager.deviceTable[kept].activeContacts = {{1, os::Point{10, 20}}, {2, os::Point{30, 40}}};
    desktop.unplugDevice(removed);
    const os::DeviceHandle added = desktop.plugDevice(touchScreen(0x0596, 0x0504, "c"));
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    EXPECT_EQ(manager.deviceTable.size(), 2u);
    EXPECT_EQ(manager.deviceTable.count(removed), 0u);
    EXPECT_EQ(manager.deviceTable.count(added), 1u);
    const ActiveContacts& active = manager.deviceTable.at(kept).activeContacts;
    EXPECT_EQ(qxtest::contactPositions(active), (std::vector<qxtest::ContactPosition>{{1, 10, 20}, {2, 30, 40}}));
    EXPECT_TRUE(manager.deviceTable.at(added).activeContacts.empty());
}

TEST_F(EnumerationTest, ContactsOfADeviceGoneFromTheListGetTheirUps) {
    const os::WindowHandle window = touchWindow();
    const os::DeviceHandle kept = desktop.plugDevice(touchScreen(0x0EEF, 1, "a"));
    const os::DeviceHandle gone = desktop.plugDevice(touchScreen(0x0596, 1, "b"));
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    manager.deviceTable[kept].activeContacts = {{1, os::Point{110, 120}}};
    // The second lies right of and below the window: its up is clamped.
    manager.deviceTable[gone].activeContacts = {{2, os::Point{150, 160}}, {5, os::Point{900, 900}}};
    desktop.unplugDevice(gone);
    desktop.setTickCount(7000);
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    EXPECT_EQ(queued(window),
              (std::vector<std::string>{
                  "(50,60) device " + std::to_string(os::handleValue(gone)) + " contact 2 state 4 tick 7000",
                  "(300,200) device " + std::to_string(os::handleValue(gone)) + " contact 5 state 4 tick 7000",
              }));
    EXPECT_EQ(qxtest::contactIds(manager.deviceTable.at(kept).activeContacts), std::set<std::int32_t>{1});
}

// Every way the device list can fail leaves an empty table and false.
struct ListFailure {
    const char* what;
    sim::Fault fault;
};

class ListFailureTest : public EnumerationTest, public ::testing::WithParamInterface<ListFailure> {};

TEST_P(ListFailureTest, EmptiesTheTableAndEndsEveryContact) {
    const os::WindowHandle window = touchWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1, "a"));
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    manager.deviceTable[device].activeContacts = {{3, os::Point{200, 150}}};
    desktop.setTickCount(4000);
    desktop.arm(GetParam().fault);
    EXPECT_FALSE(enumerateDigitizers(manager.input));
    EXPECT_TRUE(manager.deviceTable.empty());
    EXPECT_EQ(output(), std::vector<std::string>{});
    // An empty table holds no contact: the one that was down has come up.
    EXPECT_EQ(queued(window), (std::vector<std::string>{"(100,50) device " + std::to_string(os::handleValue(device)) +
                                                        " contact 3 state 4 tick 4000"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ListFailureTest,
                         ::testing::Values(ListFailure{"count query", sim::Fault::deviceListCount},
                                           ListFailure{"no memory for the list", sim::Fault::heapAlloc}),
                         [](const ::testing::TestParamInfo<ListFailure>& param) {
                             // The test name comes from the row's position, so the count failure
                             // has to stay first.
                             return std::string(param.index == 0 ? "count" : "memory");
                         });

TEST_F(EnumerationTest, DeviceArrivingBetweenTheTwoReadsFailsWithoutRetry) {
    desktop.plugDevice(touchScreen(0x0EEF, 1, "a"));
    desktop.plugOnNextDeviceCount(touchScreen(0x0596, 1, "late"));
    EXPECT_FALSE(enumerateDigitizers(manager.input));
    EXPECT_TRUE(manager.deviceTable.empty());
    // The next enumeration finds both.
    EXPECT_TRUE(enumerateDigitizers(manager.input));
    EXPECT_EQ(manager.deviceTable.size(), 2u);
}

TEST_F(EnumerationTest, DeviceWhoseInformationCannotBeReadIsSkipped) {
    desktop.plugDevice(touchScreen(0x0EEF, 1, "unreadable"));
    const os::DeviceHandle readable = desktop.plugDevice(touchScreen(0x0596, 1, "readable"));
    desktop.arm(sim::Fault::deviceInfo);
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    ASSERT_EQ(manager.deviceTable.size(), 1u);
    EXPECT_EQ(manager.deviceTable.begin()->first, readable);
}

TEST_F(EnumerationTest, DeviceWhoseNameCannotBeReadIsEnteredWithAnEmptyName) {
    // The registry names every 0x0EEF device here; a nameless one must not match it.
    desktop.setRegistryString(os::hkeyLocalMachine, digimon, L"20-anything", L"\\\\.\\DISPLAY2");
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1, "\\\\?\\HID#anything"));
    desktop.arm(sim::Fault::deviceName);
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    ASSERT_EQ(manager.deviceTable.count(device), 1u);
    EXPECT_EQ(manager.deviceTable.at(device).deviceName, "");
    EXPECT_EQ(manager.deviceTable.at(device).monitorName, "\\\\.\\DISPLAY1");
}

TEST_F(EnumerationTest, DeviceNameBufferThatCannotBeAllocatedGivesAnEmptyName) {
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0596, 1, "\\\\?\\HID#x"));
    // The list room is the first block, the name bytes the second.
    desktop.arm(sim::Fault::heapAlloc, 1, 1);
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    EXPECT_EQ(manager.deviceTable.at(device).deviceName, "");
}

TEST_F(EnumerationTest, MonitorThatCannotBeReadLeavesTheInitialValues) {
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0596, 1, "a"));
    desktop.arm(sim::Fault::monitorInfo);
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    const DigitizerInfo& info = manager.deviceTable.at(device);
    EXPECT_EQ(info.family, Family0596);
    EXPECT_EQ(info.monitorName, "");
    EXPECT_EQ(info.monitorRect.right, 0);
}

TEST_F(EnumerationTest, MemoryRunningOutAnywhereGivesACompleteTableOrAnEmptyOne) {
    const os::DeviceHandle device =
        desktop.plugDevice(touchScreen(0x0596, 1, "\\\\?\\HID#a-name-long-enough-to-need-the-heap"));
    // Each pass refuses one allocation further in, until one runs through.
    for (int skip = 0;; ++skip) {
        SCOPED_TRACE("allocation refused after " + std::to_string(skip));
        bool enumerated = false;
        int refused = 0;
        {
            const qxtest::FailingAllocations failing(1, skip);
            enumerated = enumerateDigitizers(manager.input);
            refused = failing.refused();
        }
        if (enumerated) {
            ASSERT_EQ(manager.deviceTable.size(), 1u);
            EXPECT_EQ(manager.deviceTable.at(device).deviceName, "\\\\?\\HID#a-name-long-enough-to-need-the-heap");
            EXPECT_EQ(manager.deviceTable.at(device).monitorName, "\\\\.\\DISPLAY1");
        } else {
            EXPECT_TRUE(manager.deviceTable.empty());
        }
        if (refused == 0) {
            EXPECT_TRUE(enumerated);
            break;
        }
        ASSERT_LT(skip, 1000);
    }
}

// -------------------------------------------------------- ensureDigitizerKnown

const std::string reenumerating = "QXTOUCH: New device handle detected, trying to reenumerate the digitizer devices!\n";

TEST_F(EnumerationTest, KnownHandleNeedsNoReenumeration) {
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0596, 1, "a"));
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    manager.deviceTable[device].activeContacts = {{3, os::Point{0, 0}}};
    EXPECT_TRUE(ensureDigitizerKnown(manager.input, device));
    EXPECT_EQ(output(), std::vector<std::string>{});
    EXPECT_EQ(manager.deviceTable.at(device).activeContacts.size(), 1u);
}

TEST_F(EnumerationTest, NewHandleReenumeratesAndReports) {
    const os::DeviceHandle first = desktop.plugDevice(touchScreen(0x0596, 1, "a"));
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    manager.deviceTable[first].activeContacts = {{1, os::Point{5, 6}}};
    const os::DeviceHandle plugged = desktop.plugDevice(touchScreen(0x1234, 7, "b"));
    EXPECT_TRUE(ensureDigitizerKnown(manager.input, plugged));
    EXPECT_EQ(output(),
              (std::vector<std::string>{
                  reenumerating,
                  "Found 2 digitizers.\n",
                  "1. vendor: 1430, product: 1, monitor: \\\\.\\DISPLAY1(0,0,1920,1080), orientation: 0 primary\n",
                  "2. vendor: 4660, product: 7, monitor: (0,0,0,0), orientation: 0\n",
              }));
    // A contact held down on the other digitizer goes on as it was.
    EXPECT_EQ(qxtest::contactIds(manager.deviceTable.at(first).activeContacts), std::set<std::int32_t>{1});
}

TEST_F(EnumerationTest, HandleStillUnknownAfterReenumerationIsRefusedEachTime) {
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    const os::DeviceHandle stranger{0x4242};
    EXPECT_FALSE(ensureDigitizerKnown(manager.input, stranger));
    EXPECT_FALSE(ensureDigitizerKnown(manager.input, stranger));
    EXPECT_EQ(output(), (std::vector<std::string>{reenumerating, "Found 0 digitizers.\n", reenumerating,
                                                  "Found 0 digitizers.\n"}));
}

// ------------------------------------------------ a device the table leaves out

// A device that the device list names and the enumeration does not enter.
struct LeftOutCase {
    const char* what;
    sim::DeviceSpec device;
};

sim::DeviceSpec leftOutDevice(std::uint32_t type, std::uint16_t usagePage, std::uint16_t usage) {
    sim::DeviceSpec spec = touchScreen(0x0596, 1, "\\\\?\\HID#left-out");
    spec.type = type;
    spec.usagePage = usagePage;
    spec.usage = usage;
    return spec;
}

class LeftOutTest : public EnumerationTest, public ::testing::WithParamInterface<LeftOutCase> {};

// What one step made the library do: how often it called GetRawInputDeviceList
// (an enumeration calls it twice: the count, then the list) and its debugger lines.
struct LeftOutStep {
    const char* what;
    std::function<void()> step;
    std::uint64_t listCalls;
    std::vector<std::string> lines;
};

TEST_P(LeftOutTest, ItsReportsReadTheDeviceListAgainOnlyAfterADeviceChange) {
    const os::DeviceHandle panel = desktop.plugDevice(touchScreen(0x0596, 1, "a"));
    const os::DeviceHandle leftOut = desktop.plugDevice(GetParam().device);
    ASSERT_TRUE(enumerateDigitizers(manager.input));
    const std::vector<std::uint8_t> block =
        sim::rawHidBlock(leftOut, {scenario::encodeReport0596(19, {{0, true, 0x4000, 0x4000}})});
    const auto report = [&] { dispatchRawInput(manager.input, block.data(), block.size()); };
    const std::string panelLine =
        "1. vendor: 1430, product: 1, monitor: \\\\.\\DISPLAY1(0,0,1920,1080), orientation: 0 primary\n";
    const std::string lateLine = "2. vendor: 4660, product: 7, monitor: (0,0,0,0), orientation: 0\n";
    os::DeviceHandle late{};

    const std::vector<LeftOutStep> steps = {
        {"three of its reports",
         [&] {
             for (int i = 0; i < 3; ++i) report();
         },
         0,
         {}},
        {"another device arrives",
         [&] {
             late = desktop.plugDevice(touchScreen(0x1234, 7, "b"));
             handleDeviceChange(manager.input, os::gidcArrival, late);
         },
         2,
         {reenumerating, "Found 2 digitizers.\n", panelLine, lateLine}},
        {"its report after the arrival", report, 0, {}},
        {"its own arrival",
         [&] { handleDeviceChange(manager.input, os::gidcArrival, leftOut); },
         2,
         {reenumerating, "Found 2 digitizers.\n", panelLine, lateLine}},
        {"its report after its arrival", report, 0, {}},
        {"its removal",
         [&] {
             desktop.unplugDevice(leftOut);
             handleDeviceChange(manager.input, os::gidcRemoval, leftOut);
         },
         0,
         {}},
        {"a report of its handle, no longer listed",
         report,
         2,
         {reenumerating, "Found 2 digitizers.\n", panelLine, lateLine}},
    };
    for (const LeftOutStep& s : steps) {
        SCOPED_TRACE(s.what);
        desktop.clearDebugOutput();
        desktop.resetServiceCalls();
        s.step();
        EXPECT_EQ(desktop.serviceCalls(sim::Service::getRawInputDeviceList), s.listCalls);
        EXPECT_EQ(output(), s.lines);
    }
    EXPECT_EQ(manager.deviceTable.count(leftOut), 0u);
    EXPECT_EQ(manager.deviceTable.count(panel), 1u);
}

INSTANTIATE_TEST_SUITE_P(Devices, LeftOutTest,
                         ::testing::Values(LeftOutCase{"a HID collection that is no touch screen",
                                                       leftOutDevice(os::rimTypeHid, 0x01, 0x06)},
                                           LeftOutCase{"a touch screen the device list calls a mouse",
                                                       leftOutDevice(os::rimTypeMouse, 0x0D, 0x04)}),
                         qxtest::nameFromWhat<LeftOutCase>);

TEST_F(EnumerationTest, FailedReenumerationWritesNoReport) {
    desktop.arm(sim::Fault::deviceListCount);
    EXPECT_FALSE(ensureDigitizerKnown(manager.input, os::DeviceHandle{0x4242}));
    EXPECT_EQ(output(), std::vector<std::string>{reenumerating});
}

}  // namespace
