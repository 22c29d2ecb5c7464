// A client that fetches while a report is in hand sees it whole or not at
// all: the input thread routes, tracks and classifies every contact of a
// report in one hold of the library's lock, also a report carried over
// while another client held it. Each case starts a client's fetch
// on another thread while the input thread delivers one contact of a report,
// and lets the input thread go on only once that fetch has come to the lock
// (or, were the lock free, has returned): what the fetch then takes shows
// where the report stood.
#include "input_thread_fixture.h"
#include "pipeline/report_observer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using inputtest::InputThreadTest;
using inputtest::threeDown;
using inputtest::threeLifted;
using inputtest::touchScreen;

enum class Fetched { touches, gestures };

// While installed: at the delivery of contact `at` (from 1) of each report,
// fetches `what` of `window` on a thread of its own and waits until that
// call waits for the lock or has ended. Notes the lock hold each delivery
// ran in.
class FetchDuringReport final : public CQXReportObserver {
public:
    FetchDuringReport(std::size_t at_, Fetched what_, os::WindowHandle window_)
        : at(at_), what(what_), window(window_) {
        holds.reserve(16);
        observeReports(this);
    }
    ~FetchDuringReport() {
        observeReports(nullptr);
        if (client.joinable()) client.join();
    }
    FetchDuringReport(const FetchDuringReport&) = delete;
    FetchDuringReport& operator=(const FetchDuringReport&) = delete;

    void undecoded(os::DeviceHandle, UndecodedReport, std::uint32_t) noexcept override {}
    void parsed(os::DeviceHandle, const ReportSlots&) noexcept override { contactsSeen = 0; }
    void passedOver(os::DeviceHandle, const ContactSlot&) noexcept override {}
    void delivered(const DeliveredContact&) noexcept override {
        if (holds.size() < holds.capacity()) holds.push_back(sim::lockHoldOfThisThread());
        if (++contactsSeen != at || client.joinable()) return;
        client = std::thread([this] {
            const QXWindow w = qxtest::qxWindow(window);
            TouchPoint touches[16]{};
            GestureEvent gestures[16]{};
            taken = what == Fetched::touches ? qxTouchGetTouches(w, touches, 16) : qxTouchGetGestures(w, gestures, 16);
            ended = true;
        });
        while (!ended.load() && sim::threadsWaitingForSections() == 0) std::this_thread::yield();
    }

    // What the fetch took; waits for it.
    std::uint32_t takenByTheFetch() {
        if (client.joinable()) client.join();
        return taken;
    }

    std::vector<std::uint32_t> holds;

private:
    const std::size_t at;
    const Fetched what;
    const os::WindowHandle window;
    std::size_t contactsSeen = 0;
    std::thread client;
    std::atomic<bool> ended{false};
    std::uint32_t taken = 0;
};

struct WholeReport {
    const char* what;
    bool lifting;  // the report that lifts the three contacts, else the one that puts them down
    std::size_t at;
    Fetched fetched;
    std::uint32_t taken;
    // Sent while another client held the lock: carried, then published when
    // that client let go.
    bool carried = false;
};

void PrintTo(const WholeReport& c, std::ostream* out) { *out << c.what; }

class WholeReportTest : public InputThreadTest, public ::testing::WithParamInterface<WholeReport> {};

TEST_P(WholeReportTest, FetchDuringAReportTakesAllOfIt) {
    const WholeReport& c = GetParam();
    const os::WindowHandle window = screenWindow();
    ASSERT_TRUE(qxTouchRegisterWindow(qxtest::qxWindow(window), true));
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    if (c.lifting) {
        ASSERT_TRUE(desktop.sendReport(device, threeDown));
        ASSERT_TRUE(desktop.waitUntilIdle());
        qxTouchDefTouchProc(qxtest::qxWindow(window));
    }
    FetchDuringReport fetch(c.at, c.fetched, window);
    {
        std::optional<qxtest::HeldElsewhere> other;
        if (c.carried) other.emplace(manager.clients);
        ASSERT_TRUE(desktop.sendReport(device, c.lifting ? threeLifted : threeDown));
        if (c.carried) {
            ASSERT_TRUE(desktop.waitUntilIdle());
            ASSERT_EQ(manager.input.carried.size(), 1u);
            ASSERT_TRUE(fetch.holds.empty());
        }
    }
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(fetch.takenByTheFetch(), c.taken);
    // Every contact of the report in one hold of the lock.
    ASSERT_EQ(fetch.holds.size(), 3u);
    EXPECT_NE(fetch.holds[0], 0u) << "delivered with the lock held";
    EXPECT_EQ(fetch.holds, std::vector<std::uint32_t>(3, fetch.holds[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeReportTest,
    ::testing::Values(WholeReport{"touches at the first of three downs", false, 1, Fetched::touches, 3},
                      WholeReport{"touches at the last of three downs", false, 3, Fetched::touches, 3},
                      WholeReport{"touches at the second of three ups", true, 2, Fetched::touches, 3},
                      // The strokes are classified in the same hold, after the last contact.
                      WholeReport{"gestures at the first of three ups", true, 1, Fetched::gestures, 6},
                      WholeReport{"gestures at the last of three ups", true, 3, Fetched::gestures, 6},
                      WholeReport{"touches at the second of three carried ups", true, 2, Fetched::touches, 3, true},
                      WholeReport{"gestures at the first of three carried ups", true, 1, Fetched::gestures, 6, true}),
    qxtest::nameFromWhat<WholeReport>);

}  // namespace
