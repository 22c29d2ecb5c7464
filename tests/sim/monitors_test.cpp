// Monitors and display modes of the simulated desktop.
#include "sim_test_support.h"

#include <string>

namespace simtest {
namespace {

// ----------------------------------------------------------------- monitors

TEST_F(SimDesktopTest, MonitorChoiceWithoutAMonitorUnderThePoint) {
    for (std::uint32_t flags : {os::monitorDefaultToNull, os::monitorDefaultToPrimary, os::monitorDefaultToNearest}) {
        EXPECT_EQ(os::monitorFromPoint({0, 0}, flags), os::nullMonitor) << "no monitor at all, flags " << flags;
    }
    os::MonitorHandle right = desktop().addMonitor({L"\\\\.\\DISPLAY2", {1920, 0, 3840, 1080}, false});
    os::MonitorHandle primary = desktop().addMonitor({L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true});
    struct Case {
        os::Point point;
        std::uint32_t flags;
        os::MonitorHandle expected;
    };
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
    info.size = sizeof(info);
    ASSERT_TRUE(os::getMonitorInfoW(right, &info));
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(std::wstring(info.device), L"\\\\.\\DISPLAY2");
    EXPECT_EQ(info.work.right, 3840) << "the whole monitor when no work area is given";
    info.size = 12;
    EXPECT_FALSE(os::getMonitorInfoW(right, &info));
}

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
        desktop().reset();
        desktop().addMonitor(c.spec);
        os::DevMode mode{};
        mode.size = sizeof(mode);
        ASSERT_TRUE(os::enumDisplaySettingsW(L"\\\\.\\display1", os::enumCurrentSettings, &mode));
        EXPECT_EQ(mode.fields, c.fields);
        EXPECT_EQ(mode.displayOrientation, c.orientation);
        EXPECT_EQ(mode.position.x, c.spec.rect.left);
        EXPECT_EQ(mode.pelsWidth, static_cast<std::uint32_t>(c.spec.rect.right - c.spec.rect.left));
        EXPECT_EQ(mode.pelsHeight, static_cast<std::uint32_t>(c.spec.rect.bottom - c.spec.rect.top));
        mode.size = 10;
        EXPECT_FALSE(os::enumDisplaySettingsW(L"\\\\.\\DISPLAY1", os::enumCurrentSettings, &mode));
    }
}

}  // namespace
}  // namespace simtest
