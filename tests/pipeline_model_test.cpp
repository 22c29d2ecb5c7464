// The whole pipeline against a model written on its own: seeded random strokes
// of several digitizers go through the real input thread on the simulated
// desktop, and every record and every notification that the library delivers
// is compared with what the model, fed the same report bytes and ticks,
// says it must deliver.
//
// The model (pipeline_model.h) shares no code with the library; the strokes
// (pipeline_strokes.h) are seeded, so that a run is the same every time.
#include "pipeline_model.h"

#include "pipeline_strokes.h"
#include "scenario/catalogue.h"
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using pipeline_model::bytes0596;
using pipeline_model::bytes0EEF;
using pipeline_model::Desk;
using pipeline_model::desks;
using pipeline_model::isPanelLayout;
using pipeline_model::Model;
using pipeline_model::nextSlots;
using pipeline_model::panelReports;
using pipeline_model::Player;
using pipeline_model::Post;
using pipeline_model::Queued;
using pipeline_model::Random;
using pipeline_model::Screen;
using pipeline_model::WindowRow;
using pipeline_model::windowRows;
using qxtest::DesktopTest;
using qxtest::qxWindow;
using scenario::Bytes;

// ----------------------------------------------------------------- the run

std::string describe(const TouchPoint& t) {
    char text[128];
    std::snprintf(text, sizeof(text), "{x %d y %d device %#x id %d state %d tick %u}", t.x, t.y, t.device, t.contactId,
                  t.state, t.tick);
    return text;
}

std::string describe(const GestureEvent& g) {
    char text[128];
    // Nine significant digits tell two different finite floats apart, so a pair of speeds that
    // `same` rejects over the last bit of the mantissa also prints as two different numbers.
    std::snprintf(text, sizeof(text), "{x %d y %d id %d phase %d code %d speed %.9g}", g.x, g.y, g.contactId, g.phase,
                  g.code, static_cast<double>(g.speed));
    return text;
}

bool same(const TouchPoint& a, const TouchPoint& b) {
    return a.x == b.x && a.y == b.y && a.device == b.device && a.contactId == b.contactId && a.state == b.state &&
           a.tick == b.tick;
}

bool same(const GestureEvent& a, const GestureEvent& b) {
    // Speeds are compared by their bits, not by value or within a tolerance: 0.0 and -0.0 count as
    // different, and a NaN equals one with the same bits. The model's arithmetic therefore has to
    // match the library's to the last bit.
    std::uint32_t bitsA = 0;
    std::uint32_t bitsB = 0;
    std::memcpy(&bitsA, &a.speed, sizeof(bitsA));
    std::memcpy(&bitsB, &b.speed, sizeof(bitsB));
    return a.x == b.x && a.y == b.y && a.contactId == b.contactId && a.phase == b.phase && a.code == b.code &&
           bitsA == bitsB;
}

struct RunCase {
    const char* desk;
    std::uint32_t seed;
    std::uint32_t firstTick;
    int reports;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RunCase; without it a failing case would be printed as raw bytes.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.desk << " seed " << c.seed; }

// A row index means the same window in `windowRows()`, `windows` and `handles`. The exported
// functions are called with the entry from `windows`, the model with the one from `handles`.
class PipelineModelTest : public DesktopTest, public ::testing::WithParamInterface<RunCase> {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        const RunCase& run = GetParam();
        for (const Desk& d : desks()) {
            if (std::string(d.name) == run.desk) desk = &d;
        }
        // The assertion leaves SetUp here when no desk has the name that the case asks for; the
        // next line would otherwise follow a null pointer.
        ASSERT_NE(desk, nullptr);
        for (const sim::MonitorSpec& m : desk->monitors) desktop.addMonitor(m);

        const std::vector<WindowRow>& rows = windowRows();
        for (const WindowRow& row : rows) {
            sim::WindowSpec spec;
            spec.style = (row.visible ? os::wsVisible : 0u) | (row.parent >= 0 ? os::wsChild : 0u);
            spec.rect = row.rect;
            spec.client = row.client;
            // A parent has to stand in an earlier row than its children, because its handle is
            // read from the windows created so far.
            spec.parent = row.parent >= 0 ? windows[static_cast<std::size_t>(row.parent)] : os::nullWindow;
            windows.push_back(desktop.createWindow(spec));
            ASSERT_NE(windows.back(), os::nullWindow) << row.name;
            handles.push_back(os::handleValue(windows.back()));
        }
        model = std::make_unique<Model>(rows, handles);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A window for both roles is registered twice, once per role: false stands for
            // touches, true for gestures.
            if (rows[i].touches) qxTouchRegisterWindow(qxWindow(windows[i]), false);
            if (rows[i].gestures) qxTouchRegisterWindow(qxWindow(windows[i]), true);
        }

        for (const scenario::Digitizer& d : scenario::catalogue()) {
            const os::DeviceHandle device = desktop.plugDevice(d.device);
            // The placeholder layout for a digitizer that lists none is not a panel layout, so
            // `sendOne` picks that player's encoder by family instead.
            players.push_back(Player{device,
                                     d.name,
                                     d.family,
                                     d.layouts.empty() ? scenario::Layout::report0EEF : d.layouts.front(),
                                     {},
                                     {}});
            const auto screen = desk->screens.find(d.name);
            // A digitizer that the desk does not place gets an empty screen with orientation 0, so
            // the model knows every device that `sendOne` may pass to it.
            model->addDigitizer(os::handleValue(device), d.family,
                                screen != desk->screens.end() ? screen->second : Screen{{0, 0, 0, 0}, 0});
            if (desk->registryNames0EEF && d.family == Family0EEF) {
                std::string path = d.device.name;
                // The device name has to contain "HID": `find` would otherwise give npos, and
                // `substr` throws on that. The characters are then widened one by one, which is
                // right for ASCII names.
                path = path.substr(path.find("HID"));
                desktop.setRegistryString(os::hkeyLocalMachine, L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon",
                                          L"1 " + std::wstring(path.begin(), path.end()), L"");
            }
        }
        startLibrary();
        // Each report is judged by the posts made since the last clearing, so messages from the
        // setup must not be left for the first one.
        desktop.clearPostedMessages();
    }

    std::string nameOf(std::uint32_t window) const {
        for (std::size_t i = 0; i < handles.size(); ++i) {
            if (handles[i] == window) return windowRows()[i].name;
        }
        char text[16];
        std::snprintf(text, sizeof(text), "%#x", window);
        return text;
    }

    void disagree(const std::string& what) {
        // All disagreements are counted but only the first 12 are printed, as one early slip can
        // bring hundreds after it. The failure is not fatal, so the run goes on and the test's
        // last check gives the total.
        ++disagreements;
        if (disagreements <= 12) ADD_FAILURE() << GetParam().desk << " seed " << GetParam().seed << ": " << what;
    }

    std::string reportText(int index) const {
        // `sendOne` adds one line to the log per report, before anything is compared, so report n
        // stands at `log[n]`.
        if (index < 0 || static_cast<std::size_t>(index) >= log.size()) return "";
        return "\n  report " + std::to_string(index) + ": " + log[static_cast<std::size_t>(index)];
    }

    // Fetches up to `maximum` touches of the window through the exported
    // function and compares them with the model's oldest ones.
    void compareTouches(std::size_t row, std::uint32_t maximum) {
        // `touches` looks the window up with `at`, which throws for a window the model has no
        // queue for; callers keep rows in `unregistered` away from here.
        auto& expected = model->touches(handles[row]);
        const std::uint32_t count = qxTouchGetTouchCount(qxWindow(windows[row]));
        if (count != expected.size()) {
            disagree(std::string(windowRows()[row].name) + ": " + std::to_string(count) +
                     " touches queued, the model has " + std::to_string(expected.size()) +
                     (expected.empty() ? "" : reportText(expected.back().report)));
        }
        // The buffer is never empty, so `data()` points at real storage even with nothing queued:
        // a count of 0 gives 5 elements, a count of 3 gives 7. The fetch below asks for at most
        // `count` of them.
        std::vector<TouchPoint> got(std::max<std::size_t>(count, 1) + 4);
        const std::uint32_t n = qxTouchGetTouches(qxWindow(windows[row]), got.data(), std::min(maximum, count));
        // Records are paired by position. One that is missing on either side shifts the pairs
        // after it, and each shifted pair may be reported until a full fetch brings the queues
        // level again.
        for (std::uint32_t i = 0; i < n; ++i) {
            if (expected.empty()) {
                disagree(std::string(windowRows()[row].name) + ": touch " + describe(got[i]) +
                         " that the model has not");
                continue;
            }
            // A copy, since `pop_front` destroys the element and the messages below still need the
            // record and its report number.
            const Queued<TouchPoint> e = expected.front();
            expected.pop_front();
            if (!same(got[i], e.record)) {
                disagree(std::string(windowRows()[row].name) + ": touch " + describe(got[i]) + ", the model says " +
                         describe(e.record) + reportText(e.report));
            }
        }
        // After a fetch of everything the model's queue is empty too, so
        // that one disagreement is not reported again and again.
        if (n == count) expected.clear();
    }

    void compareGestures(std::size_t row, std::uint32_t maximum) {
        auto& expected = model->gestures(handles[row]);
        const std::uint32_t count = qxTouchGetGestureCount(qxWindow(windows[row]));
        if (count != expected.size()) {
            disagree(std::string(windowRows()[row].name) + ": " + std::to_string(count) +
                     " gestures queued, the model has " + std::to_string(expected.size()) +
                     (expected.empty() ? "" : reportText(expected.back().report)));
        }
        std::vector<GestureEvent> got(std::max<std::size_t>(count, 1) + 4);
        const std::uint32_t n = qxTouchGetGestures(qxWindow(windows[row]), got.data(), std::min(maximum, count));
        for (std::uint32_t i = 0; i < n; ++i) {
            if (expected.empty()) {
                disagree(std::string(windowRows()[row].name) + ": gesture " + describe(got[i]) +
                         " that the model has not");
                continue;
            }
            const Queued<GestureEvent> e = expected.front();
            expected.pop_front();
            if (!same(got[i], e.record)) {
                disagree(std::string(windowRows()[row].name) + ": gesture " + describe(got[i]) + ", the model says " +
                         describe(e.record) + reportText(e.report));
            }
        }
        // This holds for a count of 0 too: n is then 0, and whatever the model still had is
        // dropped after being reported once.
        if (n == count) expected.clear();
    }

    void compareEverything() {
        for (std::size_t row = 0; row < windowRows().size(); ++row) {
            // Asking an unregistered window's count would register it.
            if (unregistered.count(row) != 0) continue;
            if (windowRows()[row].touches) compareTouches(row, 0xFFFFFFFFu);
            if (windowRows()[row].gestures) compareGestures(row, 0xFFFFFFFFu);
        }
    }

    // What a client might do between two reports.
    void clientTurn(Random& random) {
        const std::size_t row = static_cast<std::size_t>(random.between(0, static_cast<int>(windowRows().size()) - 1));
        const WindowRow& w = windowRows()[row];
        // The coin is tossed only for a window with both roles. With one role the choice is fixed
        // and no random number is drawn.
        const bool gestures = w.gestures && (!w.touches || random.chance(0.5));
        if (!w.touches && !w.gestures) return;
        const QXWindow window = qxWindow(windows[row]);
        // The bands below: 0 to 24 compares all queues, 25 to 39 fetches a few records, 40 to 42
        // calls a default procedure, 43 registers again, 44 unregisters, and 45 to 99 does
        // nothing.
        const int action = random.between(0, 99);
        if (unregistered.count(row) != 0) {
            if (action < 50) {
                // Unregistering took both roles away, so both come back together. The destroyed
                // window's row can come through here as well, once the model has forgotten it.
                if (w.touches) qxTouchRegisterWindow(window, false);
                if (w.gestures) qxTouchRegisterWindow(window, true);
                if (w.touches) model->registerTouches(handles[row]);
                if (w.gestures) model->registerGestures(handles[row]);
                unregistered.erase(row);
            }
            return;
        }
        if (action < 25) {
            compareEverything();
        } else if (action < 40) {
            // A maximum of 0 to 4 often leaves records behind, so later fetches check that the
            // rest stayed in order on both sides.
            const auto maximum = static_cast<std::uint32_t>(random.between(0, 4));
            gestures ? compareGestures(row, maximum) : compareTouches(row, maximum);
        } else if (action < 43) {
            if (gestures) {
                qxTouchDefGestureProc(window);
                // Only the queue is emptied; the model keeps the window's open strokes and their
                // tracks, and those can still produce gestures.
                model->gestures(handles[row]).clear();
            } else {
                qxTouchDefTouchProc(window);
                model->touches(handles[row]).clear();
            }
        } else if (action < 44) {
            qxTouchRegisterWindow(window, gestures);
            // For gestures this replaces the whole entry, open strokes and tracks included, unlike
            // the clearing of the queue above. The window's other role is left as it was.
            gestures ? model->registerGestures(handles[row]) : model->registerTouches(handles[row]);
        } else if (action < 45) {
            qxTouchUnregisterWindow(window);
            model->unregister(handles[row]);
            unregistered.insert(row);
        }
    }

    void sendOne(Random& random, Player& player, std::uint32_t tick, int index) {
        Bytes bytes;
        // The rest of a frame, unless a new frame cuts in before it ends.
        if (!player.pending.empty() && random.chance(0.92)) {
            bytes = player.pending.front();
            player.pending.pop_front();
        } else if (isPanelLayout(player.layout)) {
            const std::vector<Bytes> reports = panelReports(random, player.layout, nextSlots(random, player));
            bytes = reports.front();
            // Assigning throws away what was left of the previous frame, which is how a new frame
            // cuts in. Of three reports, the first goes out now and two wait for this player's
            // later turns.
            player.pending.assign(reports.begin() + 1, reports.end());
        } else if (player.family == Family0EEF) {
            bytes = bytes0EEF(random, nextSlots(random, player));
        } else if (player.family == Family0596) {
            bytes = bytes0596(random, nextSlots(random, player));
        } else {
            bytes = scenario::encodeReport0EEF({{0, true, 0x0400, 0x0400}});
        }
        log.push_back(player.name + " tick " + std::to_string(tick) + ": " + scenario::hexOf(bytes));
        const std::vector<Post> expected = model->report(os::handleValue(player.device), bytes, tick, index);
        // A window forgotten is as good as unregistered: asking its count
        // would register it again.
        for (std::uint32_t w : model->forgotten()) {
            for (std::size_t row = 0; row < handles.size(); ++row) {
                if (handles[row] == w) unregistered.insert(row);
            }
        }
        // The clock is set before the report goes out, so that the library works with the tick the
        // model was given. Waiting for idle then lets the input thread finish before its posts are
        // read.
        desktop.setTickCount(tick);
        ASSERT_TRUE(desktop.sendReport(player.device, bytes));
        ASSERT_TRUE(desktop.waitUntilIdle());
        std::vector<Post> posted;
        for (const sim::PostedMessage& m : desktop.postedMessages()) {
            if (m.wParam != 0 || m.lParam != 0) disagree("a post with parameters" + reportText(index));
            posted.push_back(Post{os::handleValue(m.window), m.message});
        }
        desktop.clearPostedMessages();
        // The vectors are compared element by element, so the order and the number of posts count,
        // not just which windows were notified.
        if (posted != expected) {
            const auto text = [this](const std::vector<Post>& posts) {
                std::string s;
                for (const Post& p : posts)
                    s += " " + nameOf(p.window) +
                         (p.message == QXM_TOUCHDATA     ? ":touch"
                          : p.message == QXM_GESTUREDATA ? ":gesture"
                                                         : ":other");
                return s.empty() ? std::string(" nothing") : s;
            };
            disagree("posted" + text(posted) + ", the model says" + text(expected) + reportText(index));
        }
    }

    const Desk* desk = nullptr;
    std::vector<os::WindowHandle> windows;
    std::vector<std::uint32_t> handles;
    std::unique_ptr<Model> model;
    std::vector<Player> players;
    std::vector<std::string> log;
    std::set<std::size_t> unregistered;  // rows
    int disagreements = 0;
};

TEST_P(PipelineModelTest, LibraryDeliversWhatTheModelSays) {
    const RunCase& run = GetParam();
    // One generator drives the choice of player, the strokes, the bytes and the client's turns. An
    // added or removed draw anywhere changes the rest of the run for the same seed.
    Random random(run.seed);
    std::uint32_t tick = run.firstTick;
    std::size_t current = 0;
    for (int index = 0; index < run.reports; ++index) {
        // A digitizer tends to go on sending for a while, so that long
        // strokes grow; the other vendor's panel speaks up now and then.
        if (random.chance(0.15))
            current = static_cast<std::size_t>(random.between(0, static_cast<int>(players.size()) - 1));
        if (players[current].family == FamilyNone && random.chance(0.7)) {
            current = static_cast<std::size_t>(random.between(0, static_cast<int>(players.size()) - 1));
        }
        // Some reports arrive within the same millisecond.
        tick += random.chance(0.1) ? 0u : static_cast<std::uint32_t>(random.between(1, 16));
        // With 1500 reports this comes before report 750. The last row has to stay the window
        // meant for destruction, and neither side is told to unregister it.
        if (index == run.reports / 2) {
            const std::size_t doomed = windowRows().size() - 1;
            ASSERT_TRUE(os::destroyWindow(windows[doomed]));
            model->destroy(handles[doomed]);
        }
        sendOne(random, players[current], tick, index);
        // A failed ASSERT inside `sendOne` returns from that function alone, so the loop has to
        // stop itself.
        if (HasFatalFailure()) return;
        if (random.chance(0.3)) clientTurn(random);
    }
    compareEverything();
    EXPECT_EQ(disagreements, 0) << "disagreements in all (the first 12 are shown)";
}

// A tick step averages about 7.7 ms, so 1500 reports span some 11 seconds: a start at 0xFFFFF000
// wraps after 4096 ms, well within the run, and one at 0x7FFFFFFF crosses the sign bit at the
// first step.
const RunCase runs[] = {
    {"stacked", 1, 1000, 1500},
    {"stacked", 2, 5000, 1500},
    {"stacked", 20240611, 0xFFFFFF00u, 1500},  // the tick counter wraps during the run
    {"stackedTurned", 3, 1000, 1500},
    {"stackedTurned", 0xC0FFEE, 0xFFFFF000u, 1500},
    {"stackedTurned", 97, 123456, 1500},
    {"leftOfPrimary", 4, 1000, 1500},
    {"leftOfPrimary", 31337, 0xFFFFFFF0u, 1500},
    {"stacked", 8086, 40000, 1500},
    {"stackedTurned", 65521, 0x7FFFFFFFu, 1500},
    {"leftOfPrimary", 271828, 99, 1500},
    {"stacked", 314159, 0xFFFFFFFEu, 1500},
};

INSTANTIATE_TEST_SUITE_P(Seeds, PipelineModelTest, ::testing::ValuesIn(runs),
                         [](const ::testing::TestParamInfo<RunCase>& tested) {
                             // Desk and seed together must be unique, since GoogleTest refuses
                             // duplicate names. The seed is written in decimal: 0xC0FFEE gives
                             // stackedTurned_12648430.
                             return std::string(tested.param.desk) + "_" + std::to_string(tested.param.seed);
                         });

}  // namespace
