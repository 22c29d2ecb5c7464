// The input thread processes a stream of reports of both digitizer families
// while client threads call every exported function on their own windows and
// on each other's. The windows that stay registered throughout must get what
// the same stream gives with no client threads: every record once, in order,
// each report that queued one notified. Run under the thread sanitizer it
// also shows the calls free of data races.
#include "scenario/catalogue.h"
#include "test_support.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using qxtest::DesktopTest;
using qxtest::qxWindow;
using scenario::Bytes;
using scenario::Contact;
using scenario::Layout;

using TouchKey = std::tuple<std::int32_t, std::int32_t, std::uint32_t, std::int32_t, std::int32_t, std::uint32_t>;
using GestureKey = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, float>;

// The panel a touch came from, by its part in the stream: a panel plugged
// in for one stroke gets a new handle in each run, and counts as one.
std::uint32_t panel0EEFValue = 0;
std::uint32_t panel0596Value = 0;
std::uint32_t panelOf(std::uint32_t device) {
    return device == panel0EEFValue ? 1u : device == panel0596Value ? 2u : 3u;
}

TouchKey keyOf(const TouchPoint& t) { return {t.x, t.y, panelOf(t.device), t.contactId, t.state, t.tick}; }
GestureKey keyOf(const GestureEvent& g) { return {g.x, g.y, g.contactId, g.phase, g.code, g.speed}; }

// Where two record sequences part, or "" when they are the same.
template <class Key>
std::string firstDifference(const std::vector<Key>& expected, const std::vector<Key>& actual) {
    const std::size_t common = std::min(expected.size(), actual.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (expected[i] != actual[i]) return "records differ from index " + std::to_string(i);
    }
    if (expected.size() != actual.size()) {
        return "expected " + std::to_string(expected.size()) + " records, fetched " + std::to_string(actual.size());
    }
    return "";
}

// One report of the stream, sent at its tick; or the plug or unplug of the
// panel that comes for one stroke, whose reports have no device until it is
// plugged in.
struct Step {
    enum Kind { report, plug, unplug };
    os::DeviceHandle device;
    Bytes bytes;
    std::uint32_t tick;
    Kind kind = report;
};

// Sends one step; the visiting panel's handle is kept in `visitor`.
bool perform(sim::CQXDesktop& desktop, const Step& step, os::DeviceHandle& visitor) {
    switch (step.kind) {
        case Step::plug: visitor = desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device); return true;
        case Step::unplug: desktop.unplugDevice(visitor); return true;
        case Step::report:
            return desktop.sendReport(step.device == os::DeviceHandle{} ? visitor : step.device, step.bytes);
    }
    return false;
}

// The screen (one 1920 x 1080 monitor) in regions, each a window: the
// stable ones along the top, one window of each client thread along the
// bottom. A stroke stays inside its region, so that what the stable windows
// get does not hang on which client windows are registered at the moment.
constexpr int stableRegions = 3;
constexpr int clientThreads = 4;
constexpr int regions = stableRegions + clientThreads;

os::Rect regionRect(int region) {
    if (region < stableRegions) return os::Rect{region * 640, 0, region * 640 + 640, 540};
    const int i = region - stableRegions;
    return os::Rect{i * 480, 540, i * 480 + 480, 1080};
}

// Directions a stroke takes, pixels per sample.
constexpr std::array<std::array<int, 2>, 6> directions{{{8, 0}, {-8, 0}, {0, 8}, {0, -8}, {6, 6}, {-6, -6}}};
constexpr int samplesPerStroke = 10;

// Rounds of two strokes per device at once (contact numbers 0 and 1), the
// two devices' reports interleaved, the vendor-0x0596 panel changing its
// report layout from round to round.
std::vector<Step> buildStream(os::DeviceHandle panel0EEF, os::DeviceHandle panel0596, int rounds) {
    const std::array<Layout, 3> layouts0596{Layout::report0596Id16, Layout::report0596Id19, Layout::report0596Id22};
    std::vector<Step> steps;
    std::uint32_t tick = 5000;
    for (int round = 0; round < rounds; ++round) {
        // Every twelfth round a third panel is plugged in, strokes over a
        // client's window and is unplugged before its finger lifts: the up
        // the library makes for it reaches every touch window, the stable
        // ones included.
        if (round % 12 == 0) {
            const os::Rect r = regionRect(stableRegions + (round / 12) % clientThreads);
            steps.push_back(Step{os::DeviceHandle{}, {}, tick, Step::plug});
            for (int sample = 0; sample < 3; ++sample) {
                const int x = (r.left + r.right) / 2 + 8 * sample;
                const int y = (r.top + r.bottom) / 2;
                steps.push_back(
                    Step{os::DeviceHandle{},
                         scenario::encodeReport(Layout::report0EEF,
                                                {Contact{0, true, scenario::rawForPixel(Layout::report0EEF, 1920, x),
                                                         scenario::rawForPixel(Layout::report0EEF, 1080, y)}}),
                         tick});
                tick += 7;
            }
            steps.push_back(Step{os::DeviceHandle{}, {}, tick, Step::unplug});
            tick += 7;
        }
        for (int sample = 0; sample <= samplesPerStroke; ++sample) {
            for (int d = 0; d < 2; ++d) {
                const Layout layout = d == 0 ? Layout::report0EEF : layouts0596[round % 3];
                std::vector<Contact> contacts;
                for (std::uint8_t number = 0; number < 2; ++number) {
                    const int region = (round + d * 3 + number * 2) % regions;
                    const auto& dir = directions[(round + d + number) % directions.size()];
                    const os::Rect r = regionRect(region);
                    const int step = sample < samplesPerStroke ? sample : samplesPerStroke - 1;
                    const int x = (r.left + r.right) / 2 + dir[0] * step;
                    const int y = (r.top + r.bottom) / 2 + dir[1] * step;
                    contacts.push_back(Contact{number, sample < samplesPerStroke,
                                               scenario::rawForPixel(layout, 1920, x),
                                               scenario::rawForPixel(layout, 1080, y)});
                }
                steps.push_back(Step{d == 0 ? panel0EEF : panel0596, scenario::encodeReport(layout, contacts), tick});
                tick += 7;
            }
        }
    }
    return steps;
}

// What one stable window got: its records in fetch order and its posts.
struct Received {
    std::vector<TouchKey> touches;
    std::vector<GestureKey> gestures;
    std::size_t touchPosts = 0;
    std::size_t gesturePosts = 0;
};

// A small, fixed pseudo-random sequence per thread, so that runs differ only
// in how the threads interleave.
struct Lcg {
    std::uint32_t state;
    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

class ConcurrencyStressTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        scenario::addMonitors(scenario::singleMonitor());
        panel0EEF = desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
        panel0596 = desktop.plugDevice(scenario::digitizerNamed("panel0596").device);
        panel0EEFValue = os::handleValue(panel0EEF);
        panel0596Value = os::handleValue(panel0596);
        for (int region = 0; region < regions; ++region) windows[region] = makeWindow(regionRect(region));
    }

    // Stable windows: the first for touches, the second for gestures, the
    // third for both.
    void registerStable() {
        ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(windows[0]), false));
        ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(windows[1]), true));
        ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(windows[2]), false));
        ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(windows[2]), true));
    }

    void countPosts(std::array<Received, stableRegions>& received) const {
        for (const sim::PostedMessage& m : desktop.postedMessages()) {
            for (int region = 0; region < stableRegions; ++region) {
                if (m.window != windows[region]) continue;
                EXPECT_TRUE(m.delivered);
                if (m.message == QXM_TOUCHDATA) ++received[region].touchPosts;
                if (m.message == QXM_GESTUREDATA) ++received[region].gesturePosts;
            }
        }
    }

    // Fetches whatever is left on a stable window.
    void drain(int region, Received& into) const {
        TouchPoint touches[256];
        GestureEvent gestures[256];
        for (std::uint32_t n; (n = qxTouchGetTouches(qxWindow(windows[region]), touches, 256)) > 0;) {
            for (std::uint32_t i = 0; i < n; ++i) into.touches.push_back(keyOf(touches[i]));
        }
        for (std::uint32_t n; (n = qxTouchGetGestures(qxWindow(windows[region]), gestures, 256)) > 0;) {
            for (std::uint32_t i = 0; i < n; ++i) into.gestures.push_back(keyOf(gestures[i]));
        }
    }

    os::DeviceHandle panel0EEF{};
    os::DeviceHandle panel0596{};
    std::array<os::WindowHandle, regions> windows{};
};

// Ends the process when the run does not finish: a deadlock must fail the
// test, not hang the suite until CI gives up on it.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds bound)
        : thread_([this, bound] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!cv_.wait_for(lock, bound, [this] { return done_; })) {
                  std::fprintf(stderr, "concurrency stress: no end after %lld s, deadlocked\n",
                               static_cast<long long>(bound.count()));
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

bool validTouch(const TouchPoint& t) {
    return (t.state == TOUCH_DOWN || t.state == TOUCH_MOVE || t.state == TOUCH_UP) && t.contactId >= 1 &&
           t.contactId <= 256;
}
bool validGesture(const GestureEvent& g) {
    return (g.phase == GESTURE_BEGIN || g.phase == GESTURE_UPDATE || g.phase == GESTURE_END) &&
           g.code >= GESTURE_IN_PLACE && g.code <= GESTURE_DOWN_LEFT && g.speed >= 0.0f;
}

TEST_F(ConcurrencyStressTest, StableWindowsGetEveryRecordOnceInOrderWhileClientsCallEverything) {
    const Watchdog watchdog(std::chrono::seconds(240));
    const std::vector<Step> stream = buildStream(panel0EEF, panel0596, 120);

    // The stream alone.
    std::array<Received, stableRegions> expected{};
    registerStable();
    startLibrary();
    desktop.clearPostedMessages();
    os::DeviceHandle visitor{};
    for (const Step& step : stream) {
        desktop.setTickCount(step.tick);
        ASSERT_TRUE(perform(desktop, step, visitor));
        ASSERT_TRUE(desktop.waitUntilIdle());
    }
    for (int region = 0; region < stableRegions; ++region) drain(region, expected[region]);
    countPosts(expected);
    ASSERT_TRUE(qxTouchDeinitialize());

    // What the stream must give, so that a stream that gives little cannot
    // pass: touches, gestures, touch posts, gesture posts per stable window.
    struct Figures {
        const char* what;
        std::size_t touches, gestures, touchPosts, gesturePosts;
    };
    const Figures figures[stableRegions] = {
        // 69 strokes of 10 samples over it, 240 reports of 2 ups each, and
        // the up of each of the 10 visiting panel's strokes, posted alone.
        {"touch window", 1180, 0, 940, 0},
        // 68 and 69 strokes, each a begin and an end, posted with its up.
        {"gesture window", 0, 136, 0, 68},
        {"window for both", 1180, 138, 940, 69},
    };
    for (int region = 0; region < stableRegions; ++region) {
        SCOPED_TRACE(figures[region].what);
        EXPECT_EQ(expected[region].touches.size(), figures[region].touches);
        EXPECT_EQ(expected[region].gestures.size(), figures[region].gestures);
        EXPECT_EQ(expected[region].touchPosts, figures[region].touchPosts);
        EXPECT_EQ(expected[region].gesturePosts, figures[region].gesturePosts);
    }

    // The same stream with the clients at work, and two windows off the
    // screen that only ups reach: one whose client stalled with its queue
    // all but full, so that the stream's later ups are refused, and one
    // destroyed halfway without unregistering, so that it is forgotten.
    desktop.clearPostedMessages();
    registerStable();
    const os::WindowHandle stalled = makeWindow(os::Rect{2000, 0, 2100, 100});
    const os::WindowHandle doomed = makeWindow(os::Rect{2000, 200, 2100, 300});
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(stalled), false));
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(doomed), false));
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(doomed), true));
    startLibrary();
    {
        touchManager().clients().publishReport([&](ClientEntries& entries) {
            auto& queue = entries.touch.at(stalled).queue;
            for (int i = 0; i < 2 * QXTOUCH_QUEUE_LIMIT - 100; ++i)
                queue.push_back(TouchPoint{0, 0, 0, 1, TOUCH_MOVE, 0});
        });
    }
    std::atomic<bool> streamDone{false};
    std::atomic<int> sendFailures{0};
    std::atomic<int> idleTimeouts{0};
    std::atomic<int> destroyFailures{0};
    std::atomic<int> malformed{0};
    std::atomic<int> nullFetchesThatCopied{0};
    std::atomic<std::uint64_t> clientCalls{0};

    std::array<Received, stableRegions> fetched{};
    std::vector<std::thread> threads;
    // One collector per stable queue, in batches of changing size; nobody
    // else removes records from these windows.
    for (int region = 0; region < stableRegions; ++region) {
        const bool touches = region != 1;
        const bool gestures = region != 0;
        threads.emplace_back([&, region, touches, gestures] {
            const QXWindow w = qxWindow(windows[region]);
            const std::uint32_t batches[] = {1, 5, 2, 64, 3, 1000};
            std::vector<TouchPoint> touchBuffer(1000);
            std::vector<GestureEvent> gestureBuffer(1000);
            for (std::size_t i = 0; !streamDone.load(); ++i) {
                const std::uint32_t batch = batches[i % 6];
                if (touches && qxTouchGetTouchCount(w) > 0) {
                    const std::uint32_t n = qxTouchGetTouches(w, touchBuffer.data(), batch);
                    for (std::uint32_t k = 0; k < n; ++k) fetched[region].touches.push_back(keyOf(touchBuffer[k]));
                }
                if (gestures) {
                    const std::uint32_t n = qxTouchGetGestures(w, gestureBuffer.data(), batch);
                    for (std::uint32_t k = 0; k < n; ++k) fetched[region].gestures.push_back(keyOf(gestureBuffer[k]));
                }
                std::this_thread::yield();
            }
        });
    }
    // Clients: each owns one bottom window and calls on it, on its
    // neighbour's, and (only calls that remove nothing) on the stable ones.
    for (int c = 0; c < clientThreads; ++c) {
        threads.emplace_back([&, c] {
            Lcg random{static_cast<std::uint32_t>(c) * 7919u + 17u};
            const QXWindow own = qxWindow(windows[stableRegions + c]);
            const QXWindow neighbour = qxWindow(windows[stableRegions + (c + 1) % clientThreads]);
            TouchPoint touches[512];
            GestureEvent gestures[512];
            std::uint64_t calls = 0;
            while (!streamDone.load()) {
                const std::uint32_t r = random.next();
                const QXWindow mine = (r & 0x100) != 0 ? own : neighbour;
                // Counting or fetching on a window registers it in that
                // table, so the stable windows get only the calls of their
                // own kind: touch calls on 0 and 2, gesture calls on 1 and 2.
                const QXWindow anyForTouches = (r & 0x200) != 0 ? mine : qxWindow(windows[(r >> 12) % 2 == 0 ? 0 : 2]);
                const QXWindow anyForGestures = (r & 0x200) != 0 ? mine : qxWindow(windows[(r >> 12) % 2 == 0 ? 1 : 2]);
                const std::uint32_t small = 1 + (r >> 16) % 3;
                std::uint32_t n = 0;
                switch (r % 14) {
                    case 0: qxTouchRegisterWindow(own, false); break;
                    case 1: qxTouchRegisterWindow(own, true); break;
                    case 2: qxTouchUnregisterWindow(own); break;
                    case 3: qxTouchUnregisterWindow(neighbour); break;
                    case 4: qxTouchGetTouchCount(anyForTouches); break;
                    case 5: qxTouchGetGestureCount(anyForGestures); break;
                    case 6: n = qxTouchGetTouches(mine, touches, small); break;
                    case 7: n = qxTouchGetGestures(mine, gestures, small); break;
                    case 8: n = qxTouchGetTouches(mine, touches, 512); break;
                    case 9: n = qxTouchGetGestures(mine, gestures, 512); break;
                    case 10: qxTouchDefTouchProc(mine); break;
                    case 11: qxTouchDefGestureProc(mine); break;
                    case 12:
                        if (qxTouchGetTouches(anyForTouches, nullptr, 512) != 0) ++nullFetchesThatCopied;
                        break;
                    default:
                        if (qxTouchGetGestures(anyForGestures, nullptr, 512) != 0) ++nullFetchesThatCopied;
                        break;
                }
                const std::uint32_t kind = r % 14;
                for (std::uint32_t k = 0; k < n; ++k) {
                    if (kind == 6 || kind == 8 ? !validTouch(touches[k]) : !validGesture(gestures[k])) ++malformed;
                }
                ++calls;
                if (calls % 8 == 0) std::this_thread::yield();
            }
            clientCalls += calls;
        });
    }
    // The feeder: one report at a time, each processed before the next is
    // sent, so that every record carries the tick it has in the run alone.
    std::thread feeder([&] {
        os::DeviceHandle visiting{};
        for (const Step& step : stream) {
            if (&step == &stream[stream.size() / 2] && !os::destroyWindow(doomed)) ++destroyFailures;
            desktop.setTickCount(step.tick);
            if (!perform(desktop, step, visiting)) ++sendFailures;
            if (!desktop.waitUntilIdle(30000)) ++idleTimeouts;
        }
        streamDone = true;
    });
    feeder.join();
    for (std::thread& t : threads) t.join();
    for (int region = 0; region < stableRegions; ++region) drain(region, fetched[region]);
    countPosts(fetched);

    {
        touchManager().clients().publishReport([&](ClientEntries& entries) {
            EXPECT_EQ(entries.touch.at(stalled).queue.size(), 2u * QXTOUCH_QUEUE_LIMIT);
            EXPECT_EQ(entries.touch.count(doomed), 0u);
            EXPECT_EQ(entries.gesture.count(doomed), 0u);
        });
    }
    EXPECT_EQ(destroyFailures.load(), 0);
    EXPECT_EQ(sendFailures.load(), 0);
    EXPECT_EQ(idleTimeouts.load(), 0);
    EXPECT_EQ(malformed.load(), 0);
    EXPECT_EQ(nullFetchesThatCopied.load(), 0);
    std::size_t expectedRecords = 0;
    std::size_t fetchedRecords = 0;
    for (int region = 0; region < stableRegions; ++region) {
        SCOPED_TRACE(figures[region].what);
        EXPECT_EQ(firstDifference(expected[region].touches, fetched[region].touches), "");
        EXPECT_EQ(firstDifference(expected[region].gestures, fetched[region].gestures), "");
        EXPECT_EQ(fetched[region].touchPosts, expected[region].touchPosts);
        EXPECT_EQ(fetched[region].gesturePosts, expected[region].gesturePosts);
        expectedRecords += expected[region].touches.size() + expected[region].gestures.size();
        fetchedRecords += fetched[region].touches.size() + fetched[region].gestures.size();
    }

    // Any window left with records, the clients' included, was posted for them.
    const std::vector<sim::PostedMessage> posts = desktop.postedMessages();
    auto posted = [&](os::WindowHandle w, std::uint32_t message) {
        for (const sim::PostedMessage& m : posts) {
            if (m.window == w && m.message == message && m.delivered) return true;
        }
        return false;
    };
    for (int region = stableRegions; region < regions; ++region) {
        SCOPED_TRACE("client window " + std::to_string(region - stableRegions));
        if (qxTouchGetTouchCount(qxWindow(windows[region])) > 0) {
            EXPECT_TRUE(posted(windows[region], QXM_TOUCHDATA));
        }
        if (qxTouchGetGestureCount(qxWindow(windows[region])) > 0) {
            EXPECT_TRUE(posted(windows[region], QXM_GESTUREDATA));
        }
    }
    std::printf("[ stress   ] %zu reports, %llu client calls; records expected %zu, fetched %zu, lost %zu\n",
                stream.size(), static_cast<unsigned long long>(clientCalls.load()), expectedRecords, fetchedRecords,
                expectedRecords >= fetchedRecords ? expectedRecords - fetchedRecords : 0);
}

// Clients fetching as fast as they can while reports of four contacts each
// arrive over their window: every fetch takes whole reports, four records
// of one tick, however the fetches fall between the input thread's steps.
TEST_F(ConcurrencyStressTest, FetchesWhileReportsArriveTakeWholeReports) {
    const Watchdog watchdog(std::chrono::seconds(240));
    constexpr int contacts = 4;
    constexpr int rounds = 60;
    constexpr int movesPerRound = 8;
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(windows[0]), false));
    startLibrary();

    std::atomic<bool> sending{true};
    std::atomic<std::size_t> fetched{0};
    std::vector<std::string> faults[clientThreads];
    std::vector<std::thread> clients;
    for (int c = 0; c < clientThreads; ++c) {
        clients.emplace_back([&, c] {
            TouchPoint records[64];
            // Once the reports have stopped, a client drains until a fetch
            // finds nothing: a client starved while the reports arrived may
            // wake to many of them still queued.
            for (bool drained = false; !drained;) {
                const bool stopped = !sending.load();
                const std::uint32_t n = qxTouchGetTouches(qxWindow(windows[0]), records, 64);
                drained = stopped && n == 0;
                fetched += n;
                if (n % contacts != 0) faults[c].push_back(std::to_string(n) + " records in one fetch");
                for (std::uint32_t i = 0; i + 1 < n; ++i) {
                    if (i % contacts != contacts - 1 && records[i + 1].tick != records[i].tick) {
                        faults[c].push_back("a report's records of two ticks");
                    }
                }
            }
        });
    }
    std::uint32_t tick = 7000;
    for (int round = 0; round < rounds; ++round) {
        for (int sample = 0; sample <= movesPerRound + 1; ++sample) {
            std::vector<Contact> slots;
            for (std::uint8_t number = 0; number < contacts; ++number) {
                const int x = 100 + 100 * number + 4 * sample;
                const int y = 100 + 10 * (round % 20) + 4 * sample;
                slots.push_back(Contact{number, sample <= movesPerRound,
                                        scenario::rawForPixel(Layout::report0EEF, 1920, x),
                                        scenario::rawForPixel(Layout::report0EEF, 1080, y)});
            }
            // The tick changes only while the input thread is idle, so that
            // the records of one report share it.
            desktop.setTickCount(tick++);
            ASSERT_TRUE(desktop.sendReport(panel0EEF, scenario::encodeReport(Layout::report0EEF, slots)));
            ASSERT_TRUE(desktop.waitUntilIdle());
        }
    }
    sending = false;
    for (std::thread& client : clients) client.join();
    for (int c = 0; c < clientThreads; ++c) {
        EXPECT_EQ(faults[c], std::vector<std::string>{}) << "client " << c;
    }
    EXPECT_EQ(fetched.load(), std::size_t{rounds * (movesPerRound + 2) * contacts});
}

// Starts and stops from eight threads at once, each with a window it
// registers and counts on while the library may be starting or stopping
// under it. Every call returns as one of a sequence of single calls would:
// a start creates a thread or finds one, a stop that follows a start of its
// own finds a thread to wait for, and no two input threads ever share the
// tables: every start writes its device report whole.
TEST_F(ConcurrencyStressTest, StartsAndStopsFromEightThreadsBehaveAsSomeOrderOfSingleCalls) {
    const Watchdog watchdog(std::chrono::seconds(240));
    constexpr int starters = 8;
    constexpr int cycles = 25;
    desktop.clearDebugOutput();
    std::atomic<int> refusedStarts{0};
    std::atomic<int> stopsWithoutThread{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < starters; ++t) {
        threads.emplace_back([&, t] {
            const QXWindow own = qxWindow(windows[t % regions]);
            for (int cycle = 0; cycle < cycles; ++cycle) {
                if (!qxTouchInitialize()) ++refusedStarts;
                qxTouchRegisterWindow(own, (cycle & 1) != 0);
                qxTouchGetTouchCount(own);
                if (!qxTouchDeinitialize()) ++stopsWithoutThread;
                if (cycle % 4 == t % 4) std::this_thread::yield();
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(refusedStarts.load(), 0);
    EXPECT_EQ(stopsWithoutThread.load(), 0);
    EXPECT_TRUE(qxTouchDeinitialize());
    EXPECT_TRUE(desktop.windowsOfClass(L"TEST_M_TOUCH").empty());
    EXPECT_FALSE(desktop.classIsRegistered(L"TEST_M_TOUCH"));
    EXPECT_EQ(desktop.moduleReferences(), 0);
    EXPECT_FALSE(touchManager().input().isStarted());

    const std::vector<std::string> report{
        "Found 2 digitizers.\n",
        "1. vendor: 3823, product: 29184, monitor: \\\\.\\DISPLAY1(0,0,1920,1080), orientation: 0 primary\n",
        "2. vendor: 1430, product: 1280, monitor: \\\\.\\DISPLAY1(0,0,1920,1080), orientation: 0 primary\n",
    };
    const std::vector<std::string> lines = desktop.debugOutput();
    ASSERT_FALSE(lines.empty()) << "no input thread ever ran";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i], report[i % report.size()]) << "line " << i;
    }
    EXPECT_EQ(lines.size() % report.size(), 0u);
}

}  // namespace
