// The display changing while the library runs: a rotation, a new
// resolution or a monitor's new mode reaches the input window as
// WM_DISPLAYCHANGE, every digitizer is placed again, and the stroke in
// progress goes on by the new placement.
#include "scenario/catalogue.h"
#include "test_support.h"

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;
using qxtest::qxWindow;
using scenario::Contact;

// Three eighths across and a quarter down, of full scale 0x8000.
constexpr std::uint16_t rawX = 0x3000;
constexpr std::uint16_t rawY = 0x2000;

scenario::Bytes contactAt(bool touching) { return scenario::encodeReport0596(19, {Contact{0, touching, rawX, rawY}}); }

struct Landing {
    std::int32_t x;
    std::int32_t y;
    std::int32_t state;
    bool operator==(const Landing& o) const { return x == o.x && y == o.y && state == o.state; }
};
void PrintTo(const Landing& l, std::ostream* out) { *out << "{" << l.x << "," << l.y << " state " << l.state << "}"; }

bool sameRect(const os::Rect& a, const os::Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class DisplayChangeTest : public DesktopTest {
protected:
    // A window over every monitor, registered for touches: client
    // coordinates are screen coordinates.
    os::WindowHandle screenWindow() {
        const os::WindowHandle window = makeWindow(os::Rect{0, 0, 3000, 3000});
        EXPECT_TRUE(qxTouchRegisterWindow(qxWindow(window), false));
        return window;
    }
    std::vector<Landing> landings(os::WindowHandle window) {
        TouchPoint touches[8]{};
        const std::uint32_t count = qxTouchGetTouches(qxWindow(window), touches, 8);
        std::vector<Landing> seen;
        for (std::uint32_t i = 0; i < count; ++i) seen.push_back({touches[i].x, touches[i].y, touches[i].state});
        return seen;
    }
    void send(os::DeviceHandle device, const scenario::Bytes& report) {
        ASSERT_TRUE(desktop.sendReport(device, report));
        ASSERT_TRUE(desktop.waitUntilIdle());
    }
    scenario::LibraryView manager{touchManager()};
};

struct ChangeCase {
    const char* what;
    scenario::MonitorLayout monitors;
    const char* digitizer;  // in the scenario kit's catalogue
    std::size_t monitor;    // which of the layout's monitors changes
    os::Rect mode;
    std::uint32_t orientation;
    Landing down;  // where the stroke begins, before the change
    Landing move;  // where its next report lands, after it
    std::string reportLine;
};
void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.what; }

class StrokeAcrossAChangeTest : public DisplayChangeTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(StrokeAcrossAChangeTest, GoesOnByTheNewPlacementAndTheReportIsWrittenAgain) {
    const ChangeCase& c = GetParam();
    const std::vector<os::MonitorHandle> monitors = scenario::addMonitors(c.monitors);
    const os::DeviceHandle device = desktop.plugDevice(scenario::digitizerNamed(c.digitizer).device);
    const os::WindowHandle window = screenWindow();
    startLibrary();
    send(device, contactAt(true));
    desktop.clearDebugOutput();

    ASSERT_TRUE(desktop.setDisplayMode(monitors.at(c.monitor), c.mode, c.orientation));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(output(), (std::vector<std::string>{"Found 1 digitizers.\n", c.reportLine}))
        << "the report again, and no enumeration";

    send(device, contactAt(true));
    send(device, contactAt(false));
    const Landing move{c.move.x, c.move.y, TOUCH_MOVE};
    const Landing up{c.move.x, c.move.y, TOUCH_UP};
    EXPECT_EQ(landings(window), (std::vector<Landing>{c.down, move, up}));
}

// Raw (0x3000, 0x2000) lies at 3/8 across and 1/4 down the monitor; a turn
// of 90 degrees mirrors y, one of 180 degrees both axes.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrokeAcrossAChangeTest,
    ::testing::Values(
        ChangeCase{"rotation from 0 to 90 degrees",
                   scenario::singleMonitor(),
                   "panel0596",
                   0,
                   {0, 0, 1080, 1920},
                   os::dmdo90,
                   {720, 270, TOUCH_DOWN},
                   {405, 1440, 0},
                   "1. vendor: 1430, product: 1280, monitor: \\\\.\\DISPLAY1(0,0,1080,1920), orientation: 1 primary\n"},
        ChangeCase{"rotation from 0 to 180 degrees",
                   scenario::singleMonitor(),
                   "panel0596",
                   0,
                   {0, 0, 1920, 1080},
                   os::dmdo180,
                   {720, 270, TOUCH_DOWN},
                   {1200, 810, 0},
                   "1. vendor: 1430, product: 1280, monitor: \\\\.\\DISPLAY1(0,0,1920,1080), orientation: 2 primary\n"},
        ChangeCase{"resolution from 1920 x 1080 to 1280 x 720",
                   scenario::singleMonitor(),
                   "panel0596",
                   0,
                   {0, 0, 1280, 720},
                   os::dmdoDefault,
                   {720, 270, TOUCH_DOWN},
                   {480, 180, 0},
                   "1. vendor: 1430, product: 1280, monitor: \\\\.\\DISPLAY1(0,0,1280,720), orientation: 0 primary\n"},
        ChangeCase{"resolution of the second screen under its own panel",
                   scenario::stackedMonitors(),
                   "panel0596SecondScreen",
                   1,
                   {0, 1080, 2560, 2520},
                   os::dmdoDefault,
                   {720, 1350, TOUCH_DOWN},
                   {960, 1440, 0},
                   "1. vendor: 1430, product: 1284, monitor: \\\\.\\DISPLAY2(0,1080,2560,2520), orientation: 0\n"},
        // 1920 x 1080 at 150 % is 1280 x 720 to a DPI-unaware process.
        ChangeCase{"resolution of a display at 150 %",
                   scenario::scaledMonitor(150),
                   "panel0596",
                   0,
                   {0, 0, 1920, 1080},
                   os::dmdoDefault,
                   {640, 240, TOUCH_DOWN},
                   {480, 180, 0},
                   "1. vendor: 1430, product: 1280, monitor: \\\\.\\DISPLAY1(0,0,1280,720), mode: (0,0,1920,1080), "
                   "orientation: 0 primary\n"}),
    qxtest::nameFromWhat<ChangeCase>);

struct FailedQueryCase {
    const char* what;
    scenario::MonitorLayout monitors;
    const char* digitizer;  // in the scenario kit's catalogue
    sim::Fault fault;       // failing for every call while the change is followed
    std::size_t monitor;    // which of the layout's monitors changes
    os::Rect mode;
    std::uint32_t orientation;
    Landing down;            // where the stroke begins, before the change
    std::string reportLine;  // the digitizer's line of the report written at the change
};
void PrintTo(const FailedQueryCase& c, std::ostream* out) { *out << c.what; }

class FailedQueryAtAChangeTest : public DisplayChangeTest, public ::testing::WithParamInterface<FailedQueryCase> {};

// A monitor that could not be read is no reason to lose the one the
// digitizer had: the stroke goes on where it was, not at (0, 0).
TEST_P(FailedQueryAtAChangeTest, KeepsWhatCouldNotBeReadAndTheStrokeGoesOnWhereItWas) {
    const FailedQueryCase& c = GetParam();
    const std::vector<os::MonitorHandle> monitors = scenario::addMonitors(c.monitors);
    const os::DeviceHandle device = desktop.plugDevice(scenario::digitizerNamed(c.digitizer).device);
    const os::WindowHandle window = screenWindow();
    startLibrary();
    send(device, contactAt(true));
    desktop.clearDebugOutput();

    desktop.arm(c.fault, sim::everyCall);
    ASSERT_TRUE(desktop.setDisplayMode(monitors.at(c.monitor), c.mode, c.orientation));
    ASSERT_TRUE(desktop.waitUntilIdle());
    desktop.disarm(c.fault);
    EXPECT_EQ(output(), (std::vector<std::string>{"Found 1 digitizers.\n", c.reportLine}));

    send(device, contactAt(true));
    send(device, contactAt(false));
    const Landing move{c.down.x, c.down.y, TOUCH_MOVE};
    const Landing up{c.down.x, c.down.y, TOUCH_UP};
    EXPECT_EQ(landings(window), (std::vector<Landing>{c.down, move, up}));
}

// A primary monitor turned 90 degrees, 1080 x 1920.
scenario::MonitorLayout portraitMonitor() {
    return {"portrait", {scenario::monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1080, 1920}, true, os::dmdo90)}};
}
// The primary monitor and, below it, a second one turned 90 degrees.
scenario::MonitorLayout portraitBelowPrimary() {
    return {"portraitBelow",
            {scenario::monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true),
             scenario::monitorSpec(L"\\\\.\\DISPLAY2", {0, 1080, 1080, 3000}, false, os::dmdo90)}};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedQueryAtAChangeTest,
    ::testing::Values(
        FailedQueryCase{"monitor information of a turned monitor",
                        portraitMonitor(),
                        "panel0596",
                        sim::Fault::monitorInfo,
                        0,
                        {0, 0, 1920, 1080},
                        os::dmdoDefault,
                        {405, 1440, TOUCH_DOWN},
                        "1. vendor: 1430, product: 1280, monitor: \\\\.\\DISPLAY1(0,0,1080,1920), orientation: 1 "
                        "primary\n"},
        // 2560 x 1440 at 150 % is 1707 x 960 to a DPI-unaware process.
        FailedQueryCase{"monitor information of a display at 150 %",
                        scenario::scaledMonitor(150),
                        "panel0596",
                        sim::Fault::monitorInfo,
                        0,
                        {0, 0, 1920, 1080},
                        os::dmdoDefault,
                        {640, 240, TOUCH_DOWN},
                        "1. vendor: 1430, product: 1280, monitor: \\\\.\\DISPLAY1(0,0,1707,960), mode: "
                        "(0,0,2560,1440), orientation: 0 primary\n"},
        FailedQueryCase{"display settings of a turned monitor",
                        portraitMonitor(),
                        "panel0596",
                        sim::Fault::displaySettings,
                        0,
                        {0, 0, 1920, 1080},
                        os::dmdoDefault,
                        {405, 1440, TOUCH_DOWN},
                        "1. vendor: 1430, product: 1280, monitor: \\\\.\\DISPLAY1(0,0,1080,1920), orientation: 1 "
                        "primary\n"},
        // The primary grows over the row at y 1080: the second screen's
        // panel is now on it, by name and flag, though its mode is unknown.
        FailedQueryCase{"display settings of the monitor the panel moved to",
                        portraitBelowPrimary(),
                        "panel0596SecondScreen",
                        sim::Fault::displaySettings,
                        0,
                        {0, 0, 2560, 1440},
                        os::dmdoDefault,
                        {405, 2520, TOUCH_DOWN},
                        "1. vendor: 1430, product: 1284, monitor: \\\\.\\DISPLAY1(0,1080,1080,3000), orientation: 1 "
                        "primary\n"}),
    qxtest::nameFromWhat<FailedQueryCase>);

TEST_F(DisplayChangeTest, RefusedAllocationsLeaveADigitizerWhereItWasAndTheThreadLivesOn) {
    const os::MonitorHandle monitor = scenario::addMonitors(scenario::singleMonitor()).at(0);
    const os::DeviceHandle device = desktop.plugDevice(scenario::digitizerNamed("panel0596").device);
    startLibrary();
    send(device, contactAt(true));
    const os::Rect modes[2] = {{0, 0, 1280, 720}, {0, 0, 1920, 1080}};
    for (int skip = 0; skip < 12; ++skip) {
        SCOPED_TRACE("allocations let through first: " + std::to_string(skip));
        const os::Rect& mode = modes[skip % 2];
        const os::Rect previous = manager.deviceTable.at(device).monitorRect;
        int refused = 0;
        {
            const qxtest::FailingAllocationsElsewhere failing(1, skip);
            ASSERT_TRUE(desktop.setDisplayMode(monitor, mode, os::dmdoDefault));
            ASSERT_TRUE(desktop.waitUntilIdle());
            refused = failing.refused();
        }
        const DigitizerInfo& info = manager.deviceTable.at(device);
        EXPECT_TRUE(sameRect(info.monitorRect, mode) || (refused != 0 && sameRect(info.monitorRect, previous)));
        EXPECT_EQ(qxtest::contactIds(info.activeContacts), std::set<std::int32_t>{1});

        ASSERT_TRUE(desktop.setDisplayMode(monitor, mode, os::dmdoDefault));
        ASSERT_TRUE(desktop.waitUntilIdle());
        EXPECT_TRUE(sameRect(manager.deviceTable.at(device).monitorRect, mode)) << "placed at the next change";
    }
    EXPECT_EQ(desktop.windowsOfClass(L"TEST_M_TOUCH").size(), 1u);
}

}  // namespace
