// A client that holds the library's lock never makes the input thread wait:
// the reports that come meanwhile are carried over and go out, in their
// order and each whole, when the client lets go, though the panel has gone
// silent; should the client's wake not come, the input window's timer brings
// them out. Only a store full of carried reports makes the thread wait, so
// that nothing is lost.
#include "input_thread_fixture.h"
#include "pipeline/carried_passes.h"

#include <cstdint>
#include <vector>

namespace {

using inputtest::InputThreadTest;
using inputtest::touchScreen;
using qxtest::HeldElsewhere;
using scenario::encodeReport0EEF;

// What a window fetched of each touch.
struct Fetched {
    std::int32_t state;
    std::int32_t x;
    std::int32_t y;
    std::uint32_t tick;
    bool operator==(const Fetched& o) const { return state == o.state && x == o.x && y == o.y && tick == o.tick; }
};
void PrintTo(const Fetched& f, std::ostream* out) {
    *out << '{' << f.state << ", " << f.x << ", " << f.y << ", tick " << f.tick << '}';
}

class CarriedReportsTest : public InputThreadTest {
protected:
    void SetUp() override {
        InputThreadTest::SetUp();
        desktop.setTickCount(5000);
        panel = desktop.plugDevice(touchScreen(0x0EEF, 1));
        startLibrary();
        window = screenWindow();
        desktop.clearPostedMessages();
    }
    // Contact 1 down at raw (x, 0x800), moved to x + 0x100, lifted there.
    void stroke(std::uint16_t x) {
        const auto moved = static_cast<std::uint16_t>(x + 0x100);
        for (const auto& report : {encodeReport0EEF({{0, true, x, 0x800}}), encodeReport0EEF({{0, true, moved, 0x800}}),
                                   encodeReport0EEF({{0, false, moved, 0x800}})}) {
            ASSERT_TRUE(desktop.sendReport(panel, report));
        }
    }
    std::vector<Fetched> fetch() {
        TouchPoint touches[128]{};
        const std::uint32_t n = qxTouchGetTouches(qxtest::qxWindow(window), touches, 128);
        std::vector<Fetched> fetched;
        for (std::uint32_t i = 0; i < n; ++i)
            fetched.push_back(Fetched{touches[i].state, touches[i].x, touches[i].y, touches[i].tick});
        return fetched;
    }
    std::size_t touchDataPosts() const {
        std::size_t posts = 0;
        for (const sim::PostedMessage& m : desktop.postedMessages())
            if (m.window == window && m.message == QXM_TOUCHDATA) ++posts;
        return posts;
    }
    os::DeviceHandle panel{};
    os::WindowHandle window{};
};

const std::vector<Fetched> oneStroke{
    {TOUCH_DOWN, 480, 540, 5000}, {TOUCH_MOVE, 600, 540, 5000}, {TOUCH_UP, 600, 540, 5000}};

TEST_F(CarriedReportsTest, ReportsDuringAClientsHoldGoOutWhenItLetsGo) {
    HeldElsewhere client(manager.clients);
    stroke(0x400);
    // The input thread has handled every report and waits for the next one,
    // not for the lock.
    ASSERT_TRUE(desktop.waitUntilIdle(2000));
    EXPECT_EQ(sim::threadsWaitingForSections(), 0u);
    EXPECT_EQ(manager.input.carried.size(), 3u);
    EXPECT_EQ(touchDataPosts(), 0u);
    client.release();
    // No report comes after the up: the client's letting go wakes the thread.
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_TRUE(manager.input.carried.empty());
    EXPECT_EQ(fetch(), oneStroke);
    EXPECT_EQ(touchDataPosts(), 3u) << "one notification per report, as without the hold";
}

TEST_F(CarriedReportsTest, WithoutTheWakeTheTimerBringsThemOut) {
    HeldElsewhere client(manager.clients);
    stroke(0x400);
    ASSERT_TRUE(desktop.waitUntilIdle(2000));
    desktop.arm(sim::Fault::postMessage);
    client.release();
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(manager.input.carried.size(), 3u) << "the wake's post failed";
    desktop.advanceTickCount(9);
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(manager.input.carried.size(), 3u);
    desktop.advanceTickCount(1);
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_TRUE(manager.input.carried.empty());
    EXPECT_FALSE(manager.input.owedTimerSet);
    // The records keep the ticks they were decoded at.
    EXPECT_EQ(fetch(), oneStroke);
}

TEST_F(CarriedReportsTest, TheNextReportTakesTheCarriedOnesOutBeforeItself) {
    {
        HeldElsewhere client(manager.clients);
        stroke(0x400);
        ASSERT_TRUE(desktop.waitUntilIdle(2000));
        desktop.arm(sim::Fault::postMessage);
    }
    ASSERT_TRUE(desktop.waitUntilIdle());
    ASSERT_EQ(manager.input.carried.size(), 3u);
    desktop.advanceTickCount(2);
    stroke(0x800);
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_TRUE(manager.input.carried.empty());
    std::vector<Fetched> both = oneStroke;
    for (const Fetched& f :
         std::vector<Fetched>{{TOUCH_DOWN, 960, 540, 5002}, {TOUCH_MOVE, 1080, 540, 5002}, {TOUCH_UP, 1080, 540, 5002}})
        both.push_back(f);
    EXPECT_EQ(fetch(), both);
}

TEST_F(CarriedReportsTest, AFullStoreWaitsForTheClientAndLosesNothing) {
    HeldElsewhere client(manager.clients);
    const std::size_t reports = CQXCarriedPasses::mostPasses + 2;
    std::vector<Fetched> expected;
    for (std::size_t i = 0; i < reports; ++i) {
        const bool last = i + 1 == reports;
        const auto x = static_cast<std::uint16_t>(0x100 + 0x10 * i);
        ASSERT_TRUE(desktop.sendReport(panel, encodeReport0EEF({{0, !last, x, 0x800}})));
    }
    // The report after the store's last waits for the lock, the one after it
    // on the queue.
    while (sim::threadsWaitingForSections() == 0) std::this_thread::yield();
    EXPECT_EQ(manager.input.carried.size(), CQXCarriedPasses::mostPasses);
    client.release();
    ASSERT_TRUE(desktop.waitUntilIdle());
    const std::vector<Fetched> fetched = fetch();
    ASSERT_EQ(fetched.size(), reports);
    EXPECT_EQ(fetched.front(), (Fetched{TOUCH_DOWN, 120, 540, 5000}));
    EXPECT_EQ(fetched[1], (Fetched{TOUCH_MOVE, 127, 540, 5000}));
    EXPECT_EQ(fetched.back(), (Fetched{TOUCH_UP, 607, 540, 5000}));
    EXPECT_EQ(touchDataPosts(), reports);
}

TEST_F(CarriedReportsTest, AnUnpluggedPanelsUpsAndTheNewListAreCarriedLikeAReport) {
    ASSERT_TRUE(desktop.sendReport(panel, encodeReport0EEF({{0, true, 0x400, 0x800}})));
    ASSERT_TRUE(desktop.waitUntilIdle());
    {
        HeldElsewhere client(manager.clients);
        desktop.advanceTickCount(3);
        desktop.unplugDevice(panel);
        ASSERT_TRUE(desktop.waitUntilIdle(2000));
        EXPECT_EQ(manager.input.carried.size(), 1u);
        EXPECT_TRUE(manager.input.digitizersOwed) << "the list without the panel waits too";
    }
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_FALSE(manager.input.digitizersOwed);
    EXPECT_EQ(qxTouchGetDigitizers(nullptr, 0), 0u);
    EXPECT_EQ(fetch(), (std::vector<Fetched>{{TOUCH_DOWN, 480, 540, 5000}, {TOUCH_UP, 480, 540, 5003}}));
}

}  // namespace
