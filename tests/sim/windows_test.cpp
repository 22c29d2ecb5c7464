// Windows of the simulated desktop that tests make through its control
// interface and through CreateWindowExW: geometry, frames, visibility,
// z-order, and the desktop window.
#include "sim_test_support.h"

#include <cstdint>
#include <vector>

namespace simtest {
namespace {

constexpr std::uint32_t wsPopup = 0x80000000u;
constexpr std::uint32_t wsExTopmost = 0x00000008u;

TEST_F(SimDesktopTest, TestWindowsHaveGeometryAndVisibility) {
    // A framed window: title bar and borders around the client area.
    os::WindowHandle frame = desktop().createWindow(
        {L"frame", L"Frame", os::wsVisible, 0, {100, 100, 400, 300}, {8, 31, 292, 192}});
    // A child's rectangle is relative to its parent's client area. The frame stands at (100, 100)
    // and its client area starts at (8, 31) inside it, so the child's corner is at (108, 131) on
    // the screen.
    os::WindowHandle child = desktop().createWindow(
        {L"child", L"", os::wsChild | os::wsVisible, 0, {0, 0, 50, 50}, {}, frame});
    // Newer than the frame and covering all the points tested below, this window would win every
    // hit test if visibility were ignored.
    os::WindowHandle hidden = desktop().createWindow({L"hidden", L"", 0, 0, {0, 0, 2000, 2000}});
    os::WindowHandle hiddenChild = desktop().createWindow(
        {L"child", L"", os::wsChild, 0, {100, 0, 150, 50}, {}, frame});

    os::Rect r{};
    ASSERT_TRUE(os::getWindowRect(child, &r));
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{108, 131, 158, 181}));
    os::Point p{110, 110};
    // The client origin is (108, 131), so (110, 110) becomes (2, -21). A negative y is right for a
    // point in the title bar.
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
        {{500, 500}, os::nullWindow},  // only the hidden window, and no monitor for the desktop window
    };
    for (const Hit& h : hits) EXPECT_EQ(os::windowFromPoint(h.point), h.expected) << h.point.x << "," << h.point.y;
    EXPECT_TRUE(desktop().windowIsVisible(child));
    EXPECT_FALSE(desktop().windowIsVisible(hidden));
    EXPECT_FALSE(desktop().windowIsVisible(hiddenChild));
    // The class name matches without regard to case, and the hidden child is listed too, in order
    // of creation.
    EXPECT_EQ(desktop().windowsOfClass(L"CHILD"), (std::vector<os::WindowHandle>{child, hiddenChild}));
    EXPECT_EQ(os::getWindowLongW(child, os::gwlStyle), static_cast<os::LongPtr>(os::wsChild | os::wsVisible));

    // The newest of overlapping windows is on top, unless the older one is topmost.
    os::WindowHandle above = desktop().createWindow({L"above", L"", os::wsVisible, 0, {150, 150, 160, 160}});
    // The frame and its visible child also cover (155, 155), so the newer top-level window has to
    // beat both.
    EXPECT_EQ(os::windowFromPoint({155, 155}), above);
    os::WindowHandle topmost =
        desktop().createWindow({L"topmost", L"", os::wsVisible, wsExTopmost, {150, 150, 170, 170}});
    // It covers the same rectangle as the topmost window and is created after it, so only the
    // topmost style can decide the next hit.
    desktop().createWindow({L"newest", L"", os::wsVisible, 0, {150, 150, 170, 170}});
    EXPECT_EQ(os::windowFromPoint({155, 155}), topmost);
}

TEST_F(SimDesktopTest, CreatedWindowsGetTheFrameOfTheirStyle) {
    // The frame widths of Windows 10 at 96 DPI, which the desktop takes for
    // its own; Wine's are narrower, so the contract tests name none.
    os::WndClassEx wc = testClass(L"framed");
    ASSERT_NE(os::registerClassExW(&wc), 0);
    // The parent is a borderless popup at the screen's origin, so the children's (100, 100) is the
    // same point in client and screen coordinates.
    const os::WindowHandle parent = os::createWindowExW(0, L"framed", L"", wsPopup | os::wsVisible, 0, 0, 800, 600,
                                                        os::nullWindow, 0, os::nullModule, nullptr);
    struct Case {
        const char* what;
        std::uint32_t style;
        std::uint32_t exStyle;
        os::WindowHandle parent;
        std::vector<int> frame;  // left and top, from ScreenToClient of the window's corner
    };
    // The expected values add up from a few widths: a sizing frame is 8, a dialog frame 3 and a
    // caption 23. So 8 + 23 = 31 for the overlapped window, and 3 + 23 = 26 for a popup with a
    // caption.
    const Case cases[] = {
        {"overlapped window", 0x00CF0000u, 0, os::nullWindow, {8, 31}},
        {"overlapped: a caption whether asked for or not", 0, 0, os::nullWindow, {3, 26}},
        {"popup with a caption", wsPopup | 0x00C00000u, 0, os::nullWindow, {3, 26}},
        {"popup with a sizing frame", wsPopup | 0x00040000u, 0, os::nullWindow, {8, 8}},
        {"popup with a dialog frame", wsPopup | 0x00400000u, 0, os::nullWindow, {3, 3}},
        {"popup with a thin border", wsPopup | 0x00800000u, 0, os::nullWindow, {1, 1}},
        {"popup with a client edge", wsPopup, 0x00000200u, os::nullWindow, {2, 2}},
        {"borderless popup", wsPopup, 0, os::nullWindow, {0, 0}},
        {"child with a thin border", os::wsChild | 0x00800000u, 0, parent, {1, 1}},
        {"plain child", os::wsChild, 0, parent, {0, 0}},
    };
    for (const Case& c : cases) {
        const os::WindowHandle w = os::createWindowExW(c.exStyle, L"framed", L"", c.style | os::wsVisible, 100, 100,
                                                       300, 200, c.parent, 0, os::nullModule, nullptr);
        ASSERT_NE(w, os::nullWindow) << c.what;
        os::Rect r{};
        ASSERT_TRUE(os::getWindowRect(w, &r));
        // The window's own corner in client coordinates is minus the frame. A window at (100, 100)
        // with its client area at (108, 131) gives (-8, -31), hence the change of sign in the
        // comparison.
        os::Point corner{r.left, r.top};
        ASSERT_TRUE(os::screenToClient(w, &corner));
        EXPECT_EQ((std::vector<int>{-corner.x, -corner.y}), c.frame) << c.what;
        os::destroyWindow(w);
    }
    // The parent is of the same class, and a class cannot be unregistered while a window of it
    // exists, so the parent goes first.
    os::destroyWindow(parent);
    os::unregisterClassW(L"framed", os::nullModule);
}

TEST_F(SimDesktopTest, DesktopWindowCoversTheMonitors) {
    EXPECT_EQ(os::windowFromPoint({10, 10}), os::nullWindow) << "no monitor, no desktop under a point";
    // The second monitor lies to the left of the primary one, so its x coordinates are negative.
    desktop().addMonitor({L"\\\\.\\DISPLAY2", {-1280, 0, 0, 1024}, false});
    desktop().addMonitor({L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true});
    const os::WindowHandle window = desktop().createWindow({L"", L"", os::wsVisible, 0, {100, 100, 200, 200}});

    EXPECT_EQ(os::windowFromPoint({-600, 500}), sim::desktopWindow) << "the second monitor";
    // This is the last pixel of the primary monitor. Right and bottom edges are excluded, so x =
    // 1920 is already outside.
    EXPECT_EQ(os::windowFromPoint({1919, 1079}), sim::desktopWindow);
    EXPECT_EQ(os::windowFromPoint({1920, 0}), os::nullWindow) << "beyond every monitor";
    EXPECT_EQ(os::getAncestor(window, os::gaParent), sim::desktopWindow);
    EXPECT_EQ(os::getAncestor(sim::desktopWindow, os::gaRoot), os::nullWindow);

    os::Rect r{};
    // Hit tests find the desktop window on both monitors, yet its rectangle is that of the primary
    // monitor alone.
    ASSERT_TRUE(os::getWindowRect(sim::desktopWindow, &r));
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{0, 0, 1920, 1080}))
        << "the primary monitor";
    os::Point p{-600, 500};
    ASSERT_TRUE(os::screenToClient(sim::desktopWindow, &p));
    EXPECT_EQ((std::vector<int>{p.x, p.y}), (std::vector<int>{-600, 500}));
    // The style is WS_POPUP, WS_VISIBLE, WS_CLIPSIBLINGS and WS_CLIPCHILDREN: 0x80000000 +
    // 0x10000000 + 0x04000000 + 0x02000000.
    EXPECT_EQ(static_cast<std::uint32_t>(os::getWindowLongW(sim::desktopWindow, os::gwlStyle)), 0x96000000u);
    EXPECT_EQ(os::getWindowLongW(sim::desktopWindow, os::gwlExStyle), 0);

    // setWindowLongW returns the previous value, so 0 can mean failure or an old value of 0. Only
    // the last error tells them apart, and it is cleared first so that an older error cannot pass
    // for 5, ERROR_ACCESS_DENIED.
    os::setLastError(0);
    EXPECT_EQ(os::setWindowLongW(sim::desktopWindow, os::gwlUserData, 5), 0);
    EXPECT_EQ(os::getLastError(), 5u);
    EXPECT_EQ(os::getWindowLongW(sim::desktopWindow, os::gwlUserData), 0);
    EXPECT_FALSE(os::destroyWindow(sim::desktopWindow));
    EXPECT_TRUE(os::isWindow(sim::desktopWindow));

    // Posts to it reach another process's queue: they succeed, and nothing
    // here fills up.
    for (int i = 0; i < 10001; ++i) ASSERT_TRUE(os::postMessageW(sim::desktopWindow, os::wmUser, 0, 0)) << i;
    // The loop posts 10001 messages, one more than a Windows message queue holds by default, and
    // the last one must still be recorded as delivered.
    EXPECT_TRUE(desktop().postedMessages().back().delivered);
    os::Message m{};
    EXPECT_EQ(os::getMessageW(&m, sim::desktopWindow, 0, 0), -1) << "no thread here owns it";

    os::WndClassEx wc = testClass(L"on-the-desktop");
    ASSERT_NE(os::registerClassExW(&wc), 0);
    const os::WindowHandle onDesktop = os::createWindowExW(0, L"on-the-desktop", L"", wsPopup, 0, 0, 10, 10,
                                                           sim::desktopWindow, 0, os::nullModule, nullptr);
    ASSERT_NE(onDesktop, os::nullWindow) << "the desktop as parent makes a top-level window";
    // A child window would report its parent's root; a top-level window is its own.
    EXPECT_EQ(os::getAncestor(onDesktop, os::gaRoot), onDesktop);
    os::destroyWindow(onDesktop);
}

// A window's corners and extents are 32-bit LONGs that the system adds and
// subtracts modulo 2^32: a window over the whole coordinate range keeps its
// client area over all of it, and a corner plus an extent gives the other
// corner back.
TEST_F(SimDesktopTest, AWindowOverTheWholeCoordinateRangeKeepsItsGeometry) {
    constexpr std::int32_t lowest = INT32_MIN;
    constexpr std::int32_t highest = INT32_MAX;
    // The width is 2^32 - 1, which as a signed LONG is -1. Hit tests therefore have to compare
    // with the corners, since a signed extent would make the window look empty.
    const os::WindowHandle whole =
        desktop().createWindow({L"whole", L"", os::wsVisible, 0, {lowest, lowest, highest, highest}});
    // The parent has no frame, so the child covers the first ten pixels each way from the lowest
    // coordinate, and lowest + 5 falls inside it.
    const os::WindowHandle child =
        desktop().createWindow({L"child", L"", os::wsChild | os::wsVisible, 0, {0, 0, 10, 10}, {}, whole});
    struct Hit {
        os::Point point;
        os::WindowHandle expected;
    };
    const Hit hits[] = {
        {{lowest + 5, lowest + 5}, child},
        {{highest - 1, highest - 1}, whole},
        {{0, 0}, whole},
        {{highest, 0}, os::nullWindow},  // right edge excluded; no monitor for the desktop window
    };
    for (const Hit& h : hits) EXPECT_EQ(os::windowFromPoint(h.point), h.expected) << h.point.x << "," << h.point.y;

    // Subtracting the client origin, -2^31, gives (2^31 - 2) + 2^31 = 2^32 - 2 for x, which wraps
    // to -2. For y, 0 + 2^31 wraps to the lowest value.
    os::Point p{highest - 1, 0};
    ASSERT_TRUE(os::screenToClient(whole, &p));
    EXPECT_EQ((std::vector<std::int32_t>{p.x, p.y}), (std::vector<std::int32_t>{-2, lowest}))
        << "2^32 - 2 and 2^31 as LONGs";

    os::WndClassEx wc = testClass(L"far-right");
    ASSERT_NE(os::registerClassExW(&wc), 0);
    // Left plus width is highest + 101, which wraps to lowest + 100; top plus height is highest +
    // 51, which wraps to lowest + 50. The right edge thus ends up numerically below the left one.
    const os::WindowHandle farRight = os::createWindowExW(0, L"far-right", L"", wsPopup, highest - 99, highest - 49,
                                                          200, 100, os::nullWindow, 0, os::nullModule, nullptr);
    os::Rect r{};
    ASSERT_TRUE(os::getWindowRect(farRight, &r));
    EXPECT_EQ((std::vector<std::int32_t>{r.left, r.top, r.right, r.bottom}),
              (std::vector<std::int32_t>{highest - 99, highest - 49, lowest + 100, lowest + 50}));
    // The window has to go first, or unregistering its class on the next line would fail.
    os::destroyWindow(farRight);
    EXPECT_TRUE(os::unregisterClassW(L"far-right", os::nullModule));
}

}  // namespace
}  // namespace simtest
