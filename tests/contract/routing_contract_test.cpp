// Touch routing and the gesture tracks on whichever backend this build has:
// the same window layout, the same contacts, the same records, whether the
// window under a point, the child test and the client conversion come from
// the simulated desktop or from the real system.
#include "clients/client_tables.h"
#include "contract_fixture.h"
#include "input/input_lifecycle.h"
#include "routing/gesture_tracks.h"
#include "routing/gone_windows.h"
#include "routing/notifications.h"
#include "routing/touch_routing.h"
#include "routing/window_geometry.h"
#include "scenario/library_state.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using contract::ContractTest;

constexpr const wchar_t* className = L"qxtouch-routing-contract";
constexpr std::uint32_t wsPopup = 0x80000000u;
constexpr std::uint32_t wsExTopmost = 0x00000008u;

// Borderless windows, so that the layout is the same on every backend:
//   A       (100,200)-(400,600), with a child control at client (10,20)-(110,60)
//   B       (500,200)-(700,300)
//   C       (350,250)-(450,350), above A where they overlap
class RoutingContractTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        ASSERT_NE(contract::registerPlainWindowClass(className), 0);
        make("A", wsPopup | os::wsVisible, {100, 200, 400, 600}, os::nullWindow);
        make("Button", os::wsChild | os::wsVisible, {10, 20, 110, 60}, windows["A"]);
        make("B", wsPopup | os::wsVisible, {500, 200, 700, 300}, os::nullWindow);
        make("C", wsPopup | os::wsVisible, {350, 250, 450, 350}, os::nullWindow);
    }
    void TearDown() override {
        for (const char* name : {"C", "B", "A"}) os::destroyWindow(windows[name]);
        os::unregisterClassW(className, os::nullModule);
    }
    void make(const char* name, std::uint32_t style, os::Rect r, os::WindowHandle parent) {
        const std::uint32_t exStyle = parent == os::nullWindow ? wsExTopmost : 0;
        windows[name] = os::createWindowExW(exStyle, className, L"", style, r.left, r.top, r.right - r.left,
                                            r.bottom - r.top, parent, 0, os::nullModule, nullptr);
        ASSERT_NE(windows[name], os::nullWindow) << name;
    }
    std::string nameOf(os::WindowHandle window) const {
        for (const auto& [name, handle] : windows)
            if (handle == window) return name;
        return "?";
    }

    std::map<std::string, os::WindowHandle> windows;
    CQXTouchManager owned;
    scenario::LibraryView manager{owned};
};

struct Queued {
    std::string window;
    std::int32_t x;
    std::int32_t y;
    bool operator==(const Queued& o) const { return window == o.window && x == o.x && y == o.y; }
};
void PrintTo(const Queued& q, std::ostream* out) { *out << "{" << q.window << " " << q.x << "," << q.y << "}"; }

struct RouteCase {
    const char* what;
    std::vector<const char*> registered;
    os::Point point;
    std::int32_t state;
    std::vector<Queued> queued;  // in the order of the windows' handles
};

TEST_F(RoutingContractTest, ContactsLandWhereTheWindowsAre) {
    const RouteCase cases[] = {
        {"a down over A", {"A", "B"}, {150, 300}, TOUCH_DOWN, {{"A", 50, 100}}},
        {"a down on A's child control", {"A"}, {150, 240}, TOUCH_DOWN, {{"A", 50, 40}}},
        {"a registered child gets no down", {"Button"}, {150, 240}, TOUCH_DOWN, {}},
        {"a registered child gets ups in its own coordinates", {"Button"}, {150, 240}, TOUCH_UP, {{"Button", 40, 20}}},
        {"an up reaches every window, clamped into each",
         {"A", "B"},
         {150, 300},
         TOUCH_UP,
         {{"A", 50, 100}, {"B", 0, 100}}},
        {"a point covered by another window", {"A"}, {380, 300}, TOUCH_DOWN, {}},
        {"the window on top", {"A", "C"}, {380, 300}, TOUCH_MOVE, {{"C", 30, 50}}},
        {"the right edge lies outside", {"A"}, {400, 300}, TOUCH_DOWN, {}},
        {"an up on the right edge", {"A"}, {400, 300}, TOUCH_UP, {{"A", 300, 100}}},
        {"an up far off clamps to the extents", {"A"}, {1000, 1000}, TOUCH_UP, {{"A", 300, 400}}},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.what);
        scenario::entriesOf(manager.clients).touch.clear();
        manager.scratch.touchNotifySet.clear();
        for (const char* name : c.registered) manager.clients.registerWindow(windows[name], false);
        const TouchPoint contact{c.point.x, c.point.y, 0x100, 1, c.state, 1234};
        routeTouch(scenario::entriesOf(manager.clients), manager.scratch, contact, windowUnderPoint(c.point));
        std::vector<Queued> queued;
        for (const auto& [window, client] : scenario::entriesOf(manager.clients).touch)
            for (const TouchPoint& t : client.queue) queued.push_back(Queued{nameOf(window), t.x, t.y});
        std::vector<Queued> expected = c.queued;
        std::sort(expected.begin(), expected.end(),
                  [this](const Queued& a, const Queued& b) { return windows[a.window] < windows[b.window]; });
        EXPECT_EQ(queued, expected);
    }
}

TEST_F(RoutingContractTest, RoutingAgreesWhileTheLibrarysInputThreadRuns) {
    manager.clients.registerWindow(windows["A"], false);
    ASSERT_TRUE(manager.lifecycle.start());
    const TouchPoint contact{150, 240, 0x100, 1, TOUCH_DOWN, 1234};
    routeTouch(scenario::entriesOf(manager.clients), manager.scratch, contact,
               windowUnderPoint({contact.x, contact.y}));
    {
        manager.clients.publishReport([&](ClientEntries& entries) {
            const auto& queue = entries.touch.at(windows["A"]).queue;
            ASSERT_EQ(queue.size(), 1u);
            EXPECT_EQ(queue[0].x, 50);
            EXPECT_EQ(queue[0].y, 40);
        });
    }
    EXPECT_TRUE(manager.lifecycle.stop());
    // The thread's teardown empties the tables.
    EXPECT_TRUE(scenario::entriesOf(manager.clients).touch.empty());
}

TEST_F(RoutingContractTest, StrokeOverAChildControlIsTrackedInItsWindowAndClosedOffIt) {
    manager.clients.registerWindow(windows["A"], true);
    const TouchPoint stroke[] = {
        {150, 240, 0x100, 1, TOUCH_DOWN, 10},  // on the child control
        {160, 300, 0x100, 1, TOUCH_MOVE, 20},
        {1000, 1000, 0x100, 1, TOUCH_UP, 30},  // lifted far off the window
    };
    for (const TouchPoint& contact : stroke)
        trackGestureContact(scenario::entriesOf(manager.clients), manager.scratch, contact,
                            windowUnderPoint({contact.x, contact.y}));
    std::vector<Queued> samples;
    for (const TouchPoint& s :
         scenario::entriesOf(manager.clients).gesture.at(windows["A"]).tracks.at(ContactKey{0x100, 1}))
        samples.push_back(Queued{"A", s.x, s.y});
    EXPECT_EQ(samples, (std::vector<Queued>{{"A", 50, 40}, {"A", 60, 100}, {"A", 300, 400}}));
}

// A right-to-left window counts its client x from its right edge, and its
// records say what the system says: routing keeps the system's conversion
// for every point, and clamps what it gives into the window's extents.
TEST_F(RoutingContractTest, ContactsInARightToLeftWindowGetTheSystemsClientX) {
    constexpr std::uint32_t wsExLayoutRtl = 0x00400000u;
    // R (800,400)-(1000,500), borderless: client x = 1000 - screen x.
    const os::WindowHandle r = os::createWindowExW(wsExTopmost | wsExLayoutRtl, className, L"", wsPopup | os::wsVisible,
                                                   800, 400, 200, 100, os::nullWindow, 0, os::nullModule, nullptr);
    ASSERT_NE(r, os::nullWindow);
    manager.clients.registerWindow(r, false);
    manager.clients.registerWindow(r, true);
    const TouchPoint stroke[] = {
        {820, 450, 0x100, 1, TOUCH_DOWN, 10},  // 20 pixels inside the left edge
        {999, 460, 0x100, 1, TOUCH_MOVE, 20},  // the last pixel on the right
        {700, 430, 0x100, 1, TOUCH_UP, 30},    // lifted left of the window: clamped to its width
    };
    for (const TouchPoint& contact : stroke) {
        const os::WindowHandle under = windowUnderPoint({contact.x, contact.y});
        routeTouch(scenario::entriesOf(manager.clients), manager.scratch, contact, under);
        trackGestureContact(scenario::entriesOf(manager.clients), manager.scratch, contact, under);
    }
    std::vector<Queued> records;
    for (const TouchPoint& t : scenario::entriesOf(manager.clients).touch.at(r).queue)
        records.push_back(Queued{"R", t.x, t.y});
    std::vector<Queued> samples;
    for (const TouchPoint& t : scenario::entriesOf(manager.clients).gesture.at(r).tracks.at(ContactKey{0x100, 1}))
        samples.push_back(Queued{"R", t.x, t.y});
    const std::vector<Queued> expected{{"R", 180, 50}, {"R", 1, 60}, {"R", 200, 30}};
    EXPECT_EQ(records, expected);
    EXPECT_EQ(samples, expected);
    os::destroyWindow(r);
}

// A report's contacts as the pipeline hands them to routing and tracking:
// each with the window under it.
struct PlacedInReport {
    TouchPoint contact;
    os::WindowHandle under;
};

struct PlacedRecord {
    std::int32_t contactId;
    std::int32_t x;
    std::int32_t y;
    bool operator==(const PlacedRecord& o) const { return contactId == o.contactId && x == o.x && y == o.y; }
};
void PrintTo(const PlacedRecord& r, std::ostream* out) {
    *out << "{" << r.contactId << ": " << r.x << "," << r.y << "}";
}

// Each window's client point is read once per report and every record of it
// placed from that reading: the records are what ScreenToClient gives for
// each point, clamped into the window's extents, for a window laid out left
// to right, one laid out right to left and a child of that one (mirrored
// itself, and placed from its parent's right edge). Two reports: five downs,
// two over L, three over R (one of them on K, which routes to R), then their
// five ups at other points, which reach every touch window.
TEST_F(RoutingContractTest, EveryRecordOfAReportIsWhereTheSystemPlacesItsPoint) {
    constexpr std::uint32_t wsExLayoutRtl = 0x00400000u;
    //   L  (100,650)-(300,750), left to right: client = (x - 100, y - 650)
    //   R  (800,650)-(1000,750), right to left: client = (1000 - x, y - 650)
    //   K  a child of R at client (10,20)-(60,60): screen (940,670)-(990,710),
    //      client = (990 - x, y - 670)
    make("L", wsPopup | os::wsVisible, {100, 650, 300, 750}, os::nullWindow);
    const os::WindowHandle r = os::createWindowExW(wsExTopmost | wsExLayoutRtl, className, L"", wsPopup | os::wsVisible,
                                                   800, 650, 200, 100, os::nullWindow, 0, os::nullModule, nullptr);
    ASSERT_NE(r, os::nullWindow);
    windows["R"] = r;
    make("K", os::wsChild | os::wsVisible, {10, 20, 60, 60}, r);
    for (const char* name : {"L", "R", "K"}) manager.clients.registerWindow(windows[name], false);
    for (const char* name : {"L", "R"}) manager.clients.registerWindow(windows[name], true);

    const os::Point downs[] = {{120, 700}, {180, 660}, {820, 700}, {950, 680}, {999, 749}};
    const os::Point ups[] = {{130, 710}, {190, 640}, {810, 690}, {960, 700}, {1005, 720}};
    for (const os::Point* points : {downs, ups}) {
        std::vector<PlacedInReport> report;
        for (std::int32_t id = 1; id <= 5; ++id) {
            const os::Point at = points[id - 1];
            const std::int32_t state = points == downs ? TOUCH_DOWN : TOUCH_UP;
            report.push_back(PlacedInReport{TouchPoint{at.x, at.y, 0x100, id, state, 1000}, windowUnderPoint(at)});
        }
        const CQXWindowRects::CQXReportScope scope(manager.scratch.windowRects);
        std::vector<std::size_t> counts(report.size());
        const auto noMark = [](std::size_t) { return 0; };
        ClientEntries& entries = scenario::entriesOf(manager.clients);
        routeTouches(entries, manager.scratch, report.data(), report.size(), noMark, counts.data());
        trackGestureContacts(entries, manager.scratch, report.data(), report.size(), noMark, counts.data());
    }
    const auto records = [&](const char* name) {
        std::vector<PlacedRecord> placed;
        for (const TouchPoint& t : scenario::entriesOf(manager.clients).touch.at(windows[name]).queue)
            placed.push_back(PlacedRecord{t.contactId, t.x, t.y});
        return placed;
    };
    const auto samples = [&](const char* name) {
        std::vector<PlacedRecord> placed;
        for (const auto& [stroke, track] : scenario::entriesOf(manager.clients).gesture.at(windows[name]).tracks)
            for (const TouchPoint& t : track) placed.push_back(PlacedRecord{t.contactId, t.x, t.y});
        return placed;
    };
    EXPECT_EQ(records("L"),
              (std::vector<PlacedRecord>{
                  {1, 20, 50}, {2, 80, 10}, {1, 30, 60}, {2, 90, 0}, {3, 200, 40}, {4, 200, 50}, {5, 200, 70}}));
    EXPECT_EQ(
        records("R"),
        (std::vector<PlacedRecord>{
            {3, 180, 50}, {4, 50, 30}, {5, 1, 99}, {1, 200, 60}, {2, 200, 0}, {3, 190, 40}, {4, 40, 50}, {5, 0, 70}}));
    EXPECT_EQ(records("K"), (std::vector<PlacedRecord>{{1, 50, 40}, {2, 50, 0}, {3, 50, 20}, {4, 30, 30}, {5, 0, 40}}));
    EXPECT_EQ(samples("L"), (std::vector<PlacedRecord>{{1, 20, 50}, {1, 30, 60}, {2, 80, 10}, {2, 90, 0}}));
    EXPECT_EQ(samples("R"), (std::vector<PlacedRecord>{
                                {3, 180, 50}, {3, 190, 40}, {4, 50, 30}, {4, 40, 50}, {5, 1, 99}, {5, 0, 70}}));

    // The same, asked of the system point by point.
    const auto bySystem = [](os::WindowHandle window, os::Point point) {
        os::Rect rect{};
        EXPECT_TRUE(os::getWindowRect(window, &rect));
        EXPECT_TRUE(os::screenToClient(window, &point));
        return os::Point{std::clamp(point.x, 0, rect.right - rect.left),
                         std::clamp(point.y, 0, rect.bottom - rect.top)};
    };
    for (const char* name : {"L", "R", "K"}) {
        SCOPED_TRACE(name);
        for (const TouchPoint& t : scenario::entriesOf(manager.clients).touch.at(windows[name]).queue) {
            const os::Point screen = (t.state == TOUCH_DOWN ? downs : ups)[t.contactId - 1];
            const os::Point expected = bySystem(windows[name], screen);
            EXPECT_EQ(t.x, expected.x) << "contact " << t.contactId;
            EXPECT_EQ(t.y, expected.y) << "contact " << t.contactId;
        }
    }
    for (const char* name : {"K", "R", "L"}) os::destroyWindow(windows[name]);
    windows.erase("L");
    windows.erase("R");
    windows.erase("K");
}

// Windows destroyed while registered leave both tables: at once when a post
// to them fails, otherwise at the next look at every entry, which comes at
// most once a second. Live windows stay.
TEST_F(RoutingContractTest, WindowsThatAreGoneAreForgottenAndLiveOnesStay) {
    // D belongs to a thread that has ended, which takes its windows with it.
    os::WindowHandle d = os::nullWindow;
    contract::runOnThread([&] {
        d = os::createWindowExW(wsExTopmost, className, L"", wsPopup | os::wsVisible, 800, 200, 100, 100,
                                os::nullWindow, 0, os::nullModule, nullptr);
    });
    ASSERT_NE(d, os::nullWindow);
    manager.clients.registerWindow(windows["A"], false);
    manager.clients.registerWindow(windows["B"], true);
    manager.clients.registerWindow(windows["C"], false);
    manager.clients.registerWindow(d, false);
    manager.clients.registerWindow(d, true);
    forgetGoneWindows(manager.clients, manager.scratch.goneWindows, manager.scratch.queueDrops,
                      5000);  // the first look at every entry
    const auto registered = [this] {
        std::vector<std::string> names;
        for (const auto& entry : scenario::entriesOf(manager.clients).touch)
            names.push_back("touches " + nameOf(entry.first));
        for (const auto& entry : scenario::entriesOf(manager.clients).gesture)
            names.push_back("gestures " + nameOf(entry.first));
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(registered(), (std::vector<std::string>{"gestures B", "touches A", "touches C"}));

    ASSERT_TRUE(os::destroyWindow(windows["C"]));
    const TouchPoint up{1000, 1000, 0x100, 1, TOUCH_UP, 5010};
    routeTouch(scenario::entriesOf(manager.clients), manager.scratch, up, windowUnderPoint({up.x, up.y}));
    notifyClients(manager.scratch);
    forgetGoneWindows(manager.clients, manager.scratch.goneWindows, manager.scratch.queueDrops, 5010);
    EXPECT_EQ(registered(), (std::vector<std::string>{"gestures B", "touches A"}));

    ASSERT_TRUE(os::destroyWindow(windows["B"]));
    forgetGoneWindows(manager.clients, manager.scratch.goneWindows, manager.scratch.queueDrops, 5999);
    EXPECT_EQ(registered(), (std::vector<std::string>{"gestures B", "touches A"}));
    forgetGoneWindows(manager.clients, manager.scratch.goneWindows, manager.scratch.queueDrops, 6000);
    EXPECT_EQ(registered(), std::vector<std::string>{"touches A"});
}

}  // namespace
