// Monitors and their display modes.
#include "contract_fixture.h"
#include "devices/monitor_queries.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using contract::ContractTest;

// A vector compares element by element and prints its numbers when an expectation fails, so a
// mismatch shows left, top, right and bottom in that order.
std::vector<int> edges(const os::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Adds half the extent to the near edge, which also works for monitors left of or above the
// origin: from -1920 to 0 gives -1920 + 960 = -960. For a rectangle that is not empty the point
// lies inside it, since the right and bottom edges are exclusive.
os::Point centre(const os::Rect& r) { return {r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2}; }

using MonitorTest = ContractTest;

TEST_F(MonitorTest, PointOffEveryMonitorGoesToTheNearestOne) {
    const std::vector<os::Rect> monitors = contract::monitorRectangles();
    // With no monitors min_element would return end(), which must not be dereferenced.
    ASSERT_FALSE(monitors.empty());
    // Far to the left of the leftmost monitor, level with its middle: no
    // other monitor can be as near, as monitors do not overlap.
    auto leftmost = *std::min_element(monitors.begin(), monitors.end(),
                                      [](const os::Rect& a, const os::Rect& b) { return a.left < b.left; });
    const os::Point offScreen{leftmost.left - 5000, centre(leftmost).y};

    // The same point is asked for twice. Null here proves that it lies on no monitor, so the
    // handle found next comes from the nearest-monitor flag and not from a direct hit.
    EXPECT_EQ(os::monitorFromPoint(offScreen, os::monitorDefaultToNull), os::nullMonitor);
    os::MonitorHandle nearest = os::monitorFromPoint(offScreen, os::monitorDefaultToNearest);
    ASSERT_NE(nearest, os::nullMonitor);
    os::MonitorInfoEx info{};
    // The size tells getMonitorInfoW which form of the structure it has to fill, so it is set
    // before the call.
    info.size = sizeof(info);
    ASSERT_TRUE(os::getMonitorInfoW(nearest, &info));
    EXPECT_EQ(edges(info.monitor), edges(leftmost));
}

// Each monitor adds two entries, one read back through its handle and one passed to the callback,
// so two monitors give four. A failed read adds an empty entry, which keeps the pairs aligned and
// fails the comparison. Order counts too: monitorRectangles() has to list the monitors as the
// enumeration does.
TEST_F(MonitorTest, EnumerationGivesEveryMonitorWithItsRectangle) {
    struct Seen {
        static bool add(os::MonitorHandle monitor, const os::Rect* rect, os::LParam data) {
            // The LParam carries the address of the caller's local vector, which outlives the
            // callbacks because the enumeration ends before the call returns.
            auto& seen = *reinterpret_cast<std::vector<std::vector<int>>*>(data);
            os::MonitorInfoEx info{};
            info.size = sizeof(info);
            // The handle is one the other monitor services take.
            seen.push_back(os::getMonitorInfoW(monitor, &info) ? edges(info.monitor) : std::vector<int>{});
            seen.push_back(edges(*rect));
            // Returning false would stop the enumeration at this monitor.
            return true;
        }
    };
    std::vector<std::vector<int>> seen;
    ASSERT_TRUE(os::enumDisplayMonitors(&Seen::add, reinterpret_cast<os::LParam>(&seen)));
    std::vector<std::vector<int>> expected;
    for (const os::Rect& rect : contract::monitorRectangles()) {
        expected.push_back(edges(rect));
        expected.push_back(edges(rect));
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(MonitorTest, PrimaryMonitorHoldsTheOrigin) {
    // Null by default, so that a layout with nothing at the origin fails here and does not yield
    // some other monitor.
    os::MonitorHandle primary = os::monitorFromPoint({0, 0}, os::monitorDefaultToNull);
    ASSERT_NE(primary, os::nullMonitor);
    os::MonitorInfoEx info{};
    info.size = sizeof(info);
    ASSERT_TRUE(os::getMonitorInfoW(primary, &info));
    EXPECT_EQ(info.flags, 1u);
    // Containing the origin is not enough: it has to be the monitor's top left corner.
    EXPECT_EQ(info.monitor.left, 0);
    EXPECT_EQ(info.monitor.top, 0);
}

// Goes from the rectangle's centre to a handle, from the handle to the device name, and from that
// name to the mode, so the mode is checked against the monitor it belongs to.
TEST_F(MonitorTest, CurrentDisplayModeHasTheMonitorsPositionAndSize) {
    for (const os::Rect& rect : contract::monitorRectangles()) {
        SCOPED_TRACE(::testing::PrintToString(edges(rect)));
        os::MonitorHandle monitor = os::monitorFromPoint(centre(rect), os::monitorDefaultToNull);
        ASSERT_NE(monitor, os::nullMonitor);
        os::MonitorInfoEx info{};
        info.size = sizeof(info);
        ASSERT_TRUE(os::getMonitorInfoW(monitor, &info));
        EXPECT_EQ(edges(info.monitor), edges(rect));
        EXPECT_NE(info.device[0], L'\0');

        os::DevMode mode{};
        mode.size = sizeof(mode);
        ASSERT_TRUE(os::enumDisplaySettingsW(info.device, os::enumCurrentSettings, &mode));
        const std::uint32_t placed =
            0x00000020u | 0x00080000u | 0x00100000u;  // DM_POSITION, DM_PELSWIDTH, DM_PELSHEIGHT
        // The mode marks in its fields which members it filled; position and size mean something
        // only if all three bits are set.
        EXPECT_EQ(mode.fields & placed, placed);
        EXPECT_EQ(mode.position.x, info.monitor.left);
        EXPECT_EQ(mode.position.y, info.monitor.top);
        // Widened to a signed 64-bit value so that the unsigned size compares cleanly with the
        // signed difference of the edges.
        EXPECT_EQ(static_cast<std::int64_t>(mode.pelsWidth), info.monitor.right - info.monitor.left);
        EXPECT_EQ(static_cast<std::int64_t>(mode.pelsHeight), info.monitor.bottom - info.monitor.top);
    }
}

// Where nothing is scaled the mode and rcMonitor agree, and the library
// places a digitizer on the rectangle both give, naming no mode beside it.
TEST_F(MonitorTest, LibraryPlacesADigitizerOfTheFirstScreenOnThePrimarysRectangle) {
    os::MonitorInfoEx primary{};
    primary.size = sizeof(primary);
    ASSERT_TRUE(os::getMonitorInfoW(os::monitorFromPoint({0, 0}, os::monitorDefaultToNull), &primary));
    DigitizerInfo info;
    // The library is asked by index and the system by the origin, so this ties screen 0 to the
    // primary monitor.
    ASSERT_TRUE(mapToMonitor(0, info));
    EXPECT_EQ(edges(info.monitorRect), edges(primary.monitor));
    EXPECT_EQ(edges(info.modeRect), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(info.isPrimary);
    EXPECT_FALSE(info.monitorName.empty());
}

// The pen settings give a monitor by its device name, which the library
// looks up among the system's monitors without regard to case.
TEST_F(MonitorTest, LibraryFindsEveryMonitorByItsDeviceNameInAnyCase) {
    struct Named {
        static bool add(os::MonitorHandle monitor, const os::Rect*, os::LParam data) {
            os::MonitorInfoEx info{};
            info.size = sizeof(info);
            // A monitor that cannot be read is left out, and the size check after the enumeration
            // then fails.
            if (os::getMonitorInfoW(monitor, &info)) {
                reinterpret_cast<std::vector<std::pair<os::MonitorHandle, std::wstring>>*>(data)->emplace_back(
                    monitor, info.device);
            }
            return true;
        }
    };
    std::vector<std::pair<os::MonitorHandle, std::wstring>> monitors;
    ASSERT_TRUE(os::enumDisplayMonitors(&Named::add, reinterpret_cast<os::LParam>(&monitors)));
    // Without this an empty or short list would let the loop below pass while checking little or
    // nothing.
    ASSERT_EQ(monitors.size(), contract::monitorRectangles().size());
    for (const auto& [monitor, name] : monitors) {
        SCOPED_TRACE(::testing::PrintToString(name));
        EXPECT_EQ(monitorNamed(TQXString<wchar_t>(name)), monitor);
        TQXString<wchar_t> lower(name);
        EXPECT_EQ(monitorNamed(makeLower(lower)), monitor);
        DigitizerInfo info;
        ASSERT_TRUE(fillMonitorFields(monitor, info));
        EXPECT_EQ(TQXString<char>(info.monitorName), toNarrow(TQXString<wchar_t>(name)));
    }
    // A name that fits no monitor must give null and not fall back to some monitor.
    EXPECT_EQ(monitorNamed(TQXString<wchar_t>(L"\\\\.\\DISPLAY77")), os::nullMonitor);
    EXPECT_EQ(monitorNamed(TQXString<wchar_t>(L"")), os::nullMonitor);
}

TEST_F(MonitorTest, UnknownDisplayHasNoMode) {
    os::DevMode mode{};
    // The structure is set up as for a successful call, which leaves the unknown name as the
    // reason to fail.
    mode.size = sizeof(mode);
    EXPECT_FALSE(os::enumDisplaySettingsW(L"\\\\.\\DISPLAY77", os::enumCurrentSettings, &mode));
}

}  // namespace
