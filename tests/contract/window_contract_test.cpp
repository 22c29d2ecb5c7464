// Window classes, windows and the message queue; window_geometry_contract_test.cpp
// has where windows are and what lies under a point.
#include "contract_fixture.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

using contract::ContractTest;

// Registration, window creation and teardown all go through this one name, so a class left
// registered by one test would make the next test's registration return 0.
constexpr const wchar_t* className = L"qxtouch-contract-window";

struct Delivered {
    os::WindowHandle window;
    std::uint32_t message;
    os::WParam wParam;
    os::LParam lParam;
};

std::mutex deliveredMutex;
// Shared by every window of the test class. The procedure runs on the thread that owns the window,
// so a helper thread that creates one appends here too, hence the mutex. Records pile up through a
// test and are emptied only in SetUp.
std::vector<Delivered> delivered;

// The inner block releases the lock before the default procedure runs. That procedure can send
// further messages to this same function, as wmClose leads to wmDestroy, and locking the
// non-recursive mutex twice on one thread would be undefined behaviour.
os::LResult recordingProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam) {
    {
        std::lock_guard<std::mutex> lock(deliveredMutex);
        delivered.push_back({window, message, wParam, lParam});
    }
    return os::defWindowProcW(window, message, wParam, lParam);
}

// Returns a copy in delivery order, so a test can examine it without holding the lock. Filtering
// by window matters because records of destroyed windows stay in the list.
std::vector<Delivered> deliveredTo(os::WindowHandle window, std::uint32_t message) {
    std::lock_guard<std::mutex> lock(deliveredMutex);
    std::vector<Delivered> found;
    std::copy_if(delivered.begin(), delivered.end(), std::back_inserter(found),
                 [&](const Delivered& d) { return d.window == window && d.message == message; });
    return found;
}

// Returns the class atom, or 0 when registration fails. Fields not set here stay zero through the
// value initialisation.
std::uint16_t registerTestClass(const wchar_t* name = className) {
    os::WndClassEx wc{};
    wc.size = sizeof(os::WndClassEx);
    wc.style = os::csHRedraw | os::csVRedraw;
    wc.windowProc = recordingProc;
    wc.background = os::getStockObject(os::blackBrush);
    wc.className = name;
    return os::registerClassExW(&wc);
}

// Returns nullWindow if the class is not registered. The window belongs to the calling thread: its
// posted messages go to that thread's queue. Style 0 leaves it invisible.
os::WindowHandle createTestWindow() {
    return os::createWindowExW(0, className, L"", 0, 10, 10, 10, 10, os::nullWindow, 0, os::nullModule, nullptr);
}

class WindowContractTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        std::lock_guard<std::mutex> lock(deliveredMutex);
        // The system may reuse handle values, so an old record could otherwise match a new window.
        delivered.clear();
    }
    // The class is the process's on Windows: a failed test must not leave it taken.
    void TearDown() override { os::unregisterClassW(className, os::nullModule); }
};

using WindowClassTest = WindowContractTest;

TEST_F(WindowClassTest, StaysTakenUntilUnregisteredThenRegistersAgain) {
    ASSERT_NE(registerTestClass(), 0);

    // The last error is reset before each checked call, so that the value read afterwards cannot
    // be a leftover from an earlier one.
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

    // The window has to go first; the same unregister call that failed above then succeeds.
    ASSERT_TRUE(os::destroyWindow(window));
    EXPECT_TRUE(os::unregisterClassW(className, os::nullModule));
    os::setLastError(0);
    EXPECT_FALSE(os::unregisterClassW(className, os::nullModule));
    EXPECT_EQ(os::getLastError(), 1411u);

    EXPECT_NE(registerTestClass(), 0);
    EXPECT_TRUE(os::unregisterClassW(className, os::nullModule));
}

// This fixture, unlike WindowTest, registers no class in SetUp, so the name is unknown here.
TEST_F(WindowClassTest, WindowOfAnUnknownClassIsNotCreated) {
    // Windows says ERROR_CANNOT_FIND_WND_CLASS and Wine ERROR_CLASS_DOES_NOT_EXIST;
    // the library looks only at the missing window.
    EXPECT_EQ(createTestWindow(), os::nullWindow);
}

class WindowTest : public WindowContractTest {
protected:
    void SetUp() override {
        WindowContractTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below can
        // rely on the class being there.
        ASSERT_NE(registerTestClass(), 0);
    }
};

TEST_F(WindowTest, ProcedureReceivesCreateAndDestroy) {
    os::WindowHandle window = createTestWindow();
    ASSERT_NE(window, os::nullWindow);
    EXPECT_TRUE(os::isWindow(window));
    // Creation and destruction call the procedure directly, so the records exist as soon as each
    // call returns, with no message loop.
    EXPECT_EQ(deliveredTo(window, os::wmCreate).size(), 1u);
    EXPECT_TRUE(deliveredTo(window, os::wmDestroy).empty());

    ASSERT_TRUE(os::destroyWindow(window));
    EXPECT_EQ(deliveredTo(window, os::wmDestroy).size(), 1u);
    EXPECT_FALSE(os::isWindow(window));
}

TEST_F(WindowTest, PostedMessagesArriveInPostingOrder) {
    os::WindowHandle window = createTestWindow();
    ASSERT_NE(window, os::nullWindow);
    // wmUser + 1 appears twice, at indexes 1 and 3, to show that equal messages are neither merged
    // nor reordered.
    const std::uint32_t messages[] = {os::wmUser + 0x70, os::wmUser + 1, os::wmUser + 0x71, os::wmUser + 1};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(os::postMessageW(window, messages[i], static_cast<os::WParam>(10 * i), -i));
    }
    for (int i = 0; i < 4; ++i) {
        os::Message m{};
        // The filter keeps unrelated messages out. The call blocks while nothing matches, so each
        // pass relies on the post made above.
        ASSERT_EQ(os::getMessageW(&m, window, os::wmUser, os::wmUser + 0xFF), 1);
        EXPECT_EQ(m.window, window);
        EXPECT_EQ(m.message, messages[i]);
        EXPECT_EQ(m.wParam, static_cast<os::WParam>(10 * i));
        EXPECT_EQ(m.lParam, -i);
        os::translateMessage(&m);
        os::dispatchMessageW(&m);
    }
    // Dispatching ran recordingProc before returning. Indexes 1 and 3 carried 10 * 1 = 10 and 10 *
    // 3 = 30.
    auto dispatched = deliveredTo(window, os::wmUser + 1);
    ASSERT_EQ(dispatched.size(), 2u);
    EXPECT_EQ(dispatched[0].wParam, 10u);
    EXPECT_EQ(dispatched[1].wParam, 30u);

    ASSERT_TRUE(os::postMessageW(window, os::wmQuit, 0, 0));
    os::Message quit{};
    // 0 is the answer for wmQuit alone, yet the message structure is still filled in.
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
    // The message posted before destruction is not handed out. The exact value matters: -1 is
    // non-zero, so a loop testing only for 0 would carry on.
    EXPECT_EQ(os::getMessageW(&m, window, 0, 0), -1);
    // Windows says ERROR_INVALID_WINDOW_HANDLE; Wine refuses every window that
    // is not the caller's, a dead one too, with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(os::destroyWindow(window));
}

// The library tells a window that is gone from one that is merely busy by
// these two answers, for windows of its own threads and of others.
TEST_F(WindowTest, WindowOfAThreadThatEndedIsGone) {
    os::WindowHandle window = os::nullWindow;
    // Nobody destroys this window; the end of its thread does.
    contract::runOnThread([&] { window = createTestWindow(); });
    ASSERT_NE(window, os::nullWindow);
    EXPECT_FALSE(os::isWindow(window));
    os::setLastError(0);
    EXPECT_FALSE(os::postMessageW(window, os::wmUser + 0x70, 0, 0));
    EXPECT_EQ(os::getLastError(), 1400u);
    EXPECT_FALSE(os::isWindow(os::nullWindow));
}

TEST_F(WindowTest, WindowOfAnotherLiveThreadIsThere) {
    os::WindowHandle window = createTestWindow();
    ASSERT_NE(window, os::nullWindow);
    bool there = false;
    bool posted = false;
    // The owning thread handles no messages meanwhile, so both answers come without its help.
    contract::runOnThread([&] {
        there = os::isWindow(window);
        posted = os::postMessageW(window, os::wmUser + 0x70, 0, 0);
    });
    EXPECT_TRUE(there);
    EXPECT_TRUE(posted);
    os::Message m{};
    ASSERT_EQ(os::getMessageW(&m, window, os::wmUser + 0x70, os::wmUser + 0x70), 1);
    EXPECT_EQ(m.message, os::wmUser + 0x70);
    os::destroyWindow(window);
}

TEST_F(WindowTest, OnlyTheOwningThreadDestroysAWindow) {
    os::WindowHandle window = createTestWindow();
    ASSERT_NE(window, os::nullWindow);
    // Starts as true so that the check below fails if the lambda never ran.
    bool destroyed = true;
    std::uint32_t error = 0;
    contract::runOnThread([&] {
        destroyed = os::destroyWindow(window);
        // The last error is kept per thread, so it must be read inside the lambda.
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
        // Each store returns the value before it: 0, then 0x12345678, then -2. A return of 0 can
        // also mean failure, so the value is read back as well.
        EXPECT_EQ(os::setWindowLongW(window, os::gwlUserData, value), previous);
        EXPECT_EQ(os::getWindowLongW(window, os::gwlUserData), value);
        previous = value;
    }
    os::destroyWindow(window);
}

// A close posted from another program reaches the procedure like any message;
// passed on to the default procedure, it ends the window, while other
// messages passed on leave it standing.
TEST_F(WindowTest, DefaultProcedureDestroysTheWindowOnCloseOnly) {
    struct Case {
        std::uint32_t message;
        bool standsAfter;
        std::size_t destroyNotices;
    };
    const Case cases[] = {
        {os::wmUser + 5, true, 0},
        {os::wmNull, true, 0},
        {os::wmClose, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        os::WindowHandle window = createTestWindow();
        ASSERT_NE(window, os::nullWindow);
        ASSERT_TRUE(os::postMessageW(window, c.message, 0, 0));
        os::Message m{};
        ASSERT_EQ(os::getMessageW(&m, window, 0, 0), 1);
        EXPECT_EQ(m.message, c.message);
        // For wmClose the default procedure destroys the window within this call, so wmDestroy is
        // already recorded when it returns.
        os::dispatchMessageW(&m);
        EXPECT_EQ(deliveredTo(window, c.message).size(), 1u);
        EXPECT_EQ(os::isWindow(window), c.standsAfter);
        // Counted before the cleanup below, which would add a wmDestroy of its own.
        EXPECT_EQ(deliveredTo(window, os::wmDestroy).size(), c.destroyNotices);
        if (c.standsAfter) {
            EXPECT_TRUE(os::destroyWindow(window));
        }
    }
}

}  // namespace
