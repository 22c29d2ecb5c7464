// A panel plugged in, touched with ten fingers and unplugged again, over and
// over, as a flaky cable or a dock used every day does it: each replug brings
// a new device handle, and nothing kept for the handles that went may grow
// the application for as long as it runs.
#include "scenario/catalogue.h"
#include "scenario/desktop_upkeep.h"
#include "scenario/process_figures.h"
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;
using qxtest::qxWindow;

struct ReplugCase {
    const char* what;
    bool gestures;  // the window is registered for gestures, else for touches
};

class ReplugMemoryTest : public DesktopTest, public ::testing::WithParamInterface<ReplugCase> {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        scenario::addMonitors(scenario::singleMonitor());
        window = makeWindow(os::Rect{0, 0, 1920, 1080});
        scenario::adoptWindow(window);
        startLibrary();
        ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), GetParam().gestures));
        // Ten fingers across the screen in one report.
        std::vector<scenario::Contact> fingers;
        for (std::uint8_t n = 0; n < 10; ++n) {
            fingers.push_back(scenario::Contact{n, true, static_cast<std::uint16_t>(200 + 360 * n), 0x0800});
        }
        tenDown = scenario::encodeFrame(scenario::Layout::report0EEF, fingers);
    }

    // Plug, ten fingers down, unplug (their ups come with the removal), each
    // step taken by the input thread before the next; the window's thread
    // reads its messages and fetches what it was given, as an application's
    // does, and the desktop's logs are let go of.
    void replug(int cycles) {
        const sim::DeviceSpec& panel = scenario::digitizerNamed("panel0EEF").device;
        TouchPoint touches[64];
        GestureEvent gestures[64];
        for (int i = 0; i < cycles; ++i) {
            const os::DeviceHandle device = desktop.plugDevice(panel);
            ASSERT_TRUE(desktop.waitUntilIdle());
            ASSERT_TRUE(desktop.sendReports(device, tenDown));
            ASSERT_TRUE(desktop.waitUntilIdle());
            desktop.unplugDevice(device);
            ASSERT_TRUE(desktop.waitUntilIdle());
            // A fetch of the other kind would register the window for it.
            const QXWindow w = qxWindow(window);
            if (GetParam().gestures) {
                while (qxTouchGetGestures(w, gestures, 64) != 0) {
                }
            } else {
                while (qxTouchGetTouches(w, touches, 64) != 0) {
                }
            }
            scenario::drainMessages();
            scenario::clearDesktopLogs();
        }
    }

    os::WindowHandle window{};
    std::vector<scenario::Bytes> tenDown;
};

// 10,000 replugs; QXTOUCH_REPLUG_CYCLES gives another count for a
// measurement by hand (more than the thousand of the warm-up).
int totalCycles() {
    const char* set = std::getenv("QXTOUCH_REPLUG_CYCLES");
    return set != nullptr ? std::atoi(set) : 10000;
}

TEST_P(ReplugMemoryTest, TenThousandReplugsKeepTheHeapWhereAThousandLeftIt) {
    // By the thousandth cycle whatever is kept for reuse has its size.
    constexpr int warmUp = 1000;
    const int total = totalCycles();
    ASSERT_GT(total, warmUp);
    replug(warmUp);
    const std::size_t warm = scenario::heapInUse();
    replug(total - warmUp);
    const std::size_t after = scenario::heapInUse();
    const double growth = static_cast<double>(after) - static_cast<double>(warm);
    std::printf("[ heap     ] %s: %zu bytes after %d cycles, %zu after %d: %+.0f bytes, %+.3f KB per cycle\n",
                GetParam().what, warm, warmUp, after, total, growth, growth / 1024.0 / (total - warmUp));
    EXPECT_LE(after, warm + 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Windows, ReplugMemoryTest,
                         ::testing::Values(ReplugCase{"over a touch window", false},
                                           ReplugCase{"over a gesture window", true}),
                         qxtest::nameFromWhat<ReplugCase>);

}  // namespace
