// Where a contact goes: touch routing, the gesture tracks and the
// notifications, on a desktop of a few windows laid out as data.
#include "routing/touch_routing.h"

#include "clients/client_tables.h"
#include "routing/gesture_tracks.h"
#include "routing/notifications.h"
#include "routing/window_geometry.h"
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;

// The desktop, bottom of the z-order first:
//   A       top-level (100,100)-(400,300) with an 8-pixel frame and a caption:
//           client area (108,131)-(392,292)
//   Button  child control of A at client (10,10)-(110,40): screen (118,141)-(218,171)
//   B       top-level (600,100)-(800,700), 200 x 600, no frame
//   C       top-level (300,250)-(500,350), above A where they overlap
//   Hidden  top-level (0,0)-(50,50), not visible
struct Layout {
    // Keyed by the names the cases use, so that tables and failure messages speak of "A" or
    // "Button" and not of handles, which are known only at run time.
    std::map<std::string, os::WindowHandle> windows;
    std::string nameOf(os::WindowHandle window) const {
        for (const auto& [name, handle] : windows)
            if (handle == window) return name;
        // A handle outside the layout does not stop the test; it shows up as "?" in the compared
        // list and fails there.
        return "?";
    }
};

// Creates the windows in the order of the table above. That order matters three times: it is the
// z-order, bottom first, it gives the ascending handles that the expected lists rely on, and A has
// to exist before Button can name it as its parent.
Layout makeLayout(sim::CQXDesktop& desktop) {
    Layout layout;
    const auto make = [&](const char* name, std::uint32_t style, os::Rect rect, os::Rect client,
                          os::WindowHandle parent) {
        sim::WindowSpec spec;
        spec.style = style;
        spec.rect = rect;
        spec.client = client;
        spec.parent = parent;
        layout.windows[name] = desktop.createWindow(spec);
    };
    // The client rectangle is relative to the window's corner: (8,31) inside a window at (100,100)
    // puts the client origin at (108,131). The windows given an empty one have their client origin
    // at their own corner, as B's expected positions show: screen x 650 is client x 50.
    make("A", os::wsVisible, {100, 100, 400, 300}, {8, 31, 292, 192}, os::nullWindow);
    make("Button", os::wsChild | os::wsVisible, {10, 10, 110, 40}, {}, layout.windows["A"]);
    make("B", os::wsVisible, {600, 100, 800, 700}, {}, os::nullWindow);
    make("C", os::wsVisible, {300, 250, 500, 350}, {}, os::nullWindow);
    // Style 0 lacks os::wsVisible, which is all that sets this window apart from the other
    // top-level ones.
    make("Hidden", 0, {0, 0, 50, 50}, {}, os::nullWindow);
    return layout;
}

// A queued record or sample cut down to what the tables compare: the window's name, the client
// position and the state. Device, contact id and tick are left out, and
// RecordKeepsEverythingButThePosition checks them.
struct Spot {
    std::string window;
    std::int32_t x;
    std::int32_t y;
    std::int32_t state;
    bool operator==(const Spot& o) const { return window == o.window && x == o.x && y == o.y && state == o.state; }
};
// GoogleTest finds this by argument-dependent lookup and prints a failed comparison with it,
// instead of the raw bytes of the struct.
void PrintTo(const Spot& s, std::ostream* out) {
    *out << "{" << s.window << " " << s.x << "," << s.y << " state " << s.state << "}";
}

// Takes screen coordinates, as a report has them before routing. Device 0x20041 and tick 777 are
// the same for every contact made here; ofOtherPanel changes the device afterwards.
TouchPoint contactAt(std::int32_t x, std::int32_t y, std::int32_t state, std::int32_t id = 1) {
    return TouchPoint{x, y, 0x20041u, id, state, 777};
}

// A second digitizer, whose handle orders before the first one's.
constexpr std::uint32_t otherPanel = 0x10043u;
TouchPoint ofOtherPanel(TouchPoint contact) {
    // Works on a copy, since the contact is passed by value. Position, id and state stay equal, so
    // the device alone tells the two contacts apart.
    contact.device = otherPanel;
    return contact;
}

class RoutingTest : public DesktopTest {
protected:
    void SetUp() override {
        // The base resets the desktop, so it has to run before the layout is made; the other way
        // round the windows would be lost again.
        DesktopTest::SetUp();
        layout = makeLayout(desktop);
    }
    // at() throws for a name that is not in the layout. The map's own operator[] would add the
    // name with a default handle and hide a misspelt case.
    os::WindowHandle operator[](const std::string& name) { return layout.windows.at(name); }
    // A window named "Gone" at (1000,500)-(1200,700), registered for
    // touches; the test destroys it when it needs to.
    os::WindowHandle registeredWindowToDestroy() {
        sim::WindowSpec spec;
        spec.style = os::wsVisible;
        spec.rect = os::Rect{1000, 500, 1200, 700};
        const os::WindowHandle gone = desktop.createWindow(spec);
        // Entered in the layout so that nameOf still finds "Gone" after the test has destroyed the
        // window.
        layout.windows["Gone"] = gone;
        local.clients.registerWindow(gone, false);
        return gone;
    }
    // Looks up the window under the contact's screen point and routes this one contact on the
    // test's own state. No message is posted here: the receivers are only marked in the scratch,
    // and notifyClients has to be called for the posts.
    void route(const TouchPoint& contact) {
        routeTouch(scenario::entriesOf(local.clients), local.scratch, contact,
                   windowUnderPoint(os::Point{contact.x, contact.y}));
    }
    // The counterpart of route() for gestures: the same lookup, but the contact goes to the
    // tracks. It marks no window, so tests of gesture messages fill gestureNotifySet themselves.
    void track(const TouchPoint& contact) {
        trackGestureContact(scenario::entriesOf(local.clients), local.scratch, contact,
                            windowUnderPoint(os::Point{contact.x, contact.y}));
    }
    // Every queued touch, window by window in handle order, oldest first.
    std::vector<Spot> queuedTouches() const {
        std::vector<Spot> spots;
        for (const auto& [window, client] : scenario::entriesOf(local.clients).touch)
            for (const TouchPoint& t : client.queue) spots.push_back(Spot{layout.nameOf(window), t.x, t.y, t.state});
        return spots;
    }
    // Gives the names in the set's own iteration order, which is why expected lists pass through
    // inHandleOrder before they are compared.
    std::vector<std::string> marked(const TQXFlatSet<os::WindowHandle>& set) const {
        std::vector<std::string> names;
        for (os::WindowHandle w : set) names.push_back(layout.nameOf(w));
        return names;
    }
    // The windows named, in handle order (which is creation order here).
    std::vector<std::string> inHandleOrder(std::vector<std::string> names) {
        // Compares the handles behind the names, not the names. Sorted as text, a list could
        // disagree with the order in which the sets are walked.
        std::sort(names.begin(), names.end(),
                  [this](const std::string& a, const std::string& b) { return (*this)[a] < (*this)[b]; });
        return names;
    }

    Layout layout;
    // Fresh for each test, as GoogleTest builds a new fixture object every time. It is mutable so
    // that the const helpers can hand its clients to scenario::entriesOf as a non-const object.
    mutable scenario::LibraryState local;
};

// ------------------------------------------------------------ touch routing

struct RouteCase {
    // Used unchanged as the test's name, so it may hold only letters, digits and underscores and
    // must be unique in its suite.
    const char* name;
    std::vector<std::string> registered;
    TouchPoint contact;
    // The complete contents of the touch queues afterwards, windows in handle order. An empty list
    // means that no registered window may get the contact.
    std::vector<Spot> queued;
};

class RouteTest : public RoutingTest, public ::testing::WithParamInterface<RouteCase> {};

// Registers the named windows for touches, routes one contact and compares both results of
// routing: the queued records and the marks for notification. A window that got a record must be
// marked, and a window without one must not be.
TEST_P(RouteTest, QueuesTheContactWhereItBelongs) {
    const RouteCase& c = GetParam();
    for (const std::string& name : c.registered) local.clients.registerWindow((*this)[name], false);
    route(c.contact);
    EXPECT_EQ(queuedTouches(), c.queued);
    std::vector<std::string> receivers;
    // One contact gives a window at most one record, so the receivers hold no name twice and can
    // be compared with the set directly.
    for (const Spot& s : c.queued) receivers.push_back(s.window);
    EXPECT_EQ(marked(local.scratch.touchNotifySet), inHandleOrder(receivers));
}

// Client positions are the screen point less the client origin: for A, (200,250) - (108,131) =
// (92,119). Negative results become 0, as with the caption, where 110 - 131 = -21. The upper bound
// is the size of the window, not of its client area: an up at x 900 gives 792, held to 300, while
// one at x 400 gives 292 and stays, although A's client area is only 284 wide. Downs and moves
// need the top-level window under the point to be registered; ups go to each registered window
// without regard to position.
INSTANTIATE_TEST_SUITE_P(
    Contacts, RouteTest,
    ::testing::Values(
        RouteCase{"DownGoesToTheWindowUnderItOnly",
                  {"A", "B"},
                  contactAt(200, 250, TOUCH_DOWN),
                  {{"A", 92, 119, TOUCH_DOWN}}},
        RouteCase{"CaptionClampsYToZero", {"A"}, contactAt(150, 110, TOUCH_DOWN), {{"A", 42, 0, TOUCH_DOWN}}},
        RouteCase{"LeftBorderClampsXToZero", {"A"}, contactAt(102, 200, TOUCH_MOVE), {{"A", 0, 69, TOUCH_MOVE}}},
        RouteCase{"ChildControlReachesItsTopLevelWindow",
                  {"A"},
                  contactAt(150, 150, TOUCH_DOWN),
                  {{"A", 42, 19, TOUCH_DOWN}}},
        RouteCase{"RegisteredChildGetsNoDown", {"Button"}, contactAt(150, 150, TOUCH_DOWN), {}},
        RouteCase{"RegisteredChildGetsUpsInItsOwnCoordinates",
                  {"Button"},
                  contactAt(150, 150, TOUCH_UP),
                  {{"Button", 32, 9, TOUCH_UP}}},
        RouteCase{"UpReachesEveryTouchWindowClampedIntoEach",
                  {"A", "B"},
                  contactAt(200, 250, TOUCH_UP),
                  {{"A", 92, 119, TOUCH_UP}, {"B", 0, 150, TOUCH_UP}}},
        RouteCase{"CoveredWindowGetsNothing", {"A"}, contactAt(350, 280, TOUCH_DOWN), {}},
        RouteCase{"WindowOnTopGetsIt", {"A", "C"}, contactAt(350, 280, TOUCH_DOWN), {{"C", 50, 30, TOUCH_DOWN}}},
        RouteCase{"MoveOverNoRegisteredWindowIsDropped", {"A"}, contactAt(1000, 900, TOUCH_MOVE), {}},
        RouteCase{"RightEdgeLiesOutside", {"A"}, contactAt(400, 200, TOUCH_DOWN), {}},
        RouteCase{"BottomEdgeLiesOutside", {"B"}, contactAt(650, 700, TOUCH_MOVE), {}},
        RouteCase{"UpOnTheRightEdgeIsQueued", {"A"}, contactAt(400, 200, TOUCH_UP), {{"A", 292, 69, TOUCH_UP}}},
        RouteCase{"UpFarRightClampsToTheWindowWidth", {"A"}, contactAt(900, 200, TOUCH_UP), {{"A", 300, 69, TOUCH_UP}}},
        RouteCase{"TallWindowKeepsClientY500", {"B"}, contactAt(650, 600, TOUCH_DOWN), {{"B", 50, 500, TOUCH_DOWN}}},
        RouteCase{
            "UpFarBelowClampsToTheWindowHeight", {"B"}, contactAt(650, 1000, TOUCH_UP), {{"B", 50, 600, TOUCH_UP}}},
        RouteCase{"HiddenWindowIsNeverUnderAPoint", {"Hidden"}, contactAt(10, 10, TOUCH_DOWN), {}},
        RouteCase{"NoWindowRegistered", {}, contactAt(200, 250, TOUCH_UP), {}}),
    [](const ::testing::TestParamInfo<RouteCase>& param) { return std::string(param.param.name); });

TEST_F(RoutingTest, RecordKeepsEverythingButThePosition) {
    local.clients.registerWindow((*this)["A"], false);
    // Each value differs from what contactAt would give, except the tested position: an id of 256
    // does not fit a byte, and the tick lies 16 below the wrap of 32 bits, so a narrowed or
    // recomputed field would show.
    route(TouchPoint{200, 250, 0x20045u, 256, TOUCH_MOVE, 0xFFFFFFF0u});
    const TouchPoint& queued = scenario::entriesOf(local.clients).touch.at((*this)["A"]).queue[0];
    EXPECT_EQ(queued.x, 92);
    EXPECT_EQ(queued.y, 119);
    EXPECT_EQ(queued.device, 0x20045u);
    EXPECT_EQ(queued.contactId, 256);
    EXPECT_EQ(queued.state, TOUCH_MOVE);
    EXPECT_EQ(queued.tick, 0xFFFFFFF0u);
}

// Three contacts that differ in x and id become three records in the order they were routed, x 92,
// 102 and 112, while the window is marked only once, because the marks are a set.
TEST_F(RoutingTest, ContactsOfOneReportQueueInOrderAndMarkTheWindowOnce) {
    local.clients.registerWindow((*this)["A"], false);
    route(contactAt(200, 250, TOUCH_DOWN, 1));
    route(contactAt(210, 250, TOUCH_DOWN, 2));
    route(contactAt(220, 250, TOUCH_DOWN, 3));
    EXPECT_EQ(
        queuedTouches(),
        (std::vector<Spot>{{"A", 92, 119, TOUCH_DOWN}, {"A", 102, 119, TOUCH_DOWN}, {"A", 112, 119, TOUCH_DOWN}}));
    EXPECT_EQ(marked(local.scratch.touchNotifySet), std::vector<std::string>{"A"});
}

// The registration outlives the window. The down needs the window under the point and no longer
// finds it there; the up goes to every registered entry, and as a destroyed window has no client
// position to give, its record is placed at 0, 0.
TEST_F(RoutingTest, DestroyedWindowGetsNoDownAndItsUpAtTheOrigin) {
    const os::WindowHandle gone = registeredWindowToDestroy();
    ASSERT_TRUE(os::destroyWindow(gone));
    route(contactAt(1100, 600, TOUCH_DOWN));
    route(contactAt(1100, 600, TOUCH_UP));
    EXPECT_EQ(queuedTouches(), (std::vector<Spot>{{"Gone", 0, 0, TOUCH_UP}}));
}

// ------------------------------------------------------------ one report
// A run of contacts routed as one report to A (client area at (108,131),
// window 300 x 200): the window's client point is asked for once, at the
// first record, and its layout read once a second x needs it; a refusal of
// that one ScreenToClient holds for the report, so its ups come at 0, 0 and
// its downs not at all.
struct ReportCase {
    // Holds spaces and commas; nameFromWhat turns it into a valid test name, so two texts must
    // differ in more than case of first letters or punctuation.
    const char* what;
    std::vector<TouchPoint> contacts;
    // Arms the desktop's ScreenToClient fault for the routing, not for the lookup of the windows
    // under the contacts.
    bool clientPointRefused;
    std::vector<Spot> queued;
    std::uint64_t clientPoints;  // ScreenToClient calls
    std::uint64_t layoutReads;   // GetWindowLongW calls
};
void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.what; }

class ReportRouteTest : public RoutingTest, public ::testing::WithParamInterface<ReportCase> {};

// Routes all contacts of the case in a single routeTouches call and then checks two things: the
// records, and how many calls to the window system were spent on them. The counts are exact, so
// one additional reading fails the case even when the positions are right.
TEST_P(ReportRouteTest, PlacesEveryRecordFromOneReadingOfTheWindow) {
    const ReportCase& c = GetParam();
    local.clients.registerWindow((*this)["A"], false);
    struct Placed {
        TouchPoint contact;
        os::WindowHandle under;
    };
    // The windows under the contacts are looked up before the counters are reset and the fault is
    // armed. Done later, the lookups could add to the counted calls or meet the fault themselves.
    std::vector<Placed> report;
    for (const TouchPoint& contact : c.contacts)
        report.push_back(Placed{contact, windowUnderPoint(os::Point{contact.x, contact.y})});
    desktop.resetServiceCalls();
    if (c.clientPointRefused) desktop.arm(sim::Fault::screenToClient);
    // Sized before the call, one slot per contact, because routeTouches gets only the bare
    // pointer.
    std::vector<std::size_t> queued(report.size());
    {
        // The scope encloses the one call, so that all contacts of the case are placed as parts of
        // the same report.
        const CQXWindowRects::CQXReportScope scope(local.scratch.windowRects);
        routeTouches(
            scenario::entriesOf(local.clients), local.scratch, report.data(), report.size(),
            [](std::size_t) { return 0; }, queued.data());
    }
    // Done whether or not the fault was armed, and before the checks, so that the fault does not
    // reach beyond the routing.
    desktop.disarm(sim::Fault::screenToClient);
    EXPECT_EQ(queuedTouches(), c.queued);
    EXPECT_EQ(desktop.serviceCalls(sim::Service::screenToClient), c.clientPoints);
    EXPECT_EQ(desktop.serviceCalls(sim::Service::getWindowLongW), c.layoutReads);
}

// In the first case the third up is clamped on both axes: 1000 - 108 = 892 becomes 300 and 900 -
// 131 = 769 becomes 200. Its second contact brings a new x, 210 after 200, which costs the one
// layout read. With x 200 three times there is no read, although y differs each time. In the
// refused cases ScreenToClient is still counted once: the failed call counts, and the later
// contacts do not ask again.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportRouteTest,
    ::testing::Values(ReportCase{"ups at three x, the last clamped",
                                 {contactAt(200, 250, TOUCH_UP, 1), contactAt(210, 260, TOUCH_UP, 2),
                                  contactAt(1000, 900, TOUCH_UP, 3)},
                                 false,
                                 {{"A", 92, 119, TOUCH_UP}, {"A", 102, 129, TOUCH_UP}, {"A", 300, 200, TOUCH_UP}},
                                 1,
                                 1},
                      ReportCase{"ups at one x",
                                 {contactAt(200, 250, TOUCH_UP, 1), contactAt(200, 260, TOUCH_UP, 2),
                                  contactAt(200, 100, TOUCH_UP, 3)},
                                 false,
                                 {{"A", 92, 119, TOUCH_UP}, {"A", 92, 129, TOUCH_UP}, {"A", 92, 0, TOUCH_UP}},
                                 1,
                                 0},
                      ReportCase{"downs and an up at three x",
                                 {contactAt(200, 250, TOUCH_DOWN, 1), contactAt(250, 200, TOUCH_DOWN, 2),
                                  contactAt(380, 140, TOUCH_UP, 3)},
                                 false,
                                 {{"A", 92, 119, TOUCH_DOWN}, {"A", 142, 69, TOUCH_DOWN}, {"A", 272, 9, TOUCH_UP}},
                                 1,
                                 1},
                      ReportCase{"ups when the client point is refused",
                                 {contactAt(200, 250, TOUCH_UP, 1), contactAt(210, 260, TOUCH_UP, 2)},
                                 true,
                                 {{"A", 0, 0, TOUCH_UP}, {"A", 0, 0, TOUCH_UP}},
                                 1,
                                 0},
                      ReportCase{"downs when the client point is refused",
                                 {contactAt(200, 250, TOUCH_DOWN, 1), contactAt(210, 260, TOUCH_DOWN, 2),
                                  contactAt(220, 270, TOUCH_UP, 3)},
                                 true,
                                 {{"A", 0, 0, TOUCH_UP}},
                                 1,
                                 0}),
    qxtest::nameFromWhat<ReportCase>);

// ------------------------------------------------------------ a full queue
// A's queue holds `queuedBefore` records already, as one whose client stopped
// fetching; B, registered too, has an empty queue. The contact lands on A.
struct LimitCase {
    const char* what;
    // The limit is 65536 records and its double 131072; the cases stand on these values and one
    // below each.
    std::size_t queuedBefore;
    std::int32_t state;
    bool queuedForA;
    // The opposite of queuedForA in every case: a record is either stored or reported as refused,
    // and never lost without a line.
    bool refusedForA;
};
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.what; }

class RouteLimitTest : public RoutingTest, public ::testing::WithParamInterface<LimitCase> {};

// Fills A's queue up to the case's size, routes one contact onto A, and checks what became of it
// in four places: A's queue, B's queue, the marks and the debugger output.
TEST_P(RouteLimitTest, FullQueueRefusesMovesFirstAndEveryRecordAtTwiceTheLimit) {
    const LimitCase& c = GetParam();
    const os::WindowHandle a = (*this)["A"];
    const os::WindowHandle b = (*this)["B"];
    local.clients.registerWindow(a, false);
    local.clients.registerWindow(b, false);
    // Taken after both registrations and used until the end of the test. No window is registered
    // or unregistered while the reference is in use.
    auto& queue = scenario::entriesOf(local.clients).touch[a].queue;
    // The records are pushed straight into the queue, so the filling itself marks no window and
    // counts no refusal. Contact 9 keeps them apart from the routed contact 2.
    for (std::size_t i = 0; i < c.queuedBefore; ++i) queue.push_back(contactAt(0, 0, TOUCH_MOVE, 9));

    route(contactAt(200, 250, c.state, 2));
    local.scratch.queueDrops.report(5000);

    // Has to be fatal: the next block reads the last record, which is the routed one only if the
    // size is right.
    ASSERT_EQ(queue.size(), c.queuedBefore + (c.queuedForA ? 1 : 0));
    if (c.queuedForA) {
        const TouchPoint& last = queue[queue.size() - 1];
        EXPECT_EQ((Spot{"A", last.x, last.y, last.state}), (Spot{"A", 92, 119, c.state}));
    }
    // The up reaches B whatever A's queue holds.
    EXPECT_EQ(scenario::entriesOf(local.clients).touch[b].queue.size(), c.state == TOUCH_UP ? 1u : 0u);
    // A refused record leaves its window unmarked, so with a full queue A gets no message for this
    // contact. B is marked by an up alone, since the point lies on A.
    std::vector<std::string> expectedMarks;
    if (c.queuedForA) expectedMarks.push_back("A");
    if (c.state == TOUCH_UP) expectedMarks.push_back("B");
    EXPECT_EQ(marked(local.scratch.touchNotifySet), inHandleOrder(expectedMarks));
    // The text comes to 62 characters and fits with its terminating zero. A longer text would be
    // cut by snprintf and would no longer equal the output.
    char line[80];
    std::snprintf(line, sizeof(line), "QXTOUCH: records dropped: queue of window 0x%08X full (1)\n",
                  static_cast<unsigned>(os::handleValue(a)));
    EXPECT_EQ(output(), c.refusedForA ? std::vector<std::string>{line} : std::vector<std::string>{});
    // A refusal by a full queue is counted by queueDrops only; droppedRecords stays apart, for
    // records lost for lack of memory.
    EXPECT_EQ(local.scratch.droppedRecords, 0u);
}

// Both bounds are inclusive. At 65536 a move is refused while a down or an up still goes in as
// record 65537. At 131071 an up brings the queue to 131072, and from that size on downs and ups
// are refused as well.
INSTANTIATE_TEST_SUITE_P(Cases, RouteLimitTest,
                         ::testing::Values(LimitCase{"move below the limit", 65535, TOUCH_MOVE, true, false},
                                           LimitCase{"move at the limit", 65536, TOUCH_MOVE, false, true},
                                           LimitCase{"down at the limit", 65536, TOUCH_DOWN, true, false},
                                           LimitCase{"up at the limit", 65536, TOUCH_UP, true, false},
                                           LimitCase{"up below twice the limit", 131071, TOUCH_UP, true, false},
                                           LimitCase{"down at twice the limit", 131072, TOUCH_DOWN, false, true},
                                           LimitCase{"up at twice the limit", 131072, TOUCH_UP, false, true}),
                         qxtest::nameFromWhat<LimitCase>);

// ------------------------------------------------------------ gesture tracks

struct TrackCase {
    const char* name;
    std::vector<std::string> registered;
    // Tracked one after another in this order, so a case can describe a whole stroke, or two
    // strokes that interleave.
    std::vector<TouchPoint> contacts;
    // Samples of every track with samples, window by window in handle order,
    // each track in ascending device handle, then contact id. "A#1" is
    // contact 1 of the first digitizer, "A#1@other" that of otherPanel.
    std::vector<Spot> samples;
};

class TrackTest : public RoutingTest, public ::testing::WithParamInterface<TrackCase> {
protected:
    // Flattens the tracks of all gesture windows into one list. A track without samples adds
    // nothing, so the tables cannot tell an empty track from a missing one.
    std::vector<Spot> trackedSamples() const {
        std::vector<Spot> spots;
        for (const auto& [window, client] : scenario::entriesOf(local.clients).gesture)
            for (const auto& [stroke, samples] : client.tracks)
                for (const TouchPoint& s : samples)
                    spots.push_back(Spot{layout.nameOf(window) + "#" + std::to_string(stroke.contactId) +
                                             (stroke.device == otherPanel ? "@other" : ""),
                                         s.x, s.y, s.state});
        return spots;
    }
};

// Registers the windows for gestures, feeds the contacts in order and compares everything the
// tracks hold at the end, so samples that should have been discarded show up too.
TEST_P(TrackTest, AppendsTheContactToItsTrackInTheWindowUnderIt) {
    const TrackCase& c = GetParam();
    for (const std::string& name : c.registered) local.clients.registerWindow((*this)[name], true);
    for (const TouchPoint& contact : c.contacts) track(contact);
    EXPECT_EQ(trackedSamples(), c.samples);
    EXPECT_TRUE(local.scratch.gestureNotifySet.empty()) << "tracking marks nothing";
}

// An up closes each stroke the contact left open, wherever it lands. In
// UpOverAnotherWindowEndsBothStrokes the contact slid from A to B and lifts at (650,310): B takes
// it as (50,210), and A as (300,179), since 650 - 108 = 542 is held to A's width. An up outside
// all windows closes A's stroke at (300,200) by the same clamping. A down clears only the track of
// its own contact. Strokes are keyed by device and id together, so another digitizer's contact 1
// neither extends nor closes this one's.
INSTANTIATE_TEST_SUITE_P(
    Strokes, TrackTest,
    ::testing::Values(
        TrackCase{"DownStartsATrackAndMovesAppendClamped",
                  {"A"},
                  {contactAt(200, 250, TOUCH_DOWN), contactAt(210, 250, TOUCH_MOVE), contactAt(150, 110, TOUCH_MOVE)},
                  {{"A#1", 92, 119, TOUCH_DOWN}, {"A#1", 102, 119, TOUCH_MOVE}, {"A#1", 42, 0, TOUCH_MOVE}}},
        TrackCase{"DownDiscardsAStrokeThatNeverEnded",
                  {"A"},
                  {contactAt(200, 250, TOUCH_DOWN), contactAt(210, 250, TOUCH_MOVE), contactAt(220, 260, TOUCH_DOWN)},
                  {{"A#1", 112, 129, TOUCH_DOWN}}},
        TrackCase{"SlideIntoAnotherWindowStartsThereWithAMove",
                  {"A", "B"},
                  {contactAt(200, 250, TOUCH_DOWN), contactAt(650, 300, TOUCH_MOVE)},
                  {{"A#1", 92, 119, TOUCH_DOWN}, {"B#1", 50, 200, TOUCH_MOVE}}},
        TrackCase{"CoveredWindowGetsNoSample", {"A"}, {contactAt(350, 280, TOUCH_DOWN)}, {}},
        TrackCase{
            "ChildControlCountsAsItsWindow", {"A"}, {contactAt(150, 150, TOUCH_DOWN)}, {{"A#1", 42, 19, TOUCH_DOWN}}},
        TrackCase{"DownAndMoveOutsideAddNothing",
                  {"A"},
                  {contactAt(900, 800, TOUCH_DOWN), contactAt(901, 800, TOUCH_MOVE)},
                  {}},
        TrackCase{"UpOutsideClosesTheStrokeInItsWindow",
                  {"A", "B"},
                  {contactAt(200, 250, TOUCH_DOWN), contactAt(900, 800, TOUCH_UP)},
                  {{"A#1", 92, 119, TOUCH_DOWN}, {"A#1", 300, 200, TOUCH_UP}}},
        TrackCase{"UpOutsideEveryWindowWithoutAStrokeAddsNothing", {"A"}, {contactAt(900, 800, TOUCH_UP)}, {}},
        TrackCase{"UpOverAnotherWindowEndsBothStrokes",
                  {"A", "B"},
                  {contactAt(200, 250, TOUCH_DOWN), contactAt(650, 300, TOUCH_MOVE), contactAt(650, 310, TOUCH_UP)},
                  {{"A#1", 92, 119, TOUCH_DOWN},
                   {"A#1", 300, 179, TOUCH_UP},
                   {"B#1", 50, 200, TOUCH_MOVE},
                   {"B#1", 50, 210, TOUCH_UP}}},
        TrackCase{"ContactsKeepTracksOfTheirOwn",
                  {"A"},
                  {contactAt(250, 250, TOUCH_DOWN, 2), contactAt(200, 250, TOUCH_DOWN, 1),
                   contactAt(251, 250, TOUCH_MOVE, 2)},
                  {{"A#1", 92, 119, TOUCH_DOWN}, {"A#2", 142, 119, TOUCH_DOWN}, {"A#2", 143, 119, TOUCH_MOVE}}},
        // Contact ids are unique only on one digitizer.
        TrackCase{"SameIdOnTwoDigitizersKeepsTwoTracks",
                  {"A"},
                  {contactAt(200, 250, TOUCH_DOWN), ofOtherPanel(contactAt(250, 250, TOUCH_DOWN)),
                   contactAt(210, 250, TOUCH_MOVE), ofOtherPanel(contactAt(260, 250, TOUCH_MOVE))},
                  {{"A#1@other", 142, 119, TOUCH_DOWN},
                   {"A#1@other", 152, 119, TOUCH_MOVE},
                   {"A#1", 92, 119, TOUCH_DOWN},
                   {"A#1", 102, 119, TOUCH_MOVE}}},
        TrackCase{"UpOutsideOfAnotherDigitizerLeavesTheStroke",
                  {"A"},
                  {contactAt(200, 250, TOUCH_DOWN), ofOtherPanel(contactAt(900, 800, TOUCH_UP))},
                  {{"A#1", 92, 119, TOUCH_DOWN}}}),
    [](const ::testing::TestParamInfo<TrackCase>& param) { return std::string(param.param.name); });

TEST_F(RoutingTest, UpOutsideClosesAnOpenGestureWhoseTrackIsEmpty) {
    const os::WindowHandle a = (*this)["A"];
    local.clients.registerWindow(a, true);
    // The open gesture is entered by hand, without a down, so no sample exists that could tell the
    // up about the stroke. The entry in openGestures alone has to be enough for the up to reach A.
    scenario::entriesOf(local.clients).gesture.at(a).openGestures.insert(ContactKey{0x20041u, 1});
    track(contactAt(900, 800, TOUCH_UP));
    // Fatal, because the next line reads the first sample. The up at (900,800) is then expected at
    // A's far corner, (300,200), like that of a stroke with samples.
    ASSERT_EQ(scenario::entriesOf(local.clients).gesture.at(a).tracks.at(ContactKey{0x20041u, 1}).size(), 1u);
    const TouchPoint& sample = scenario::entriesOf(local.clients).gesture.at(a).tracks.at(ContactKey{0x20041u, 1})[0];
    EXPECT_EQ(sample.x, 300);
    EXPECT_EQ(sample.y, 200);
    EXPECT_EQ(sample.state, TOUCH_UP);
}

TEST_F(RoutingTest, WindowCountedWithoutRegistrationCollectsTracks) {
    const os::WindowHandle a = (*this)["A"];
    // Setup as well as a check: A is never registered here, and the test expects that asking for
    // its count is enough to leave an entry in which track() can collect samples.
    EXPECT_EQ(local.clients.gestureCount(a), 0u);
    track(contactAt(200, 250, TOUCH_DOWN));
    EXPECT_EQ(scenario::entriesOf(local.clients).gesture.at(a).tracks.at(ContactKey{0x20041u, 1}).size(), 1u);
}

// The open gesture belongs to contact 1 of the first digitizer, and the up comes from contact 1 of
// the other. Neither key may get a track: a match by id alone would close the gesture and leave a
// sample behind.
TEST_F(RoutingTest, UpOutsideOfAnotherDigitizerLeavesAnOpenGestureOpen) {
    const os::WindowHandle a = (*this)["A"];
    local.clients.registerWindow(a, true);
    scenario::entriesOf(local.clients).gesture.at(a).openGestures.insert(ContactKey{0x20041u, 1});
    track(ofOtherPanel(contactAt(900, 800, TOUCH_UP)));
    EXPECT_EQ(scenario::entriesOf(local.clients).gesture.at(a).tracks.count(ContactKey{otherPanel, 1}), 0u);
    EXPECT_EQ(scenario::entriesOf(local.clients).gesture.at(a).tracks.count(ContactKey{0x20041u, 1}), 0u);
}

// A sample that cannot be stored for lack of memory is a lost record like
// any other: it is counted for the report's dropped-records line, once per
// window that lost it, and the track keeps what it had.
struct LostSampleCase {
    const char* name;
    std::vector<std::string> registered;
    std::vector<TouchPoint> before;  // tracked while memory lasts
    TouchPoint contact;              // tracked with every allocation refused
    // What the tracks hold after the refused contact, over all windows. Where the contact is lost,
    // this equals what `before` left.
    std::vector<Spot> samples;
    // Counts windows, not contacts: one up that cannot be stored in two windows counts 2.
    std::uint32_t dropped;
};
void PrintTo(const LostSampleCase& c, std::ostream* out) { *out << c.name; }

class LostSampleTest : public RoutingTest, public ::testing::WithParamInterface<LostSampleCase> {};

TEST_P(LostSampleTest, IsCountedAndTheTrackKeepsWhatItHad) {
    const LostSampleCase& c = GetParam();
    for (const std::string& name : c.registered) local.clients.registerWindow((*this)[name], true);
    for (const TouchPoint& contact : c.before) track(contact);
    // Looked up while memory still lasts, so that only the tracking itself meets the refusals.
    // This is also why track() is not used for the contact below.
    const os::WindowHandle under = windowUnderPoint(os::Point{c.contact.x, c.contact.y});
    {
        // 1 << 30 is more allocations than the call will ask for, so each one on this thread is
        // refused. The block ends the refusals before the checks, whose own vectors and strings
        // need memory.
        const qxtest::FailingAllocations failing(1 << 30);
        trackGestureContact(scenario::entriesOf(local.clients), local.scratch, c.contact, under);
    }
    EXPECT_EQ(local.scratch.droppedRecords, c.dropped);
    std::vector<Spot> samples;
    for (const auto& [window, client] : scenario::entriesOf(local.clients).gesture)
        for (const auto& [stroke, track] : client.tracks)
            for (const TouchPoint& s : track) samples.push_back(Spot{layout.nameOf(window), s.x, s.y, s.state});
    EXPECT_EQ(samples, c.samples);
}

// The last case shows that a loss depends on needing new storage and not on the refusals as such.
// Its track has held three samples when the second down clears it, so the up, at 225 - 108 = 117
// and 260 - 131 = 129, fits in the room that was kept. In the two-window case A and B each need
// storage for the same up, which makes two losses.
INSTANTIATE_TEST_SUITE_P(
    OutOfMemory, LostSampleTest,
    ::testing::Values(LostSampleCase{"DownOfANewStroke", {"A"}, {}, contactAt(200, 250, TOUCH_DOWN), {}, 1},
                      // One sample fills the track's storage; the up needs more.
                      LostSampleCase{"UpOfAFullTrack",
                                     {"A"},
                                     {contactAt(200, 250, TOUCH_DOWN)},
                                     contactAt(210, 250, TOUCH_UP),
                                     {{"A", 92, 119, TOUCH_DOWN}},
                                     1},
                      LostSampleCase{"UpClosingStrokesInTwoWindows",
                                     {"A", "B"},
                                     {contactAt(200, 250, TOUCH_DOWN), contactAt(650, 300, TOUCH_MOVE)},
                                     contactAt(650, 310, TOUCH_UP),
                                     {{"A", 92, 119, TOUCH_DOWN}, {"B", 50, 200, TOUCH_MOVE}},
                                     2},
                      // A down empties the track and keeps its storage: room for the up,
                      // and nothing is lost.
                      LostSampleCase{"UpIntoSpareStorage",
                                     {"A"},
                                     {contactAt(200, 250, TOUCH_DOWN), contactAt(205, 250, TOUCH_MOVE),
                                      contactAt(207, 250, TOUCH_MOVE), contactAt(220, 260, TOUCH_DOWN)},
                                     contactAt(225, 260, TOUCH_UP),
                                     {{"A", 112, 129, TOUCH_DOWN}, {"A", 117, 129, TOUCH_UP}},
                                     0}),
    [](const ::testing::TestParamInfo<LostSampleCase>& param) { return std::string(param.param.name); });

// ------------------------------------------------------------ notifications

std::vector<std::pair<std::string, std::uint32_t>> postsIn(const Layout& layout, const sim::CQXDesktop& desktop) {
    std::vector<std::pair<std::string, std::uint32_t>> posts;
    // Keeps the order of posting, which the tests compare. Posts that failed are listed too, since
    // the desktop records them with `delivered` false.
    for (const sim::PostedMessage& m : desktop.postedMessages()) posts.emplace_back(layout.nameOf(m.window), m.message);
    return posts;
}

TEST_F(RoutingTest, OneMessagePerWindowAndReportLowerHandleFirstTouchesBeforeGestures) {
    local.clients.registerWindow((*this)["A"], false);
    local.clients.registerWindow((*this)["B"], false);
    local.clients.registerWindow((*this)["B"], true);
    // Five records for A and two for B must still end in one touch message each.
    for (int i = 0; i < 5; ++i) route(contactAt(200 + i, 250, TOUCH_MOVE));
    route(contactAt(650, 300, TOUCH_MOVE));
    route(contactAt(651, 300, TOUCH_MOVE));
    // Marked by hand, as tracking marks nothing, and with B first, so that the expected A before B
    // shows the order of handles and not of insertion. A is not even registered for gestures: the
    // marks alone decide who gets a message.
    local.scratch.gestureNotifySet.insert((*this)["B"]);
    local.scratch.gestureNotifySet.insert((*this)["A"]);
    notifyClients(local.scratch);
    EXPECT_EQ(postsIn(layout, desktop), (std::vector<std::pair<std::string, std::uint32_t>>{
                                            {"A", 0x470}, {"B", 0x470}, {"A", 0x471}, {"B", 0x471}}));
    // notifyClients empties both sets. Marks left over would be posted again with the next report,
    // even one that queued nothing.
    EXPECT_TRUE(local.scratch.touchNotifySet.empty());
    EXPECT_TRUE(local.scratch.gestureNotifySet.empty());
    // A report that queues nothing posts nothing.
    desktop.clearPostedMessages();
    route(contactAt(1000, 900, TOUCH_MOVE));
    notifyClients(local.scratch);
    EXPECT_TRUE(desktop.postedMessages().empty());
}

TEST_F(RoutingTest, WindowUnregisteredDuringTheReportStillGetsItsMessage) {
    local.clients.registerWindow((*this)["A"], false);
    route(contactAt(200, 250, TOUCH_DOWN));
    // Removes the entry and its queue between routing and notifying. The message is posted all the
    // same, because notifyClients works from the scratch alone and does not look at the
    // registrations.
    local.clients.unregisterWindow((*this)["A"]);
    notifyClients(local.scratch);
    EXPECT_EQ(postsIn(layout, desktop), (std::vector<std::pair<std::string, std::uint32_t>>{{"A", 0x470}}));
}

TEST_F(RoutingTest, FailedPostIsNotRetriedAndTheRecordsStay) {
    const os::WindowHandle gone = registeredWindowToDestroy();
    // Routed while the window still exists, so that the down finds it under the point; the window
    // is destroyed only between the mark and the post.
    route(contactAt(1100, 600, TOUCH_DOWN));
    ASSERT_TRUE(os::destroyWindow(gone));
    notifyClients(local.scratch);
    const auto posted = desktop.postedMessages();
    // Fatal, since the next line reads the first post. The attempt must appear in the list, but as
    // not delivered.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_FALSE(posted[0].delivered);
    EXPECT_TRUE(local.scratch.touchNotifySet.empty());
    // Only the message is lost. The record stays in the queue and can still be counted under the
    // old handle.
    EXPECT_EQ(local.clients.touchCount(gone), 1u);
    desktop.clearPostedMessages();
    // The failed post has used up the mark, so a second call finds nothing to post.
    notifyClients(local.scratch);
    EXPECT_TRUE(desktop.postedMessages().empty());
}

}  // namespace
