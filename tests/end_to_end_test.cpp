// Through the exported functions, as an application sees the library: a
// digitizer sends a stroke, the window's procedure is posted its messages
// and fetches its records.
#include "scenario/catalogue.h"
#include "test_support.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qxtest::DesktopTest;
using qxtest::qxWindow;
using scenario::Contact;
using scenario::Layout;

// The raw values the strokes below write, beside the pixels of the 1920 x
// 1080 monitor at (0, 0) they land on: for each pixel the smallest raw value
// whose raw * extent / full scale reaches it.
// The vendor-0x0596 panel's report 19, full scale 0x8000.
const scenario::RawPixels raw0596X{
    {200, 3414}, {204, 3482}, {208, 3550}, {212, 3619}, {216, 3687}, {220, 3755}, {224, 3823}, {228, 3892}, {232, 3960},
    {236, 4028}, {240, 4096}, {244, 4165}, {248, 4233}, {252, 4301}, {256, 4370}, {260, 4438}, {264, 4506}, {268, 4574},
    {272, 4643}, {276, 4711}, {280, 4779}, {284, 4847}, {288, 4916}, {292, 4984}, {296, 5052}, {300, 5120}, {304, 5189},
    {308, 5257}, {310, 5291}, {312, 5325}, {316, 5394}, {320, 5462}, {330, 5632}, {340, 5803}, {350, 5974}, {360, 6144},
    {380, 6486}, {420, 7168}, {460, 7851}, {500, 8534}, {540, 9216}, {580, 9899}};
const scenario::RawPixels raw0596Y{{300, 9103},  {400, 12137}, {402, 12197}, {404, 12258}, {406, 12319},
                                   {408, 12380}, {420, 12744}, {460, 13957}, {500, 15171}, {600, 18205}};
// The vendor-0x0EEF panel, full scale 4095.
const scenario::RawPixels raw0EEFX{{500, 1067}, {540, 1152}, {580, 1238}, {600, 1280}, {602, 1284}};
const scenario::RawPixels raw0EEFY{{500, 1896}, {520, 1972}, {560, 2124}, {600, 2275}};

class EndToEndTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        scenario::addMonitors(scenario::singleMonitor());
        device = desktop.plugDevice(scenario::digitizerNamed("panel0596").device);
        // A framed window: its client area starts 8 pixels right of and 31
        // below its top-left corner, at (108, 131).
        sim::WindowSpec spec;
        spec.style = os::wsVisible;
        spec.rect = os::Rect{100, 100, 900, 700};
        spec.client = os::Rect{8, 31, 792, 592};
        window = desktop.createWindow(spec);
    }
    // A report 19 with contact number 0 at screen pixel (x, y).
    scenario::Bytes at(std::int32_t x, std::int32_t y, bool touching) const {
        return scenario::encodeReport0596(
            19, {Contact{0, touching, scenario::rawOf(raw0596X, x), scenario::rawOf(raw0596Y, y)}});
    }
    void sendAt(std::uint32_t tick, std::int32_t x, std::int32_t y, bool touching) {
        desktop.setTickCount(tick);
        ASSERT_TRUE(desktop.sendReport(device, at(x, y, touching)));
        ASSERT_TRUE(desktop.waitUntilIdle());
    }

    os::DeviceHandle device{};
    os::WindowHandle window{};
};

TEST_F(EndToEndTest, WindowRegisteredForBothGetsTouchesAndGesturesOfOneStroke) {
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), false));
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), true));
    startLibrary();
    desktop.clearPostedMessages();
    sendAt(1000, 300, 400, true);
    sendAt(1010, 340, 402, true);
    sendAt(1020, 380, 404, true);
    sendAt(1030, 420, 406, true);
    sendAt(1040, 460, 408, false);

    std::vector<std::pair<os::WindowHandle, std::uint32_t>> posts;
    for (const sim::PostedMessage& m : desktop.postedMessages()) posts.emplace_back(m.window, m.message);
    EXPECT_EQ(
        posts,
        (std::vector<std::pair<os::WindowHandle, std::uint32_t>>{
            {window, 0x470}, {window, 0x470}, {window, 0x470}, {window, 0x470}, {window, 0x470}, {window, 0x471}}));

    ASSERT_EQ(qxTouchGetTouchCount(qxWindow(window)), 5u);
    TouchPoint touches[6]{};
    ASSERT_EQ(qxTouchGetTouches(qxWindow(window), touches, 6), 5u);
    const std::uint32_t d = os::handleValue(device);
    const TouchPoint expectedTouches[5] = {
        {192, 269, d, 1, TOUCH_DOWN, 1000}, {232, 271, d, 1, TOUCH_MOVE, 1010}, {272, 273, d, 1, TOUCH_MOVE, 1020},
        {312, 275, d, 1, TOUCH_MOVE, 1030}, {352, 277, d, 1, TOUCH_UP, 1040},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("touch " + std::to_string(i));
        EXPECT_EQ(std::memcmp(&touches[i], &expectedTouches[i], sizeof(TouchPoint)), 0)
            << touches[i].x << "," << touches[i].y << " state " << touches[i].state << " tick " << touches[i].tick;
    }

    ASSERT_EQ(qxTouchGetGestureCount(qxWindow(window)), 2u);
    GestureEvent gestures[2]{};
    ASSERT_EQ(qxTouchGetGestures(qxWindow(window), gestures, 2), 2u);
    // 160 pixels to the right in 40 ms: 4 pixels per millisecond.
    const GestureEvent expectedGestures[2] = {
        {192, 269, 1, GESTURE_BEGIN, GESTURE_RIGHT, 0.0f},
        {352, 277, 1, GESTURE_END, GESTURE_RIGHT, 4.0f},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("gesture " + std::to_string(i));
        EXPECT_EQ(std::memcmp(&gestures[i], &expectedGestures[i], sizeof(GestureEvent)), 0)
            << gestures[i].x << "," << gestures[i].y << " phase " << gestures[i].phase << " code " << gestures[i].code
            << " speed " << gestures[i].speed;
    }
    EXPECT_EQ(qxTouchGetTouchCount(qxWindow(window)), 0u);
    EXPECT_EQ(qxTouchGetGestureCount(qxWindow(window)), 0u);
}

// ------------------------------------------------ faults while reports flow

// A record as the client fetches it, without the device, which is the one
// digitizer's throughout.
struct Touch {
    std::int32_t x, y, contactId, state;
    std::uint32_t tick;
    bool operator==(const Touch& o) const {
        return x == o.x && y == o.y && contactId == o.contactId && state == o.state && tick == o.tick;
    }
};
void PrintTo(const Touch& t, std::ostream* out) {
    *out << "{" << t.x << ", " << t.y << ", id " << t.contactId << ", state " << t.state << ", tick " << t.tick << "}";
}
struct Gesture {
    std::int32_t x, y, contactId, phase, code;
    float speed;
    bool operator==(const Gesture& o) const {
        return x == o.x && y == o.y && contactId == o.contactId && phase == o.phase && code == o.code &&
               speed == o.speed;
    }
};
void PrintTo(const Gesture& g, std::ostream* out) {
    *out << "{" << g.x << ", " << g.y << ", id " << g.contactId << ", phase " << g.phase << ", code " << g.code
         << ", speed " << g.speed << "}";
}

enum class FlowFaultKind {
    posting,
    memoryInRouting,
    memoryInTracking,
    memoryInClassification,
    windowRectangles,
    clientCoordinates,
    windowDestroyed,
};

// What the fault let through of the stroke that ran while it lasted, over
// the upper window (V) and the lower one (W).
struct FlowFault {
    const char* what;
    FlowFaultKind kind;
    std::vector<Touch> touchesOfW;
    std::vector<Touch> touchesOfV;
    std::vector<Gesture> gesturesOfW;
    std::vector<Gesture> gesturesOfV;
    std::vector<std::string> output;
    bool upperForgotten = false;  // V left both tables
};

// W, the framed window of EndToEndTest, and V, a 200 x 200 window without a
// frame on top of it at (450, 450), each registered for touches and for
// gestures. A stroke over W, then one over V while the fault lasts, then
// one over W again once it has ended.
class FlowFaultTest : public EndToEndTest, public ::testing::WithParamInterface<FlowFault> {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        sim::WindowSpec spec;
        spec.style = os::wsVisible;
        spec.rect = os::Rect{450, 450, 650, 650};
        upper = desktop.createWindow(spec);
        for (const os::WindowHandle w : {window, upper}) {
            ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(w), false));
            ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(w), true));
        }
    }
    void arm(FlowFaultKind kind, int report) {
        switch (kind) {
            case FlowFaultKind::posting:
                if (report == 0) desktop.arm(sim::Fault::postMessage, sim::everyCall);
                break;
            case FlowFaultKind::memoryInRouting:
                if (report == 0) failing.emplace(everyAllocation, 0, qxtest::routingOf(1));
                break;
            case FlowFaultKind::memoryInTracking:
                if (report == 0) failing.emplace(everyAllocation, 0, qxtest::trackingOf(1));
                break;
            case FlowFaultKind::memoryInClassification:
                if (report == 0) failing.emplace(everyAllocation, 0, qxtest::classification);
                break;
            case FlowFaultKind::windowRectangles:
                if (report == 0) desktop.arm(sim::Fault::windowRect, sim::everyCall);
                break;
            case FlowFaultKind::clientCoordinates:
                if (report == 0) desktop.arm(sim::Fault::screenToClient, sim::everyCall);
                break;
            case FlowFaultKind::windowDestroyed:
                // Gone after the down it received, with the stroke still on.
                if (report == 1) {
                    ASSERT_TRUE(os::destroyWindow(upper));
                }
                break;
        }
    }
    void disarm() {
        if (failing) refused = failing->refused();
        failing.reset();
        desktop.disarm(sim::Fault::postMessage);
        desktop.disarm(sim::Fault::windowRect);
        desktop.disarm(sim::Fault::screenToClient);
    }
    std::vector<Touch> takeTouches(os::WindowHandle w) {
        std::vector<TouchPoint> records(qxTouchGetTouchCount(qxWindow(w)));
        records.resize(qxTouchGetTouches(qxWindow(w), records.data(), static_cast<std::uint32_t>(records.size())));
        std::vector<Touch> touches;
        for (const TouchPoint& t : records) {
            EXPECT_EQ(t.device, os::handleValue(device));
            touches.push_back(Touch{t.x, t.y, t.contactId, t.state, t.tick});
        }
        return touches;
    }
    std::vector<Gesture> takeGestures(os::WindowHandle w) {
        std::vector<GestureEvent> events(qxTouchGetGestureCount(qxWindow(w)));
        events.resize(qxTouchGetGestures(qxWindow(w), events.data(), static_cast<std::uint32_t>(events.size())));
        std::vector<Gesture> gestures;
        for (const GestureEvent& g : events)
            gestures.push_back(Gesture{g.x, g.y, g.contactId, g.phase, g.code, g.speed});
        return gestures;
    }
    // Contact number `contact` at screen pixel (x, y).
    void send(std::uint32_t tick, std::uint8_t contact, std::int32_t x, std::int32_t y, bool touching) {
        desktop.setTickCount(tick);
        ASSERT_TRUE(desktop.sendReport(
            device, scenario::encodeReport0596(
                        19, {Contact{contact, touching, scenario::rawOf(raw0596X, x), scenario::rawOf(raw0596Y, y)}})));
        ASSERT_TRUE(desktop.waitUntilIdle());
    }

    static constexpr int everyAllocation = 1 << 30;
    os::WindowHandle upper{};
    std::optional<qxtest::FailingAllocationsElsewhere> failing;
    int refused = 0;
};

// What the strokes before and after the fault give, as they give it without one.
const std::vector<Touch> beforeOfW{{192, 269, 1, TOUCH_DOWN, 1000},
                                   {232, 271, 1, TOUCH_MOVE, 1010},
                                   {272, 273, 1, TOUCH_MOVE, 1020},
                                   {312, 275, 1, TOUCH_UP, 1030}};
const std::vector<Touch> beforeOfV{{0, 0, 1, TOUCH_UP, 1030}};
const std::vector<Gesture> beforeGesturesOfW{{192, 269, 1, GESTURE_BEGIN, GESTURE_RIGHT, 0.0f},
                                             {312, 275, 1, GESTURE_END, GESTURE_RIGHT, 4.0f}};
const std::vector<Touch> afterOfW{
    {192, 469, 1, TOUCH_DOWN, 3000}, {252, 469, 1, TOUCH_MOVE, 3010}, {312, 469, 1, TOUCH_UP, 3020}};
const std::vector<Gesture> afterGesturesOfW{{192, 469, 1, GESTURE_BEGIN, GESTURE_RIGHT, 0.0f},
                                            {312, 469, 1, GESTURE_END, GESTURE_RIGHT, 6.0f}};

template <class T>
std::vector<T> joined(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_P(FlowFaultTest, ThreadLivesOnNothingQueuedIsLostAndDeliveryResumes) {
    const FlowFault& c = GetParam();
    startLibrary();
    const os::WindowHandle input = touchManager().input().state().inputWindow.load();
    send(1000, 0, 300, 400, true);
    send(1010, 0, 340, 402, true);
    send(1020, 0, 380, 404, true);
    send(1030, 0, 420, 406, false);
    desktop.clearDebugOutput();

    const struct {
        std::uint32_t tick;
        std::int32_t x;
        bool touching;
    } faulty[] = {{2000, 500, true}, {2010, 540, true}, {2020, 580, false}};
    for (int i = 0; i < 3; ++i) {
        arm(c.kind, i);
        send(faulty[i].tick, 1, faulty[i].x, 500, faulty[i].touching);
    }
    disarm();
    EXPECT_FALSE(touchManager().input().thread().wait(0)) << "the input thread still runs";
    EXPECT_EQ(desktop.windowsOfClass(L"TEST_M_TOUCH"), std::vector<os::WindowHandle>{input});
    EXPECT_EQ(output(), c.output);
    if (c.kind == FlowFaultKind::memoryInRouting || c.kind == FlowFaultKind::memoryInTracking ||
        c.kind == FlowFaultKind::memoryInClassification) {
        EXPECT_NE(refused, 0) << "the fault refused no allocation";
    }
    if (c.upperForgotten) {
        // Asking for its records would register it again.
        touchManager().clients().publishReport([&](ClientEntries& entries) {
            EXPECT_EQ(entries.touch.count(upper), 0u);
            EXPECT_EQ(entries.gesture.count(upper), 0u);
        });
    } else {
        EXPECT_EQ(takeTouches(upper), joined(beforeOfV, c.touchesOfV));
        EXPECT_EQ(takeGestures(upper), c.gesturesOfV);
    }

    desktop.clearDebugOutput();
    desktop.clearPostedMessages();
    send(3000, 0, 300, 600, true);
    send(3010, 0, 360, 600, true);
    send(3020, 0, 420, 600, false);
    EXPECT_EQ(output(), std::vector<std::string>{});
    std::vector<std::pair<os::WindowHandle, std::uint32_t>> postsToW;
    for (const sim::PostedMessage& m : desktop.postedMessages()) {
        if (m.window != window) continue;
        EXPECT_TRUE(m.delivered);
        postsToW.emplace_back(m.window, m.message);
    }
    EXPECT_EQ(postsToW, (std::vector<std::pair<os::WindowHandle, std::uint32_t>>{
                            {window, 0x470}, {window, 0x470}, {window, 0x470}, {window, 0x471}}));
    EXPECT_EQ(takeTouches(window), joined(joined(beforeOfW, c.touchesOfW), afterOfW));
    EXPECT_EQ(takeGestures(window), joined(joined(beforeGesturesOfW, c.gesturesOfW), afterGesturesOfW));
    // Every WM_INPUT was finished as usual, the faulty ones too.
    EXPECT_EQ(desktop.defRawInputProcCalls().size(), 10u);
}

// The stroke over V without a fault: V's down, move and up at (50, 50) to
// (130, 50) and its gesture to the right; W gets the up, clamped into it.
const std::vector<Touch> normalOfV{
    {50, 50, 2, TOUCH_DOWN, 2000}, {90, 50, 2, TOUCH_MOVE, 2010}, {130, 50, 2, TOUCH_UP, 2020}};
const std::vector<Touch> normalOfW{{472, 369, 2, TOUCH_UP, 2020}};
const std::vector<Gesture> normalGesturesOfV{{50, 50, 2, GESTURE_BEGIN, GESTURE_RIGHT, 0.0f},
                                             {130, 50, 2, GESTURE_END, GESTURE_RIGHT, 4.0f}};
const std::string droppedOne = "QXTOUCH: records dropped: out of memory (1)\n";
const std::string droppedTwo = "QXTOUCH: records dropped: out of memory (2)\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FlowFaultTest,
    ::testing::Values(
        // Records are queued all the same; only the notices are lost.
        FlowFault{"posting fails", FlowFaultKind::posting, normalOfW, normalOfV, {}, normalGesturesOfV, {}},
        // Neither queue can grow: each report drops its records and says so once.
        FlowFault{"memory runs out in routing",
                  FlowFaultKind::memoryInRouting,
                  {},
                  {},
                  {},
                  normalGesturesOfV,
                  {droppedOne, droppedOne, droppedTwo}},
        // V's samples are lost, one a report, and said to be.
        FlowFault{"memory runs out in gesture tracking",
                  FlowFaultKind::memoryInTracking,
                  normalOfW,
                  normalOfV,
                  {},
                  {},
                  {droppedOne, droppedOne, droppedOne}},
        FlowFault{"memory runs out in classification",
                  FlowFaultKind::memoryInClassification,
                  normalOfW,
                  normalOfV,
                  {},
                  {},
                  {droppedTwo}},
        // No rectangle, no hit: only the up, at the origin of each window.
        FlowFault{"window rectangles unreadable",
                  FlowFaultKind::windowRectangles,
                  {{0, 0, 2, TOUCH_UP, 2020}},
                  {{0, 0, 2, TOUCH_UP, 2020}},
                  {},
                  {},
                  {}},
        FlowFault{"client coordinates unreadable",
                  FlowFaultKind::clientCoordinates,
                  {{0, 0, 2, TOUCH_UP, 2020}},
                  {{0, 0, 2, TOUCH_UP, 2020}},
                  {},
                  {},
                  {}},
        // The stroke goes on in W below it. V is forgotten with its records
        // at the first report that finds it gone (a second after the last
        // look at every window), and the library says so.
        FlowFault{"window destroyed during a stroke",
                  FlowFaultKind::windowDestroyed,
                  {{432, 369, 2, TOUCH_MOVE, 2010}, {472, 369, 2, TOUCH_UP, 2020}},
                  {},
                  {{432, 369, 2, GESTURE_BEGIN, GESTURE_RIGHT, 0.0f}, {472, 369, 2, GESTURE_END, GESTURE_RIGHT, 4.0f}},
                  {},
                  {"QXTOUCH: window 0x00010012 no longer exists: unregistered\n"},
                  true}),
    qxtest::nameFromWhat<FlowFault>);

// ------------------------------------------------ two digitizers, one window

// One report of one digitizer: contact number 0 (contact id 1) at screen
// pixel (x, y). Digitizer 0 is the vendor-0x0596 panel of EndToEndTest,
// digitizer 1 a vendor-0x0EEF panel on the same monitor.
struct TwoPanelStep {
    int panel;
    std::uint32_t tick;
    std::int32_t x, y;
    bool touching;
};

struct TwoPanelCase {
    const char* what;
    std::vector<TwoPanelStep> steps;
    std::vector<Gesture> gestures;
};
void PrintTo(const TwoPanelCase& c, std::ostream* out) { *out << c.what; }

class TwoPanelGestureTest : public EndToEndTest, public ::testing::WithParamInterface<TwoPanelCase> {};

// Contact ids are unique only on one digitizer: the same id on two panels
// is two strokes, each with its own track and its own open gesture.
TEST_P(TwoPanelGestureTest, EachPanelsStrokeIsItsOwnGesture) {
    const TwoPanelCase& c = GetParam();
    const os::DeviceHandle second = desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), true));
    startLibrary();
    const struct {
        os::DeviceHandle device;
        Layout layout;
        const scenario::RawPixels& rawX;
        const scenario::RawPixels& rawY;
    } panels[2] = {{device, Layout::report0596Id19, raw0596X, raw0596Y},
                   {second, Layout::report0EEF, raw0EEFX, raw0EEFY}};
    for (const TwoPanelStep& step : c.steps) {
        const auto& panel = panels[step.panel];
        desktop.setTickCount(step.tick);
        ASSERT_TRUE(desktop.sendReport(
            panel.device,
            scenario::encodeReport(panel.layout, {Contact{0, step.touching, scenario::rawOf(panel.rawX, step.x),
                                                          scenario::rawOf(panel.rawY, step.y)}})));
        ASSERT_TRUE(desktop.waitUntilIdle());
    }
    std::vector<GestureEvent> events(qxTouchGetGestureCount(qxWindow(window)));
    events.resize(qxTouchGetGestures(qxWindow(window), events.data(), static_cast<std::uint32_t>(events.size())));
    std::vector<Gesture> gestures;
    for (const GestureEvent& g : events) gestures.push_back(Gesture{g.x, g.y, g.contactId, g.phase, g.code, g.speed});
    EXPECT_EQ(gestures, c.gestures);
}

// Panel 0 strokes right for 30 samples, 4 pixels every 4 ms from (200, 300);
// after its 28th sample panel 1 taps at (600, 500), 2 pixels in 1 ms.
std::vector<TwoPanelStep> longStrokeAndTap() {
    std::vector<TwoPanelStep> steps;
    for (std::int32_t k = 0; k < 30; ++k) {
        steps.push_back(TwoPanelStep{0, 1000u + 4u * static_cast<std::uint32_t>(k), 200 + 4 * k, 300, k != 29});
        if (k == 27) {
            steps.push_back(TwoPanelStep{1, 1109, 600, 500, true});
            steps.push_back(TwoPanelStep{1, 1110, 602, 500, false});
        }
    }
    return steps;
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoPanelGestureTest,
                         ::testing::Values(
                             // Both up and to the right, 80 pixels each way in 20 ms, their
                             // reports interleaved.
                             TwoPanelCase{"two short strokes interleaved",
                                          {{0, 1000, 300, 500, true},
                                           {1, 1005, 500, 600, true},
                                           {0, 1010, 340, 460, true},
                                           {1, 1015, 540, 560, true},
                                           {0, 1020, 380, 420, false},
                                           {1, 1025, 580, 520, false}},
                                          {{192, 369, 1, GESTURE_BEGIN, GESTURE_UP_RIGHT, 0.0f},
                                           {272, 289, 1, GESTURE_END, GESTURE_UP_RIGHT, 8.0f},
                                           {392, 469, 1, GESTURE_BEGIN, GESTURE_UP_RIGHT, 0.0f},
                                           {472, 389, 1, GESTURE_END, GESTURE_UP_RIGHT, 8.0f}}},
                             // The long stroke's gesture is open while the tap comes and goes.
                             TwoPanelCase{"a tap during a long stroke",
                                          longStrokeAndTap(),
                                          {{92, 169, 1, GESTURE_BEGIN, GESTURE_RIGHT, 1.0f},
                                           {492, 369, 1, GESTURE_BEGIN, GESTURE_IN_PLACE, 0.0f},
                                           {494, 369, 1, GESTURE_END, GESTURE_IN_PLACE, 2.0f},
                                           {208, 169, 1, GESTURE_END, GESTURE_RIGHT, 1.0f}}}),
                         qxtest::nameFromWhat<TwoPanelCase>);

// ------------------------------------------------ a window that stops fetching

std::string queueFullLine(os::WindowHandle window, int count) {
    char line[80];
    std::snprintf(line, sizeof(line), "QXTOUCH: records dropped: queue of window 0x%08X full (%d)\n",
                  static_cast<unsigned>(os::handleValue(window)), count);
    return line;
}

std::vector<Touch> fetchAll(os::WindowHandle window) {
    std::vector<TouchPoint> records(qxTouchGetTouchCount(qxWindow(window)));
    records.resize(qxTouchGetTouches(qxWindow(window), records.data(), static_cast<std::uint32_t>(records.size())));
    std::vector<Touch> touches;
    for (const TouchPoint& t : records) touches.push_back(Touch{t.x, t.y, t.contactId, t.state, t.tick});
    return touches;
}

// W has stopped fetching with the limit reached; V, beside it, with twice
// the limit. A stroke over W loses its moves and keeps its down and up; V
// gets nothing, not even the up that reaches every window. Each window's line comes at once, then at
// most once a second with what was refused since. Once W has fetched, the
// next stroke arrives whole and nothing is written.
TEST_F(EndToEndTest, QueueOfAWindowThatStopsFetchingStaysBoundedAndSaysSoOnceASecond) {
    sim::WindowSpec spec;
    spec.style = os::wsVisible;
    spec.rect = os::Rect{1000, 100, 1200, 300};
    const os::WindowHandle beside = desktop.createWindow(spec);
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), false));
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(beside), false));
    startLibrary();
    {
        touchManager().clients().publishReport([&](ClientEntries& entries) {
            const TouchPoint stale{1, 1, 0, 9, TOUCH_MOVE, 1};
            for (int i = 0; i < 65536; ++i) entries.touch.at(window).queue.push_back(stale);
            for (int i = 0; i < 131072; ++i) entries.touch.at(beside).queue.push_back(stale);
        });
    }
    desktop.clearDebugOutput();
    sendAt(5000, 300, 400, true);
    sendAt(5010, 310, 400, true);
    sendAt(5500, 320, 400, true);
    sendAt(6009, 330, 400, true);
    sendAt(6010, 340, 400, true);
    sendAt(6020, 350, 400, false);
    EXPECT_EQ(output(),
              (std::vector<std::string>{queueFullLine(window, 1), queueFullLine(window, 3), queueFullLine(beside, 1)}));
    EXPECT_EQ(qxTouchGetTouchCount(qxWindow(beside)), 131072u);
    const std::vector<Touch> touches = fetchAll(window);
    ASSERT_EQ(touches.size(), 65538u);
    EXPECT_EQ(touches[65535], (Touch{1, 1, 9, TOUCH_MOVE, 1}));
    EXPECT_EQ(touches[65536], (Touch{192, 269, 1, TOUCH_DOWN, 5000}));
    EXPECT_EQ(touches[65537], (Touch{242, 269, 1, TOUCH_UP, 6020}));

    desktop.clearDebugOutput();
    sendAt(7000, 300, 400, true);
    sendAt(7010, 310, 400, true);
    sendAt(7020, 320, 400, false);
    EXPECT_EQ(fetchAll(window),
              (std::vector<Touch>{
                  {192, 269, 1, TOUCH_DOWN, 7000}, {202, 269, 1, TOUCH_MOVE, 7010}, {212, 269, 1, TOUCH_UP, 7020}}));
    EXPECT_EQ(output(), std::vector<std::string>{queueFullLine(beside, 1)});
}

// ------------------------------------------------ windows that are gone

std::string goneLine(os::WindowHandle window) {
    char line[80];
    std::snprintf(line, sizeof(line), "QXTOUCH: window 0x%08X no longer exists: unregistered\n",
                  static_cast<unsigned>(os::handleValue(window)));
    return line;
}

// Which of the windows have an entry in either table.
std::vector<os::WindowHandle> registeredAmong(const std::vector<os::WindowHandle>& windows) {
    std::vector<os::WindowHandle> found;
    touchManager().clients().publishReport([&](ClientEntries& entries) {
        for (const os::WindowHandle w : windows) {
            if (entries.touch.count(w) != 0 || entries.gesture.count(w) != 0) {
                found.push_back(w);
            }
        }
    });
    return found;
}

// T, registered for touches, and G, for gestures only, are destroyed while
// W draws a stroke. T is forgotten with the up whose post to it fails; G is
// posted nothing and is found at the first report a second after the last
// look at every window.
TEST_F(EndToEndTest, DestroyedWindowsAreForgottenOnAFailedPostOrWithinASecond) {
    sim::WindowSpec spec;
    spec.style = os::wsVisible;
    spec.rect = os::Rect{1000, 100, 1200, 300};
    const os::WindowHandle t = desktop.createWindow(spec);
    spec.rect = os::Rect{1300, 100, 1500, 300};
    const os::WindowHandle g = desktop.createWindow(spec);
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), false));
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), true));
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(t), false));
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(g), true));
    startLibrary();
    desktop.clearDebugOutput();
    const std::vector<os::WindowHandle> all{window, t, g};

    sendAt(5000, 300, 400, true);
    ASSERT_TRUE(os::destroyWindow(t));
    ASSERT_TRUE(os::destroyWindow(g));
    sendAt(5010, 340, 400, true);
    EXPECT_EQ(registeredAmong(all), all);
    sendAt(5020, 380, 400, false);
    EXPECT_EQ(registeredAmong(all), (std::vector<os::WindowHandle>{window, g}));
    EXPECT_EQ(output(), std::vector<std::string>{goneLine(t)});
    sendAt(5999, 300, 500, true);
    EXPECT_EQ(registeredAmong(all), (std::vector<os::WindowHandle>{window, g}));
    sendAt(6000, 300, 500, false);
    EXPECT_EQ(registeredAmong(all), std::vector<os::WindowHandle>{window});
    EXPECT_EQ(output(), (std::vector<std::string>{goneLine(t), goneLine(g)}));
    EXPECT_EQ(qxTouchGetTouchCount(qxWindow(window)), 5u);
    EXPECT_EQ(qxTouchGetGestureCount(qxWindow(window)), 4u);
}

enum class BusyKind { queueFilled, postRefused };
struct BusyCase {
    const char* what;
    BusyKind kind;
};

class BusyWindowTest : public EndToEndTest, public ::testing::WithParamInterface<BusyCase> {};

// A window that is there but whose posts fail (its thread's queue is full)
// keeps its entry and its records, through the looks at every window too.
TEST_P(BusyWindowTest, KeepsItsEntryAndItsRecords) {
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), false));
    startLibrary();
    desktop.clearDebugOutput();
    if (GetParam().kind == BusyKind::queueFilled) {
        // The window's thread has not read its queue for a while.
        for (int i = 0; i < 10000; ++i) ASSERT_TRUE(os::postMessageW(window, os::wmUser + 1, 0, 0));
    } else {
        desktop.arm(sim::Fault::postMessage, sim::everyCall);
    }
    desktop.clearPostedMessages();
    sendAt(5000, 300, 400, true);
    sendAt(6000, 340, 400, true);
    sendAt(7000, 380, 400, false);
    desktop.disarm(sim::Fault::postMessage);
    std::vector<bool> delivered;
    for (const sim::PostedMessage& m : desktop.postedMessages()) delivered.push_back(m.delivered);
    EXPECT_EQ(delivered, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(output(), std::vector<std::string>{});
    EXPECT_EQ(registeredAmong({window}), std::vector<os::WindowHandle>{window});
    EXPECT_EQ(fetchAll(window),
              (std::vector<Touch>{
                  {192, 269, 1, TOUCH_DOWN, 5000}, {232, 269, 1, TOUCH_MOVE, 6000}, {272, 269, 1, TOUCH_UP, 7000}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, BusyWindowTest,
                         ::testing::Values(BusyCase{"queue filled", BusyKind::queueFilled},
                                           BusyCase{"post refused", BusyKind::postRefused}),
                         qxtest::nameFromWhat<BusyCase>);

}  // namespace
