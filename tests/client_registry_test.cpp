// Registration, counting, fetching and discarding through the exported
// functions, with the tables looked at inside the client tables' publishReport.
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using qxtest::DesktopTest;
using qxtest::FailingAllocations;
using qxtest::qxWindow;

// Queued records are told apart by their contact id; the other fields follow
// from it so that a record copied out can be checked whole.
TouchPoint touchRecord(std::int32_t id) {
    // Record 3 is {30, 60, 0x103, 3, TOUCH_MOVE, 5003}. Only the state is the same for every id,
    // so a record put together from two others fails the compare.
    return TouchPoint{10 * id, 20 * id,    0x100u + static_cast<std::uint32_t>(id),
                      id,      TOUCH_MOVE, 5000u + static_cast<std::uint32_t>(id)};
}
GestureEvent gestureRecord(std::int32_t id) {
    // Record 2 is {60, 80, 2, GESTURE_UPDATE, GESTURE_RIGHT, 1.0f}. Halves are exact in a float,
    // so the byte-wise compare in sameRecord has no rounding to allow for.
    return GestureEvent{30 * id, 40 * id, id, GESTURE_UPDATE, GESTURE_RIGHT, 0.5f * static_cast<float>(id)};
}

// One window's entry in one table, as far as a test cares.
struct Entry {
    std::vector<std::int32_t> queue;  // contact ids, oldest first
    std::set<std::int32_t> openGestures;
    std::set<std::int32_t> tracks;  // contact ids with a track
    // The queue compares in order, since oldest first is part of what is tested; the two sets
    // compare by content alone.
    bool operator==(const Entry& other) const {
        return queue == other.queue && openGestures == other.openGestures && tracks == other.tracks;
    }
};
// GoogleTest finds this by argument-dependent look-up, so it has to stay in the namespace of
// Entry. A failed compare then prints, say, {queue 1 2; open 1; tracks 1}.
void PrintTo(const Entry& entry, std::ostream* out) {
    *out << "{queue";
    for (auto id : entry.queue) *out << ' ' << id;
    *out << "; open";
    for (auto id : entry.openGestures) *out << ' ' << id;
    *out << "; tracks";
    for (auto id : entry.tracks) *out << ' ' << id;
    *out << '}';
}

// A window's place in both tables; nullopt: no entry.
struct Tables {
    std::optional<Entry> touch;
    std::optional<Entry> gesture;
};

// Tests seed the tables with put, make a call through the exported functions, then compare with
// expectTables. Seeding and looking both go through publishReport, so neither depends on the
// exported functions under test.
class ClientRegistryTest : public DesktopTest {
protected:
    scenario::LibraryView manager{touchManager()};

    // Appends to whatever the window already has, and leaves a table alone where its Entry is
    // nullopt. Of a touch Entry only the queue is used: open gestures or tracks given there would
    // be dropped here and then missed by expectTables.
    void put(os::WindowHandle window, const Tables& tables) {
        manager.clients.publishReport([&](ClientEntries& entries) {
            if (tables.touch) {
                // Indexing makes the entry even when there is nothing to queue. An empty Entry
                // therefore means registered with nothing waiting, which the tests keep apart from
                // nullopt.
                auto& client = entries.touch[window];
                for (auto id : tables.touch->queue) client.queue.push_back(touchRecord(id));
            }
            if (tables.gesture) {
                auto& client = entries.gesture[window];
                for (auto id : tables.gesture->queue) client.queue.push_back(gestureRecord(id));
                // The keys come from the same touchRecord as the tracks, so look can read the id
                // back from each key's contactId.
                for (auto id : tables.gesture->openGestures) client.openGestures.insert(contactKeyOf(touchRecord(id)));
                for (auto id : tables.gesture->tracks)
                    client.tracks[contactKeyOf(touchRecord(id))] = ContactTrack{touchRecord(id)};
            }
        });
    }

    // What the tables hold for the window. Looks at the maps only, without
    // the look-up that would register it.
    Tables look(os::WindowHandle window) {
        Tables tables;
        manager.clients.publishReport([&](ClientEntries& entries) {
            const auto touch = entries.touch.find(window);
            if (touch != entries.touch.end()) {
                // Set before the records are copied, so that an entry with an empty queue comes
                // back as an empty Entry and not as nullopt.
                tables.touch = Entry{};
                for (const auto& record : touch->second.queue) tables.touch->queue.push_back(record.contactId);
            }
            const auto gesture = entries.gesture.find(window);
            if (gesture != entries.gesture.end()) {
                tables.gesture = Entry{};
                for (const auto& record : gesture->second.queue) tables.gesture->queue.push_back(record.contactId);
                for (const auto& open : gesture->second.openGestures)
                    tables.gesture->openGestures.insert(open.contactId);
                for (const auto& track : gesture->second.tracks) tables.gesture->tracks.insert(track.first.contactId);
            }
        });
        return tables;
    }

    // Counts over both tables, so a window registered for touches and gestures counts as two. It
    // reveals an entry made under some other handle, which look, asking for one window, would
    // miss. The sum comes out as publishReport's own result.
    std::size_t entries() {
        return manager.clients.publishReport(
            [](ClientEntries& entries) { return entries.touch.size() + entries.gesture.size(); });
    }

    void expectTables(os::WindowHandle window, const Tables& expected) {
        // Both tables are read in one publishReport call, then compared one by one so that a
        // failure names the table.
        const Tables actual = look(window);
        EXPECT_EQ(actual.touch, expected.touch) << "touch table";
        EXPECT_EQ(actual.gesture, expected.gesture) << "gesture table";
    }
};

// -------------------------------------------------------------- state table

struct RegistryCase {
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters and digits.
    const char* name;
    Tables before;
    std::function<std::uint32_t(QXWindow)> call;  // bool results as 0 or 1, none as 0
    std::uint32_t result;
    Tables after;
};
// Without this GoogleTest would print the whole case as raw bytes.
void PrintTo(const RegistryCase& c, std::ostream* out) { *out << c.name; }

// Registered, but with nothing queued, open or tracked. This is not the same as std::nullopt,
// which stands for no entry.
const Entry none{};
const Entry queued3{{1, 2, 3}, {}, {}};
// Two contacts in mid-gesture: each has a queued record, an open gesture and a track, so a case
// can show which of the three a call drops.
const Entry strokes{{1, 2}, {1, 2}, {1, 2}};

// Tables are written touch first, then gesture. The queues differ in length, 3 touches against 2
// gestures, so a count taken from the wrong table shows. The list copies none, queued3 and strokes
// while it is being initialised, so those must stay defined above it.
const RegistryCase registryCases[] = {
    {"RegisteringForTouchesAgainEmptiesTheQueueAndLeavesGesturesAlone",
     {queued3, strokes},
     [](QXWindow w) { return qxTouchRegisterWindow(w, false) ? 1u : 0u; },
     1,
     {none, strokes}},
    {"RegisteringForGesturesAgainDropsQueueTracksAndOpenGestures",
     {queued3, strokes},
     [](QXWindow w) { return qxTouchRegisterWindow(w, true) ? 1u : 0u; },
     1,
     {queued3, none}},
    {"RegisteringTwiceMakesOneEntry",
     {},
     [](QXWindow w) { return qxTouchRegisterWindow(w, false) && qxTouchRegisterWindow(w, false) ? 1u : 0u; },
     1,
     {none, std::nullopt}},
    {"RegisteringForTouchesAndGesturesMakesAnEntryInEach",
     {},
     [](QXWindow w) { return qxTouchRegisterWindow(w, false) && qxTouchRegisterWindow(w, true) ? 1u : 0u; },
     1,
     {none, none}},
    {"UnregisteringRemovesBothEntries",
     {queued3, strokes},
     [](QXWindow w) {
         qxTouchUnregisterWindow(w);
         return std::uint32_t{0};
     },
     0,
     {}},
    {"UnregisteringANeverRegisteredWindowDoesNothing",
     {},
     [](QXWindow w) {
         // Unlike the counting and fetching calls, unregistering must not make an entry for a
         // window it does not find.
         qxTouchUnregisterWindow(w);
         return std::uint32_t{0};
     },
     0,
     {}},
    {"TouchCountOfAQueue",
     {queued3, strokes},
     [](QXWindow w) { return qxTouchGetTouchCount(w); },
     3,
     {queued3, strokes}},
    {"GestureCountOfAQueue",
     {queued3, strokes},
     [](QXWindow w) { return qxTouchGetGestureCount(w); },
     2,
     {queued3, strokes}},
    {"TouchCountOfAnUnregisteredWindowRegistersIt",
     {},
     [](QXWindow w) { return qxTouchGetTouchCount(w); },
     0,
     {none, std::nullopt}},
    {"GestureCountOfAnUnregisteredWindowRegistersIt",
     {},
     [](QXWindow w) { return qxTouchGetGestureCount(w); },
     0,
     {std::nullopt, none}},
    {"DefTouchProcEmptiesTheTouchQueueOnly",
     {queued3, strokes},
     [](QXWindow w) {
         // The entry itself stays, so the expected touch table is none and not std::nullopt.
         qxTouchDefTouchProc(w);
         return std::uint32_t{0};
     },
     0,
     {none, strokes}},
    {"DefGestureProcEmptiesTheGestureQueueAndKeepsTracksAndOpenGestures",
     {queued3, strokes},
     [](QXWindow w) {
         // Only the queued records go. This differs from registering for gestures again, which
         // also clears the tracks and open gestures.
         qxTouchDefGestureProc(w);
         return std::uint32_t{0};
     },
     0,
     {queued3, Entry{{}, {1, 2}, {1, 2}}}},
    {"DefTouchProcOnAnUnregisteredWindowRegistersIt",
     {},
     [](QXWindow w) {
         qxTouchDefTouchProc(w);
         return std::uint32_t{0};
     },
     0,
     {none, std::nullopt}},
    {"DefGestureProcOnAnUnregisteredWindowRegistersIt",
     {},
     [](QXWindow w) {
         qxTouchDefGestureProc(w);
         return std::uint32_t{0};
     },
     0,
     {std::nullopt, none}},
    {"FetchingTouchesWithMaximumZeroRegistersAnUnregisteredWindow",
     {},
     [](QXWindow w) {
         // The array has one element only because C++ has no arrays of length zero; with a maximum
         // of 0 nothing is written to it.
         TouchPoint touches[1];
         return qxTouchGetTouches(w, touches, 0);
     },
     0,
     {none, std::nullopt}},
    {"FetchingGesturesWithMaximumZeroRegistersAnUnregisteredWindow",
     {},
     [](QXWindow w) {
         GestureEvent gestures[1];
         return qxTouchGetGestures(w, gestures, 0);
     },
     0,
     {std::nullopt, none}},
    // The library's choice: a null array has room for nothing.
    {"FetchingTouchesIntoANullArrayCopiesNothingAndKeepsTheQueue",
     {queued3, strokes},
     [](QXWindow w) { return qxTouchGetTouches(w, nullptr, 5); },
     0,
     {queued3, strokes}},
    {"FetchingGesturesIntoANullArrayCopiesNothingAndKeepsTheQueue",
     {queued3, strokes},
     [](QXWindow w) { return qxTouchGetGestures(w, nullptr, 0xFFFFFFFFu); },
     0,
     {queued3, strokes}},
};

class RegistryCaseTest : public ClientRegistryTest, public ::testing::WithParamInterface<RegistryCase> {};

// Runs each case beside a second window with entries in both tables, so that a call that reaches
// beyond its own window is noticed.
TEST_P(RegistryCaseTest, ChangesTheTablesAsExpected) {
    const os::WindowHandle window = makeWindow();
    const os::WindowHandle bystander = makeWindow(os::Rect{500, 500, 600, 600});
    // Ids 7 and 8 occur in no case, so a record that strayed from one window to the other would be
    // recognised.
    const Tables bystanderTables{Entry{{7}, {}, {}}, Entry{{8}, {8}, {8}}};
    put(bystander, bystanderTables);
    put(window, GetParam().before);

    EXPECT_EQ(GetParam().call(qxWindow(window)), GetParam().result);

    expectTables(window, GetParam().after);
    // Another window's entries never change.
    expectTables(bystander, bystanderTables);
    // The total is the bystander's two entries plus those the case leaves.
    // RegisteringTwiceMakesOneEntry, for example, ends with a touch entry only, so 2 + 1 = 3 are
    // expected.
    const std::size_t windowEntries = (GetParam().after.touch ? 1u : 0u) + (GetParam().after.gesture ? 1u : 0u);
    EXPECT_EQ(entries(), 2u + windowEntries);
}

INSTANTIATE_TEST_SUITE_P(Calls, RegistryCaseTest, ::testing::ValuesIn(registryCases),
                         [](const ::testing::TestParamInfo<RegistryCase>& tested) { return tested.param.name; });

// -------------------------------------------------------------- fetch table

struct FetchCase {
    const char* name;
    // In each case, copied followed by left gives queued again, in the same order: a fetch takes
    // from the old end and loses nothing.
    std::vector<std::int32_t> queued;
    // Passed to the fetch as it is, even when it is larger than the test's array. With 0xFFFFFFFF
    // only the short queue keeps the copy inside the array, so a case must not queue more than
    // arrayLength records.
    std::uint32_t maximum;
    std::vector<std::int32_t> copied;  // in array order
    std::vector<std::int32_t> left;    // still queued, oldest first
};
void PrintTo(const FetchCase& c, std::ostream* out) { *out << c.name; }

const FetchCase fetchCases[] = {
    {"MaximumZeroLeavesArrayAndQueue", {1, 2, 3}, 0, {}, {1, 2, 3}},
    {"EmptyQueueCopiesNothing", {}, 8, {}, {}},
    {"MaximumTwoOfFiveTakesTheTwoOldest", {1, 2, 3, 4, 5}, 2, {1, 2}, {3, 4, 5}},
    {"MaximumEqualToTheQueueTakesAll", {1, 2, 3, 4, 5}, 5, {1, 2, 3, 4, 5}, {}},
    {"MaximumLargerThanTheQueueTakesAll", {4, 5, 6}, 8, {4, 5, 6}, {}},
    {"LargestMaximumTakesAll", {4, 5, 6}, 0xFFFFFFFFu, {4, 5, 6}, {}},
};

constexpr unsigned char sentinel = 0xA5;
constexpr std::size_t arrayLength = 8;

template <typename Record>
bool isSentinel(const Record& record) {
    // Looks at the raw bytes and not the fields, so that a record written only in part also counts
    // as touched.
    unsigned char bytes[sizeof(Record)];
    std::memcpy(bytes, &record, sizeof(Record));
    for (auto b : bytes) {
        if (b != sentinel) return false;
    }
    return true;
}

// Comparing bytes is valid only while the records have no padding. The six-word test below checks
// that layout.
bool sameRecord(const TouchPoint& a, const TouchPoint& b) { return std::memcmp(&a, &b, sizeof(TouchPoint)) == 0; }
bool sameRecord(const GestureEvent& a, const GestureEvent& b) { return std::memcmp(&a, &b, sizeof(GestureEvent)) == 0; }

class FetchTest : public ClientRegistryTest, public ::testing::WithParamInterface<FetchCase> {
protected:
    // One body for both kinds of record; the flag has to agree with the functions passed, as it
    // picks the table that is seeded and checked. It must return void because the ASSERT macros
    // leave it with a plain return.
    template <typename Record>
    void run(Record (*record)(std::int32_t), std::uint32_t (*fetch)(QXWindow, Record*, std::uint32_t),
             std::uint32_t (*count)(QXWindow), bool gestures) {
        const FetchCase& c = GetParam();
        const os::WindowHandle window = makeWindow();
        const Entry queued{c.queued, {}, {}};
        // The other table gets no entry and is expected to have none afterwards, so a fetch that
        // registers the window for the other kind fails here.
        put(window, gestures ? Tables{std::nullopt, queued} : Tables{queued, std::nullopt});

        Record array[arrayLength];
        std::memset(array, sentinel, sizeof(array));
        // A wrong count ends the test here, before the loops rely on it. With 1 to 5 queued and a
        // maximum of 2, elements 0 and 1 must be records 1 and 2, and elements 2 to 7 must be
        // untouched.
        ASSERT_EQ(fetch(qxWindow(window), array, c.maximum), c.copied.size());
        for (std::size_t i = 0; i < c.copied.size(); ++i) {
            EXPECT_TRUE(sameRecord(array[i], record(c.copied[i]))) << "element " << i;
        }
        for (std::size_t i = c.copied.size(); i < arrayLength; ++i) {
            EXPECT_TRUE(isSentinel(array[i])) << "element " << i << " was written";
        }
        const Entry left{c.left, {}, {}};
        expectTables(window, gestures ? Tables{std::nullopt, left} : Tables{left, std::nullopt});
        // Comes after expectTables because counting registers a window that has no entry, and so
        // could hide one that the fetch had removed.
        EXPECT_EQ(count(qxWindow(window)), c.left.size());
    }
};

TEST_P(FetchTest, Touches) { run<TouchPoint>(&touchRecord, &qxTouchGetTouches, &qxTouchGetTouchCount, false); }

TEST_P(FetchTest, Gestures) { run<GestureEvent>(&gestureRecord, &qxTouchGetGestures, &qxTouchGetGestureCount, true); }

INSTANTIATE_TEST_SUITE_P(Maximums, FetchTest, ::testing::ValuesIn(fetchCases),
                         [](const ::testing::TestParamInfo<FetchCase>& tested) { return tested.param.name; });

TEST_F(ClientRegistryTest, RecordsAreCopiedAsSixWordsEachWithNothingBeyondTheCount) {
    const os::WindowHandle window = makeWindow();
    {
        manager.clients.publishReport([&](ClientEntries& entries) {
            auto& touches = entries.touch[window].queue;
            // The values sit at the edges: a negative coordinate, and ticks that run up to
            // 0xFFFFFFFF and on to 0x10 past the wrap. They must come out unchanged.
            touches.push_back(TouchPoint{-5, 7, 0x00010004u, 1, TOUCH_DOWN, 0xFFFFFFF0u});
            touches.push_back(TouchPoint{300, 200, 0x00010004u, 1, TOUCH_MOVE, 0xFFFFFFFFu});
            touches.push_back(TouchPoint{0, 0, 0x00010004u, 1, TOUCH_UP, 0x00000010u});
            auto& gestures = entries.gesture[window].queue;
            gestures.push_back(GestureEvent{12, 34, 2, GESTURE_BEGIN, GESTURE_IN_PLACE, 0.0f});
            gestures.push_back(GestureEvent{56, 78, 2, GESTURE_UPDATE, GESTURE_RIGHT, 2.0f});
            gestures.push_back(GestureEvent{90, 12, 2, GESTURE_END, GESTURE_DOWN_LEFT, -1.5f});
        });
    }
    // Room for five records of 24 bytes, 120 in all, aligned for the four-byte fields because it
    // is passed as an array of records.
    alignas(4) unsigned char bytes[24 * 5];

    std::memset(bytes, sentinel, sizeof(bytes));
    ASSERT_EQ(qxTouchGetTouches(qxWindow(window), reinterpret_cast<TouchPoint*>(bytes), 5), 3u);
    std::uint32_t words[18];
    std::memcpy(words, bytes, sizeof(words));
    // The expected words are plain numbers, not the enumerators, so that a changed enumerator
    // value fails too: down, move and up must be 1, 2 and 4. The x of -5 appears as 0xFFFFFFFB.
    EXPECT_EQ(std::vector<std::uint32_t>(words, words + 18),
              (std::vector<std::uint32_t>{0xFFFFFFFBu, 7, 0x00010004u, 1, 1, 0xFFFFFFF0u,  //
                                          300, 200, 0x00010004u, 1, 2, 0xFFFFFFFFu,        //
                                          0, 0, 0x00010004u, 1, 4, 0x00000010u}));
    // Three records fill 3 * 24 = 72 bytes; bytes 72 to 119 must still be the sentinel although
    // the caller allowed five records.
    for (std::size_t i = 72; i < sizeof(bytes); ++i) {
        ASSERT_EQ(bytes[i], sentinel) << "byte " << i;
    }

    // Filled afresh, so that what the touches left behind cannot pass for gesture data.
    std::memset(bytes, sentinel, sizeof(bytes));
    ASSERT_EQ(qxTouchGetGestures(qxWindow(window), reinterpret_cast<GestureEvent*>(bytes), 5), 3u);
    std::memcpy(words, bytes, sizeof(words));
    // The speeds are the single-precision patterns of 0.0, 2.0 and -1.5.
    EXPECT_EQ(std::vector<std::uint32_t>(words, words + 18),
              (std::vector<std::uint32_t>{12, 34, 2, 1, 1, 0x00000000u,  //
                                          56, 78, 2, 0, 4, 0x40000000u,  //
                                          90, 12, 2, 4, 13, 0xBFC00000u}));
    for (std::size_t i = 72; i < sizeof(bytes); ++i) {
        ASSERT_EQ(bytes[i], sentinel) << "byte " << i;
    }
}

// ------------------------------------------------------------ out of memory

TEST_F(ClientRegistryTest, RegisteringAnAbsentWindowWithoutMemoryFailsAndChangesNothing) {
    const os::WindowHandle window = makeWindow();
    const os::WindowHandle other = makeWindow(os::Rect{500, 500, 600, 600});
    const Tables otherTables{Entry{{1, 2}, {}, {}}, Entry{{3}, {3}, {3}}};
    put(other, otherTables);
    // Checked once allocations work again: a failing check allocates.
    bool registered[2];
    int refused[2];
    for (const bool gestures : {false, true}) {
        // Lives for one round of the loop, so allocations work again before anything is checked.
        // The flag also serves as index: false is 0, true is 1.
        const FailingAllocations noMemory(1000);
        registered[gestures] = qxTouchRegisterWindow(qxWindow(window), gestures);
        refused[gestures] = noMemory.refused();
    }
    EXPECT_FALSE(registered[0]);
    EXPECT_FALSE(registered[1]);
    // Shows that the library did ask for memory and was refused; without this, the false above
    // could have had another cause.
    EXPECT_GT(refused[0], 0);
    EXPECT_GT(refused[1], 0);
    expectTables(window, Tables{});
    expectTables(other, otherTables);
    EXPECT_EQ(entries(), 2u);
}

TEST_F(ClientRegistryTest, RegisteringAPresentWindowAgainNeedsNoMemory) {
    const os::WindowHandle window = makeWindow();
    put(window, Tables{Entry{{1, 2}, {}, {}}, Entry{{3}, {3}, {3}}});
    bool touches = false;
    bool gestures = false;
    // Starts at -1 so that the check for 0 passes only if the count was really read.
    int refused = -1;
    {
        const FailingAllocations noMemory(1000);
        touches = qxTouchRegisterWindow(qxWindow(window), false);
        gestures = qxTouchRegisterWindow(qxWindow(window), true);
        refused = noMemory.refused();
    }
    EXPECT_TRUE(touches);
    EXPECT_TRUE(gestures);
    // Registering again has to empty the present entry without a single allocation, so removing it
    // and inserting a new one would fail here.
    EXPECT_EQ(refused, 0);
    expectTables(window, Tables{none, none});
}

struct LookUpCall {
    const char* name;
    std::function<std::uint32_t(QXWindow)> call;
};
void PrintTo(const LookUpCall& c, std::ostream* out) { *out << c.name; }

// The calls that add an entry for a window they do not find. Two suites share the list: one takes
// the memory away, the other passes the null handle.
const LookUpCall lookUpCalls[] = {
    {"GetTouchCount", [](QXWindow w) { return qxTouchGetTouchCount(w); }},
    {"GetGestureCount", [](QXWindow w) { return qxTouchGetGestureCount(w); }},
    {"GetTouches",
     [](QXWindow w) {
         TouchPoint touches[4];
         return qxTouchGetTouches(w, touches, 4);
     }},
    {"GetGestures",
     [](QXWindow w) {
         GestureEvent gestures[4];
         return qxTouchGetGestures(w, gestures, 4);
     }},
    {"DefTouchProc",
     [](QXWindow w) {
         // The call returns nothing and the 0 is made up here, so for this case it is the checks
         // on the tables and on refused allocations that count.
         qxTouchDefTouchProc(w);
         return std::uint32_t{0};
     }},
    {"DefGestureProc",
     [](QXWindow w) {
         qxTouchDefGestureProc(w);
         return std::uint32_t{0};
     }},
};

class LookUpWithoutMemoryTest : public ClientRegistryTest, public ::testing::WithParamInterface<LookUpCall> {};

TEST_P(LookUpWithoutMemoryTest, OnAnAbsentWindowGivesZeroAndAddsNoEntry) {
    const os::WindowHandle window = makeWindow();
    // Held by reference because copying a std::function may allocate, and a refusal in the test's
    // own code must not be mistaken for one in the library.
    const auto& call = GetParam().call;
    std::uint32_t result = 0xFFFFFFFFu;
    int refused = 0;
    {
        const FailingAllocations noMemory(1000);
        result = call(qxWindow(window));
        refused = noMemory.refused();
    }
    EXPECT_EQ(result, 0u);
    // The look-up did try to add the window and met the failure, so the missing entry is not just
    // a call that never tried.
    EXPECT_GT(refused, 0);
    expectTables(window, Tables{});
    EXPECT_EQ(entries(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Calls, LookUpWithoutMemoryTest, ::testing::ValuesIn(lookUpCalls),
                         [](const ::testing::TestParamInfo<LookUpCall>& tested) { return tested.param.name; });

// The null handle is no window: nothing could ever be posted to it, and a
// post to it would land on the posting thread's own queue. A count for it,
// as qxTouchGetTouchCount(GetFocus()) makes one while no window has the
// focus, must not make a client of it.
class NullHandleTest : public ClientRegistryTest, public ::testing::WithParamInterface<LookUpCall> {};

TEST_P(NullHandleTest, GivesZeroAndAddsNoEntry) {
    EXPECT_EQ(GetParam().call(nullptr), 0u);
    // The second call would meet any entry the first had left. An empty entry would also give 0,
    // so the table checks below decide.
    EXPECT_EQ(GetParam().call(nullptr), 0u);
    expectTables(os::nullWindow, Tables{});
    EXPECT_EQ(entries(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Calls, NullHandleTest, ::testing::ValuesIn(lookUpCalls),
                         [](const ::testing::TestParamInfo<LookUpCall>& tested) { return tested.param.name; });

TEST_F(ClientRegistryTest, NullHandleCannotBeRegistered) {
    EXPECT_FALSE(qxTouchRegisterWindow(nullptr, false));
    EXPECT_FALSE(qxTouchRegisterWindow(nullptr, true));
    expectTables(os::nullWindow, Tables{});
    EXPECT_EQ(entries(), 0u);
    // Unregistering the null handle has nothing to remove and must leave the tables as they are.
    qxTouchUnregisterWindow(nullptr);
    EXPECT_EQ(entries(), 0u);
}

// -------------------------------------------------------------- concurrency

TEST_F(ClientRegistryTest, ConcurrentFetchesNeitherLoseNorDuplicateRecords) {
    constexpr std::int32_t total = 10000;
    const os::WindowHandle window = makeWindow();
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), false));

    std::atomic<bool> appended{false};
    std::thread appender([&] {
        for (std::int32_t id = 1; id <= total; ++id) {
            // One publishReport call per record, so that the fetches can get in between the
            // appends.
            manager.clients.publishReport(
                [&](ClientEntries& entries) { entries.touch[window].queue.push_back(touchRecord(id)); });
        }
        appended.store(true);
    });
    // Each fetcher stops once both together have as many records as were
    // appended (so that duplicates cannot keep it going), or at the first
    // empty fetch after the last append.
    std::atomic<std::int32_t> fetched{0};
    auto fetchAll = [&](std::vector<std::int32_t>& received) {
        // 10000 is 7 * 1428 + 4, so not every fetch can fill the array: short fetches are covered
        // as well as full ones.
        TouchPoint touches[7];
        while (fetched.load() < total) {
            // Must be read before the fetch. Read afterwards, the appender could add its last
            // records and set the flag between an empty fetch and the read, and the fetcher would
            // leave with records still queued.
            const bool last = appended.load();
            const std::uint32_t n = qxTouchGetTouches(qxWindow(window), touches, 7);
            for (std::uint32_t i = 0; i < n; ++i) {
                ASSERT_TRUE(sameRecord(touches[i], touchRecord(touches[i].contactId)));
                received.push_back(touches[i].contactId);
            }
            fetched.fetch_add(static_cast<std::int32_t>(n));
            if (n == 0 && last) {
                return;
            }
        }
    };
    // Each fetcher fills a vector of its own, so these need no lock; they are read only after the
    // joins.
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
    std::thread fetcherA([&] { fetchAll(first); });
    std::thread fetcherB([&] { fetchAll(second); });
    appender.join();
    fetcherA.join();
    fetcherB.join();

    // Each fetcher sees its records oldest first; together they have each once.
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    EXPECT_TRUE(std::is_sorted(second.begin(), second.end()));
    std::vector<bool> seen(total + 1, false);
    std::size_t duplicates = 0;
    for (const auto* received : {&first, &second}) {
        for (auto id : *received) {
            // The range is checked first because the id is used as an index. Ids start at 1, so
            // seen has total + 1 places and place 0 stays unused.
            ASSERT_GE(id, 1);
            ASSERT_LE(id, total);
            if (seen[static_cast<std::size_t>(id)]) ++duplicates;
            seen[static_cast<std::size_t>(id)] = true;
        }
    }
    EXPECT_EQ(duplicates, 0u);
    // With every id in range and no duplicates, a sum of 10000 means that each id arrived exactly
    // once.
    EXPECT_EQ(first.size() + second.size(), static_cast<std::size_t>(total));
    EXPECT_EQ(qxTouchGetTouchCount(qxWindow(window)), 0u);
}

}  // namespace
