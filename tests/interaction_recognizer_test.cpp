// The interaction recognizer on its own: fingers written as lists of
// samples over windows written as rectangles, and the records it makes,
// each threshold at, just under and just over its limit.
#include "interactions/interaction_recognizer.h"

#include "qxtouch.h"
#include "scenario/finger_script.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using scenario::FingerSample;
using scenario::ScriptedFinger;

// Two digitizers, by their raw-input handles.
constexpr std::uint32_t panelA = 0x10001;
// Greater than panelA, and the case of holds due at the same tick leans on that order: it expects
// A's records before B's.
constexpr std::uint32_t panelB = 0x10002;

// Client points come from subtracting the rect's left and top, so screen 150,150 in the left
// window is client 50,50.
struct TestWindow {
    // Serves both as the window's name in the expected lines and as the key by which a
    // ScriptedStroke finds its window.
    const char* name;
    os::WindowHandle handle;
    os::Rect rect;  // its client area lies over all of it
};

// Side by side, touching at x 500, and one below the left one.
const std::vector<TestWindow> windows{
    {"left", os::WindowHandle{0x20010}, os::Rect{100, 100, 500, 400}},
    {"right", os::WindowHandle{0x20020}, os::Rect{500, 100, 900, 400}},
    {"far", os::WindowHandle{0x20030}, os::Rect{100, 500, 500, 800}},
};

// A handle that belongs to none of the windows, the null one included, reads "none", so a record
// for a wrong window shows up as a differing line instead of a crash.
const char* windowName(os::WindowHandle handle) {
    for (const TestWindow& w : windows) {
        if (w.handle == handle) return w.name;
    }
    return "none";
}

// The right and bottom edges are outside: x 499 is in the left window and x 500 in the right one,
// so a point on the shared edge has one owner. The result points into the constant table and stays
// valid for the whole run; null means the point is on no window.
const TestWindow* windowUnder(os::Point point) {
    for (const TestWindow& w : windows) {
        if (point.x >= w.rect.left && point.x < w.rect.right && point.y >= w.rect.top && point.y < w.rect.bottom) {
            return &w;
        }
    }
    return nullptr;
}

std::string deviceName(std::uint32_t device) { return device == panelA ? "A" : device == panelB ? "B" : "?"; }

// The attribute has the compiler check the arguments against the pattern: 1 is the pattern's
// place, 2 that of the first argument. It stands on a declaration of its own because GCC does not
// take it after the head of a definition.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    // vsnprintf cuts a longer text at 255 characters and still ends it with a null, so a line that
    // outgrew this would fail its comparison rather than overrun.
    char text[256];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    // The array becomes a std::string here, so the result does not refer to the local buffer.
    return text;
}

// An unknown phase gives "?", which no expected line contains, so it fails the comparison.
const char* phaseName(std::int32_t phase) {
    switch (phase) {
        case INTERACTION_BEGIN: return "begin";
        case INTERACTION_UPDATE: return "update";
        case INTERACTION_END: return "end";
        default: return "?";
    }
}

// A record as one line, with the fields its kind uses.
std::string describe(const WindowInteraction& made) {
    // Comparing text also rounds the floats: moves and speeds to two decimals, scale and turn to
    // four. A quarter turn is written 1.5708, and float noise below that does not fail a case.
    const InteractionEvent& r = made.record;
    // The part shared by all known kinds: window, device letter joined to contact id, client
    // point, and the record's own tick, as in "left A1 50,50 t1250".
    const std::string who = format("%s %s%d %d,%d t%u", windowName(made.window), deviceName(r.device).c_str(),
                                   r.contactId, r.x, r.y, r.tick);
    // Only the fields a kind uses are printed here; expectUnusedFieldsZero looks at the rest, so
    // the two have to change together when a kind gains a field.
    switch (r.kind) {
        case INTERACTION_TAP: return format("tap %s count %d", who.c_str(), r.tapCount);
        case INTERACTION_HOLD: return format("hold %s", who.c_str());
        case INTERACTION_MANIPULATION:
            return format("%s %s down %d move %.2f,%.2f scale %.4f turn %.4f", phaseName(r.phase), who.c_str(),
                          r.contactsDown, static_cast<double>(r.translationX), static_cast<double>(r.translationY),
                          static_cast<double>(r.scale), static_cast<double>(r.rotation));
        case INTERACTION_STROKE:
            return format("stroke %s %s code %d speed %.2f", phaseName(r.phase), who.c_str(), r.code,
                          static_cast<double>(r.speed));
        // An unknown kind still gives a line, with its number, so it counts as an unexpected
        // record and does not vanish.
        default: return "kind " + std::to_string(r.kind);
    }
}

// What a record's kind does not use is 0; a tap and a hold are ends.
void expectUnusedFieldsZero(const InteractionEvent& r) {
    // Player::take runs this on every record it collects, so the tests that go through a Player
    // check these fields without asking for it.
    const bool manipulation = r.kind == INTERACTION_MANIPULATION;
    const bool stroke = r.kind == INTERACTION_STROKE;
    if (!manipulation && !stroke) {
        EXPECT_EQ(r.phase, INTERACTION_END);
    }
    if (r.kind != INTERACTION_TAP) {
        EXPECT_EQ(r.tapCount, 0);
    }
    // The scale has to be 0 here and not 1: outside a manipulation it means unused, not unchanged.
    if (!manipulation) {
        EXPECT_EQ(r.translationX, 0.0f);
        EXPECT_EQ(r.translationY, 0.0f);
        EXPECT_EQ(r.scale, 0.0f);
        EXPECT_EQ(r.rotation, 0.0f);
    }
    if (!stroke) {
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.speed, 0.0f);
    }
    // A stroke's contact count is not part of its line, so a value left in it would show up only
    // here.
    if (stroke) {
        EXPECT_EQ(r.contactsDown, 0);
    }
}

// A stroke event classified for a window, handed over with the device's
// report of `reportTick`.
struct ScriptedStroke {
    // Together with the device this picks the report the stroke travels with. It may be later than
    // sampleTick: the stroke that began at 1000 is handed over at 1100 and expected as "at 1100:
    // ... t1000".
    std::uint32_t reportTick;
    std::uint32_t device;
    // One of the names in the windows table, compared as text. A name that is not there matches
    // nothing, and the stroke is not sent at all.
    const char* window;
    // The tick the expected record carries, whatever the tick of the report that brings it.
    std::uint32_t sampleTick;
    GestureEvent event;
};

// The tables fill this by position, so the order of the members matters; the last three have
// defaults and can be left out.
struct Case {
    // The test names are made from this, and gtest wants each name once per instantiation, so two
    // cases of one table need different texts.
    const char* what;
    // Needs at least one finger with at least one sample. In a case with timer ticks the first
    // finger must hold the earliest sample, because play() measures time from it.
    std::vector<ScriptedFinger> fingers;
    // The whole list is compared in order, so an empty one states that the fingers make no record
    // at all.
    std::vector<std::string> expected;   // "at <tick>: ..." or "timer <tick>: ..."
    // Has to be in time order, as play() walks it once with a single index.
    std::vector<std::uint32_t> timer{};  // ticks the timer fires at, each before a report of its tick
    // Filled by position, the tap time first and the hold time last. The cases that leave it out
    // count on a tap time of 250, a stray distance of 10, a double-tap time of 400 and distance of
    // 20, and a hold time of 800, so other defaults would break them.
    InteractionThresholds thresholds{};
    std::vector<ScriptedStroke> strokes{};

    // gtest finds this operator when it prints a failing parameter; without it the message would
    // show the raw bytes of the struct.
    friend std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.what; }
};

// Plays the fingers' reports and the timer's ticks to a recognizer, in
// time, and gives back its records as lines. The window of a contact is
// the one its down landed in, for life; its client point is its screen
// point from that window's top-left corner, unclamped. After a report with
// ups the library made, the device goes.
class Player {
public:
    explicit Player(const InteractionThresholds& thresholds) : recognizer(thresholds) {}

    // Merges two time-ordered lists, reports and timer ticks, into one run of calls on the
    // recognizer. Use a fresh Player per case: windowOf and the recognizer's state carry over from
    // call to call.
    std::vector<std::string> play(const Case& c) {
        const std::vector<scenario::ScriptedReport> reports = scenario::reportsOf(c.fingers);
        // Ticks are compared by their unsigned distance from this one, which keeps their order
        // across the wrap. From 0xFFFFFD00 the tick 0x20 is 0x320, or 800, away, although it is
        // the smaller number.
        const std::uint32_t start = c.fingers.front().samples.front().tick;
        std::size_t nextTimer = 0;
        for (const scenario::ScriptedReport& report : reports) {
            // With "<=" a timer tick equal to a report's tick plays first. A tick of 1800 before
            // an up at 2000, from a start of 1000, gives 800 <= 1000 and so plays ahead of the up.
            while (nextTimer < c.timer.size() && c.timer[nextTimer] - start <= report.tick - start) {
                take("timer", c.timer[nextTimer], recognizer.advanceTo(c.timer[nextTimer]));
                ++nextTimer;
            }
            playReport(report, c.strokes);
        }
        // Ticks later than the last report, as with a resting finger whose only report is its
        // down.
        for (; nextTimer < c.timer.size(); ++nextTimer) {
            take("timer", c.timer[nextTimer], recognizer.advanceTo(c.timer[nextTimer]));
        }
        return lines;
    }

    // Turns one scripted report into what the recognizer takes. play() uses it for whole cases,
    // and the tests further down call it directly to step in between reports.
    void playReport(const scenario::ScriptedReport& report, const std::vector<ScriptedStroke>& scripted = {}) {
        std::vector<InteractionContact> contacts;
        // Set by any contact of the report with an up the library made, and acted on after the
        // report has been taken.
        bool deviceGoes = false;
        for (const scenario::ScriptedContact& s : report.contacts) {
            // Contact ids repeat between panels, so the device is part of the key: A1 and B1 can
            // be down together.
            const auto key = std::make_pair(report.device, s.contactId);
            // Looked up on a down only. A finger put down at x 95 is stored with null and keeps
            // it, though at x 102 it is over the left window, and so it gives no tap.
            if (s.state == TOUCH_DOWN) windowOf[key] = windowUnder(s.screen);
            // For a key that has had no down, the map adds an entry holding null, and the contact
            // is sent with no window.
            const TestWindow* w = windowOf[key];
            // The client point and window rectangle stay zero for a contact on no window; the
            // block below fills them in for the others.
            InteractionContact contact{report.device,
                                       w != nullptr ? w->handle : os::nullWindow,
                                       s.contactId,
                                       s.state,
                                       s.screen,
                                       os::Point{0, 0},
                                       os::Rect{0, 0, 0, 0},
                                       report.tick,
                                       s.madeByLibrary};
            if (w != nullptr) {
                // Can be negative or beyond the window. Fingers at screen x -50 and 50 give client
                // x -150 and -50, a centroid of -100; the expected record has it clamped to 0
                // while the move is the full -200.
                contact.client = os::Point{s.screen.x - w->rect.left, s.screen.y - w->rect.top};
                contact.windowRect = w->rect;
            }
            contacts.push_back(contact);
            deviceGoes = deviceGoes || s.madeByLibrary;
        }
        std::vector<InteractionStroke> strokes;
        for (const ScriptedStroke& s : scripted) {
            // A stroke goes only with the report that has both its tick and its device; two panels
            // can report at the same tick.
            if (s.reportTick != report.tick || s.device != report.device) continue;
            for (const TestWindow& w : windows) {
                if (std::string(w.name) == s.window) {
                    // Strokes are added in the order the case lists them, which is the order their
                    // records are expected in.
                    strokes.push_back(InteractionStroke{s.device, w.handle, s.sampleTick, s.event});
                }
            }
        }
        // The report carries bare pointers into the two local vectors, so they must live until the
        // call is over.
        take("at", report.tick,
             recognizer.report(
                 InteractionReport{report.tick, contacts.data(), contacts.size(), strokes.data(), strokes.size()}));
        // Comes after the report, so the recognizer sees the ups first: a manipulation ended by
        // them still gives its end record. Leaving out this call would put the case of a device
        // gone between taps in doubt, which expects the later tap to count 1 again.
        if (deviceGoes) recognizer.deviceWent(report.device);
    }

    // For tests that step by hand; its lines carry the same "timer" prefix as those from play().
    void advanceTo(std::uint32_t now) { take("timer", now, recognizer.advanceTo(now)); }
    // The lines so far, emptied.
    std::vector<std::string> takeLines() { return std::exchange(lines, {}); }

    // Public so that tests can change thresholds, forget a window or ask for the next hold between
    // reports.
    CQXInteractionRecognizer recognizer;

private:
    // The prefix says which call gave the record and at what tick, while the record's own tick is
    // printed by describe(). The two can differ: a hold due at 1800 and found by a report at 1801
    // reads "at 1801: hold left A1 50,50 t1800".
    void take(const char* source, std::uint32_t tick, const std::vector<WindowInteraction>& records) {
        for (const WindowInteraction& made : records) {
            expectUnusedFieldsZero(made.record);
            lines.push_back(format("%s %u: ", source, tick) + describe(made));
        }
    }

    // Entries outlive the up; the next down with the same device and id overwrites them. The
    // pointers go into the constant windows table.
    std::map<std::pair<std::uint32_t, std::int32_t>, const TestWindow*> windowOf;
    // Grows with every record until takeLines() empties it; play() returns a copy and leaves it as
    // it is.
    std::vector<std::string> lines;
};

// A finger of panel A or B that lifts at its last sample.
ScriptedFinger fingerA(std::int32_t id, std::vector<FingerSample> samples) {
    return ScriptedFinger{panelA, id, std::move(samples)};
}
// Panel B starts its ids anew, so a case can have a contact 1 on each panel.
ScriptedFinger fingerB(std::int32_t id, std::vector<FingerSample> samples) {
    return ScriptedFinger{panelB, id, std::move(samples)};
}
// One that is still down at the end.
ScriptedFinger resting(ScriptedFinger finger) {
    // Works on its own copy and returns it, so it can be wrapped around fingerA or fingerB inside
    // a table.
    finger.lifts = false;
    return finger;
}
// One whose up the library makes: its device goes.
ScriptedFinger lostWithDevice(ScriptedFinger finger) {
    // The finger still lifts at its last sample; only who made the up differs, and such an up
    // gives no tap however short the contact was.
    finger.liftedByLibrary = true;
    return finger;
}

// Holds no state of its own: each test makes a Player from its case, so no contact or tap leaks
// from one case into the next.
class InteractionTest : public ::testing::TestWithParam<Case> {};

// In the tap table both limits count as inside: 250 ms and 10 px still tap, 251 ms and 11 px do
// not. The stray distance holds for each axis alone, so a move of 10,-10 passes. Across the tick
// wrap, 0xFFFFFFF0 to 0xE0 is 240 ms and taps, while 0xFFFFFF00 to 0x10 is 272 ms and does not.
TEST_P(InteractionTest, GivesTheRecordsOfTheRules) {
    const Case& c = GetParam();
    Player player(c.thresholds);
    // Compares the complete list, so an extra record fails a case as much as a missing or
    // reordered one.
    EXPECT_EQ(player.play(c), c.expected);
    // Asked after every case, so a dropped count other than zero fails even when the lines match.
    EXPECT_EQ(player.recognizer.takeDropped(), 0u);
}

// clang-format off
const Case tapCases[] = {
    {"up at the tap time", {fingerA(1, {{1000, 150, 150}, {1250, 150, 150}})},
     {"at 1250: tap left A1 50,50 t1250 count 1"}},
    {"up just under the tap time", {fingerA(1, {{1000, 150, 150}, {1249, 150, 150}})},
     {"at 1249: tap left A1 50,50 t1249 count 1"}},
    {"up just over the tap time", {fingerA(1, {{1000, 150, 150}, {1251, 150, 150}})}, {}},
    {"moves up to the stray distance", {fingerA(1, {{1000, 150, 150}, {1050, 160, 140}, {1100, 140, 160}})},
     {"at 1100: tap left A1 50,50 t1100 count 1"}},
    {"moves just past the stray distance in x", {fingerA(1, {{1000, 150, 150}, {1050, 161, 150}, {1100, 150, 150}})}, {}},
    {"moves just past the stray distance in y", {fingerA(1, {{1000, 150, 150}, {1050, 150, 139}, {1100, 150, 150}})}, {}},
    {"lifts past the stray distance", {fingerA(1, {{1000, 150, 150}, {1100, 139, 150}})}, {}},
    {"a longer tap time", {fingerA(1, {{1000, 150, 150}, {1350, 150, 150}})},
     {"at 1350: tap left A1 50,50 t1350 count 1"}, {}, InteractionThresholds{400, 10, 400, 20, 800}},
    {"up across the tick wrap, under the tap time", {fingerA(1, {{0xFFFFFFF0u, 150, 150}, {0xE0, 150, 150}})},
     {"at 224: tap left A1 50,50 t224 count 1"}},
    {"up across the tick wrap, over the tap time", {fingerA(1, {{0xFFFFFF00u, 150, 150}, {0x10, 150, 150}})}, {}},
    {"another contact down: a manipulation, no tap",
     {fingerA(1, {{1000, 150, 150}, {1150, 150, 150}}), fingerA(2, {{1050, 300, 300}, {1100, 300, 300}})},
     {"at 1050: begin left A1 125,125 t1050 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1100: end left A1 125,125 t1100 down 1 move 0.00,0.00 scale 1.0000 turn 0.0000"}},
    {"another contact in another window",
     {fingerA(1, {{1000, 150, 150}, {1150, 150, 150}}), fingerA(2, {{1050, 700, 200}, {1100, 700, 200}})},
     {"at 1100: tap right A2 200,100 t1100 count 1", "at 1150: tap left A1 50,50 t1150 count 1"}},
    {"another device over the same window",
     {fingerA(1, {{1000, 150, 150}, {1150, 150, 150}}), fingerB(1, {{1050, 300, 300}, {1100, 300, 300}})},
     {"at 1100: tap left B1 200,200 t1100 count 1", "at 1150: tap left A1 50,50 t1150 count 1"}},
    {"another contact down in the slot before its up",
     {fingerA(2, {{1100, 300, 300}, {1150, 300, 300}}), fingerA(1, {{1000, 150, 150}, {1100, 150, 150}})}, {}},
    {"a down on no interaction window", {fingerA(1, {{1000, 50, 50}, {1100, 50, 50}})}, {}},
    {"a finger that slid in from no window", {fingerA(1, {{1000, 95, 150}, {1050, 102, 150}, {1100, 102, 150}})}, {}},
    {"an up the library made", {lostWithDevice(fingerA(1, {{1000, 150, 150}, {1100, 150, 150}}))}, {}},
};

// The first tap of each double tap: at 50,50 in the left window, up at 1100.
const ScriptedFinger firstTap = fingerA(1, {{1000, 150, 150}, {1100, 150, 150}});
// What firstTap gives; the cases that start with it change only the second finger. Its up at 1100
// is what the second down's time is measured from.
const char* const firstTapLine = "at 1100: tap left A1 50,50 t1100 count 1";

// The time runs from the first up to the second down: 1100 to 1500 is 400 and still counts, 1501
// does not. The distance holds per axis: 20,-20 counts, 21 on one axis does not. A double tap is
// used up, so four quick taps count 1, 2, 1, 2. The contact id may change between the taps, but
// not the device or the window: taps at x 495 and 505 are close enough and still count 1 each.
// Across the wrap, 0xFFFFFF80 to 0x50 is 208 ms.
const Case doubleTapCases[] = {
    {"second down at the double-tap time and distance",
     {firstTap, fingerA(1, {{1500, 170, 130}, {1600, 170, 130}})},
     {firstTapLine, "at 1600: tap left A1 70,30 t1600 count 2"}},
    {"second down just under the double-tap time",
     {firstTap, fingerA(2, {{1499, 150, 150}, {1550, 150, 150}})},
     {firstTapLine, "at 1550: tap left A2 50,50 t1550 count 2"}},
    {"second down just over the double-tap time",
     {firstTap, fingerA(1, {{1501, 150, 150}, {1600, 150, 150}})},
     {firstTapLine, "at 1600: tap left A1 50,50 t1600 count 1"}},
    {"second down just past the double-tap distance in x",
     {firstTap, fingerA(1, {{1200, 171, 150}, {1300, 171, 150}})},
     {firstTapLine, "at 1300: tap left A1 71,50 t1300 count 1"}},
    {"second down just past the double-tap distance in y",
     {firstTap, fingerA(1, {{1200, 150, 129}, {1300, 150, 129}})},
     {firstTapLine, "at 1300: tap left A1 50,29 t1300 count 1"}},
    {"four quick taps: the third starts again",
     {fingerA(1, {{1000, 150, 150}, {1050, 150, 150}}), fingerA(1, {{1100, 150, 150}, {1150, 150, 150}}),
      fingerA(1, {{1200, 150, 150}, {1250, 150, 150}}), fingerA(1, {{1300, 150, 150}, {1350, 150, 150}})},
     {"at 1050: tap left A1 50,50 t1050 count 1", "at 1150: tap left A1 50,50 t1150 count 2",
      "at 1250: tap left A1 50,50 t1250 count 1", "at 1350: tap left A1 50,50 t1350 count 2"}},
    {"second tap on another device",
     {fingerA(1, {{1000, 150, 150}, {1050, 150, 150}}), fingerB(1, {{1100, 150, 150}, {1150, 150, 150}})},
     {"at 1050: tap left A1 50,50 t1050 count 1", "at 1150: tap left B1 50,50 t1150 count 1"}},
    {"second tap in the window beside",
     {fingerA(1, {{1000, 495, 150}, {1050, 495, 150}}), fingerA(1, {{1100, 505, 150}, {1150, 505, 150}})},
     {"at 1050: tap left A1 395,50 t1050 count 1", "at 1150: tap right A1 5,50 t1150 count 1"}},
    {"across the tick wrap",
     {fingerA(1, {{0xFFFFFF00u, 150, 150}, {0xFFFFFF80u, 150, 150}}), fingerA(1, {{0x50, 150, 150}, {0x90, 150, 150}})},
     {"at 4294967168: tap left A1 50,50 t4294967168 count 1", "at 144: tap left A1 50,50 t144 count 2"}},
    {"the device went between the taps",
     {fingerA(1, {{1000, 150, 150}, {1050, 150, 150}}), lostWithDevice(fingerA(2, {{1100, 300, 300}, {1150, 300, 300}})),
      fingerA(1, {{1200, 150, 150}, {1250, 150, 150}})},
     {"at 1050: tap left A1 50,50 t1050 count 1", "at 1250: tap left A1 50,50 t1250 count 1"}},
};

// A hold is due 800 ms after the down and carries that due tick, whichever call finds it. Holds
// due are made before the report's own contacts are taken: a finger that moves to x 170 at 1850
// still gives its hold at 50,50 with t1800. The case about its up raises the tap time to 1000, so
// the 900 ms contact would be short enough for a tap if the hold did not rule it out. Across the
// wrap, 0xFFFFFD00 plus 800 is 32.
const Case holdCases[] = {
    {"timer at the hold time", {fingerA(1, {{1000, 150, 150}, {2000, 150, 150}})},
     {"timer 1800: hold left A1 50,50 t1800"}, {1800}},
    {"timer just under the hold time", {resting(fingerA(1, {{1000, 150, 150}}))}, {}, {1799}},
    {"a report just over the hold time", {resting(fingerA(1, {{1000, 150, 150}, {1700, 150, 150}, {1801, 150, 150}}))},
     {"at 1801: hold left A1 50,50 t1800"}},
    {"a report at the hold time, then the timer", {resting(fingerA(1, {{1000, 150, 150}, {1800, 150, 150}}))},
     {"at 1800: hold left A1 50,50 t1800"}, {1900}},
    {"up just under the hold time", {fingerA(1, {{1000, 150, 150}, {1799, 150, 150}})}, {}},
    {"its up gives no tap", {fingerA(1, {{1000, 150, 150}, {1900, 150, 150}})},
     {"timer 1800: hold left A1 50,50 t1800"}, {1800}, InteractionThresholds{1000, 10, 400, 20, 800}},
    {"strayed before the hold time", {resting(fingerA(1, {{1000, 150, 150}, {1500, 161, 150}}))}, {}, {1800}},
    {"strays in the report after the hold time", {resting(fingerA(1, {{1000, 150, 150}, {1850, 170, 150}}))},
     {"at 1850: hold left A1 50,50 t1800"}},
    {"another contact down before the hold time",
     {resting(fingerA(1, {{1000, 150, 150}})), fingerA(2, {{1100, 300, 300}, {1200, 300, 300}})},
     {"at 1100: begin left A1 125,125 t1100 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1200: end left A1 125,125 t1200 down 1 move 0.00,0.00 scale 1.0000 turn 0.0000"},
     {2000}},
    {"two holds due at once, earliest first",
     {resting(fingerB(1, {{1000, 150, 150}})), resting(fingerA(1, {{1010, 300, 300}}))},
     {"timer 1900: hold left B1 50,50 t1800", "timer 1900: hold left A1 200,200 t1810"}, {1900}},
    {"due at the same tick: by device, then contact id",
     {resting(fingerB(1, {{1000, 150, 150}})), resting(fingerA(2, {{1000, 700, 200}})), resting(fingerA(1, {{1000, 150, 600}}))},
     {"timer 1800: hold far A1 50,100 t1800", "timer 1800: hold right A2 200,100 t1800",
      "timer 1800: hold left B1 50,50 t1800"}, {1800}},
    {"across the tick wrap", {resting(fingerA(1, {{0xFFFFFD00u, 150, 150}}))},
     {"timer 32: hold left A1 50,50 t32"}, {0xFFFFFFFFu, 0x1F, 0x20}},
    {"the library lifts it before the hold time", {lostWithDevice(fingerA(1, {{1000, 150, 150}, {1500, 150, 150}}))},
     {}, {1800}},
};

// Move, scale and turn add up since the begin, and a joining or leaving finger shifts the centroid
// but not the move: with a third finger at y 300 the point's y goes from 100 to 133 while the move
// stays 10,0. Two fingers 100 px apart that go to 200 give scale 2. Turn is positive clockwise and
// runs on past pi, so two half turns read 6.2832. A report that changes nothing, as at 1015 in the
// pan, gives no record, and falling below two contacts gives the end.
const Case manipulationCases[] = {
    {"pan", {fingerA(1, {{1000, 200, 200}, {1010, 210, 205}, {1015, 210, 205}, {1020, 210, 205}}),
             fingerA(2, {{1000, 300, 200}, {1010, 310, 205}, {1015, 310, 205}, {1020, 310, 205}})},
     {"at 1000: begin left A1 150,100 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1010: update left A1 160,105 t1010 down 2 move 10.00,5.00 scale 1.0000 turn 0.0000",
      "at 1020: end left A1 160,105 t1020 down 0 move 10.00,5.00 scale 1.0000 turn 0.0000"}},
    {"pinch", {fingerA(1, {{1000, 200, 200}, {1010, 150, 200}, {1020, 175, 200}}),
               fingerA(2, {{1000, 300, 200}, {1010, 350, 200}, {1020, 325, 200}})},
     {"at 1000: begin left A1 150,100 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1010: update left A1 150,100 t1010 down 2 move 0.00,0.00 scale 2.0000 turn 0.0000",
      "at 1020: end left A1 150,100 t1020 down 0 move 0.00,0.00 scale 2.0000 turn 0.0000"}},
    {"rotate a quarter turn clockwise",
     {fingerA(1, {{1000, 200, 200}, {1010, 250, 150}, {1020, 250, 150}}),
      fingerA(2, {{1000, 300, 200}, {1010, 250, 250}, {1020, 250, 250}})},
     {"at 1000: begin left A1 150,100 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1010: update left A1 150,100 t1010 down 2 move 0.00,0.00 scale 1.0000 turn 1.5708",
      "at 1020: end left A1 150,100 t1020 down 0 move 0.00,0.00 scale 1.0000 turn 1.5708"}},
    {"rotate through the half turn: the angle wraps",
     {resting(fingerA(1, {{1000, 300, 200}})), resting(fingerA(2, {{1000, 200, 210}, {1010, 200, 190}}))},
     {"at 1000: begin left A1 150,105 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1010: update left A1 150,95 t1010 down 2 move 0.00,-10.00 scale 1.0000 turn 0.1993"}},
    {"a half turn either way counts as plus pi",
     {resting(fingerA(1, {{1000, 250, 200}})), resting(fingerA(2, {{1000, 350, 200}, {1010, 150, 200}, {1020, 350, 200}}))},
     {"at 1000: begin left A1 200,100 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1010: update left A1 100,100 t1010 down 2 move -100.00,0.00 scale 1.0000 turn 3.1416",
      "at 1020: update left A1 200,100 t1020 down 2 move 0.00,0.00 scale 1.0000 turn 6.2832"}},
    {"a third finger joins and leaves",
     {fingerA(1, {{1000, 200, 200}, {1020, 210, 200}, {1040, 220, 200}, {1060, 220, 200}}),
      fingerA(2, {{1000, 300, 200}, {1020, 310, 200}, {1040, 320, 200}, {1050, 320, 200}}),
      fingerA(3, {{1010, 250, 300}, {1020, 260, 300}, {1030, 260, 300}})},
     {"at 1000: begin left A1 150,100 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1020: update left A1 160,133 t1020 down 3 move 10.00,0.00 scale 1.0000 turn 0.0000",
      "at 1040: update left A1 170,100 t1040 down 2 move 20.00,0.00 scale 1.0000 turn 0.0000",
      "at 1050: end left A1 170,100 t1050 down 1 move 20.00,0.00 scale 1.0000 turn 0.0000"}},
    {"a finger joining or leaving counts in the reports between",
     {resting(fingerA(1, {{1000, 200, 200}, {1010, 230, 200}})), resting(fingerA(2, {{1000, 300, 200}, {1010, 330, 200}})),
      fingerA(3, {{1010, 250, 300}, {1020, 280, 320}})},
     {"at 1000: begin left A1 150,100 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1010: update left A1 170,133 t1010 down 3 move 30.00,0.00 scale 1.0000 turn 0.0000"}},
    {"a finger leaving as the others move",
     {resting(fingerA(1, {{1000, 200, 200}, {1010, 210, 200}})), resting(fingerA(2, {{1000, 300, 200}, {1010, 310, 200}})),
      fingerA(3, {{1000, 250, 300}, {1010, 250, 300}})},
     {"at 1000: begin left A1 150,133 t1000 down 3 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1010: update left A1 160,100 t1010 down 2 move 10.00,0.00 scale 1.0000 turn 0.0000"}},
    {"fingers that meet keep the scale",
     {resting(fingerA(1, {{1000, 200, 200}, {1010, 250, 200}, {1020, 200, 200}})),
      resting(fingerA(2, {{1000, 300, 200}, {1010, 250, 200}, {1020, 300, 200}}))},
     {"at 1000: begin left A1 150,100 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1010: update left A1 150,100 t1010 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1020: update left A1 150,100 t1020 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000"}},
    {"the first contact down is the manipulation's",
     {fingerA(2, {{1000, 200, 200}, {1200, 200, 200}}), fingerA(1, {{1100, 300, 200}, {1150, 300, 200}})},
     {"at 1100: begin left A2 150,100 t1100 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1150: end left A2 150,100 t1150 down 1 move 0.00,0.00 scale 1.0000 turn 0.0000"}},
    {"centroid rounded half away from zero", {fingerA(1, {{1000, 200, 150}, {1010, 200, 150}}),
                                              fingerA(2, {{1000, 201, 151}, {1010, 201, 151}})},
     {"at 1000: begin left A1 101,51 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1010: end left A1 101,51 t1010 down 0 move 0.00,0.00 scale 1.0000 turn 0.0000"}},
    {"centroid clamped to the window as touches are",
     {resting(fingerA(1, {{1000, 150, 150}, {1010, -50, 150}})), resting(fingerA(2, {{1000, 250, 150}, {1010, 50, 150}}))},
     {"at 1000: begin left A1 100,50 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1010: update left A1 0,50 t1010 down 2 move -200.00,0.00 scale 1.0000 turn 0.0000"}},
    {"ended by ups the library made",
     {lostWithDevice(fingerA(1, {{1000, 200, 200}, {1010, 210, 200}, {1020, 210, 200}})),
      lostWithDevice(fingerA(2, {{1000, 300, 200}, {1010, 310, 200}, {1020, 310, 200}}))},
     {"at 1000: begin left A1 150,100 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1010: update left A1 160,100 t1010 down 2 move 10.00,0.00 scale 1.0000 turn 0.0000",
      "at 1020: end left A1 160,100 t1020 down 0 move 10.00,0.00 scale 1.0000 turn 0.0000"}},
    {"two devices over one window: a pair each",
     {resting(fingerA(1, {{1000, 200, 200}, {1010, 190, 200}})), resting(fingerA(2, {{1000, 300, 200}, {1010, 310, 200}})),
      resting(fingerB(1, {{1000, 200, 300}, {1010, 210, 300}})), resting(fingerB(2, {{1000, 300, 300}, {1010, 310, 300}}))},
     {"at 1000: begin left A1 150,100 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1000: begin left B1 150,200 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1010: update left A1 150,100 t1010 down 2 move 0.00,0.00 scale 1.2000 turn 0.0000",
      "at 1010: update left B1 160,200 t1010 down 2 move 10.00,0.00 scale 1.0000 turn 0.0000"}},
    {"one finger of each device over one window", {fingerA(1, {{1000, 200, 200}, {1100, 200, 200}}),
                                                  fingerB(1, {{1000, 300, 200}, {1100, 300, 200}})},
     {"at 1100: tap left A1 100,100 t1100 count 1", "at 1100: tap left B1 200,100 t1100 count 1"}},
    {"begins in slot order, updates by lowest contact id",
     {resting(fingerA(3, {{1000, 200, 200}, {1010, 210, 200}})), resting(fingerA(4, {{1000, 300, 200}, {1010, 310, 200}})),
      resting(fingerA(1, {{1000, 600, 200}, {1010, 610, 200}})), resting(fingerA(2, {{1000, 700, 200}, {1010, 710, 200}})),
      resting(fingerA(5, {{1000, 250, 300}, {1010, 260, 300}}))},
     {"at 1000: begin left A3 150,133 t1000 down 3 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1000: begin right A1 150,100 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 1010: update right A1 160,100 t1010 down 2 move 10.00,0.00 scale 1.0000 turn 0.0000",
      "at 1010: update left A3 160,133 t1010 down 3 move 10.00,0.00 scale 1.0000 turn 0.0000"}},
};

// Within one report: the hold due, the slots' tap and begin, the update of
// a manipulation whose slot came first, then the stroke.
const Case orderCases[] = {
    {"holds, slots, updates, strokes",
     {resting(fingerA(7, {{1000, 150, 550}, {2000, 160, 550}})), resting(fingerA(8, {{1000, 250, 550}})),
      resting(fingerA(1, {{1150, 150, 150}})), fingerA(2, {{1940, 700, 200}, {2000, 700, 200}}),
      resting(fingerA(3, {{2000, 300, 300}}))},
     {"at 1000: begin far A7 100,50 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 2000: hold left A1 50,50 t1950", "at 2000: tap right A2 200,100 t2000 count 1",
      "at 2000: begin left A1 125,125 t2000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
      "at 2000: update far A7 105,50 t2000 down 2 move 5.00,0.00 scale 0.9000 turn 0.0000",
      "at 2000: stroke end right A2 200,100 t2000 code 1 speed 0.00"},
     {}, {}, {{2000, panelA, "right", 2000, GestureEvent{200, 100, 2, GESTURE_END, GESTURE_IN_PLACE, 0.0f}}}},
    {"a stroke's phases and values",
     {fingerA(1, {{1000, 600, 150}, {1100, 650, 150}, {1200, 700, 150}})},
     {"at 1100: stroke begin right A1 100,50 t1000 code 4 speed 0.50",
      "at 1100: stroke update right A1 150,50 t1100 code 4 speed 0.50",
      "at 1200: stroke end right A1 200,50 t1200 code 4 speed 0.50"},
     {}, {},
     {{1100, panelA, "right", 1000, GestureEvent{100, 50, 1, GESTURE_BEGIN, GESTURE_RIGHT, 0.5f}},
      {1100, panelA, "right", 1100, GestureEvent{150, 50, 1, GESTURE_UPDATE, GESTURE_RIGHT, 0.5f}},
      {1200, panelA, "right", 1200, GestureEvent{200, 50, 1, GESTURE_END, GESTURE_RIGHT, 0.5f}}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Tap, InteractionTest, ::testing::ValuesIn(tapCases), qxtest::nameFromWhat<Case>);
// The prefix keeps the tables apart, so "across the tick wrap" can name a case here and another
// among the holds.
INSTANTIATE_TEST_SUITE_P(DoubleTap, InteractionTest, ::testing::ValuesIn(doubleTapCases), qxtest::nameFromWhat<Case>);
INSTANTIATE_TEST_SUITE_P(Hold, InteractionTest, ::testing::ValuesIn(holdCases), qxtest::nameFromWhat<Case>);
INSTANTIATE_TEST_SUITE_P(Manipulation, InteractionTest, ::testing::ValuesIn(manipulationCases),
                         qxtest::nameFromWhat<Case>);
// In the first case contact 1 goes down at 1150, so its hold is due at 1950 and comes out first in
// the report of 2000; contact 3, down in that same report, then makes a manipulation with it. In
// the far window, fingers 100 px apart come to 90, hence the scale of 0.9 and a centroid moved by
// 5.
INSTANTIATE_TEST_SUITE_P(Order, InteractionTest, ::testing::ValuesIn(orderCases), qxtest::nameFromWhat<Case>);

using scenario::ScriptedReport;

// One contact of panel A in a report of its own.
ScriptedReport reportA(std::uint32_t tick, std::int32_t id, std::int32_t state, os::Point screen) {
    // The last value says the library did not make the contact's state, so playReport() does not
    // take the device away afterwards.
    return ScriptedReport{panelA, tick, {{id, state, screen, false}}};
}

// A contact keeps the thresholds it went down with: the first is judged by the defaults, the other
// two by the new ones.
TEST(InteractionThresholdsTest, ApplyToTheDownsAfterTheChange) {
    Player player(InteractionThresholds{});
    player.playReport(reportA(1000, 1, TOUCH_DOWN, {150, 150}));
    // Called while contact 1 is down; the new tap time of 100 would turn its 200 ms into no tap if
    // it applied at once.
    player.recognizer.setThresholds(InteractionThresholds{100, 10, 400, 20, 300});
    // Down before the change: 200 ms is a tap, and it holds at 800.
    player.playReport(reportA(1200, 1, TOUCH_UP, {150, 150}));
    // Down for 150 ms, which the default tap time would accept and the new one of 100 does not, so
    // this contact leaves no line.
    player.playReport(reportA(1300, 2, TOUCH_DOWN, {300, 300}));
    player.playReport(reportA(1450, 2, TOUCH_UP, {300, 300}));
    // With the new hold time of 300 this is due at 2300, the tick the timer is advanced to below;
    // under the default it would be due at 2800.
    player.playReport(reportA(2000, 3, TOUCH_DOWN, {300, 300}));
    player.advanceTo(2300);
    // Two lines for three contacts, as contact 2 gives neither a tap nor a hold.
    EXPECT_EQ(player.takeLines(), (std::vector<std::string>{"at 1200: tap left A1 50,50 t1200 count 1",
                                                            "timer 2300: hold left A3 200,200 t2300"}));
}

// Follows the tick at which the recognizer next wants a timer call, from no contact at all to none
// pending again.
TEST(InteractionTimerTest, NextHoldDueIsTheEarliestPending) {
    Player player(InteractionThresholds{});
    // No contact is down, so there is an empty optional and not a tick of 0, which is a real tick
    // after a wrap.
    EXPECT_EQ(player.recognizer.nextHoldDue(), std::nullopt);
    player.playReport(reportA(1000, 1, TOUCH_DOWN, {150, 150}));
    // On the other panel and due at 1900, so the answer has to be the earliest over all devices.
    player.playReport(ScriptedReport{panelB, 1100, {{1, TOUCH_DOWN, {300, 300}, false}}});
    // In the right window, apart from contact 1 on the same panel, so both keep their holds; this
    // one is due at 2000.
    player.playReport(reportA(1200, 2, TOUCH_DOWN, {700, 200}));
    EXPECT_EQ(player.recognizer.nextHoldDue(), std::optional<std::uint32_t>{1800});
    player.advanceTo(1800);
    // Making the hold of 1800 takes it off the list, and B1's is next.
    EXPECT_EQ(player.recognizer.nextHoldDue(), std::optional<std::uint32_t>{1900});
    // Strayed, lifted and crowded contacts have none pending.
    player.playReport(ScriptedReport{panelB, 1850, {{1, TOUCH_MOVE, {320, 300}, false}}});
    // Lands in the right window beside contact 2. The two become a manipulation, and neither has a
    // hold pending any more.
    player.playReport(reportA(1860, 3, TOUCH_DOWN, {710, 210}));
    // A1 has already held, B1 moved 20 px against a stray distance of 10, and A2 and A3 share a
    // window, so nothing is left.
    EXPECT_EQ(player.recognizer.nextHoldDue(), std::nullopt);
    EXPECT_EQ(player.takeLines(),
              (std::vector<std::string>{"timer 1800: hold left A1 50,50 t1800",
                                        "at 1860: begin right A2 205,105 t1860 down 2 move 0.00,0.00 scale 1.0000 "
                                        "turn 0.0000"}));
}

// Checks that the earliest hold is found by time and not by the size of the number.
TEST(InteractionTimerTest, NextHoldDueAcrossTheTickWrap) {
    Player player(InteractionThresholds{});
    player.playReport(reportA(0xFFFFFC00u, 1, TOUCH_DOWN, {150, 150}));
    player.playReport(reportA(0xFFFFFD00u, 2, TOUCH_DOWN, {700, 200}));
    // The first is due at 0xFFFFFC00 plus 800, or 0xFFFFFF20; the second passes the wrap and is
    // due at 0x20. A plain minimum would pick 0x20, though it comes 256 ms later.
    EXPECT_EQ(player.recognizer.nextHoldDue(), std::optional<std::uint32_t>{0xFFFFFF20u});
}

// Forgetting a window has to drop its contacts, its manipulation and its last tap without a
// record, and leave contacts in other windows alone.
TEST(InteractionWindowTest, AWindowForgottenTakesItsContactsAndTapsAlong) {
    Player player(InteractionThresholds{});
    // This tap is there to be forgotten: without that, a later one at the same place could make a
    // double tap of it.
    player.playReport(reportA(1000, 1, TOUCH_DOWN, {150, 150}));
    player.playReport(reportA(1050, 1, TOUCH_UP, {150, 150}));
    // Contacts 2 and 3 begin a manipulation in the left window; contact 4 is alone in the right
    // one and so can hold.
    player.playReport(ScriptedReport{
        panelA,
        1100,
        {{2, TOUCH_DOWN, {150, 150}, false}, {3, TOUCH_DOWN, {200, 150}, false}, {4, TOUCH_DOWN, {700, 200}, false}}});
    // The left window, at a moment when it has two contacts down and a manipulation running.
    player.recognizer.forgetWindow(windows[0].handle);
    // The Player still knows their window and sends these ups with its handle. They must give
    // nothing, not even the end of the manipulation.
    player.playReport(
        ScriptedReport{panelA, 1150, {{2, TOUCH_UP, {160, 150}, false}, {3, TOUCH_UP, {210, 150}, false}}});
    // Only 150 ms after the up at 1050 and at the same point, within the double-tap limits, yet a
    // count of 1 is expected since the earlier tap went with the window.
    player.playReport(reportA(1200, 1, TOUCH_DOWN, {150, 150}));
    player.playReport(reportA(1250, 1, TOUCH_UP, {150, 150}));
    // Contact 4 went down at 1100, so its hold is due at 1900 and comes out now with that tick,
    // which shows it outlived the other window.
    player.advanceTo(2000);
    EXPECT_EQ(player.takeLines(),
              (std::vector<std::string>{"at 1050: tap left A1 50,50 t1050 count 1",
                                        "at 1100: begin left A2 75,50 t1100 down 2 move 0.00,0.00 scale 1.0000 "
                                        "turn 0.0000",
                                        "at 1250: tap left A1 50,50 t1250 count 1",
                                        "timer 2000: hold right A4 200,100 t1900"}));
}

// The recognizer is told of a down for an id that is already down. It must take this as a new
// contact in the old one's place, and not as a move.
TEST(InteractionContactTest, ASecondDownEndsTheContactBeforeIt) {
    Player player(InteractionThresholds{});
    player.playReport(
        ScriptedReport{panelA, 1000, {{1, TOUCH_DOWN, {200, 200}, false}, {2, TOUCH_DOWN, {300, 200}, false}}});
    // Contact 2 jumps from 300,200 to 400,300 with no up between. The running manipulation goes
    // on: neither an end, a begin nor an update is expected at this tick.
    player.playReport(reportA(1010, 2, TOUCH_DOWN, {400, 300}));
    // One contact is left, so the manipulation ends. Its point is the centroid of 200,200 and
    // 400,300, client 200,150, while the move stays 0,0 because the jump does not count.
    player.playReport(reportA(1050, 2, TOUCH_UP, {400, 300}));
    // Up after 100 ms without moving, but it has been part of a manipulation, so no tap follows.
    player.playReport(reportA(1100, 1, TOUCH_UP, {200, 200}));
    EXPECT_EQ(player.takeLines(),
              (std::vector<std::string>{
                  "at 1000: begin left A1 150,100 t1000 down 2 move 0.00,0.00 scale 1.0000 turn 0.0000",
                  "at 1050: end left A1 200,150 t1050 down 1 move 0.00,0.00 scale 1.0000 turn 0.0000"}));
}

// Once the recognizer has held as many contacts, windows and records, its
// reports take no memory: a session of taps, a double tap, a hold and a
// ten-finger manipulation over three windows on two panels, played again
// with every allocation refused, gives the same records.
TEST(InteractionMemoryTest, TheSteadyStateAllocatesNothing) {
    std::vector<ScriptedFinger> fingers;
    // Ten fingers that spread out and move inside the left window: x runs from 140 for the first
    // to 474 for the last, short of the edge at 500. The last two samples are equal, so the lift
    // brings no move.
    for (std::int32_t id = 1; id <= 10; ++id) {
        fingers.push_back(fingerA(id, {{1000, 110 + 30 * id, 200},
                                       {1010, 112 + 33 * id, 210},
                                       {1020, 114 + 36 * id, 190},
                                       {1030, 114 + 36 * id, 190}}));
    }
    // The double tap in the right window: up at 1100 and down again at 1200, well within 400 ms.
    fingers.push_back(fingerB(1, {{1000, 700, 200}, {1100, 700, 200}}));
    fingers.push_back(fingerB(1, {{1200, 700, 200}, {1300, 700, 200}}));
    // The hold in the far window. No timer runs here, so the hold due at 1800 is made by the
    // report of its up at 1900.
    fingers.push_back(fingerB(2, {{1000, 300, 600}, {1900, 300, 600}}));
    // Each report as the recognizer takes it, the second time 10 s later.
    std::vector<std::vector<InteractionContact>> reports[2];
    // The first round's ticks, one per report and in step with both lists; the second round adds
    // its 10000 when it plays them.
    std::vector<std::uint32_t> ticks;
    // Everything the recognizer will be given is built here, ahead of the run, so that the part
    // with allocations refused makes calls and nothing else.
    for (const ScriptedReport& report : scenario::reportsOf(fingers)) {
        ticks.push_back(report.tick);
        for (std::uint32_t round = 0; round < 2; ++round) {
            std::vector<InteractionContact>& contacts = reports[round].emplace_back();
            for (const scenario::ScriptedContact& c : report.contacts) {
                // Looked up at each sample and not just at the down, and used without a null
                // check. A finger added here has to stay on one window for all its samples.
                const TestWindow* w = windowUnder(c.screen);
                contacts.push_back(InteractionContact{report.device, w->handle, c.contactId, c.state, c.screen,
                                                      os::Point{c.screen.x - w->rect.left, c.screen.y - w->rect.top},
                                                      w->rect, report.tick + 10000 * round, false});
            }
        }
    }
    // One recognizer for both rounds: the first grows its storage, the second has to manage with
    // that. The gap between rounds is far over the double-tap time, so the first tap of the second
    // round counts 1 again.
    CQXInteractionRecognizer recognizer;
    std::vector<std::string> lines[2];
    std::vector<WindowInteraction> made;
    // Room for more records than a round makes, so that push_back below needs no memory of its
    // own; clear() keeps the capacity.
    made.reserve(64);
    for (std::uint32_t round = 0; round < 2; ++round) {
        made.clear();
        {
            // Refuses nothing in the first round and, in the second, more allocations than a round
            // could ask for. The block around it ends the refusing before the lines are built,
            // since strings need memory.
            const qxtest::FailingAllocations refused(round == 1 ? 1 << 30 : 0);
            for (std::size_t i = 0; i < ticks.size(); ++i) {
                const std::vector<InteractionContact>& contacts = reports[round][i];
                // The strokes are left out of the report, as this session has none.
                for (const WindowInteraction& m :
                     recognizer.report(InteractionReport{ticks[i] + 10000 * round, contacts.data(), contacts.size()})) {
                    // Records are copied and turned into text only after the round, because
                    // describe() allocates.
                    made.push_back(m);
                }
            }
            // Has to stand inside the block, as the counter ends with it. A refused allocation
            // fails the test here even if the records still came out right.
            EXPECT_EQ(refused.refused(), 0);
        }
        for (WindowInteraction m : made) {
            // Takes the second round's 10 s back off, on a copy, so that its lines can equal the
            // first round's.
            m.record.tick -= 10000 * round;
            lines[round].push_back(describe(m));
        }
    }
    EXPECT_EQ(recognizer.takeDropped(), 0u);
    // Four from the manipulation (a begin, updates at 1010 and 1020, an end), two taps and one
    // hold. This keeps the comparison below from passing on two empty lists.
    EXPECT_EQ(lines[0].size(), 7u);
    EXPECT_EQ(lines[1], lines[0]);
}

}  // namespace
