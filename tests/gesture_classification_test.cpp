// classifyGestures on client tables whose gesture windows are filled directly:
// which tracks turn into which events, the open gestures, the marks, and
// what is left when memory runs out.
#include "api/touch_manager.h"
#include "qxtouch.h"
#include "routing/classification_observer.h"
#include "routing/gesture_classification.h"
#include "routing/gesture_tracks.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using qxtest::FailingAllocations;

// The two handles are ordered, 0x10010 before 0x10020, and the tests rely on this: passes over
// both windows are expected to handle windowA first and to list its mark first.
constexpr os::WindowHandle windowA{0x10010};
constexpr os::WindowHandle windowB{0x10020};
constexpr std::int32_t contact = 3;

// (x, y, contactId, phase, code, speed), compared exactly.
using Event = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, float>;

// Flattens the queue into tuples in queue order, so one comparison covers the number of events,
// their order and their fields. In the expected values phase 1 is a begin, 0 an update and 4 an
// end; code 1 is a stroke in place, 3 one going down and 4 one going right.
std::vector<Event> queued(const GestureClient& client) {
    std::vector<Event> events;
    for (const GestureEvent& e : client.queue) {
        events.emplace_back(e.x, e.y, e.contactId, e.phase, e.code, e.speed);
    }
    return events;
}

// Copies the notify set in its own iteration order, so expected lists must name the windows in
// ascending handle order. A window with several events in a pass appears once.
std::vector<os::WindowHandle> marks(const scenario::LibraryState& manager) {
    return std::vector<os::WindowHandle>(manager.scratch.gestureNotifySet.begin(),
                                         manager.scratch.gestureNotifySet.end());
}

// Lower than the other digitizer handles used below (0x30001 and 0x80000004), so tracks with this
// key are classified before theirs in the same window.
constexpr std::uint32_t panel = 0x20001u;

// The argument order differs from the structure's: the tick comes before the state here, while
// TouchPoint is filled with the state before the tick. Swapping two arguments would still compile
// in places, so check them when adding samples.
TouchPoint sample(std::int32_t id, std::int32_t x, std::int32_t y, std::uint32_t tick, std::int32_t state) {
    return TouchPoint{x, y, panel, id, state, tick};
}

// The track of a contact of the digitizer the samples come from.
ContactKey keyOf(std::int32_t id) { return ContactKey{panel, id}; }

// The window's track of `stroke`, noted as one that took samples in this
// report, as tracking a contact notes it.
ContactTrack& grownTrack(scenario::LibraryState& manager, os::WindowHandle window, const ContactKey& stroke) {
    // Without this note the pass does not look at the track at all, and a test would see no events
    // whatever the samples are.
    noteGrownTrack(manager.scratch.grownTracks, window, stroke);
    // Creates the window entry and the track if they are not there yet. The returned reference
    // points into the tables, so use it at once or keep it only while no other window entry is
    // added.
    return scenario::entriesOf(manager.clients).gesture[window].tracks[stroke];
}

// n samples moving right 5 pixels every 4 ms from (100, 200): code 4, speed
// 1.25. The first is a down, the last an up when `lifted`.
ContactTrack rightward(std::size_t n, bool lifted, std::int32_t id = contact) {
    // The step and the interval are chosen so that the speed has an exact binary value: 5 samples
    // cover 20 pixels in 16 ms and 26 samples cover 125 pixels in 100 ms, both 1.25. That is what
    // allows exact comparison of floats.
    ContactTrack track;
    for (std::size_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::int32_t>(i);
        // The up test comes before the down test, so a lifted track of a single sample is an up
        // and not a down.
        const std::int32_t state = lifted && i + 1 == n ? TOUCH_UP : i == 0 ? TOUCH_DOWN : TOUCH_MOVE;
        track.push_back(sample(id, 100 + 5 * k, 200, 5000u + 4u * static_cast<std::uint32_t>(i), state));
    }
    return track;
}

// What remains of a stroke when a slice has just been taken and the contact lifts with its next
// sample: one sample, hence no movement and no duration. The expected speed is 0 rather than the
// result of a division by zero.
ContactTrack upAlone() { return ContactTrack{sample(contact, 150, 210, 9000, TOUCH_UP)}; }

template <typename Case>
std::string nameOf(const ::testing::TestParamInfo<Case>& info) {
    // GoogleTest builds the test's name from this, so a case name must be unique within its suite
    // and hold only letters, digits and underscores.
    return info.param.name;
}

// ------------------------------------------------------------ one pass
struct PassCase {
    const char* name;
    // Whether an earlier slice already began the contact's gesture. It decides between a begin and
    // an update for a long slice, and whether an up queues a begin as well as an end.
    bool openBefore;
    ContactTrack track;
    std::vector<Event> events;
    bool openAfter;
    // The whole track's length if it is still waiting, or 0 once it was classified; a slice is
    // consumed entirely, with no sample carried over into the next one.
    std::size_t samplesLeft;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type. Without it a failing case would be printed as raw bytes.
void PrintTo(const PassCase& c, std::ostream* out) { *out << c.name; }

class ClassifyPassTest : public ::testing::TestWithParam<PassCase> {};

TEST_P(ClassifyPassTest, QueuesEventsOfTrack) {
    const PassCase& c = GetParam();
    scenario::LibraryState manager;
    // The window's entry is created here, before the reference is taken; grownTrack below finds
    // the same entry and adds none, so the reference stays good.
    GestureClient& client = scenario::entriesOf(manager.clients).gesture[windowA];
    if (c.openBefore) {
        client.openGestures.insert(keyOf(contact));
    }
    grownTrack(manager, windowA, keyOf(contact)) = c.track;

    classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);

    EXPECT_EQ(queued(client), c.events);
    EXPECT_EQ(client.openGestures.count(keyOf(contact)), c.openAfter ? 1u : 0u);
    // An emptied track stays in the map with its storage, for the contact's
    // next samples.
    ASSERT_EQ(client.tracks.count(keyOf(contact)), 1u);
    // The assertion before this matters: operator[] would create a missing track, and an erased
    // one would then pass as an emptied one.
    EXPECT_EQ(client.tracks[keyOf(contact)].size(), c.samplesLeft);
    // Shows that the track was cleared in place and not replaced: its capacity still covers the
    // samples it held, so the contact's next samples need no new allocation up to that number.
    EXPECT_GE(client.tracks[keyOf(contact)].capacity(), c.track.size());
    EXPECT_EQ(marks(manager),
              c.events.empty() ? std::vector<os::WindowHandle>{} : std::vector<os::WindowHandle>{windowA});
}

// A slice is due when the track ends in an up or holds more than 25 samples. A begin sits at the
// first sample, an update or an end at the last: 26 samples run from x = 100 to 100 + 5 * 25 =
// 225, so a begin reports 100 and an update 225. The begin of a stroke that ends in the same slice
// has speed 0, its end carrying the measured speed, whereas the begin of a long slice carries the
// speed itself.
INSTANTIATE_TEST_SUITE_P(
    StateMachine, ClassifyPassTest,
    ::testing::Values(
        PassCase{"ShortStrokeBeginsAndEnds",
                 false,
                 rightward(5, true),
                 {Event{100, 200, 3, 1, 4, 0.0f}, Event{120, 200, 3, 4, 4, 1.25f}},
                 false,
                 0},
        PassCase{"TwentyFiveSamplesWait", false, rightward(25, false), {}, false, 25},
        PassCase{"TwentySixSamplesBegin", false, rightward(26, false), {Event{100, 200, 3, 1, 4, 1.25f}}, true, 0},
        PassCase{"OpenSliceUpdates", true, rightward(26, false), {Event{225, 200, 3, 0, 4, 1.25f}}, true, 0},
        PassCase{"OpenTwentyFiveSamplesWait", true, rightward(25, false), {}, true, 25},
        PassCase{"OpenStrokeEnds", true, rightward(5, true), {Event{120, 200, 3, 4, 4, 1.25f}}, false, 0},
        PassCase{"OpenUpSampleAloneEndsInPlace", true, upAlone(), {Event{150, 210, 3, 4, 1, 0.0f}}, false, 0},
        PassCase{"ClosedUpSampleAlone",
                 false,
                 upAlone(),
                 {Event{150, 210, 3, 1, 1, 0.0f}, Event{150, 210, 3, 4, 1, 0.0f}},
                 false,
                 0},
        // The up test comes first, whatever the length.
        PassCase{"LongStrokeThatEndedBeginsAndEnds",
                 false,
                 rightward(30, true),
                 {Event{100, 200, 3, 1, 4, 0.0f}, Event{245, 200, 3, 4, 4, 1.25f}},
                 false,
                 0},
        PassCase{"EmptyTrackIsSkipped", true, ContactTrack{}, {}, true, 0}),
    nameOf<PassCase>);

// ------------------------------------------------------------ passes in sequence
// 60 samples fed one per report, as the tracks receive them, with a pass
// after each: right for samples 1 to 26, down for 27 to 52, a few pixels
// right for 53 to 60, lifted at 60; 8 ms apart.
TEST(ClassifyGestures, LongStrokeComesInSlices) {
    scenario::LibraryState manager;
    GestureClient& client = scenario::entriesOf(manager.clients).gesture[windowA];
    std::vector<int> markedAfter;
    for (std::int32_t k = 1; k <= 60; ++k) {
        std::int32_t x = 150;
        std::int32_t y = 300;
        // The turns fall on the slice borders, so each slice has one direction. Samples 1 to 26
        // take x from 100 to 150, samples 27 to 52 take y from 303 to 378, and samples 53 to 60
        // take x from 151 to 158. The pixels between the last sample of one slice and the first of
        // the next belong to neither.
        if (k <= 26) {
            x = 100 + 2 * (k - 1);
        } else if (k <= 52) {
            y = 300 + 3 * (k - 26);
        } else {
            x = 150 + (k - 52);
            y = 378;
        }
        const std::int32_t state = k == 1 ? TOUCH_DOWN : k == 60 ? TOUCH_UP : TOUCH_MOVE;
        const std::uint32_t tick = 1000u + 8u * static_cast<std::uint32_t>(k - 1);
        // Noted anew for every sample, since a note serves one pass only. The reference is fetched
        // again each time too, so nothing depends on the tables staying put across a pass.
        ContactTrack& track = grownTrack(manager, windowA, keyOf(7));
        // A down starts a new stroke, so samples left from an earlier one must not count towards
        // its first slice.
        if (state == TOUCH_DOWN) {
            track.clear();
        }
        track.push_back(sample(7, x, y, tick, state));

        classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);
        if (!manager.scratch.gestureNotifySet.empty()) {
            markedAfter.push_back(k);
            EXPECT_EQ(marks(manager), std::vector<os::WindowHandle>{windowA});
        }
        manager.scratch.gestureNotifySet.clear();  // as the notification that follows does
        // The gesture opens with the pass that begins it, after sample 26, stays open through the
        // update after sample 52, and closes with the up at sample 60.
        EXPECT_EQ(client.openGestures.count(keyOf(7)), k >= 26 && k < 60 ? 1u : 0u) << "after sample " << k;
    }
    // The first two slices are due on reaching 26 samples; the last has only 8 and is due because
    // of the up. Every other pass leaves the track waiting and marks nothing.
    EXPECT_EQ(markedAfter, (std::vector<int>{26, 52, 60}));
    EXPECT_EQ(queued(client), (std::vector<Event>{
                                  Event{100, 300, 7, 1, 4, 0.25f},   // samples 1 to 26: 50 px in 200 ms
                                  Event{150, 378, 7, 0, 3, 0.375f},  // 27 to 52: 75 px in 200 ms
                                  Event{158, 378, 7, 4, 1, 0.125f},  // 53 to 60: 7 px in 56 ms
                              }));
}

TEST(ClassifyGestures, ContactsEndingTogetherQueueInAscendingIdWithOneMark) {
    scenario::LibraryState manager;
    scenario::entriesOf(manager.clients).gesture[windowB];  // before the reference: an entry added moves the others
    GestureClient& client = scenario::entriesOf(manager.clients).gesture[windowA];
    // Contact 7 is filled and noted before contact 3, so the expected order shows that the pass
    // goes by key and not by the order of the notes. The speeds are 40 pixels in 20 ms, 2.0, for
    // contact 7 and 50 pixels in 20 ms, 2.5, for contact 3.
    grownTrack(manager, windowA, keyOf(7)) =
        ContactTrack{sample(7, 40, 50, 100, TOUCH_DOWN), sample(7, 40, 90, 120, TOUCH_UP)};
    grownTrack(manager, windowA, keyOf(3)) =
        ContactTrack{sample(3, 10, 20, 100, TOUCH_DOWN), sample(3, 60, 20, 120, TOUCH_UP)};
    // Ten samples without an up are not due, so windowB must come out with its track untouched and
    // without a mark, although its track was noted like the others.
    grownTrack(manager, windowB, keyOf(3)) = rightward(10, false);

    classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);

    EXPECT_EQ(queued(client), (std::vector<Event>{
                                  Event{10, 20, 3, 1, 4, 0.0f},
                                  Event{60, 20, 3, 4, 4, 2.5f},
                                  Event{40, 50, 7, 1, 3, 0.0f},
                                  Event{40, 90, 7, 4, 3, 2.0f},
                              }));
    // Four events were queued for windowA, but the set holds the window once.
    EXPECT_EQ(marks(manager), std::vector<os::WindowHandle>{windowA});
    EXPECT_EQ(scenario::entriesOf(manager.clients).gesture[windowB].tracks[keyOf(3)].size(), 10u);
}

// Tracks that take no sample in a pass are not looked at; but when a note of
// a grown track cannot be stored, every track of every window is, in the
// same order.
TEST(ClassifyGestures, ANoteThatCannotBeStoredHasEveryTrackClassified) {
    scenario::LibraryState manager;
    // Filled without grownTrack, so no note exists for either track. Both end in an up and would
    // be classified at once if the pass looked at them.
    scenario::entriesOf(manager.clients).gesture[windowA].tracks[keyOf(7)] = rightward(5, true, 7);
    scenario::entriesOf(manager.clients).gesture[windowB].tracks[keyOf(3)] = rightward(5, true);
    classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);
    EXPECT_EQ(queued(scenario::entriesOf(manager.clients).gesture[windowA]), std::vector<Event>{}) << "noted by none";

    {
        // The scratch has stored no note so far, so storing this first one needs an allocation,
        // which is the one refused. The call must swallow the failure and fall back on having
        // every track looked at. The guard's block ends before the pass, which therefore runs with
        // memory available.
        const FailingAllocations refusals(1);
        noteGrownTrack(manager.scratch.grownTracks, windowB, keyOf(3));
        EXPECT_EQ(refusals.refused(), 1);
    }
    classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);
    // Only windowB's track was meant to be noted, yet windowA's contact 7 is classified as well:
    // once a note is lost, it is unknown which track it was for.
    EXPECT_EQ(queued(scenario::entriesOf(manager.clients).gesture[windowA]),
              (std::vector<Event>{Event{100, 200, 7, 1, 4, 0.0f}, Event{120, 200, 7, 4, 4, 1.25f}}));
    EXPECT_EQ(queued(scenario::entriesOf(manager.clients).gesture[windowB]),
              (std::vector<Event>{Event{100, 200, 3, 1, 4, 0.0f}, Event{120, 200, 3, 4, 4, 1.25f}}));
    EXPECT_EQ(marks(manager), (std::vector<os::WindowHandle>{windowA, windowB}));
    // The fallback lasts for one pass. Left set, it would make later passes walk every track of
    // every window.
    EXPECT_FALSE(manager.scratch.grownTracks.everyTrack);
}

// The same track with its samples on another digitizer.
ContactTrack onDevice(ContactTrack track, std::uint32_t device) {
    // The device is part of both the key and each sample, so a track stored under another
    // digitizer's key needs its samples changed too. The parameter is a copy, which leaves the
    // caller's track as it was.
    for (TouchPoint& s : track) s.device = device;
    return track;
}

// A window's tracks are classified by device handle, compared unsigned, then
// by contact id: not by contact id alone, and not by signed handle.
TEST(ClassifyGestures, TracksOfSeveralDigitizersQueueByDeviceThenId) {
    scenario::LibraryState manager;
    GestureClient& client = scenario::entriesOf(manager.clients).gesture[windowA];
    const auto downward = [](std::uint32_t device, std::int32_t id, std::int32_t x) {
        return onDevice(ContactTrack{sample(id, x, 20, 100, TOUCH_DOWN), sample(id, x, 60, 120, TOUCH_UP)}, device);
    };
    // The keys are added in the reverse of the expected order and chosen to tell the orderings
    // apart. By contact id alone the order would be 1, 2, 5; with signed handles 0x80000004 would
    // be negative and come first. By unsigned handle it is 0x20001, 0x30001, 0x80000004, hence
    // contacts 5, 1, 2.
    grownTrack(manager, windowA, ContactKey{0x80000004u, 2}) = downward(0x80000004u, 2, 50);
    grownTrack(manager, windowA, ContactKey{0x30001u, 1}) = downward(0x30001u, 1, 30);
    grownTrack(manager, windowA, ContactKey{panel, 5}) = downward(panel, 5, 10);

    classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);

    EXPECT_EQ(queued(client), (std::vector<Event>{
                                  Event{10, 20, 5, 1, 3, 0.0f},
                                  Event{10, 60, 5, 4, 3, 2.0f},
                                  Event{30, 20, 1, 1, 3, 0.0f},
                                  Event{30, 60, 1, 4, 3, 2.0f},
                                  Event{50, 20, 2, 1, 3, 0.0f},
                                  Event{50, 60, 2, 4, 3, 2.0f},
                              }));
    EXPECT_EQ(marks(manager), std::vector<os::WindowHandle>{windowA});
}

// A gesture open for contact 3 of one digitizer says nothing about contact 3
// of another: that one begins its own gesture, and the first stays open.
struct OtherDigitizerCase {
    const char* name;
    ContactTrack track;  // of contact 3 on the other digitizer
    std::vector<Event> events;
    // The full set of keys and not a count, so that it shows both that the first digitizer's
    // gesture is still open and whether the other one's was added beside it.
    std::set<ContactKey> openAfter;
};
void PrintTo(const OtherDigitizerCase& c, std::ostream* out) { *out << c.name; }

class OtherDigitizerTest : public ::testing::TestWithParam<OtherDigitizerCase> {};

constexpr std::uint32_t otherPanel = 0x30001u;

TEST_P(OtherDigitizerTest, BeginsItsOwnGesture) {
    const OtherDigitizerCase& c = GetParam();
    scenario::LibraryState manager;
    GestureClient& client = scenario::entriesOf(manager.clients).gesture[windowA];
    // Opens the gesture under the first digitizer's key, with no track for it. If the pass
    // compared contact ids alone, it would take contact 3 of the other digitizer as already open
    // and queue no begin.
    client.openGestures.insert(keyOf(contact));
    grownTrack(manager, windowA, ContactKey{otherPanel, contact}) = onDevice(c.track, otherPanel);

    classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);

    EXPECT_EQ(queued(client), c.events);
    // The short stroke opens and closes within one slice, so only the first digitizer's key
    // remains; the long slice leaves both keys open.
    EXPECT_EQ(client.openGestures, c.openAfter);
}

INSTANTIATE_TEST_SUITE_P(Keys, OtherDigitizerTest,
                         ::testing::Values(OtherDigitizerCase{"ShortStroke",
                                                              rightward(5, true),
                                                              {Event{100, 200, 3, 1, 4, 0.0f},
                                                               Event{120, 200, 3, 4, 4, 1.25f}},
                                                              {ContactKey{panel, 3}}},
                                           OtherDigitizerCase{"LongSlice",
                                                              rightward(26, false),
                                                              {Event{100, 200, 3, 1, 4, 1.25f}},
                                                              {ContactKey{panel, 3}, ContactKey{otherPanel, 3}}}),
                         nameOf<OtherDigitizerCase>);

// ------------------------------------------------------------ out of memory
// The queue and the notify set are given exactly the spare storage the case
// asks for, so that it is known which allocation is refused.
struct RefusalCase {
    const char* name;
    bool openBefore;
    ContactTrack track;
    // Events the queue can take before it has to allocate. With 0, storing an event is itself an
    // allocation that can be refused; with 2, both events of a short stroke fit.
    std::size_t spareEvents;
    // Windows the notify set can take before it has to allocate. With 1, marking the window cannot
    // fail and the refusals fall on other steps.
    std::size_t spareMarks;
    // How many allocations are refused, after the first `skip` ones have been let through.
    // Together they pick the failing step, so these numbers depend on the order in which the pass
    // allocates and must change with it.
    int refuse;
    int skip;
    std::vector<Event> events;
    bool openAfter;
};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// Fills the two containers and clears them again, counting on clear() to keep the storage. It
// discards what they held, so it must run before the pass. The handles from 0x90000 up differ from
// each other, so that each insertion really adds an element.
void giveSpareStorage(scenario::LibraryState& manager, GestureClient& client, std::size_t events, std::size_t windows) {
    for (std::size_t i = 0; i < events; ++i) {
        client.queue.push_back(GestureEvent{});
    }
    client.queue.clear();
    for (std::uint32_t i = 0; i < windows; ++i) {
        manager.scratch.gestureNotifySet.insert(os::WindowHandle{0x90000u + i});
    }
    manager.scratch.gestureNotifySet.clear();
}

class ClassifyRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ClassifyRefusalTest, DropsOnlyWhatCannotBeStored) {
    const RefusalCase& c = GetParam();
    scenario::LibraryState manager;
    GestureClient& client = scenario::entriesOf(manager.clients).gesture[windowA];
    if (c.openBefore) {
        client.openGestures.insert(keyOf(contact));
    }
    // Filled before the refusals begin, as the note and the copy of the samples allocate too and
    // would otherwise use up the count.
    grownTrack(manager, windowA, keyOf(contact)) = c.track;
    giveSpareStorage(manager, client, c.spareEvents, c.spareMarks);
    {
        const FailingAllocations refusals(c.refuse, c.skip);
        classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);
        // Guards the table itself: if the pass allocated less often than a case assumes, fewer
        // refusals would happen and the case would no longer test the step it names.
        EXPECT_EQ(refusals.refused(), c.refuse);
    }
    EXPECT_EQ(queued(client), c.events);
    EXPECT_EQ(client.openGestures.count(keyOf(contact)), c.openAfter ? 1u : 0u);
    // The samples are gone even when their events could not be stored. A slice is not tried again
    // in a later pass; its events are lost for good.
    EXPECT_TRUE(client.tracks[keyOf(contact)].empty());
    EXPECT_EQ(marks(manager),
              c.events.empty() ? std::vector<os::WindowHandle>{} : std::vector<os::WindowHandle>{windowA});
}

// The order of the steps shows in the numbers. A long begin first records the gesture as open,
// then stores the event: refusing the first allocation drops the begin, and refusing the second
// (skip 1) drops it and takes the opening back. An event whose window cannot be marked is dropped
// as well, since nobody would be notified of it. The two events of a short stroke fail
// independently here, so an end may arrive without its begin, or a begin without its end.
INSTANTIATE_TEST_SUITE_P(
    OutOfMemory, ClassifyRefusalTest,
    ::testing::Values(
        RefusalCase{"BeginOfShortStrokeRefused",
                    false,
                    rightward(5, true),
                    0,
                    1,
                    1,
                    0,
                    {Event{120, 200, 3, 4, 4, 1.25f}},
                    false},
        RefusalCase{
            "EndOfShortStrokeRefused", false, rightward(5, true), 0, 1, 1, 1, {Event{100, 200, 3, 1, 4, 0.0f}}, false},
        RefusalCase{"BothEventsRefused", false, rightward(5, true), 0, 1, 2, 0, {}, false},
        RefusalCase{"MarkRefusedDropsFirstEvent",
                    false,
                    rightward(5, true),
                    2,
                    0,
                    1,
                    0,
                    {Event{120, 200, 3, 4, 4, 1.25f}},
                    false},
        RefusalCase{"MarkRefusedTwiceDropsBoth", false, rightward(5, true), 2, 0, 2, 0, {}, false},
        RefusalCase{"OpeningRefusedDropsBegin", false, rightward(26, false), 2, 1, 1, 0, {}, false},
        RefusalCase{"BeginRefusedAfterOpeningCloses", false, rightward(26, false), 0, 1, 1, 1, {}, false},
        RefusalCase{"UpdateRefusedStaysOpen", true, rightward(26, false), 0, 1, 1, 0, {}, true},
        RefusalCase{"EndRefusedStillCloses", true, rightward(5, true), 0, 1, 1, 0, {}, false}),
    nameOf<RefusalCase>);

// A window whose events were all refused is not marked; the next window's
// pass goes on as usual.
TEST(ClassifyGestures, RefusedWindowIsNotMarkedAndNextIsHandled) {
    scenario::LibraryState manager;
    // Both entries before a reference to either: an entry added moves the others.
    scenario::entriesOf(manager.clients).gesture[windowB];
    GestureClient& first = scenario::entriesOf(manager.clients).gesture[windowA];
    GestureClient& second = scenario::entriesOf(manager.clients).gesture[windowB];
    grownTrack(manager, windowA, keyOf(contact)) = rightward(5, true);
    grownTrack(manager, windowB, keyOf(contact)) = rightward(5, true);
    // The set gets room for two marks while the first window's queue gets none, so the two
    // refusals hit that window's begin and end. The second window's events then fit in its spare
    // storage.
    giveSpareStorage(manager, first, 0, 2);
    // Asks for 0 windows, so the notify set is merely cleared again, which keeps the room made for
    // it by the call before.
    giveSpareStorage(manager, second, 2, 0);
    {
        const FailingAllocations refusals(2);
        classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);
        EXPECT_EQ(refusals.refused(), 2);
    }
    EXPECT_EQ(queued(first), std::vector<Event>{});
    EXPECT_EQ(queued(second), (std::vector<Event>{Event{100, 200, 3, 1, 4, 0.0f}, Event{120, 200, 3, 4, 4, 1.25f}}));
    EXPECT_EQ(marks(manager), std::vector<os::WindowHandle>{windowB});
}

// After a refused begin the stroke's next slice begins it.
TEST(ClassifyGestures, StrokeWhoseBeginWasRefusedBeginsWithNextSlice) {
    scenario::LibraryState manager;
    GestureClient& client = scenario::entriesOf(manager.clients).gesture[windowA];
    grownTrack(manager, windowA, keyOf(contact)) = rightward(26, false);
    {
        // Nothing has spare storage here, and recording the gesture as open is the first thing a
        // long begin allocates, so that is what is refused. The gesture therefore stays closed,
        // and the 26 samples are consumed all the same.
        const FailingAllocations refusals(1);
        classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);
    }
    ASSERT_EQ(queued(client), std::vector<Event>{});
    ContactTrack& track = grownTrack(manager, windowA, keyOf(contact));
    for (std::uint32_t i = 0; i < 26; ++i) {
        // A second slice far from the first and in another direction: y goes from 200 to 250 in
        // 100 ms, which gives code 3 and speed 0.5. It has no down sample, since the stroke simply
        // goes on.
        track.push_back(sample(contact, 300, 200 + 2 * static_cast<std::int32_t>(i), 6000u + 4u * i, TOUCH_MOVE));
    }
    classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);
    // The begin sits at (300, 200), where the second slice starts, and not at the stroke's real
    // start of (100, 200), whose samples went with the refused event.
    EXPECT_EQ(queued(client), (std::vector<Event>{Event{300, 200, 3, 1, 3, 0.5f}}));
    EXPECT_EQ(client.openGestures.count(keyOf(contact)), 1u);
}

// ------------------------------------------------------------ a full queue
// The window's queue holds `queuedBefore` events already, as one whose client
// stopped fetching; the pass adds `added` at its end, or refuses them and
// says so in one line.
struct LimitCase {
    const char* name;
    bool openBefore;
    ContactTrack track;
    // Chosen around two limits, 65536 and twice that, 131072. Between them updates are refused
    // while begins and ends still get in.
    std::size_t queuedBefore;
    std::vector<Event> added;
    bool openAfter;
    // The debug output expected after the report: empty if nothing was refused, otherwise one line
    // whose number in brackets counts the events refused.
    std::vector<std::string> output;
};
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

// Built on the desktop fixture as well, because the refusals are checked through output().
class ClassifyLimitTest : public qxtest::DesktopTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ClassifyLimitTest, FullQueueRefusesUpdatesFirstAndKeepsStrokesWhole) {
    const LimitCase& c = GetParam();
    scenario::LibraryState manager;
    GestureClient& client = scenario::entriesOf(manager.clients).gesture[windowA];
    if (c.openBefore) {
        client.openGestures.insert(keyOf(contact));
    }
    grownTrack(manager, windowA, keyOf(contact)) = c.track;
    // The filler is an update of contact 9, so it cannot be mistaken for an event of contact 3
    // that the pass adds.
    for (std::size_t i = 0; i < c.queuedBefore; ++i) client.queue.push_back(GestureEvent{1, 1, 9, 0, 1, 0.0f});

    classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);
    // The pass only collects the refusals; this call writes them out. Without it the output would
    // stay empty even for a refused event.
    manager.scratch.queueDrops.report(5000);

    ASSERT_EQ(client.queue.size(), c.queuedBefore + c.added.size());
    std::vector<Event> added;
    for (std::size_t i = c.queuedBefore; i < client.queue.size(); ++i) {
        const GestureEvent& e = client.queue[i];
        added.emplace_back(e.x, e.y, e.contactId, e.phase, e.code, e.speed);
    }
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(client.openGestures.count(keyOf(contact)), c.openAfter ? 1u : 0u);
    // A full queue consumes the slice just as a failed allocation does, so a client that stops
    // fetching does not make the tracks grow instead.
    EXPECT_TRUE(client.tracks[keyOf(contact)].empty());
    EXPECT_EQ(marks(manager),
              c.added.empty() ? std::vector<os::WindowHandle>{} : std::vector<os::WindowHandle>{windowA});
    EXPECT_EQ(output(), c.output);
    // Events refused by a full queue are reported through queueDrops alone and must not be counted
    // here too.
    EXPECT_EQ(manager.scratch.droppedRecords, 0u);
}

// The handle is windowA's, padded to eight hexadecimal digits. The cases compare the whole line,
// so any change to the wording of the message has to be made here as well.
const std::string refusedOne = "QXTOUCH: records dropped: queue of window 0x00010010 full (1)\n";
const std::string refusedTwo = "QXTOUCH: records dropped: queue of window 0x00010010 full (2)\n";

// An update may be missed, as a later one or the end supersedes it, so it is refused from 65536
// events on. Begins and ends go in up to 131072. A short stroke needs room for both its events:
// with 131070 queued they fill the queue exactly, and with 131071 both are refused and counted as
// 2. Unlike after a failed allocation, the pair is stored whole or not at all.
INSTANTIATE_TEST_SUITE_P(
    Limit, ClassifyLimitTest,
    ::testing::Values(
        LimitCase{
            "UpdateBelowTheLimit", true, rightward(26, false), 65535, {Event{225, 200, 3, 0, 4, 1.25f}}, true, {}},
        LimitCase{"UpdateAtTheLimit", true, rightward(26, false), 65536, {}, true, {refusedOne}},
        LimitCase{"BeginAtTheLimit", false, rightward(26, false), 65536, {Event{100, 200, 3, 1, 4, 1.25f}}, true, {}},
        LimitCase{"EndAtTheLimit", true, rightward(5, true), 65536, {Event{120, 200, 3, 4, 4, 1.25f}}, false, {}},
        LimitCase{"ShortStrokeAtTheLimit",
                  false,
                  rightward(5, true),
                  65536,
                  {Event{100, 200, 3, 1, 4, 0.0f}, Event{120, 200, 3, 4, 4, 1.25f}},
                  false,
                  {}},
        LimitCase{"ShortStrokeWithRoomForBoth",
                  false,
                  rightward(5, true),
                  131070,
                  {Event{100, 200, 3, 1, 4, 0.0f}, Event{120, 200, 3, 4, 4, 1.25f}},
                  false,
                  {}},
        // Room for the begin alone: a begin without its end would leave the
        // client's gesture open for ever, an end alone would have no begin.
        LimitCase{"ShortStrokeWithRoomForOne", false, rightward(5, true), 131071, {}, false, {refusedTwo}},
        LimitCase{"BeginAtTwiceTheLimit", false, rightward(26, false), 131072, {}, false, {refusedOne}},
        // Refused, yet the gesture is closed: the contact's next stroke
        // must begin anew.
        LimitCase{"EndAtTwiceTheLimit", true, rightward(5, true), 131072, {}, false, {refusedOne}}),
    nameOf<LimitCase>);

// ------------------------------------------------------------ the observer
// What an observer was shown of one slice. Kept in fixed storage, reserved
// beforehand, so that watching takes no allocation from the pass.
struct SeenSlice {
    os::WindowHandle window{};
    std::int32_t contactId = 0;
    std::size_t samples = 0;
    TouchPoint first{};
    TouchPoint last{};
    std::int32_t code = 0;
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    std::uint32_t duration = 0;
    double distance = 0.0;
    float speed = 0.0f;
    // Two are enough for a slice: a stroke that begins and ends in it queues a begin and an end,
    // and the other slices in these tests queue one event.
    std::array<GestureEvent, 2> events{};
    std::size_t eventCount = 0;
};

class SliceWatcher : public CQXClassificationObserver {
public:
    SliceWatcher() {
        // Reserved before the watcher is registered and before any test starts refusing
        // allocations, so that recording a slice does not shift the count of allocations a case
        // relies on.
        seen.reserve(16);
        observeClassification(this);
    }
    // Unregisters before the storage goes away; the classifier would otherwise keep calling a
    // destroyed object in the tests that follow. It clears whatever observer is set, so two
    // watchers must not overlap.
    ~SliceWatcher() { observeClassification(nullptr); }
    // The registration holds this object's address, and a copy's destructor would unregister the
    // original.
    SliceWatcher(const SliceWatcher&) = delete;
    SliceWatcher& operator=(const SliceWatcher&) = delete;

    void classified(const ClassifiedSlice& slice) noexcept override {
        // Slices beyond the reserved 16 are left out: growing the vector would allocate in the
        // middle of the pass, and an exception from it could not leave this noexcept function.
        if (seen.size() == seen.capacity()) {
            return;
        }
        SeenSlice s;
        s.window = slice.window;
        s.contactId = slice.contactId;
        s.samples = slice.samples.size();
        // Copied during the call, because the pass empties the track once the slice is done.
        // Taking the first and last sample needs a slice that is not empty, which holds as empty
        // tracks are skipped.
        s.first = slice.samples.front();
        s.last = slice.samples.back();
        s.code = slice.code;
        s.dx = slice.reasoning.dx;
        s.dy = slice.reasoning.dy;
        s.duration = slice.reasoning.duration;
        s.distance = slice.reasoning.distance;
        s.speed = slice.reasoning.speed;
        for (std::size_t i = 0; i < slice.eventCount && i < s.events.size(); ++i) {
            s.events[i] = slice.events[i];
        }
        s.eventCount = slice.eventCount;
        seen.push_back(s);
    }

    std::vector<Event> eventsOf(std::size_t index) const {
        std::vector<Event> events;
        // at() makes a missing slice throw, which fails the test, where operator[] would read past
        // the end.
        const SeenSlice& s = seen.at(index);
        for (std::size_t i = 0; i < s.eventCount; ++i) {
            const GestureEvent& e = s.events[i];
            events.emplace_back(e.x, e.y, e.contactId, e.phase, e.code, e.speed);
        }
        return events;
    }

    std::vector<SeenSlice> seen;
};

// The slice as the classifier saw it: samples, movement, duration, the
// speed's numerator and result, and the events it queued.
struct Observed {
    std::size_t samples;
    std::int32_t code;
    // First sample minus last, so a stroke to the right has a negative dx: from 100 to 120 it is
    // -20. The distance is the length without the sign, and divided by the duration it gives the
    // speed: 20.0 / 16 = 1.25.
    std::int64_t dx;
    std::int64_t dy;
    std::uint32_t duration;
    double distance;
    float speed;
    std::vector<Event> events;
};

struct ObservedCase {
    const char* name;
    bool openBefore;
    ContactTrack track;
    // Empty when the pass must not show any slice, which is the case for a track still waiting for
    // more samples.
    std::optional<Observed> observed;
};
void PrintTo(const ObservedCase& c, std::ostream* out) { *out << c.name; }

class ObservedPassTest : public ::testing::TestWithParam<ObservedCase> {};

TEST_P(ObservedPassTest, ObserverSeesEachClassifiedSlice) {
    const ObservedCase& c = GetParam();
    scenario::LibraryState manager;
    GestureClient& client = scenario::entriesOf(manager.clients).gesture[windowA];
    if (c.openBefore) {
        client.openGestures.insert(keyOf(contact));
    }
    grownTrack(manager, windowA, keyOf(contact)) = c.track;
    // Registered after the track is set up and released at the end of the test, so it sees this
    // one pass.
    SliceWatcher watcher;

    classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);

    if (!c.observed) {
        EXPECT_TRUE(watcher.seen.empty());
        return;
    }
    ASSERT_EQ(watcher.seen.size(), 1u);
    const SeenSlice& s = watcher.seen[0];
    const Observed& o = *c.observed;
    EXPECT_EQ(s.window, windowA);
    EXPECT_EQ(s.contactId, contact);
    EXPECT_EQ(s.samples, o.samples);
    EXPECT_EQ(s.code, o.code);
    EXPECT_EQ(s.dx, o.dx);
    EXPECT_EQ(s.dy, o.dy);
    EXPECT_EQ(s.duration, o.duration);
    EXPECT_EQ(s.distance, o.distance);
    EXPECT_EQ(s.speed, o.speed);
    EXPECT_EQ(watcher.eventsOf(0), o.events);
    // What the observer was shown is what the window got.
    EXPECT_EQ(queued(client), o.events);
}

// A waiting track is not shown at all, not even without events. The up sample alone is shown with
// one sample and zeros throughout: no movement, no duration, speed 0.
INSTANTIATE_TEST_SUITE_P(
    StateMachine, ObservedPassTest,
    ::testing::Values(
        ObservedCase{
            "ShortStrokeBeginsAndEnds", false, rightward(5, true),
            Observed{5, 4, -20, 0, 16, 20.0, 1.25f, {Event{100, 200, 3, 1, 4, 0.0f}, Event{120, 200, 3, 4, 4, 1.25f}}}},
        ObservedCase{"TwentyFiveSamplesAreNotShown", false, rightward(25, false), std::nullopt},
        ObservedCase{"TwentySixSamplesBegin", false, rightward(26, false),
                     Observed{26, 4, -125, 0, 100, 125.0, 1.25f, {Event{100, 200, 3, 1, 4, 1.25f}}}},
        ObservedCase{"OpenSliceUpdates", true, rightward(26, false),
                     Observed{26, 4, -125, 0, 100, 125.0, 1.25f, {Event{225, 200, 3, 0, 4, 1.25f}}}},
        ObservedCase{
            "ClosedUpSampleAlone", false, upAlone(),
            Observed{1, 1, 0, 0, 0, 0.0, 0.0f, {Event{150, 210, 3, 1, 1, 0.0f}, Event{150, 210, 3, 4, 1, 0.0f}}}}),
    nameOf<ObservedCase>);

TEST(ClassifyGestures, ObserverSeesSlicesInWindowAndContactOrder) {
    scenario::LibraryState manager;
    grownTrack(manager, windowA, keyOf(7)) =
        ContactTrack{sample(7, 40, 50, 100, TOUCH_DOWN), sample(7, 40, 90, 120, TOUCH_UP)};
    grownTrack(manager, windowA, keyOf(3)) =
        ContactTrack{sample(3, 10, 20, 100, TOUCH_DOWN), sample(3, 60, 20, 120, TOUCH_UP)};
    // Still waiting, so it must not appear: the third slice seen has to be contact 4 of windowB,
    // although contact 3 comes before it.
    grownTrack(manager, windowB, keyOf(3)) = rightward(10, false);
    grownTrack(manager, windowB, keyOf(4)) = rightward(2, true, 4);
    SliceWatcher watcher;

    classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);

    // Three of the four noted tracks are due. Contact 7 was filled first, but contact 3 is shown
    // before it, the same order in which their events are queued.
    ASSERT_EQ(watcher.seen.size(), 3u);
    EXPECT_EQ(watcher.seen[0].window, windowA);
    EXPECT_EQ(watcher.seen[0].contactId, 3);
    EXPECT_EQ(watcher.seen[0].first.x, 10);
    EXPECT_EQ(watcher.seen[0].last.x, 60);
    EXPECT_EQ(watcher.seen[1].window, windowA);
    EXPECT_EQ(watcher.seen[1].contactId, 7);
    EXPECT_EQ(watcher.seen[1].last.y, 90);
    EXPECT_EQ(watcher.seen[2].window, windowB);
    EXPECT_EQ(watcher.seen[2].contactId, 4);
    EXPECT_EQ(watcher.seen[2].samples, 2u);
}

// A slice whose events could not all be stored is shown with those that were.
struct ObservedRefusalCase {
    const char* name;
    std::size_t spareEvents;
    int refuse;
    int skip;
    std::vector<Event> events;
};
void PrintTo(const ObservedRefusalCase& c, std::ostream* out) { *out << c.name; }

class ObservedRefusalTest : public ::testing::TestWithParam<ObservedRefusalCase> {};

TEST_P(ObservedRefusalTest, ObserverIsShownOnlyStoredEvents) {
    const ObservedRefusalCase& c = GetParam();
    scenario::LibraryState manager;
    GestureClient& client = scenario::entriesOf(manager.clients).gesture[windowA];
    grownTrack(manager, windowA, keyOf(contact)) = rightward(5, true);
    // One spare mark and no spare events, so the refusals fall on storing the begin and the end.
    giveSpareStorage(manager, client, c.spareEvents, 1);
    SliceWatcher watcher;
    {
        const FailingAllocations refusals(c.refuse, c.skip);
        classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);
        EXPECT_EQ(refusals.refused(), c.refuse);
    }
    // The slice is shown once even if neither event could be stored; the observer then gets it
    // with an event count of 0.
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.eventsOf(0), c.events);
    EXPECT_EQ(queued(client), c.events);
}

// With no event storage spare, each event needs an allocation of its own: skipping none refuses
// the begin, skipping one refuses the end, and refusing two loses both.
INSTANTIATE_TEST_SUITE_P(
    OutOfMemory, ObservedRefusalTest,
    ::testing::Values(ObservedRefusalCase{"BeginRefused", 0, 1, 0, {Event{120, 200, 3, 4, 4, 1.25f}}},
                      ObservedRefusalCase{"EndRefused", 0, 1, 1, {Event{100, 200, 3, 1, 4, 0.0f}}},
                      ObservedRefusalCase{"BothRefused", 0, 2, 0, {}}),
    nameOf<ObservedRefusalCase>);

TEST(ClassifyGestures, RemovedObserverSeesNothing) {
    scenario::LibraryState manager;
    GestureClient& client = scenario::entriesOf(manager.clients).gesture[windowA];
    grownTrack(manager, windowA, keyOf(contact)) = rightward(5, true);
    SliceWatcher watcher;
    // Takes the watcher off while it still exists, so an empty record can only mean that it was
    // not called. Its destructor clears the observer once more, which changes nothing.
    observeClassification(nullptr);

    classifyGestures(scenario::entriesOf(manager.clients), manager.scratch);

    EXPECT_TRUE(watcher.seen.empty());
    // The pass does its work without an observer: the begin and the end are queued as usual.
    EXPECT_EQ(queued(client).size(), 2u);
}

}  // namespace
