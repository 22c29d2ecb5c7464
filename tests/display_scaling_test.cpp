// Where a contact lands in a window's client area on a scaled display: a
// DPI-unaware process sees the monitor, the windows and the client
// conversion in logical pixels, while the display mode stays physical.
#include "scenario/catalogue.h"
#include "test_support.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;
using qxtest::qxWindow;
using scenario::Contact;
using scenario::Layout;

struct ScaleCase {
    const char* what;
    scenario::MonitorLayout monitors;
    sim::DpiAwareness awareness;
    const char* digitizer;  // in the scenario kit's catalogue
    Layout layout;
    std::uint16_t rawX;
    std::uint16_t rawY;
    // The window's rectangle in the coordinates the process sees; framed,
    // its client area starts 8 pixels right of and 31 below its corner.
    os::Rect window;
    std::int32_t clientX;
    std::int32_t clientY;
};
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.what; }

class DisplayScalingTest : public DesktopTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(DisplayScalingTest, ContactLandsWhereTheProcessSeesIt) {
    const ScaleCase& c = GetParam();
    desktop.setDpiAwareness(c.awareness);
    scenario::addMonitors(c.monitors);
    const os::DeviceHandle device = desktop.plugDevice(scenario::digitizerNamed(c.digitizer).device);
    sim::WindowSpec spec;
    spec.style = os::wsVisible;
    spec.rect = c.window;
    spec.client = os::Rect{8, 31, c.window.right - c.window.left - 8, c.window.bottom - c.window.top - 8};
    const os::WindowHandle window = desktop.createWindow(spec);
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), false));
    startLibrary();

    ASSERT_TRUE(desktop.sendReport(device, scenario::encodeReport(c.layout, {Contact{0, true, c.rawX, c.rawY}})));
    ASSERT_TRUE(desktop.waitUntilIdle());
    TouchPoint touches[2]{};
    ASSERT_EQ(qxTouchGetTouches(qxWindow(window), touches, 2), 1u) << "the down lies outside the window";
    EXPECT_EQ(touches[0].state, TOUCH_DOWN);
    EXPECT_EQ(touches[0].x, c.clientX);
    EXPECT_EQ(touches[0].y, c.clientY);
}

using scenario::scaledMonitor;
using scenario::stackedScaledMonitors;
constexpr auto unaware = sim::DpiAwareness::unaware;
constexpr auto aware = sim::DpiAwareness::perMonitorAware;
constexpr Layout report19 = Layout::report0596Id19;
// Three eighths across and a quarter down, of full scale 0x8000.
constexpr std::uint16_t rawX = 0x3000;
constexpr std::uint16_t rawY = 0x2000;
const os::Rect onPrimary{100, 100, 1000, 700};

// The 2560 x 1440 primary at each scale: the contact lies at 3/8 and 1/4 of
// the monitor as the process sees it, 2560 x 1440 (at 100 % or when
// aware), 2048 x 1152, 1707 x 960 or 1280 x 720, less the client origin at
// (108, 131).
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayScalingTest,
    ::testing::Values(
        ScaleCase{"100 %", scaledMonitor(100), unaware, "panel0596", report19, rawX, rawY, onPrimary, 852, 229},
        ScaleCase{"125 %", scaledMonitor(125), unaware, "panel0596", report19, rawX, rawY, onPrimary, 660, 157},
        ScaleCase{"150 %", scaledMonitor(150), unaware, "panel0596", report19, rawX, rawY, onPrimary, 532, 109},
        ScaleCase{"200 %", scaledMonitor(200), unaware, "panel0596", report19, rawX, rawY, onPrimary, 372, 49},
        // Raw 2048 and 1024 of full scale 4095: screen (853, 240).
        ScaleCase{"150 %, a vendor-0x0EEF panel", scaledMonitor(150), unaware, "panel0EEF", Layout::report0EEF, 2048,
                  1024, onPrimary, 745, 109},
        ScaleCase{"150 % in a per-monitor aware process", scaledMonitor(150), aware, "panel0596", report19, rawX, rawY,
                  onPrimary, 852, 229},
        // The primary 1920 x 1080 at 125 % is 1536 x 864; the second, 2560 x
        // 1440 at (0, 1080) at 150 %, is 1707 x 960 there.
        ScaleCase{"primary at 125 % above a second at 150 %: a panel of the primary", stackedScaledMonitors(125, 150),
                  unaware, "panel0596", report19, rawX, rawY, onPrimary, 468, 85},
        ScaleCase{"primary at 125 % above a second at 150 %: a panel of the second", stackedScaledMonitors(125, 150),
                  unaware, "panel0596SecondScreen", report19, rawX, rawY, os::Rect{100, 1200, 1000, 1900}, 532, 89}),
    qxtest::nameFromWhat<ScaleCase>);

TEST_F(DesktopTest, DeviceReportOfAScaledDisplayNamesTheMode) {
    scenario::addMonitors(scaledMonitor(150));
    desktop.plugDevice(scenario::digitizerNamed("panel0596").device);
    startLibrary();
    EXPECT_EQ(output(), (std::vector<std::string>{
                            "Found 1 digitizers.\n",
                            "1. vendor: 1430, product: 1280, monitor: \\\\.\\DISPLAY1(0,0,1707,960), mode: "
                            "(0,0,2560,1440), orientation: 0 primary\n",
                        }));
}

}  // namespace
