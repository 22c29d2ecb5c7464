// The monitor fields of a digitizer's entry, filled from the monitor it
// covers.
#include "devices/monitor_queries.h"

#include "scenario/catalogue.h"
#include "test_support.h"

#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;
using scenario::monitorSpec;

using MonitorQueriesTest = DesktopTest;

// One row of the table. The monitors go onto the simulated desktop, filled is what mapToMonitor
// must return, and the members from name to mode are what the entry must then hold. The last two
// members have defaults, so a row that stops at primary expects an all-zero modeRect and runs
// DPI-unaware.
struct MonitorCase {
    const char* what;
    std::vector<sim::MonitorSpec> monitors;
    // The row of the point looked up. Its x is 0, as the case titles with (0, 0) and (0, 1080)
    // say.
    std::int32_t y;
    bool filled;
    std::string name;
    os::Rect rect;
    std::int32_t orientation;
    bool primary;
    // The mode's rectangle where the process sees the monitor in other pixels.
    os::Rect mode{0, 0, 0, 0};
    // Aggregate initialisation goes in member order, so a row that sets the awareness must spell
    // out mode first, even when it is all zero, as the last case does.
    sim::DpiAwareness awareness = sim::DpiAwareness::unaware;
};

class MonitorMappingTest : public DesktopTest, public ::testing::WithParamInterface<MonitorCase> {};

// Each rectangle is compared edge by edge, so a failure names the edge that is off.
TEST_P(MonitorMappingTest, FillsTheMonitorFields) {
    const MonitorCase& c = GetParam();
    // This must be in place before the lookup, because the awareness decides the pixels the
    // process sees: the same 150 % monitor is 1707 by 960 to an unaware process and 2560 by 1440
    // to a per-monitor aware one.
    desktop.setDpiAwareness(c.awareness);
    for (const auto& m : c.monitors) {
        desktop.addMonitor(m);
    }
    // The entry starts from its defaults. The case without monitors expects an empty name, zeros
    // and not primary after the failed lookup.
    DigitizerInfo info;
    EXPECT_EQ(mapToMonitor(c.y, info), c.filled);
    EXPECT_EQ(info.monitorName, c.name);
    EXPECT_EQ(info.monitorRect.left, c.rect.left);
    EXPECT_EQ(info.monitorRect.top, c.rect.top);
    EXPECT_EQ(info.monitorRect.right, c.rect.right);
    EXPECT_EQ(info.monitorRect.bottom, c.rect.bottom);
    EXPECT_EQ(info.orientation, c.orientation);
    EXPECT_EQ(info.isPrimary, c.primary);
    // modeRect is filled only where the mode differs from the rectangle the process sees. At 100 %
    // it stays all zero; at 125 % it holds 2560 by 1440 beside a monitorRect of 2048 by 1152.
    EXPECT_EQ(info.modeRect.left, c.mode.left);
    EXPECT_EQ(info.modeRect.top, c.mode.top);
    EXPECT_EQ(info.modeRect.right, c.mode.right);
    EXPECT_EQ(info.modeRect.bottom, c.mode.bottom);
}

// The spec is taken by value, so the caller's copy keeps its own scale.
sim::MonitorSpec scaledBy(sim::MonitorSpec spec, std::uint32_t scale) {
    spec.scale = scale;
    return spec;
}

// The right and bottom edges lie outside the monitor: row 1079 is its last, and (0, 1080) already
// belongs to a monitor placed directly below.
const auto primary1080 = monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true);

// Scaling divides the size and rounds to the nearest pixel: 2560 by 1440 at 150 % is 1706.67 by
// 960, hence 1707 by 960. The origin is not divided: the second stacked monitor keeps its top at
// 1080 and ends at 1080 + 960 = 2040, while its mode ends at 1080 + 1440 = 2520. A point on no
// monitor goes to the nearest one, so a lone primary also answers for row 1080. An orientation
// counts only when the driver reports the field and the value is 0 to 3; otherwise it is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorMappingTest,
    ::testing::Values(
        MonitorCase{"the primary at (0, 0)", {primary1080}, 0, true, "\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, 0, true},
        MonitorCase{"a second monitor below the primary",
                    {primary1080, monitorSpec(L"\\\\.\\DISPLAY2", {0, 1080, 1920, 2160}, false)},
                    1080,
                    true,
                    "\\\\.\\DISPLAY2",
                    {0, 1080, 1920, 2160},
                    0,
                    false},
        MonitorCase{"side by side: (0, 1080) is on neither, the nearest is the primary",
                    {primary1080, monitorSpec(L"\\\\.\\DISPLAY2", {1920, 0, 3840, 1080}, false)},
                    1080,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 1920, 1080},
                    0,
                    true},
        MonitorCase{
            "one monitor serves both rows", {primary1080}, 1080, true, "\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, 0, true},
        MonitorCase{"turned 90 degrees, reported in dmFields",
                    {monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1080, 1920}, true, 1)},
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 1080, 1920},
                    1,
                    true},
        MonitorCase{"turned 180 degrees",
                    {monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true, 2)},
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 1920, 1080},
                    2,
                    true},
        MonitorCase{"turned, but the driver leaves the field out",
                    {monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1080, 1920}, true, 3, false)},
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 1080, 1920},
                    0,
                    true},
        MonitorCase{"an orientation outside 0 to 3 gives 0",
                    {monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true, 7)},
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 1920, 1080},
                    0,
                    true},
        MonitorCase{"no monitor at all", {}, 0, false, "", {0, 0, 0, 0}, 0, false},
        // A DPI-unaware process sees a scaled monitor in logical pixels, and
        // so do the window services: the monitor's rectangle is the one it
        // sees, and the mode is kept beside it.
        MonitorCase{"100 %: the mode",
                    scenario::scaledMonitor(100).monitors,
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 2560, 1440},
                    0,
                    true},
        MonitorCase{"125 %: rcMonitor",
                    scenario::scaledMonitor(125).monitors,
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 2048, 1152},
                    0,
                    true,
                    {0, 0, 2560, 1440}},
        MonitorCase{"150 %: rcMonitor",
                    scenario::scaledMonitor(150).monitors,
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 1707, 960},
                    0,
                    true,
                    {0, 0, 2560, 1440}},
        MonitorCase{"200 %: rcMonitor",
                    scenario::scaledMonitor(200).monitors,
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 1280, 720},
                    0,
                    true,
                    {0, 0, 2560, 1440}},
        MonitorCase{"150 % turned 90 degrees: the orientation still from the mode",
                    {scaledBy(monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1440, 2560}, true, 1), 150)},
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 960, 1707},
                    1,
                    true,
                    {0, 0, 1440, 2560}},
        MonitorCase{"a second monitor at 150 % below a primary at 125 %",
                    scenario::stackedScaledMonitors(125, 150).monitors,
                    1080,
                    true,
                    "\\\\.\\DISPLAY2",
                    {0, 1080, 1707, 2040},
                    0,
                    false,
                    {0, 1080, 2560, 2520}},
        MonitorCase{"150 % in a per-monitor aware process: the mode",
                    scenario::scaledMonitor(150).monitors,
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 2560, 1440},
                    0,
                    true,
                    {0, 0, 0, 0},
                    sim::DpiAwareness::perMonitorAware}),
    qxtest::nameFromWhat<MonitorCase>);

// The monitor is read by its device name, because a lookup at x 0 would find the primary: the left
// monitor ends at x 0, which is no longer part of it.
TEST_F(MonitorQueriesTest, MonitorLeftOfThePrimaryHasNegativeLeftEdge) {
    desktop.addMonitor(primary1080);
    desktop.addMonitor(monitorSpec(L"\\\\.\\DISPLAY2", {-1280, 0, 0, 1024}, false));
    DigitizerInfo info;
    EXPECT_TRUE(readDisplaySettings(L"\\\\.\\DISPLAY2", info));
    // The edges are signed. The width of 1280 is added to the left edge, so right is -1280 + 1280
    // = 0.
    EXPECT_EQ(info.monitorRect.left, -1280);
    EXPECT_EQ(info.monitorRect.top, 0);
    EXPECT_EQ(info.monitorRect.right, 0);
    EXPECT_EQ(info.monitorRect.bottom, 1024);
}

// Here a monitor exists, but its information cannot be read, so the lookup fails before anything
// is written to the entry.
TEST_F(MonitorQueriesTest, UnreadableMonitorInfoLeavesTheEntryUnchanged) {
    desktop.addMonitor(primary1080);
    desktop.arm(sim::Fault::monitorInfo);
    DigitizerInfo info;
    // Four distinct values that no monitor here has, so that any write to the rectangle, even of
    // zeros, would show.
    info.monitorRect = os::Rect{1, 2, 3, 4};
    EXPECT_FALSE(mapToMonitor(0, info));
    EXPECT_EQ(info.monitorName, "");
    EXPECT_EQ(info.monitorRect.right, 3);
    EXPECT_FALSE(info.isPrimary);
}

// The name and the primary flag come from the monitor's information, the rectangle and orientation
// from its mode. When only the second read fails, the first has already been stored, so a false
// return does not mean an untouched entry.
TEST_F(MonitorQueriesTest, UnreadableModeKeepsNameAndPrimaryButNotTheRectangle) {
    desktop.addMonitor(primary1080);
    desktop.arm(sim::Fault::displaySettings);
    DigitizerInfo info;
    info.monitorRect = os::Rect{1, 2, 3, 4};
    // Not 0, so that a reset to the default orientation would be noticed.
    info.orientation = 2;
    EXPECT_FALSE(mapToMonitor(0, info));
    EXPECT_EQ(info.monitorName, "\\\\.\\DISPLAY1");
    EXPECT_TRUE(info.isPrimary);
    EXPECT_EQ(info.monitorRect.left, 1);
    EXPECT_EQ(info.monitorRect.bottom, 4);
    EXPECT_EQ(info.orientation, 2);
}

}  // namespace
