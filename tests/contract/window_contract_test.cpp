// Window classes, windows, the message queue and window geometry.
#include "contract_fixture.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

using contract::ContractTest;

constexpr const wchar_t* className = L"qxtouch-contract-window";
constexpr std::uint32_t wsPopup = 0x80000000u;
constexpr std::uint32_t wsExTopmost = 0x00000008u;

struct Delivered {
    os::WindowHandle window;
    std::uint32_t message;
    os::WParam wParam;
    os::LParam lParam;
};

std::mutex deliveredMutex;
std::vector<Delivered> delivered;

os::LResult recordingProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam) {
    {
        std::lock_guard<std::mutex> lock(deliveredMutex);
        delivered.push_back({window, message, wParam, lParam});
    }
    return os::defWindowProcW(window, message, wParam, lParam);
}

std::vector<Delivered> deliveredTo(os::WindowHandle window, std::uint32_t message) {
    std::lock_guard<std::mutex> lock(deliveredMutex);
    std::vector<Delivered> found;
    std::copy_if(delivered.begin(), delivered.end(), std::back_inserter(found),
                 [&](const Delivered& d) { return d.window == window && d.message == message; });
    return found;
}

std::uint16_t registerTestClass(const wchar_t* name = className) {
    os::WndClassEx wc{};
    wc.size = sizeof(os::WndClassEx);
    wc.style = os::csHRedraw | os::csVRedraw;
    wc.windowProc = recordingProc;
    wc.background = os::getStockObject(os::blackBrush);
    wc.className = name;
    return os::registerClassExW(&wc);
}

os::WindowHandle createTestWindow(std::uint32_t style = 0, os::Rect r = {10, 10, 20, 20},
                                  os::WindowHandle parent = os::nullWindow, std::uint32_t exStyle = 0) {
    return os::createWindowExW(exStyle, className, L"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               parent, 0, os::nullModule, nullptr);
}

class WindowContractTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        std::lock_guard<std::mutex> lock(deliveredMutex);
        delivered.clear();
    }
    // The class is the process's on Windows: a failed test must not leave it taken.
    void TearDown() override { os::unregisterClassW(className, os::nullModule); }
};

using WindowClassTest = WindowContractTest;

TEST_F(WindowClassTest, StaysTakenUntilUnregisteredThenRegistersAgain) {
    ASSERT_NE(registerTestClass(), 0);

    os::setLastError(0);
    EXPECT_EQ(registerTestClass(), 0);
    EXPECT_EQ(os::getLastError(), 1410u);
    os::setLastError(0);
    EXPECT_EQ(registerTestClass(L"QXTouch-Contract-WINDOW"), 0) << "class names ignore case";
    EXPECT_EQ(os::getLastError(), 1410u);

    os::WindowHandle window = createTestWindow();
    ASSERT_NE(window, os::nullWindow);
    os::setLastError(0);
    EXPECT_FALSE(os::unregisterClassW(className, os::nullModule)) << "the class still has a window";
    EXPECT_EQ(os::getLastError(), 1412u);

    ASSERT_TRUE(os::destroyWindow(window));
    EXPECT_TRUE(os::unregisterClassW(className, os::nullModule));
    os::setLastError(0);
    EXPECT_FALSE(os::unregisterClassW(className, os::nullModule));
    EXPECT_EQ(os::getLastError(), 1411u);

    EXPECT_NE(registerTestClass(), 0);
    EXPECT_TRUE(os::unregisterClassW(className, os::nullModule));
}

TEST_F(WindowClassTest, WindowOfAnUnknownClassIsNotCreated) {
    // Windows says ERROR_CANNOT_FIND_WND_CLASS and Wine ERROR_CLASS_DOES_NOT_EXIST;
    // the library looks only at the missing window.
    EXPECT_EQ(createTestWindow(), os::nullWindow);
}

class WindowTest : public WindowContractTest {
protected:
    void SetUp() override {
        WindowContractTest::SetUp();
        ASSERT_NE(registerTestClass(), 0);
    }
};

TEST_F(WindowTest, ProcedureReceivesCreateAndDestroy) {
    os::WindowHandle window = createTestWindow();
    ASSERT_NE(window, os::nullWindow);
    EXPECT_TRUE(os::isWindow(window));
    EXPECT_EQ(deliveredTo(window, os::wmCreate).size(), 1u);
    EXPECT_TRUE(deliveredTo(window, os::wmDestroy).empty());

    ASSERT_TRUE(os::destroyWindow(window));
    EXPECT_EQ(deliveredTo(window, os::wmDestroy).size(), 1u);
    EXPECT_FALSE(os::isWindow(window));
}

TEST_F(WindowTest, PostedMessagesArriveInPostingOrder) {
    os::WindowHandle window = createTestWindow();
    ASSERT_NE(window, os::nullWindow);
    const std::uint32_t messages[] = {os::wmUser + 0x70, os::wmUser + 1, os::wmUser + 0x71, os::wmUser + 1};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(os::postMessageW(window, messages[i], static_cast<os::WParam>(10 * i), -i));
    }
    for (int i = 0; i < 4; ++i) {
        os::Message m{};
        ASSERT_EQ(os::getMessageW(&m, window, os::wmUser, os::wmUser + 0xFF), 1);
        EXPECT_EQ(m.window, window);
        EXPECT_EQ(m.message, messages[i]);
        EXPECT_EQ(m.wParam, static_cast<os::WParam>(10 * i));
        EXPECT_EQ(m.lParam, -i);
        os::translateMessage(&m);
        os::dispatchMessageW(&m);
    }
    auto dispatched = deliveredTo(window, os::wmUser + 1);
    ASSERT_EQ(dispatched.size(), 2u);
    EXPECT_EQ(dispatched[0].wParam, 10u);
    EXPECT_EQ(dispatched[1].wParam, 30u);

    ASSERT_TRUE(os::postMessageW(window, os::wmQuit, 0, 0));
    os::Message quit{};
    EXPECT_EQ(os::getMessageW(&quit, window, os::wmQuit, os::wmQuit), 0);
    EXPECT_EQ(quit.message, os::wmQuit);
    os::destroyWindow(window);
}

TEST_F(WindowTest, DestroyedWindowTakesNoMoreMessages) {
    os::WindowHandle window = createTestWindow();
    ASSERT_NE(window, os::nullWindow);
    ASSERT_TRUE(os::postMessageW(window, os::wmUser + 1, 0, 0));
    ASSERT_TRUE(os::destroyWindow(window));

    os::setLastError(0);
    EXPECT_FALSE(os::postMessageW(window, os::wmUser + 2, 0, 0));
    EXPECT_EQ(os::getLastError(), 1400u);
    os::Message m{};
    EXPECT_EQ(os::getMessageW(&m, window, 0, 0), -1);
    // Windows says ERROR_INVALID_WINDOW_HANDLE; Wine refuses every window that
    // is not the caller's, a dead one too, with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(os::destroyWindow(window));
}

TEST_F(WindowTest, OnlyTheOwningThreadDestroysAWindow) {
    os::WindowHandle window = createTestWindow();
    ASSERT_NE(window, os::nullWindow);
    bool destroyed = true;
    std::uint32_t error = 0;
    contract::runOnThread([&] {
        destroyed = os::destroyWindow(window);
        error = os::getLastError();
    });
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(error, 5u);
    EXPECT_TRUE(os::isWindow(window));
    EXPECT_TRUE(os::destroyWindow(window));
}

TEST_F(WindowTest, UserDataHoldsWhatWasStored) {
    os::WindowHandle window = createTestWindow();
    ASSERT_NE(window, os::nullWindow);
    EXPECT_EQ(os::getWindowLongW(window, os::gwlUserData), 0);
    os::LongPtr previous = 0;
    for (os::LongPtr value : {os::LongPtr{0x12345678}, os::LongPtr{-2}, os::LongPtr{0x7FFFFFFF}, os::LongPtr{0}}) {
        EXPECT_EQ(os::setWindowLongW(window, os::gwlUserData, value), previous);
        EXPECT_EQ(os::getWindowLongW(window, os::gwlUserData), value);
        previous = value;
    }
    os::destroyWindow(window);
}

TEST_F(WindowTest, GeometryOfAWindowWithAChild) {
    // Borderless, so that the window and client rectangles coincide.
    os::WindowHandle parent =
        createTestWindow(wsPopup | os::wsVisible, {100, 200, 400, 600}, os::nullWindow, wsExTopmost);
    ASSERT_NE(parent, os::nullWindow);
    os::WindowHandle child = createTestWindow(os::wsChild | os::wsVisible, {10, 20, 40, 60}, parent);
    ASSERT_NE(child, os::nullWindow);

    os::Rect r{};
    ASSERT_TRUE(os::getWindowRect(parent, &r));
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{100, 200, 400, 600}));
    ASSERT_TRUE(os::getWindowRect(child, &r));
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{110, 220, 140, 260}));

    os::Point p{150, 260};
    ASSERT_TRUE(os::screenToClient(parent, &p));
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 60);
    p = {105, 215};
    ASSERT_TRUE(os::screenToClient(child, &p));
    EXPECT_EQ(p.x, -5);
    EXPECT_EQ(p.y, -5);

    EXPECT_EQ(os::getAncestor(child, os::gaRoot), parent);
    EXPECT_EQ(os::getAncestor(child, os::gaParent), parent);
    EXPECT_EQ(os::getAncestor(parent, os::gaRoot), parent);

    struct Hit {
        os::Point point;
        os::WindowHandle expected;
    };
    const Hit hits[] = {
        {{110, 220}, child}, {{139, 259}, child},  {{140, 259}, parent},
        {{139, 260}, parent}, {{300, 500}, parent}, {{100, 200}, parent},
    };
    for (const Hit& h : hits) {
        EXPECT_EQ(os::windowFromPoint(h.point), h.expected) << h.point.x << "," << h.point.y;
    }
    EXPECT_TRUE(os::destroyWindow(parent));
    EXPECT_FALSE(os::isWindow(child)) << "children go with their parent";
}

TEST(PtInRectTest, RightAndBottomEdgesLieOutside) {
    const os::Rect r{10, 20, 30, 40};
    struct Case {
        os::Point point;
        bool inside;
    };
    const Case cases[] = {
        {{10, 20}, true}, {{29, 39}, true}, {{30, 20}, false}, {{10, 40}, false}, {{9, 25}, false}, {{15, 19}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::ptInRect(&r, c.point), c.inside) << c.point.x << "," << c.point.y;
    }
}

}  // namespace
