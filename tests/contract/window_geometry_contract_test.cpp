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
#include <vector>

namespace {

using contract::ContractTest;

constexpr const wchar_t* className = L"qxtouch-contract-geometry";
constexpr std::uint32_t wsPopup = 0x80000000u;
constexpr std::uint32_t wsExTopmost = 0x00000008u;

os::LResult plainProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam) {
    return os::defWindowProcW(window, message, wParam, lParam);
}

std::vector<int> corners(const os::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }
std::vector<int> coordinates(os::Point p) { return {p.x, p.y}; }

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
        os::WndClassEx wc{};
        wc.size = sizeof(os::WndClassEx);
        wc.windowProc = plainProc;
        wc.background = os::getStockObject(os::blackBrush);
        wc.className = className;
        ASSERT_NE(os::registerClassExW(&wc), 0);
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
        const os::WindowHandle window = os::createWindowExW(exStyle, className, L"", style, r.left, r.top,
                                                            r.right - r.left, r.bottom - r.top, parent, 0,
                                                            os::nullModule, nullptr);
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

TEST(PtInRectTest, RightAndBottomEdgesLieOutside) {
    const os::Rect r{10, 20, 30, 40};
    struct Case {
        os::Rect rect;
        os::Point point;
        bool inside;
    };
    const Case cases[] = {
        {r, {10, 20}, true},   {r, {29, 39}, true},   {r, {30, 20}, false},
        {r, {10, 40}, false},  {r, {9, 25}, false},   {r, {15, 19}, false},
        // The zeroed rectangle of a window that is gone holds no point.
        {{0, 0, 0, 0}, {0, 0}, false},
        {{30, 40, 10, 20}, {20, 30}, false},  // inside out
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::ptInRect(&c.rect, c.point), c.inside) << c.point.x << "," << c.point.y;
    }
}

}  // namespace
