// Touch screens plugged in and unplugged while the library runs, seen as an
// application sees them: through the exported functions, the posted
// messages and the debugger output.
#include "scenario/catalogue.h"
#include "test_support.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qxtest::DesktopTest;
using qxtest::qxWindow;
using scenario::Bytes;

const std::string reenumerating = "QXTOUCH: New device handle detected, trying to reenumerate the digitizer devices!\n";
const std::string upperLine =
    "1. vendor: 3823, product: 1, monitor: \\\\.\\DISPLAY1(0,0,1920,1080), orientation: 0 primary\n";

sim::DeviceSpec touchScreen(std::uint32_t vendor, std::uint32_t product, const char* name) {
    sim::DeviceSpec spec;
    spec.vendorId = vendor;
    spec.productId = product;
    spec.name = name;
    return spec;
}
// Placed on the upper screen (vendor 0x0EEF, no registry value names it)
// and on the lower one (vendor 0x0596, product 0x0504).
const sim::DeviceSpec upperPanel = touchScreen(0x0EEF, 1, "\\\\?\\HID#VID_0EEF&PID_0001#1");
const sim::DeviceSpec lowerPanel = touchScreen(0x0596, 0x0504, "\\\\?\\HID#VID_0596&PID_0504#1");

// The upper panel's raw values (full scale 4095) for the pixels its strokes
// touch on the 1920 x 1080 monitor at (0, 0): the smallest raw value whose
// raw * extent / 4095 reaches the pixel.
const scenario::RawPixels upperRawX{{300, 640}, {306, 653}, {310, 662}, {320, 683}, {330, 704}};
const scenario::RawPixels upperRawY{{200, 759}};
// Contact number 0 of the upper panel at screen pixel (x, y).
Bytes upperAt(std::int32_t x, std::int32_t y, bool touching) {
    return scenario::encodeReport0EEF({{0, touching, scenario::rawOf(upperRawX, x), scenario::rawOf(upperRawY, y)}});
}
// Contact number 0 of the lower panel, touching, somewhere on its screen.
const Bytes lowerTouching = scenario::encodeReport0596(19, {{0, true, 0x4000, 0x4000}});

struct Touch {
    std::int32_t x, y;
    os::DeviceHandle device;
    std::int32_t contactId, state;
    std::uint32_t tick;
    bool operator==(const Touch& o) const {
        return x == o.x && y == o.y && device == o.device && contactId == o.contactId && state == o.state &&
               tick == o.tick;
    }
};
void PrintTo(const Touch& t, std::ostream* out) {
    *out << "{" << t.x << ", " << t.y << ", device 0x" << std::hex << os::handleValue(t.device) << std::dec << ", id "
         << t.contactId << ", state " << t.state << ", tick " << t.tick << "}";
}
struct Gesture {
    std::int32_t x, y, contactId, phase, code;
    float speed;
    bool operator==(const Gesture& o) const {
        return x == o.x && y == o.y && contactId == o.contactId && phase == o.phase && code == o.code &&
               speed == o.speed;
    }
};
void PrintTo(const Gesture& g, std::ostream* out) {
    *out << "{" << g.x << ", " << g.y << ", id " << g.contactId << ", phase " << g.phase << ", code " << g.code
         << ", speed " << g.speed << "}";
}

// Two stacked screens; window `upper` covers the upper half of the upper
// screen and takes touches and gestures, window `lower` its lower half and
// takes touches. Client areas are whole windows.
class DeviceChangeTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        scenario::addMonitors(scenario::stackedMonitors());
        upper = makeWindow(os::Rect{0, 0, 1920, 540});
        lower = makeWindow(os::Rect{0, 540, 1920, 1080});
        ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(upper), false));
        ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(upper), true));
        ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(lower), false));
    }
    // As on a system that refuses device notifications: the library
    // registers again without them and learns of devices from their reports.
    void startWithoutDeviceNotifications() {
        desktop.arm(sim::Fault::registerRawInput);
        startLibrary();
        ASSERT_EQ(desktop.rawInputRegistrations().size(), 1u);
        ASSERT_EQ(desktop.rawInputRegistrations()[0].flags, 0x100u);
    }
    void send(std::uint32_t tick, os::DeviceHandle device, const Bytes& report) {
        desktop.setTickCount(tick);
        ASSERT_TRUE(desktop.sendReport(device, report));
        ASSERT_TRUE(desktop.waitUntilIdle());
    }
    std::vector<Touch> touchesOf(os::WindowHandle window) {
        std::vector<Touch> touches;
        TouchPoint got[16]{};
        const std::uint32_t n = qxTouchGetTouches(qxWindow(window), got, 16);
        for (std::uint32_t i = 0; i < n; ++i) {
            touches.push_back(Touch{got[i].x, got[i].y, os::DeviceHandle{got[i].device}, got[i].contactId, got[i].state,
                                    got[i].tick});
        }
        return touches;
    }
    std::vector<Gesture> gesturesOf(os::WindowHandle window) {
        std::vector<Gesture> gestures;
        GestureEvent got[16]{};
        const std::uint32_t n = qxTouchGetGestures(qxWindow(window), got, 16);
        for (std::uint32_t i = 0; i < n; ++i) {
            gestures.push_back(Gesture{got[i].x, got[i].y, got[i].contactId, got[i].phase, got[i].code, got[i].speed});
        }
        return gestures;
    }
    std::vector<std::pair<os::WindowHandle, std::uint32_t>> posts() const {
        std::vector<std::pair<os::WindowHandle, std::uint32_t>> seen;
        for (const sim::PostedMessage& m : desktop.postedMessages()) seen.emplace_back(m.window, m.message);
        return seen;
    }

    os::WindowHandle upper{};
    os::WindowHandle lower{};
};

TEST_F(DeviceChangeTest, UnpluggedMidStrokeEveryTouchWindowGetsTheUpAndTheGestureEnds) {
    const os::DeviceHandle panel = desktop.plugDevice(upperPanel);
    startLibrary();
    send(1000, panel, upperAt(300, 200, true));
    send(1010, panel, upperAt(306, 200, true));
    desktop.clearPostedMessages();
    desktop.clearDebugOutput();
    desktop.setTickCount(5000);
    desktop.unplugDevice(panel);
    ASSERT_TRUE(desktop.waitUntilIdle());

    // The up lies where the contact last was, stamped when the removal was
    // handled; the lower window gets it clamped into its own rectangle.
    EXPECT_EQ(touchesOf(upper), (std::vector<Touch>{{300, 200, panel, 1, TOUCH_DOWN, 1000},
                                                    {306, 200, panel, 1, TOUCH_MOVE, 1010},
                                                    {306, 200, panel, 1, TOUCH_UP, 5000}}));
    EXPECT_EQ(touchesOf(lower), (std::vector<Touch>{{306, 0, panel, 1, TOUCH_UP, 5000}}));
    // 6 pixels in 4000 ms: a tap in place, ended by the up.
    EXPECT_EQ(gesturesOf(upper), (std::vector<Gesture>{{300, 200, 1, GESTURE_BEGIN, GESTURE_IN_PLACE, 0.0f},
                                                       {306, 200, 1, GESTURE_END, GESTURE_IN_PLACE, 0.0015f}}));
    EXPECT_EQ(posts(), (std::vector<std::pair<os::WindowHandle, std::uint32_t>>{
                           {upper, 0x470}, {lower, 0x470}, {upper, 0x471}}));
    EXPECT_EQ(output(), std::vector<std::string>{"Found 0 digitizers.\n"});

    // The same contact id on a panel plugged in later is a stroke of its own.
    const os::DeviceHandle again = desktop.plugDevice(upperPanel);
    ASSERT_TRUE(desktop.waitUntilIdle());
    send(6000, again, upperAt(300, 200, true));
    EXPECT_EQ(touchesOf(upper), (std::vector<Touch>{{300, 200, again, 1, TOUCH_DOWN, 6000}}));
    EXPECT_EQ(gesturesOf(upper), std::vector<Gesture>{});
}

TEST_F(DeviceChangeTest, UnpluggingADeviceWithNothingDownOnlyReports) {
    const os::DeviceHandle panel = desktop.plugDevice(upperPanel);
    const os::DeviceHandle other = desktop.plugDevice(lowerPanel);
    startLibrary();
    send(1000, panel, upperAt(300, 200, true));
    desktop.clearPostedMessages();
    desktop.clearDebugOutput();
    desktop.unplugDevice(other);
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_TRUE(desktop.postedMessages().empty());
    EXPECT_EQ(output(), (std::vector<std::string>{"Found 1 digitizers.\n", upperLine}));
    send(1010, panel, upperAt(300, 200, true));
    EXPECT_EQ(touchesOf(upper),
              (std::vector<Touch>{{300, 200, panel, 1, TOUCH_DOWN, 1000}, {300, 200, panel, 1, TOUCH_MOVE, 1010}}));
}

TEST_F(DeviceChangeTest, ArrivalIsEnteredAndReportedAtOnce) {
    startLibrary();
    desktop.clearDebugOutput();
    const os::DeviceHandle panel = desktop.plugDevice(upperPanel);
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(output(), (std::vector<std::string>{reenumerating, "Found 1 digitizers.\n", upperLine}));
    desktop.clearDebugOutput();
    send(1000, panel, upperAt(300, 200, true));
    EXPECT_EQ(output(), std::vector<std::string>{});
    EXPECT_EQ(touchesOf(upper), (std::vector<Touch>{{300, 200, panel, 1, TOUCH_DOWN, 1000}}));
}

// A panel plugged in between the two reads of the device list at start
// fails the second; the thread reads the list again rather than end with the
// library reporting itself started and no input ever coming.
TEST_F(DeviceChangeTest, APanelArrivingWhileTheLibraryStartsLeavesInputWorking) {
    const os::DeviceHandle panel = desktop.plugDevice(upperPanel);
    desktop.plugOnNextDeviceCount(lowerPanel);
    startLibrary();
    ASSERT_EQ(desktop.rawInputRegistrations().size(), 1u);
    send(1000, panel, upperAt(300, 200, true));
    EXPECT_EQ(touchesOf(upper), (std::vector<Touch>{{300, 200, panel, 1, TOUCH_DOWN, 1000}}));
}

TEST_F(DeviceChangeTest, ArrivalsOfPresentDevicesAtTheRegistrationChangeNothing) {
    desktop.plugDevice(upperPanel);
    desktop.plugDevice(lowerPanel);
    startLibrary();
    EXPECT_EQ(desktop.rawInputRegistrations()[0].flags, 0x2100u);
    EXPECT_EQ(output(),
              (std::vector<std::string>{
                  "Found 2 digitizers.\n",
                  upperLine,
                  "2. vendor: 1430, product: 1284, monitor: \\\\.\\DISPLAY2(0,1080,1920,2160), orientation: 0\n",
              }));
}

// A second screen comes while a finger is down on the first, by either way
// the library learns of it.
struct Arrival {
    const char* what;
    bool notified;  // registered for device changes
};

class ArrivalMidStrokeTest : public DeviceChangeTest, public ::testing::WithParamInterface<Arrival> {};

TEST_P(ArrivalMidStrokeTest, TheStrokeOnTheOtherScreenGoesOn) {
    const os::DeviceHandle panel = desktop.plugDevice(upperPanel);
    if (GetParam().notified) {
        startLibrary();
    } else {
        startWithoutDeviceNotifications();
    }
    send(1000, panel, upperAt(300, 200, true));
    send(1010, panel, upperAt(310, 200, true));
    const os::DeviceHandle added = desktop.plugDevice(lowerPanel);
    ASSERT_TRUE(desktop.waitUntilIdle());
    send(1020, added, lowerTouching);
    send(1030, panel, upperAt(320, 200, true));
    send(1040, panel, upperAt(330, 200, false));
    EXPECT_EQ(touchesOf(upper), (std::vector<Touch>{{300, 200, panel, 1, TOUCH_DOWN, 1000},
                                                    {310, 200, panel, 1, TOUCH_MOVE, 1010},
                                                    {320, 200, panel, 1, TOUCH_MOVE, 1030},
                                                    {330, 200, panel, 1, TOUCH_UP, 1040}}));
    // The whole stroke, 30 pixels right in 40 ms, makes one gesture.
    EXPECT_EQ(gesturesOf(upper), (std::vector<Gesture>{{300, 200, 1, GESTURE_BEGIN, GESTURE_RIGHT, 0.0f},
                                                       {330, 200, 1, GESTURE_END, GESTURE_RIGHT, 0.75f}}));
}

INSTANTIATE_TEST_SUITE_P(Ways, ArrivalMidStrokeTest,
                         ::testing::Values(Arrival{"Notified", true}, Arrival{"FoundByItsFirstReport", false}),
                         qxtest::nameFromWhat<Arrival>);

TEST_F(DeviceChangeTest, ADeviceThatLeftUnnoticedHasItsContactsEndedAtTheNextRebuild) {
    const os::DeviceHandle panel = desktop.plugDevice(upperPanel);
    startWithoutDeviceNotifications();
    send(1000, panel, upperAt(300, 200, true));
    desktop.unplugDevice(panel);
    const os::DeviceHandle added = desktop.plugDevice(lowerPanel);
    // The new panel's first report rebuilds the table, which no longer
    // lists the upper panel.
    send(2000, added, lowerTouching);
    EXPECT_EQ(touchesOf(upper),
              (std::vector<Touch>{{300, 200, panel, 1, TOUCH_DOWN, 1000}, {300, 200, panel, 1, TOUCH_UP, 2000}}));
    EXPECT_EQ(touchesOf(lower), (std::vector<Touch>{{300, 0, panel, 1, TOUCH_UP, 2000}}));
}

}  // namespace
