// Monitors and display modes of the simulated desktop.
#include "sim_test_support.h"

#include <cstdint>
#include <string>
#include <vector>

namespace simtest {
namespace {

// ----------------------------------------------------------------- monitors

TEST_F(SimDesktopTest, MonitorChoiceWithoutAMonitorUnderThePoint) {
    // With no monitor on the desktop there is nothing to fall back to, so even the primary and
    // nearest flags give the null handle.
    for (std::uint32_t flags : {os::monitorDefaultToNull, os::monitorDefaultToPrimary, os::monitorDefaultToNearest}) {
        EXPECT_EQ(os::monitorFromPoint({0, 0}, flags), os::nullMonitor) << "no monitor at all, flags " << flags;
    }
    // The primary monitor is added second, so the case that expects it for monitorDefaultToPrimary
    // passes only if the choice follows the primary mark and not the order of adding.
    os::MonitorHandle right = desktop().addMonitor({L"\\\\.\\DISPLAY2", {1920, 0, 3840, 1080}, false});
    os::MonitorHandle primary = desktop().addMonitor({L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true});
    struct Case {
        os::Point point;
        std::uint32_t flags;
        os::MonitorHandle expected;
    };
    // Right and bottom edges are exclusive: {1919, 1079} is the last pixel of the primary and
    // {1920, 0} the first of its neighbour. {3000, 1080} lies one row below the right monitor, on
    // no monitor at all, so the three flags give three different answers for it.
    const Case cases[] = {
        {{0, 1080}, os::monitorDefaultToNearest, primary},  // the row below a primary monitor 1080 high
        {{3000, 1080}, os::monitorDefaultToNearest, right},
        {{3000, 1080}, os::monitorDefaultToPrimary, primary},
        {{3000, 1080}, os::monitorDefaultToNull, os::nullMonitor},
        {{1920, 0}, os::monitorDefaultToNull, right},
        {{1919, 1079}, os::monitorDefaultToNull, primary},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::monitorFromPoint(c.point, c.flags), c.expected) << c.point.x << "," << c.point.y;
    }
    os::MonitorInfoEx info{};
    // The call checks this member before it fills the structure, so it must be set first; the same
    // call with 12 here fails below.
    info.size = sizeof(info);
    ASSERT_TRUE(os::getMonitorInfoW(right, &info));
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(std::wstring(info.device), L"\\\\.\\DISPLAY2");
    EXPECT_EQ(info.work.right, 3840) << "the whole monitor when no work area is given";
    // The handle is still valid, so the refusal can only come from the size.
    info.size = 12;
    EXPECT_FALSE(os::getMonitorInfoW(right, &info));
}

// The mode is read back by device name and compared with the spec it came from. The first two rows
// differ only in the last member of the spec: the orientation is 1 in both, but without that
// member the bit 0x80, which marks the orientation as valid, is absent from the fields. The third
// row has a negative left edge, so the position must stay signed while the width is still 0 -
// (-1280) = 1280.
TEST_F(SimDesktopTest, DisplayModeReportsOrientationAsTheDriverDoes) {
    struct Case {
        sim::MonitorSpec spec;
        std::uint32_t fields;
        std::uint32_t orientation;
    };
    const Case cases[] = {
        {{L"\\\\.\\DISPLAY1", {0, 0, 1080, 1920}, true, os::dmdo90, true}, 0x001800A0u, 1},
        {{L"\\\\.\\DISPLAY1", {0, 0, 1080, 1920}, true, os::dmdo90, false}, 0x00180020u, 1},
        {{L"\\\\.\\DISPLAY1", {-1280, 0, 0, 1024}, true}, 0x001800A0u, 0},
    };
    for (const Case& c : cases) {
        // The rows share one device name, so the monitor of the row before must go before the next
        // is added, or the lookup by name could find the wrong one.
        desktop().reset();
        desktop().addMonitor(c.spec);
        os::DevMode mode{};
        mode.size = sizeof(mode);
        // The name is in lower case here and in upper case when added: device names are matched
        // without regard to case.
        ASSERT_TRUE(os::enumDisplaySettingsW(L"\\\\.\\display1", os::enumCurrentSettings, &mode));
        EXPECT_EQ(mode.fields, c.fields);
        EXPECT_EQ(mode.displayOrientation, c.orientation);
        EXPECT_EQ(mode.position.x, c.spec.rect.left);
        EXPECT_EQ(mode.pelsWidth, static_cast<std::uint32_t>(c.spec.rect.right - c.spec.rect.left));
        EXPECT_EQ(mode.pelsHeight, static_cast<std::uint32_t>(c.spec.rect.bottom - c.spec.rect.top));
        // Too small for the structure, so the call must fail although the monitor and its mode
        // exist.
        mode.size = 10;
        EXPECT_FALSE(os::enumDisplaySettingsW(L"\\\\.\\DISPLAY1", os::enumCurrentSettings, &mode));
    }
}

// ------------------------------------------------------------- display scale

std::vector<int> edges(const os::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The helpers check with EXPECT_TRUE because the ASSERT macros return without a value and so
// cannot stand in a function that returns one. After a failed call the test goes on with whatever
// the structure holds.
os::Rect monitorRectOf(os::MonitorHandle monitor) {
    os::MonitorInfoEx info{};
    info.size = sizeof(info);
    EXPECT_TRUE(os::getMonitorInfoW(monitor, &info));
    return info.monitor;
}

// Equals the monitor's own rectangle unless the spec gives a work area, and is scaled for an
// unaware process in the same way.
os::Rect workAreaOf(os::MonitorHandle monitor) {
    os::MonitorInfoEx info{};
    info.size = sizeof(info);
    EXPECT_TRUE(os::getMonitorInfoW(monitor, &info));
    return info.work;
}

// Turns position and size into edges, so that a mode can be compared with a monitor rectangle:
// position 1920 and width 2560 give the right edge 4480. The width and height must fit a signed
// 32-bit value; the tests at the ends of the range read the mode directly instead.
os::Rect modeRectOf(const wchar_t* display) {
    os::DevMode mode{};
    mode.size = sizeof(mode);
    EXPECT_TRUE(os::enumDisplaySettingsW(display, os::enumCurrentSettings, &mode));
    return {mode.position.x, mode.position.y, mode.position.x + static_cast<std::int32_t>(mode.pelsWidth),
            mode.position.y + static_cast<std::int32_t>(mode.pelsHeight)};
}

// An unaware process sees the physical size times 100 / scale, rounded to the nearest pixel: at
// 150 %, 2560 becomes 1706.67 and so 1707, and 1440 becomes 960. A per-monitor aware process sees
// the physical pixels at the same scale. Rectangles, desktop window and hit tests must agree on
// that one size, while the mode stays physical.
TEST_F(SimDesktopTest, UnawareProcessSeesAScaledMonitorInLogicalPixels) {
    struct Case {
        const char* what;
        std::uint32_t scale;
        sim::DpiAwareness awareness;
        std::vector<int> seen;
    };
    const Case cases[] = {
        {"100 %", 100, sim::DpiAwareness::unaware, {0, 0, 2560, 1440}},
        {"125 %", 125, sim::DpiAwareness::unaware, {0, 0, 2048, 1152}},
        {"150 %, 1706.7 rounded", 150, sim::DpiAwareness::unaware, {0, 0, 1707, 960}},
        {"200 %", 200, sim::DpiAwareness::unaware, {0, 0, 1280, 720}},
        {"150 %, per-monitor aware", 150, sim::DpiAwareness::perMonitorAware, {0, 0, 2560, 1440}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop().reset();
        desktop().setDpiAwareness(c.awareness);
        sim::MonitorSpec spec{L"\\\\.\\DISPLAY1", {0, 0, 2560, 1440}, true};
        spec.scale = c.scale;
        const os::MonitorHandle monitor = desktop().addMonitor(spec);

        EXPECT_EQ(edges(monitorRectOf(monitor)), c.seen);
        EXPECT_EQ(edges(workAreaOf(monitor)), c.seen);
        os::Rect desktopRect{};
        ASSERT_TRUE(os::getWindowRect(sim::desktopWindow, &desktopRect));
        EXPECT_EQ(edges(desktopRect), c.seen);
        EXPECT_EQ(edges(modeRectOf(L"\\\\.\\DISPLAY1")), (std::vector<int>{0, 0, 2560, 1440}))
            << "the mode is physical for every process";

        // Edges are exclusive, so at 150 % the last pixel seen is {1706, 959}, and x = 1707 is
        // already outside although the physical monitor reaches to 2560.
        const os::Point last{c.seen[2] - 1, c.seen[3] - 1};
        EXPECT_EQ(os::monitorFromPoint(last, os::monitorDefaultToNull), monitor);
        EXPECT_EQ(os::windowFromPoint(last), sim::desktopWindow);
        const os::Point beyond{c.seen[2], 0};
        EXPECT_EQ(os::monitorFromPoint(beyond, os::monitorDefaultToNull), os::nullMonitor);
        EXPECT_EQ(os::windowFromPoint(beyond), os::nullWindow);
    }
}

// The scaled monitor keeps its corner at x = 1920 and only its size shrinks: 2560 / 1.5 gives 1707
// columns, so its right edge is 1920 + 1707 = 3627. The unscaled primary is not affected.
TEST_F(SimDesktopTest, EachMonitorShrinksByItsOwnScaleFromItsTopLeftCorner) {
    const os::MonitorHandle primary = desktop().addMonitor({L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true});
    sim::MonitorSpec right{L"\\\\.\\DISPLAY2", {1920, 0, 4480, 1440}, false};
    // Forty rows shorter than the monitor, so the work area is rounded on its own: 1400 / 1.5 =
    // 933.3 gives 933, where the monitor's 1440 gives 960.
    right.work = {1920, 0, 4480, 1400};
    right.scale = 150;
    const os::MonitorHandle second = desktop().addMonitor(right);

    EXPECT_EQ(edges(monitorRectOf(primary)), (std::vector<int>{0, 0, 1920, 1080}));
    EXPECT_EQ(edges(monitorRectOf(second)), (std::vector<int>{1920, 0, 3627, 960}));
    EXPECT_EQ(edges(workAreaOf(second)), (std::vector<int>{1920, 0, 3627, 933}));
    EXPECT_EQ(edges(modeRectOf(L"\\\\.\\DISPLAY2")), (std::vector<int>{1920, 0, 4480, 1440}));
    struct Hit {
        os::Point point;
        std::uint32_t flags;
        os::MonitorHandle expected;
    };
    // The hits lie on both sides of the seam at 1920 and on the last column and row that the
    // process sees, 3626 and 959.
    const Hit hits[] = {
        {{1919, 500}, os::monitorDefaultToNull, primary},
        {{1920, 959}, os::monitorDefaultToNull, second},
        {{3626, 0}, os::monitorDefaultToNull, second},
        {{4000, 100}, os::monitorDefaultToNull, os::nullMonitor},  // on the mode, beyond what the process sees
        {{4000, 100}, os::monitorDefaultToNearest, second},
    };
    for (const Hit& h : hits) {
        EXPECT_EQ(os::monitorFromPoint(h.point, h.flags), h.expected) << h.point.x << "," << h.point.y;
    }

    // The change applies to monitors already on the desktop; neither has to be added again, and
    // the point that was beyond the monitor is now on it.
    desktop().setDpiAwareness(sim::DpiAwareness::perMonitorAware);
    EXPECT_EQ(edges(monitorRectOf(second)), (std::vector<int>{1920, 0, 4480, 1440}));
    EXPECT_EQ(os::monitorFromPoint({4000, 100}, os::monitorDefaultToNull), second);
}

TEST_F(SimDesktopTest, DisplayModeChangeIsReadBackAndUnknownMonitorsRefuseIt) {
    const os::MonitorHandle monitor = desktop().addMonitor({L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true});
    // The rotated mode must show in both ways of reading it, the display settings and the monitor
    // information.
    ASSERT_TRUE(desktop().setDisplayMode(monitor, {0, 0, 1080, 1920}, os::dmdo90));
    EXPECT_EQ(edges(modeRectOf(L"\\\\.\\DISPLAY1")), (std::vector<int>{0, 0, 1080, 1920}));
    EXPECT_EQ(edges(monitorRectOf(monitor)), (std::vector<int>{0, 0, 1080, 1920}));
    os::DevMode mode{};
    mode.size = sizeof(mode);
    ASSERT_TRUE(os::enumDisplaySettingsW(L"\\\\.\\DISPLAY1", os::enumCurrentSettings, &mode));
    EXPECT_EQ(mode.displayOrientation, 1u);

    // An unknown handle is refused, and the monitor that does exist keeps its mode.
    EXPECT_FALSE(desktop().setDisplayMode(os::MonitorHandle{0x999}, {0, 0, 800, 600}, os::dmdoDefault));
    EXPECT_EQ(edges(monitorRectOf(monitor)), (std::vector<int>{0, 0, 1080, 1920}));
}

// ------------------------------------------------ ends of the 32-bit range

// A monitor's extents can exceed what a 32-bit signed value holds; the
// desktop gives them as the system does: the mode's size as the unsigned
// DWORD it is, and distances without a wrap.
constexpr std::int32_t lowest = INT32_MIN;
constexpr std::int32_t highest = INT32_MAX;

TEST_F(SimDesktopTest, AMonitorOverTheWholeCoordinateRangeHasItsFullSize) {
    desktop().addMonitor({L"\\\\.\\DISPLAY1", {lowest, lowest, highest, highest}, true});
    os::DevMode mode{};
    mode.size = sizeof(mode);
    ASSERT_TRUE(os::enumDisplaySettingsW(L"\\\\.\\DISPLAY1", os::enumCurrentSettings, &mode));
    // Compared as 64-bit values, so that the unsigned size 2^31 - 1 + 2^31 = 0xFFFFFFFF is not
    // taken for -1, as it would be in a signed 32-bit one.
    EXPECT_EQ((std::vector<std::int64_t>{mode.position.x, mode.position.y, mode.pelsWidth, mode.pelsHeight}),
              (std::vector<std::int64_t>{lowest, lowest, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST_F(SimDesktopTest, AScaledMonitorOverTheWholeRangeShrinksFromItsTopLeftCorner) {
    sim::MonitorSpec spec{L"\\\\.\\DISPLAY1", {lowest, lowest, highest, highest}, true};
    // The rounding decides the result: 2147483647.5 rounded up puts the edges at 0, rounded down
    // it would put them at -1.
    spec.scale = 200;
    const os::MonitorHandle monitor = desktop().addMonitor(spec);
    // Half of 2^32 - 1 pixels, rounded up, from the top-left corner.
    EXPECT_EQ(edges(monitorRectOf(monitor)), (std::vector<int>{lowest, lowest, 0, 0}));
    // With the exclusive edges at 0, {-1, -1} is the last pixel of the monitor and {0, 0} the
    // first one outside.
    EXPECT_EQ(os::monitorFromPoint({-1, -1}, os::monitorDefaultToNull), monitor);
    EXPECT_EQ(os::monitorFromPoint({0, 0}, os::monitorDefaultToNull), os::nullMonitor);
}

TEST_F(SimDesktopTest, TheNearestOfMonitorsAtTheEndsOfTheRangeIsFoundWithoutAWrap) {
    // Both are 2^32 - 1 columns away from the point; only the second is
    // also that many rows away.
    const os::MonitorHandle sameRow =
        desktop().addMonitor({L"\\\\.\\DISPLAY1", {lowest, highest - 1, lowest + 1, highest}, true});
    const os::MonitorHandle corner =
        desktop().addMonitor({L"\\\\.\\DISPLAY2", {lowest, lowest, lowest + 1, lowest + 1}, false});
    // A sum of squared distances would not fit 64 bits for the corner monitor: it would wrap past
    // 2^64 and come out smaller than the sum for the monitor in the same row, which does fit.
    EXPECT_EQ(os::monitorFromPoint({highest, highest - 1}, os::monitorDefaultToNearest), sameRow);
    // On the top row the roles are swapped, so the answer cannot come from the order of adding.
    EXPECT_EQ(os::monitorFromPoint({highest, lowest}, os::monitorDefaultToNearest), corner);
}

// Global because a window procedure is a plain function and has no access to the fixture; the test
// that uses it clears it first.
os::LParam displayChangeSize = 0;
// Keeps only the size of the latest display change and passes each message on to the default
// procedure, so that the window otherwise behaves as usual.
os::LResult displayChangeSizeRecorder(os::WindowHandle w, std::uint32_t message, os::WParam wp, os::LParam lp) {
    if (message == os::wmDisplayChange) displayChangeSize = lp;
    return os::defWindowProcW(w, message, wp, lp);
}

TEST_F(SimDesktopTest, DisplayChangeOfAPrimaryOverTheWholeRangeGivesTheLowWordsOfItsSize) {
    const os::MonitorHandle monitor = desktop().addMonitor({L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true});
    os::WndClassEx wc = testClass(L"display-size", displayChangeSizeRecorder);
    ASSERT_NE(os::registerClassExW(&wc), 0);
    const os::WindowHandle window =
        os::createWindowExW(0, L"display-size", L"", 0, 0, 0, 100, 100, os::nullWindow, 0, os::nullModule, nullptr);
    ASSERT_NE(window, os::nullWindow);
    // Cleared once the window exists, so that the values checked below come from the mode changes.
    displayChangeSize = 0;

    // 2^32 - 1 by 2^31 pixels: LOWORD 0xFFFF, and 0 for the height.
    ASSERT_TRUE(desktop().setDisplayMode(monitor, {lowest, lowest, highest, 0}, os::dmdoDefault));
    // Read right after the change with no message loop in between, so the window procedure must
    // have been called before setDisplayMode returned. The width is in the low word and the height
    // in the high word.
    EXPECT_EQ(displayChangeSize, os::LParam{0x0000FFFF});
    ASSERT_TRUE(desktop().setDisplayMode(monitor, {lowest, lowest, highest, highest}, os::dmdoDefault));
    // Both sizes are now 2^32 - 1, so both words are 0xFFFF. The cast compares the bits as
    // unsigned, since the parameter may be negative as a signed value.
    EXPECT_EQ(static_cast<std::uint32_t>(displayChangeSize), 0xFFFFFFFFu);
    // The window goes first, because a class cannot be unregistered while a window of it exists.
    os::destroyWindow(window);
    EXPECT_TRUE(os::unregisterClassW(L"display-size", os::nullModule));
}

}  // namespace
}  // namespace simtest
