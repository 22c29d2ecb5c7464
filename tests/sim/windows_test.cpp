// Windows of the simulated desktop that tests make through its control
// interface: geometry, visibility and z-order.
#include "sim_test_support.h"

#include <vector>

namespace simtest {
namespace {

TEST_F(SimDesktopTest, TestWindowsHaveGeometryAndVisibility) {
    // A framed window: title bar and borders around the client area.
    os::WindowHandle frame = desktop().createWindow(
        {L"frame", L"Frame", os::wsVisible, 0, {100, 100, 400, 300}, {8, 31, 292, 192}});
    os::WindowHandle child = desktop().createWindow(
        {L"child", L"", os::wsChild | os::wsVisible, 0, {0, 0, 50, 50}, {}, frame});
    os::WindowHandle hidden = desktop().createWindow({L"hidden", L"", 0, 0, {0, 0, 2000, 2000}});
    os::WindowHandle hiddenChild = desktop().createWindow(
        {L"child", L"", os::wsChild, 0, {100, 0, 150, 50}, {}, frame});

    os::Rect r{};
    ASSERT_TRUE(os::getWindowRect(child, &r));
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{108, 131, 158, 181}));
    os::Point p{110, 110};
    ASSERT_TRUE(os::screenToClient(frame, &p));
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, -21);

    struct Hit {
        os::Point point;
        os::WindowHandle expected;
    };
    const Hit hits[] = {
        {{120, 110}, frame},   // title bar: the frame, not the child
        {{110, 140}, child},
        {{210, 140}, frame},   // over the hidden child
        {{500, 500}, os::nullWindow},  // only the hidden window there
    };
    for (const Hit& h : hits) EXPECT_EQ(os::windowFromPoint(h.point), h.expected) << h.point.x << "," << h.point.y;
    EXPECT_TRUE(desktop().windowIsVisible(child));
    EXPECT_FALSE(desktop().windowIsVisible(hidden));
    EXPECT_FALSE(desktop().windowIsVisible(hiddenChild));
    EXPECT_EQ(desktop().windowsOfClass(L"CHILD"), (std::vector<os::WindowHandle>{child, hiddenChild}));
    EXPECT_EQ(os::getWindowLongW(child, os::gwlStyle), static_cast<os::LongPtr>(os::wsChild | os::wsVisible));

    // The newest of overlapping windows is on top.
    os::WindowHandle above = desktop().createWindow({L"above", L"", os::wsVisible, 0, {150, 150, 160, 160}});
    EXPECT_EQ(os::windowFromPoint({155, 155}), above);
}

}  // namespace
}  // namespace simtest
