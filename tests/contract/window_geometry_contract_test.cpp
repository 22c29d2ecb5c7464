// Where windows are and what lies under a point: window and client
// rectangles, the window that WindowFromPoint finds through z-order, hidden,
// disabled and child windows, ancestors, style words and client coordinates.
// Touch routing rests on exactly these answers.
//
// Frame sizes differ between systems (and between Wine and Windows), so no
// check names one: a frame is measured with ScreenToClient of the window's
// own corner, and a child placed at client (0, 0) shows where the client
// area begins.
#include "contract_fixture.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using contract::ContractTest;

constexpr const wchar_t* className = L"qxtouch-contract-geometry";
constexpr std::uint32_t wsPopup = 0x80000000u;
constexpr std::uint32_t wsDisabled = 0x08000000u;
constexpr std::uint32_t wsClipSiblings = 0x04000000u;
constexpr std::uint32_t wsCaption = 0x00C00000u;
constexpr std::uint32_t wsBorder = 0x00800000u;
constexpr std::uint32_t wsOverlappedWindow = 0x00CF0000u;
constexpr std::uint32_t wsExTopmost = 0x00000008u;

std::vector<int> corners(const os::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }
std::vector<int> coordinates(os::Point p) { return {p.x, p.y}; }

std::uint32_t styleOf(os::WindowHandle window) {
    return static_cast<std::uint32_t>(os::getWindowLongW(window, os::gwlStyle));
}

struct Hit {
    const char* what;
    os::Point point;
    os::WindowHandle expected;
};

void expectHits(const std::vector<Hit>& hits) {
    for (const Hit& h : hits) {
        EXPECT_EQ(os::windowFromPoint(h.point), h.expected) << h.what << " at " << h.point.x << "," << h.point.y;
    }
}

class WindowGeometryTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        ASSERT_NE(contract::registerPlainWindowClass(className), 0);
    }
    // Windows are the process's on Windows: a failed test must not leave
    // them over the next test's points.
    void TearDown() override {
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            if (os::isWindow(*it)) os::destroyWindow(*it);
        }
        os::unregisterClassW(className, os::nullModule);
    }

    // A window at `r`: screen coordinates for a top-level window, the
    // parent's client coordinates for a child.
    os::WindowHandle make(std::uint32_t style, os::Rect r, os::WindowHandle parent = os::nullWindow,
                          std::uint32_t exStyle = 0) {
        const os::WindowHandle window =
            os::createWindowExW(exStyle, className, L"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                parent, 0, os::nullModule, nullptr);
        EXPECT_NE(window, os::nullWindow);
        made.push_back(window);
        return window;
    }
    // A borderless top-level window above every ordinary one.
    os::WindowHandle makeTopmost(os::Rect r, std::uint32_t style = os::wsVisible) {
        return make(wsPopup | style, r, os::nullWindow, wsExTopmost);
    }
    os::WindowHandle makeChild(os::WindowHandle parent, os::Rect r, std::uint32_t style = os::wsVisible) {
        return make(os::wsChild | style, r, parent);
    }

    static os::Rect windowRect(os::WindowHandle window) {
        os::Rect r{0, 0, 0, 0};
        EXPECT_TRUE(os::getWindowRect(window, &r));
        return r;
    }
    static os::Point toClient(os::WindowHandle window, os::Point p) {
        EXPECT_TRUE(os::screenToClient(window, &p));
        return p;
    }

    std::vector<os::WindowHandle> made;
};

TEST_F(WindowGeometryTest, GeometryOfAWindowWithAChild) {
    // Borderless, so that the window and client rectangles coincide.
    const os::WindowHandle parent = makeTopmost({100, 200, 400, 600});
    const os::WindowHandle child = makeChild(parent, {10, 20, 40, 60});
    ASSERT_NE(child, os::nullWindow);

    EXPECT_EQ(corners(windowRect(parent)), (std::vector<int>{100, 200, 400, 600}));
    EXPECT_EQ(corners(windowRect(child)), (std::vector<int>{110, 220, 140, 260}));
    EXPECT_EQ(coordinates(toClient(parent, {150, 260})), (std::vector<int>{50, 60}));
    EXPECT_EQ(coordinates(toClient(child, {105, 215})), (std::vector<int>{-5, -5}));

    EXPECT_EQ(os::getAncestor(child, os::gaRoot), parent);
    EXPECT_EQ(os::getAncestor(child, os::gaParent), parent);
    EXPECT_EQ(os::getAncestor(parent, os::gaRoot), parent);

    expectHits({
        {"the child's top-left corner", {110, 220}, child},
        {"the child's last pixel", {139, 259}, child},
        {"right of the child", {140, 259}, parent},
        {"below the child", {139, 260}, parent},
        {"the parent's client area", {300, 500}, parent},
        {"the parent's top-left corner", {100, 200}, parent},
    });
    EXPECT_TRUE(os::destroyWindow(parent));
    EXPECT_FALSE(os::isWindow(child)) << "children go with their parent";
}

struct FrameCase {
    const char* what;
    std::uint32_t style;
    bool caption;
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.what; }

class FrameTest : public WindowGeometryTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTest, ClientAreaLiesInsideTheFrame) {
    const FrameCase& c = GetParam();
    const os::WindowHandle framed = make(c.style | os::wsVisible, {200, 150, 600, 450}, os::nullWindow, wsExTopmost);
    ASSERT_NE(framed, os::nullWindow);
    EXPECT_EQ(corners(windowRect(framed)), (std::vector<int>{200, 150, 600, 450}));
    if (c.caption) {
        EXPECT_EQ(styleOf(framed) & wsCaption, wsCaption);
    }

    // The window's own corner in client coordinates: minus the frame's width
    // on the left and its height, caption included, on top.
    const os::Point corner = toClient(framed, {200, 150});
    const os::Point frame{-corner.x, -corner.y};
    EXPECT_GT(frame.x, 0);
    if (c.caption) {
        EXPECT_GT(frame.y, frame.x) << "a caption above the client area";
    } else {
        EXPECT_EQ(frame.y, frame.x);
    }

    const os::Point origin{200 + frame.x, 150 + frame.y};
    const os::WindowHandle child = makeChild(framed, {0, 0, 50, 40});
    ASSERT_NE(child, os::nullWindow);
    EXPECT_EQ(corners(windowRect(child)), (std::vector<int>{origin.x, origin.y, origin.x + 50, origin.y + 40}));
    EXPECT_EQ(coordinates(toClient(framed, origin)), (std::vector<int>{0, 0}));
    EXPECT_EQ(coordinates(toClient(child, origin)), (std::vector<int>{0, 0}));
    EXPECT_EQ(coordinates(toClient(framed, {origin.x + 70, origin.y + 80})), (std::vector<int>{70, 80}));

    expectHits({
        {"the child at the client origin", origin, child},
        {"the client area beside the child", {origin.x + 60, origin.y + 10}, framed},
        {"the window's top-left corner", {200, 150}, framed},
        {"the frame just above the client area", {400, origin.y - 1}, framed},
        {"the left frame", {origin.x - 1, 300}, framed},
        {"the window's last pixel", {599, 449}, framed},
    });
    if (c.caption) {
        expectHits({{"the middle of the caption", {400, 150 + frame.x + (frame.y - frame.x) / 2}, framed}});
    }
    EXPECT_NE(os::windowFromPoint({600, 300}), framed) << "the right edge lies outside";
}

INSTANTIATE_TEST_SUITE_P(Styles, FrameTest,
                         ::testing::Values(FrameCase{"OverlappedWindow", wsOverlappedWindow, true},
                                           FrameCase{"CaptionAndBorder", wsCaption | wsBorder, true},
                                           // An overlapped window always gets a caption.
                                           FrameCase{"OverlappedWithoutCaptionAskedFor", 0, true},
                                           FrameCase{"PopupWithCaption", wsPopup | wsCaption, true},
                                           FrameCase{"PopupWithThinBorder", wsPopup | wsBorder, false}),
                         [](const ::testing::TestParamInfo<FrameCase>& tested) {
                             return std::string(tested.param.what);
                         });

TEST_F(WindowGeometryTest, WindowFromPointTakesTheTopmostVisibleWindow) {
    //   topmost   (100,100)-(300,300), WS_EX_TOPMOST
    //   older     (150,150)-(350,350), created after it
    //   newer     (200,200)-(400,400), created after that
    //   hidden    (100,100)-(500,500), WS_EX_TOPMOST, newest, not visible
    const os::WindowHandle topmost = makeTopmost({100, 100, 300, 300});
    const os::WindowHandle older = make(wsPopup | os::wsVisible, {150, 150, 350, 350});
    const os::WindowHandle newer = make(wsPopup | os::wsVisible, {200, 200, 400, 400});
    makeTopmost({100, 100, 500, 500}, 0);
    expectHits({
        {"a topmost window stays above newer ordinary ones", {250, 250}, topmost},
        {"the newer of two ordinary windows is on top", {320, 320}, newer},
        {"only the older one", {320, 160}, older},
        {"only the topmost one", {120, 120}, topmost},
    });
    const os::WindowHandle under = os::windowFromPoint({450, 450});
    EXPECT_NE(under, os::nullWindow) << "the desktop, not the hidden window";
    EXPECT_EQ(os::getWindowLongW(under, os::gwlStyle) & os::wsChild, 0);
    for (os::WindowHandle ours : made) EXPECT_NE(under, ours);
}

TEST_F(WindowGeometryTest, DisabledTopLevelWindowIsFoundWithoutItsChildren) {
    // Windows documents that WindowFromPoint passes over disabled windows;
    // measured under Wine, that holds for child windows only: a disabled
    // top-level window is the answer itself, even over an enabled child.
    const os::WindowHandle disabled = makeTopmost({600, 100, 800, 300}, os::wsVisible | wsDisabled);
    const os::WindowHandle child = makeChild(disabled, {10, 10, 60, 60});
    ASSERT_NE(child, os::nullWindow);
    expectHits({
        {"the enabled child of a disabled window", {620, 120}, disabled},
        {"the disabled window", {700, 250}, disabled},
    });
}

TEST_F(WindowGeometryTest, WindowFromPointGoesDownToTheVisibleEnabledChild) {
    // A borderless parent at (100,500)-(500,900); child rectangles below are
    // in its client coordinates, so screen = client + (100,500).
    const os::WindowHandle parent = makeTopmost({100, 500, 500, 900});
    const os::WindowHandle first = makeChild(parent, {200, 10, 300, 110});
    const os::WindowHandle second = makeChild(parent, {250, 50, 350, 150});
    const os::WindowHandle disabled = makeChild(parent, {10, 10, 110, 110}, os::wsVisible | wsDisabled);
    makeChild(disabled, {5, 5, 40, 40});
    const os::WindowHandle underDisabled = makeChild(parent, {50, 50, 150, 150});
    const os::WindowHandle hidden = makeChild(parent, {10, 200, 110, 300}, 0);
    makeChild(hidden, {5, 5, 40, 40});
    const os::WindowHandle holder = makeChild(parent, {150, 200, 350, 350});
    const os::WindowHandle grandchild = makeChild(holder, {20, 20, 70, 70});
    const os::WindowHandle sticksOut = makeChild(parent, {350, 350, 450, 450});
    ASSERT_NE(sticksOut, os::nullWindow);

    expectHits({
        // A new child goes below its older siblings (controls keep their
        // creation order from the top; measured under Wine).
        {"two siblings overlap: the older one", {100 + 260, 500 + 60}, first},
        {"only the younger sibling", {100 + 340, 500 + 140}, second},
        {"a disabled child passes the point to the sibling below", {100 + 70, 500 + 70}, underDisabled},
        {"a disabled child alone: the parent", {100 + 100, 500 + 20}, parent},
        {"an enabled child of a disabled child: the parent", {100 + 20, 500 + 20}, parent},
        {"a hidden child and its visible child: the parent", {100 + 20, 500 + 210}, parent},
        {"a grandchild", {100 + 150 + 30, 500 + 200 + 30}, grandchild},
        {"its parent beside it", {100 + 150 + 100, 500 + 200 + 100}, holder},
        {"a child sticking out of its parent, inside the parent", {100 + 380, 500 + 380}, sticksOut},
        {"the parent between its children", {100 + 200, 500 + 180}, parent},
    });
    const os::WindowHandle outside = os::windowFromPoint({100 + 420, 500 + 420});
    EXPECT_NE(outside, sticksOut) << "a child is cut off at its parent's edge";
    EXPECT_NE(outside, parent);

    EXPECT_EQ(os::getAncestor(grandchild, os::gaRoot), parent);
    EXPECT_EQ(os::getAncestor(grandchild, os::gaParent), holder);
    EXPECT_EQ(corners(windowRect(grandchild)), (std::vector<int>{270, 720, 320, 770}));
    EXPECT_EQ(coordinates(toClient(grandchild, {300, 700})), (std::vector<int>{30, -20}));
    EXPECT_EQ(coordinates(toClient(holder, {300, 700})), (std::vector<int>{50, 0}));
}

TEST_F(WindowGeometryTest, StyleWordTellsChildWindowsFromTopLevelOnes) {
    const os::WindowHandle popup = makeTopmost({100, 100, 300, 300});
    const os::WindowHandle overlapped = make(wsOverlappedWindow | os::wsVisible, {400, 100, 700, 400});
    const os::WindowHandle child = makeChild(popup, {10, 10, 60, 60});
    const os::WindowHandle grandchild = makeChild(child, {5, 5, 20, 20});
    const os::WindowHandle hiddenChild = makeChild(overlapped, {5, 5, 20, 20}, 0);
    struct Case {
        const char* what;
        os::WindowHandle window;
        bool child;
    };
    const Case cases[] = {
        {"popup", popup, false},          {"overlapped window", overlapped, false}, {"child", child, true},
        {"grandchild", grandchild, true}, {"hidden child", hiddenChild, true},
    };
    for (const Case& c : cases) {
        const std::uint32_t style = styleOf(c.window);
        EXPECT_EQ((style & os::wsChild) != 0, c.child) << c.what;
        // Every top-level window clips its siblings, asked for or not.
        if (!c.child) {
            EXPECT_NE(style & wsClipSiblings, 0u) << c.what;
        }
    }
}

TEST_F(WindowGeometryTest, DestroyedWindowHasNoGeometry) {
    // (PostMessageW to a destroyed window: WindowTest.DestroyedWindowTakesNoMoreMessages.)
    const os::WindowHandle window = makeTopmost({100, 100, 300, 300});
    ASSERT_TRUE(os::destroyWindow(window));

    os::Rect r{1, 2, 3, 4};
    os::setLastError(0);
    EXPECT_FALSE(os::getWindowRect(window, &r));
    EXPECT_EQ(os::getLastError(), 1400u);
    EXPECT_EQ(corners(r), (std::vector<int>{1, 2, 3, 4})) << "the rectangle is left as it was";

    os::Point p{7, 8};
    os::setLastError(0);
    EXPECT_FALSE(os::screenToClient(window, &p));
    EXPECT_EQ(os::getLastError(), 1400u);
    EXPECT_EQ(coordinates(p), (std::vector<int>{7, 8}));

    os::setLastError(0);
    EXPECT_EQ(os::getWindowLongW(window, os::gwlStyle), 0);
    EXPECT_EQ(os::getLastError(), 1400u);
    EXPECT_EQ(os::getAncestor(window, os::gaRoot), os::nullWindow);
    EXPECT_NE(os::windowFromPoint({200, 200}), window);
}

TEST_F(WindowGeometryTest, PointOnNoWindowGivesTheDesktopAndOffTheScreenNothing) {
    const os::WindowHandle window = makeTopmost({100, 100, 300, 300});
    const os::WindowHandle desktop = os::windowFromPoint({1200, 1000});
    ASSERT_NE(desktop, os::nullWindow);
    EXPECT_NE(desktop, window);
    EXPECT_EQ(os::getAncestor(window, os::gaParent), desktop) << "the root of every top-level window";
    EXPECT_EQ(styleOf(desktop) & (os::wsChild | os::wsVisible), os::wsVisible);
    EXPECT_TRUE(os::isWindow(desktop));
    os::setLastError(0);
    EXPECT_FALSE(os::destroyWindow(desktop));
    EXPECT_EQ(os::getLastError(), 5u);

    EXPECT_EQ(os::windowFromPoint({-30000, -30000}), os::nullWindow);
    EXPECT_EQ(os::windowFromPoint({30000, 30000}), os::nullWindow);
}

constexpr std::uint32_t wsExLayoutRtl = 0x00400000u;
constexpr std::uint32_t wsExNoInheritLayout = 0x00100000u;

std::uint32_t exStyleOf(os::WindowHandle window) {
    return static_cast<std::uint32_t>(os::getWindowLongW(window, os::gwlExStyle));
}

// A right-to-left window (WS_EX_LAYOUTRTL) keeps its window rectangle, but
// its client x runs leftward from the right edge of its client area: the
// pixel just inside that edge is client x 1, the edge itself 0, and a point
// 20 pixels inside its left edge is the client width less 20. Its children
// are placed from that edge and are right-to-left themselves, unless the
// parent says WS_EX_NOINHERITLAYOUT; then a child is placed from the edge
// all the same but counts its own x from the left.
TEST_F(WindowGeometryTest, RightToLeftWindowCountsClientXFromItsRightEdge) {
    const os::WindowHandle rtl =
        make(wsPopup | os::wsVisible, {200, 150, 500, 350}, os::nullWindow, wsExTopmost | wsExLayoutRtl);
    ASSERT_NE(rtl, os::nullWindow);
    EXPECT_EQ(corners(windowRect(rtl)), (std::vector<int>{200, 150, 500, 350}));
    EXPECT_NE(exStyleOf(rtl) & wsExLayoutRtl, 0u);
    struct Case {
        os::Point screen;
        std::vector<int> client;
    };
    const Case cases[] = {
        {{200, 190}, {300, 40}}, {{220, 190}, {280, 40}}, {{300, 190}, {200, 40}},
        {{499, 190}, {1, 40}},   {{500, 190}, {0, 40}},   {{520, 190}, {-20, 40}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coordinates(toClient(rtl, c.screen)), c.client) << c.screen.x << "," << c.screen.y;
    }

    const os::WindowHandle child = makeChild(rtl, {10, 20, 60, 60});
    ASSERT_NE(child, os::nullWindow);
    EXPECT_EQ(corners(windowRect(child)), (std::vector<int>{440, 170, 490, 210}));
    EXPECT_NE(exStyleOf(child) & wsExLayoutRtl, 0u) << "inherited";
    EXPECT_EQ(coordinates(toClient(child, {440, 170})), (std::vector<int>{50, 0}));
    expectHits({{"the child, placed from the right", {445, 175}, child},
                {"where the child would lie left to right", {215, 175}, rtl}});

    const os::WindowHandle keeps = make(wsPopup | os::wsVisible, {600, 150, 900, 350}, os::nullWindow,
                                        wsExTopmost | wsExLayoutRtl | wsExNoInheritLayout);
    const os::WindowHandle plain = makeChild(keeps, {10, 20, 60, 60});
    ASSERT_NE(plain, os::nullWindow);
    EXPECT_EQ(corners(windowRect(plain)), (std::vector<int>{840, 170, 890, 210}));
    EXPECT_EQ(exStyleOf(plain) & wsExLayoutRtl, 0u);
    EXPECT_EQ(coordinates(toClient(plain, {840, 170})), (std::vector<int>{0, 0}));
}

TEST_F(WindowGeometryTest, RightToLeftWindowWithAFrameCountsFromItsClientArea) {
    const os::WindowHandle framed =
        make(wsOverlappedWindow | os::wsVisible, {200, 150, 600, 450}, os::nullWindow, wsExTopmost | wsExLayoutRtl);
    ASSERT_NE(framed, os::nullWindow);
    EXPECT_EQ(corners(windowRect(framed)), (std::vector<int>{200, 150, 600, 450}));
    // The window's right edge lies a frame's width right of the client area's.
    const std::int32_t frame = -toClient(framed, {600, 300}).x;
    EXPECT_GT(frame, 0);
    const std::int32_t width = 400 - 2 * frame;
    EXPECT_EQ(toClient(framed, {600 - frame - 1, 300}).x, 1);
    EXPECT_EQ(toClient(framed, {200 + frame + 20, 300}).x, width - 20) << "20 pixels inside the left edge";
    EXPECT_EQ(toClient(framed, {200 + frame, 300}).x, width);
}

TEST_F(WindowGeometryTest, RightToLeftLayoutSetAfterCreationMirrorsAtOnce) {
    const os::WindowHandle window = makeTopmost({200, 150, 500, 350});
    EXPECT_EQ(toClient(window, {220, 190}).x, 20);
    os::setWindowLongW(window, os::gwlExStyle, static_cast<os::LongPtr>(exStyleOf(window) | wsExLayoutRtl));
    EXPECT_EQ(toClient(window, {220, 190}).x, 280);
    const os::WindowHandle child = makeChild(window, {10, 20, 60, 60});
    EXPECT_EQ(corners(windowRect(child)), (std::vector<int>{440, 170, 490, 210}));
}

TEST(PtInRectTest, RightAndBottomEdgesLieOutside) {
    const os::Rect r{10, 20, 30, 40};
    struct Case {
        os::Rect rect;
        os::Point point;
        bool inside;
    };
    const Case cases[] = {
        {r, {10, 20}, true},
        {r, {29, 39}, true},
        {r, {30, 20}, false},
        {r, {10, 40}, false},
        {r, {9, 25}, false},
        {r, {15, 19}, false},
        // The zeroed rectangle of a window that is gone holds no point.
        {{0, 0, 0, 0}, {0, 0}, false},
        {{30, 40, 10, 20}, {20, 30}, false},  // inside out
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::ptInRect(&c.rect, c.point), c.inside) << c.point.x << "," << c.point.y;
    }
}

}  // namespace
