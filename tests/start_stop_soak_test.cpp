// Many start/stop cycles while reports arrive and clients fetch: each stop
// must give back everything its start took.
#include "scenario/catalogue.h"
#include "test_support.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using qxtest::DesktopTest;
using qxtest::qxWindow;
using scenario::Contact;
using scenario::Layout;

// A sanitized build runs each cycle many times slower; fewer cycles there
// keep the suite inside CI's time, the plain build runs the full 10^4.
constexpr int cycles = qxtest::sanitized ? 2000 : 10000;

class StartStopSoakTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        scenario::addMonitors(scenario::singleMonitor());
        devices.push_back(desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device));
        devices.push_back(desktop.plugDevice(scenario::digitizerNamed("panel0596").device));
        windows.push_back(makeWindow(os::Rect{0, 0, 960, 1080}));
        windows.push_back(makeWindow(os::Rect{960, 0, 1920, 1080}));
    }

    std::vector<os::DeviceHandle> devices;
    std::vector<os::WindowHandle> windows;
};

TEST_F(StartStopSoakTest, CyclesWithReportsAndClientsLeaveNothingBehind) {
    // The manager keeps the handle of its last thread, ended, until the next
    // start; every other handle the cycles open must be closed.
    auto handlesOfOthers = [] {
        return sim::desktop().openKernelHandles() - (touchManager().input().thread().isValid() ? 1u : 0u);
    };
    const std::size_t handlesBefore = handlesOfOthers();
    std::atomic<bool> done{false};
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};
    std::atomic<std::uint64_t> reportsTaken{0};
    std::atomic<std::uint64_t> recordsFetched{0};
    std::atomic<std::uint64_t> visits{0};

    // Strokes of both families, one over each window, across every start and stop.
    std::thread feeder([&] {
        for (std::uint32_t i = 0; !done.load(); ++i) {
            if (hold.load()) {
                holding = true;
                while (hold.load() && !done.load()) std::this_thread::yield();
                holding = false;
            }
            const bool touching = i % 12 != 11;
            const auto x = static_cast<std::int32_t>(200 + (i % 12) * 20);
            const scenario::Bytes report0EEF =
                scenario::encodeReport0EEF({Contact{0, touching, scenario::rawForPixel(Layout::report0EEF, 1920, x),
                                                    scenario::rawForPixel(Layout::report0EEF, 1080, 500)}});
            const scenario::Bytes report0596 = scenario::encodeReport0596(
                19, {Contact{1, touching, scenario::rawForPixel(Layout::report0596Id19, 1920, 960 + x),
                             scenario::rawForPixel(Layout::report0596Id19, 1080, 500)}});
            if (desktop.sendReport(devices[0], report0EEF)) ++reportsTaken;
            if (desktop.sendReport(devices[1], report0596)) ++reportsTaken;
            // Now and then a third panel comes, touches and goes before its
            // finger lifts: arrivals, removals and the ups made for them
            // meet starts and stops too.
            if (i % 64 == 0) {
                const os::DeviceHandle visitor = desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
                if (desktop.sendReport(visitor, report0EEF)) ++reportsTaken;
                desktop.unplugDevice(visitor);
                ++visits;
            }
            std::this_thread::yield();
        }
    });
    // A stop empties the tables, so each client registers its window again
    // and again, for touches and gestures, and fetches both.
    std::vector<std::thread> clients;
    for (os::WindowHandle window : windows) {
        clients.emplace_back([&, window] {
            const QXWindow w = qxWindow(window);
            TouchPoint touches[64];
            GestureEvent gestures[64];
            while (!done.load()) {
                qxTouchRegisterWindow(w, false);
                qxTouchRegisterWindow(w, true);
                for (int i = 0; i < 8 && !done.load(); ++i) {
                    std::uint64_t n = qxTouchGetTouchCount(w) > 0 ? qxTouchGetTouches(w, touches, 64) : 0;
                    n += qxTouchGetGestures(w, gestures, 64);
                    recordsFetched += n;
                    std::this_thread::yield();
                }
            }
        });
    }

    int started = 0;
    int stoppedFoundEnded = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        if (qxTouchInitialize()) ++started;
        // Now and then reports get in before the stop, and the feeder holds
        // back until the thread has processed them: under a sanitizer the
        // thread would never catch up with it otherwise.
        if (cycle % 16 == 0) {
            const std::uint64_t target = reportsTaken.load() + 8;
            while (reportsTaken.load() < target) std::this_thread::yield();
            hold = true;
            while (!holding.load()) std::this_thread::yield();
            EXPECT_TRUE(desktop.waitUntilIdle());
            hold = false;
            while (holding.load()) std::this_thread::yield();
        }
        if (qxTouchDeinitialize()) ++stoppedFoundEnded;
    }
    done = true;
    feeder.join();
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(started, cycles);
    EXPECT_EQ(stoppedFoundEnded, cycles);

    struct Left {
        const char* what;
        std::size_t after;
        std::size_t before;
    };
    const Left left[] = {
        {"kernel handles", handlesOfOthers(), handlesBefore},
        {"registry keys", desktop.openRegistryKeys(), 0},
        {"raw-input blocks", desktop.liveRawInputBlocks(), 0},
        {"module references", static_cast<std::size_t>(desktop.moduleReferences()), 0},
        {"input windows", desktop.windowsOfClass(L"TEST_M_TOUCH").size(), 0},
        {"input window classes", desktop.classIsRegistered(L"TEST_M_TOUCH") ? 1u : 0u, 0},
    };
    for (const Left& l : left) {
        SCOPED_TRACE(l.what);
        EXPECT_EQ(l.after, l.before);
    }
    EXPECT_GT(visits.load(), 0u);
    std::printf(
        "[ soak     ] %d cycles, %llu reports taken, %llu panels plugged and unplugged, %llu records fetched; "
        "other handles %zu -> %zu, registry keys %zu, raw-input blocks %zu, module references %d\n",
        cycles, static_cast<unsigned long long>(reportsTaken.load()), static_cast<unsigned long long>(visits.load()),
        static_cast<unsigned long long>(recordsFetched.load()), handlesBefore, handlesOfOthers(),
        desktop.openRegistryKeys(), desktop.liveRawInputBlocks(), desktop.moduleReferences());
}

}  // namespace
