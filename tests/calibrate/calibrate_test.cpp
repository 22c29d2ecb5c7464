// qxtouch-calibrate on the simulated desktop, in-process: taps through a
// distorted panel at each target it shows, then the configuration it
// writes; --reset; Escape; no panel; the machine's part refused.
#include "calibration_session.h"
#include "command.h"
#include "platform/sim/desktop.h"
#include "scenario/catalogue.h"
#include "scenario/reports.h"
#include "targets.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The panel's device path with every backslash turned into '#', since a backslash separates
// registry keys: \\?\HID becomes ##?#HID. The Match value holds the path unchanged.
const std::wstring entryKey =
    L"Software\\qxtouch\\Digitizers\\##?#HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-"
    L"001111000030}";

// The status starts at -1, which no test expects, so a run that never stored its result cannot
// pass for a success or a refusal.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A panel that reports x mirrored and shifted and y squeezed: raw =
// (1.01 - x, 0.95 y + 0.02) in normalised units.
void distorted(double x, double y, double& rawX, double& rawY) {
    // The calibration has to find the inverse: x = 1.01 - rawX and y = (rawY - 0.02) / 0.95, about
    // 1.0526 rawY - 0.0211. An x below 0.01 would give a raw value above 1, beyond the full scale;
    // the points used here stay clear of that.
    rawX = 1.01 - x;
    rawY = 0.95 * y + 0.02;
}

// The registry value's text, or "(none)".
std::wstring valueOf(os::RegistryKey root, const std::wstring& path, const wchar_t* name) {
    // A missing key, a missing value, a failed query and a type other than REG_SZ all give
    // "(none)", so a test can check for absence with one comparison. The key is closed before the
    // result is judged, so no return leaves it open.
    os::RegistryKey key{};
    if (os::regOpenKeyExW(root, path.c_str(), 0, os::keyRead, &key) != 0) return L"(none)";
    std::uint8_t data[1024];
    std::uint32_t size = sizeof data;
    std::uint32_t type = 0;
    const std::int32_t result = os::regQueryValueExW(key, name, &type, data, &size);
    os::regCloseKey(key);
    if (result != 0 || type != os::regSz) return L"(none)";
    std::wstring text;
    // Joins two bytes to a UTF-16 unit, the low one first: 4D 00 gives 'M'. An odd last byte is
    // ignored, and the terminators stored with the text are then taken off so that it compares
    // equal to a literal.
    for (std::uint32_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

// Runs the command against a simulated desktop with a window, a panel and a registry. The tests
// that need input go through calibrateWith, which keeps the command on its own thread while the
// test's thread sends taps or keys; the others call runCommand directly.
class CalibrateTest : public qxtest::DesktopTest {
protected:
    // Two monitors side by side and the vendor-0x0EEF panel.
    void SetUp() override {
        qxtest::DesktopTest::SetUp();
        scenario::addMonitors(scenario::sideBySideMonitors());
        panel = desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
    }

    // The command on a thread of its own, as a person runs it; `act` plays
    // the person once the window is up.
    template <typename Act>
    ToolRun calibrateWith(std::vector<const char*> arguments, Act act) {
        // The command reads its arguments as main would, with the program's name first, so callers
        // pass only the options.
        arguments.insert(arguments.begin(), "qxtouch-calibrate");
        ToolRun result;
        std::ostringstream out;
        std::ostringstream err;
        // The thread writes to result, out and err by reference. They must outlive it, and nothing
        // may read them before the join.
        std::thread command([&] {
            result.status =
                calibrate::runCommand(static_cast<int>(arguments.size()), arguments.data(), nullptr, out, err);
        });
        // Looks for the window up to 2000 times, 5 ms apart, so for about 10 seconds. If none
        // appears, act is skipped and the join waits for the command to end by itself.
        os::WindowHandle window = os::nullWindow;
        for (int i = 0; i < 2000 && window == os::nullWindow; ++i) {
            const auto windows = desktop.windowsOfClass(calibrate::calibrationWindowClass);
            if (!windows.empty())
                window = windows.front();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (window != os::nullWindow) {
            EXPECT_TRUE(desktop.waitUntilIdle());
            act(window);
        }
        command.join();
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    // A steady tap through the distorted panel on each target of the 5, and
    // the confirming one, on a monitor at `monitor`.
    void tapTargets(const os::Rect& monitor) {
        // The order matters: the command pairs each tap with the target it is showing, so the five
        // targets come first and the confirming point last.
        std::vector<os::Point> points = calibrate::targetPoints(monitor, 5);
        points.push_back(calibrate::confirmationPoint(monitor));
        const scenario::Layout layout = scenario::Layout::report0EEF;
        const double fullScale = scenario::layoutInfo(layout).fullScale;
        for (const os::Point& p : points) {
            double x = 0.0;
            double y = 0.0;
            // The placement is upright and uncalibrated, so x and y are the finger's true place on
            // the monitor as fractions. Only distorted() then brings in the panel's error: target
            // 1, at about (0.1, 0.1), is reported at about (0.91, 0.115).
            calibrate::normalisedOfPixel(ScreenPlacement{monitor, 0}, p, x, y);
            double rawX = 0.0;
            double rawY = 0.0;
            distorted(x, y, rawX, rawY);
            // One tap is several reports. Each is handled before the next is sent, so the command
            // sees a steady contact and has moved on to the next target before that one is tapped.
            for (const scenario::Bytes& report :
                 scenario::encodeTap(layout, 0, static_cast<std::uint16_t>(std::lround(rawX * fullScale)),
                                     static_cast<std::uint16_t>(std::lround(rawY * fullScale)))) {
                if (!desktop.sendReport(panel, report)) return;  // the window is gone
                EXPECT_TRUE(desktop.waitUntilIdle());
            }
        }
    }

    os::DeviceHandle panel{};
};

// The right one of the two monitors; right and bottom lie one past the last pixel, so it is 1920
// by 1080.
const os::Rect secondMonitor{1920, 0, 3840, 1080};

TEST_F(CalibrateTest, TapsThroughADistortedPanelWriteItsConfiguration) {
    // The monitor must be named here, because the panel would otherwise be calibrated for the one
    // at 0, 0.
    const ToolRun run =
        calibrateWith({"--monitor", "\\\\.\\DISPLAY2"}, [&](os::WindowHandle) { tapTargets(secondMonitor); });
    // Compared before the status is asserted, so a failed run also shows its message.
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(valueOf(os::hkeyCurrentUser, entryKey, L"Match"),
              L"\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    EXPECT_EQ(valueOf(os::hkeyCurrentUser, entryKey, L"Monitor"), L"\\\\.\\DISPLAY2");
    // The six numbers are a b c d e f of x' = a x + b y + c and y' = d x + e y + f. They differ a
    // little from the exact inverse of distorted(), 1.00990633 against 1.01, because the taps are
    // rounded to whole raw counts.
    EXPECT_EQ(valueOf(os::hkeyCurrentUser, entryKey, L"Calibration"), L"-1 0 1.00990633 0 1.05269923 -0.0211308674");
    // The confirming target 2496,756 is predicted at 2496.50,756.50 and yet 0.00 px away, since
    // the distance is taken from the middle of the pixel.
    EXPECT_EQ(
        run.out,
        "Calibrating \\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030} on "
        "\\\\.\\DISPLAY2(1920,0,3840,1080): touch each target; Escape cancels.\n"
        "target 1 at 2112,108: residual 0.00 px\n"
        "target 2 at 3648,108: residual 0.00 px\n"
        "target 3 at 3648,972: residual 0.00 px\n"
        "target 4 at 2112,972: residual 0.00 px\n"
        "target 5 at 2880,540: residual 0.00 px\n"
        "residual error 0.00 px root mean square\n"
        "confirming tap: target at 2496,756, the new calibration puts it at 2496.50,756.50 (0.00 px away)\n"
        "Wrote:\n"
        "   HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\"
        "##?#HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}\n"
        "      Match        REG_SZ  "
        "\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}\n"
        "      Monitor      REG_SZ  \\\\.\\DISPLAY2\n"
        "      Calibration  REG_SZ  -1 0 1.00990633 0 1.05269923 -0.0211308674\n"
        "A running library takes it within a second.\n");
}

// What the calibration is for: after it, the library puts a finger's
// stroke on the distorted panel under the finger. Without it the same
// reports land mirrored on the first monitor.
TEST_F(CalibrateTest, AfterTheCalibrationTheLibraryPutsAStrokeUnderTheFinger) {
    const os::WindowHandle window = makeWindow(secondMonitor);
    // One whole session of the library: register, start, stroke, fetch, shut down. It runs once
    // before and once after the calibration, and the second session starts anew with the
    // configuration written in between.
    const auto strokeLandsAt = [&] {
        EXPECT_TRUE(qxTouchRegisterWindow(qxtest::qxWindow(window), false));
        startLibrary();
        const os::Point finger[] = {{2100, 200}, {2500, 500}, {3000, 900}};
        const double fullScale = scenario::layoutInfo(scenario::Layout::report0EEF).fullScale;
        // Four reports from three points: the last one repeats the third point with the contact
        // flag false, which makes it the up.
        for (std::size_t i = 0; i <= 3; ++i) {
            const os::Point p = finger[i < 3 ? i : 2];
            double x = 0.0, y = 0.0, rawX = 0.0, rawY = 0.0;
            calibrate::normalisedOfPixel(ScreenPlacement{secondMonitor, 0}, p, x, y);
            // The last point, 3000,900, is about (0.563, 0.834) and is reported at about (0.447,
            // 0.812). Uncalibrated, that is pixel 858,877 of the first monitor, left of this
            // window, hence the 0 and the 877 expected of the first stroke.
            distorted(x, y, rawX, rawY);
            EXPECT_TRUE(desktop.sendReport(
                panel, scenario::encodeReport0EEF({{0, i < 3, static_cast<std::uint16_t>(std::lround(rawX * fullScale)),
                                                    static_cast<std::uint16_t>(std::lround(rawY * fullScale))}})));
            EXPECT_TRUE(desktop.waitUntilIdle());
        }
        TouchPoint touches[8]{};
        const std::uint32_t count = qxTouchGetTouches(qxtest::qxWindow(window), touches, 8);
        std::vector<std::vector<std::int32_t>> landed;
        for (std::uint32_t i = 0; i < count; ++i) landed.push_back({touches[i].x, touches[i].y, touches[i].state});
        // Without this the second call would not begin with a fresh start of the library.
        qxTouchDeinitialize();
        return landed;
    };
    // Before: the panel's own idea of where the finger is, mirrored and on
    // the first monitor, which this window does not cover; only the up,
    // which every touch window gets, arrives, held to the window's edge.
    EXPECT_EQ(strokeLandsAt(), (std::vector<std::vector<std::int32_t>>{{0, 877, TOUCH_UP}}));

    const ToolRun run =
        calibrateWith({"--monitor", "\\\\.\\DISPLAY2"}, [&](os::WindowHandle) { tapTargets(secondMonitor); });
    // Without a written calibration the second stroke would say nothing, so the test stops here.
    ASSERT_EQ(run.status, 0);
    // Positions are relative to the window, whose left edge is at 1920: 2100 becomes 180, while y
    // stays as it is because the top is 0.
    EXPECT_EQ(strokeLandsAt(),
              (std::vector<std::vector<std::int32_t>>{
                  {180, 200, TOUCH_DOWN}, {580, 500, TOUCH_MOVE}, {1080, 900, TOUCH_MOVE}, {1080, 900, TOUCH_UP}}));
}

TEST_F(CalibrateTest, ResetRemovesThePanelsEntry) {
    calibrateWith({}, [&](os::WindowHandle) { tapTargets(os::Rect{0, 0, 1920, 1080}); });
    // Makes sure there is an entry to remove; otherwise the reset below could pass without doing
    // anything.
    ASSERT_NE(valueOf(os::hkeyCurrentUser, entryKey, L"Match"), L"(none)");
    // The device is given in lower case although its path has VID_0EEF, so the match must ignore
    // case.
    const char* const reset[] = {"qxtouch-calibrate", "--reset", "--device", "vid_0eef"};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(calibrate::runCommand(4, reset, nullptr, out, err), 0);
    EXPECT_EQ(valueOf(os::hkeyCurrentUser, entryKey, L"Match"), L"(none)");
    EXPECT_EQ(out.str(), "Removed HKEY_CURRENT_USER\\" + std::string(entryKey.begin(), entryKey.end()) + ".\n");
    std::ostringstream again;
    // A second reset finds nothing and still returns 0: an absent entry is the state asked for,
    // not a failure.
    EXPECT_EQ(calibrate::runCommand(4, reset, nullptr, again, err), 0);
    EXPECT_EQ(again.str(), "No configuration to remove: HKEY_CURRENT_USER\\" +
                               std::string(entryKey.begin(), entryKey.end()) + " does not exist.\n");
}

TEST_F(CalibrateTest, EscapeWritesNothing) {
    // Escape is posted before any tap, while the first target is showing.
    const ToolRun run = calibrateWith(
        {}, [&](os::WindowHandle window) { os::postMessageW(window, calibrate::wmKeyDown, calibrate::vkEscape, 0); });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "qxtouch-calibrate: cancelled; nothing written\n");
    EXPECT_EQ(valueOf(os::hkeyCurrentUser, entryKey, L"Match"), L"(none)");
}

TEST_F(CalibrateTest, NoTouchScreenExitsOne) {
    // Unplugged before the command starts, so it ends without a window and can run on the test's
    // own thread.
    desktop.unplugDevice(panel);
    const char* const arguments[] = {"qxtouch-calibrate"};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(calibrate::runCommand(1, arguments, nullptr, out, err), 1);
    EXPECT_EQ(err.str(), "qxtouch-calibrate: no touch screen found\n");
}

// The preview on the monitor a calibration of the same choice would use:
// its window covers that monitor and shows the targets in order at each key,
// then the confirming one, and nothing is written.
TEST_F(CalibrateTest, PreviewShowsTheTargetScreensOnTheChosenMonitor) {
    struct Case {
        std::vector<const char*> arguments;
        os::Rect monitor;
        std::string lines;
    };
    // The targets lie at 10 and 90 per cent of each side, then in the middle: 192 and 1728 of
    // 1920, 108 and 972 of 1080. The confirming one is at 30 and 70 per cent, 576,756, away from
    // all five.
    const std::string display1 =
        "Preview on \\\\.\\DISPLAY1(0,0,1920,1080): a key shows the next target, Escape ends.\n"
        "target 1 of 5 at 192,108\n"
        "target 2 of 5 at 1728,108\n"
        "target 3 of 5 at 1728,972\n"
        "target 4 of 5 at 192,972\n"
        "target 5 of 5 at 960,540\n"
        "confirming target at 576,756\n"
        "6 screens shown.\n";
    // The same places with 1920, the left edge of the second monitor, added to each x.
    const std::string display2 =
        "Preview on \\\\.\\DISPLAY2(1920,0,3840,1080): a key shows the next target, Escape ends.\n"
        "target 1 of 5 at 2112,108\n"
        "target 2 of 5 at 3648,108\n"
        "target 3 of 5 at 3648,972\n"
        "target 4 of 5 at 2112,972\n"
        "target 5 of 5 at 2880,540\n"
        "confirming target at 2496,756\n"
        "6 screens shown.\n";
    const Case cases[] = {
        // The panel's monitor, as the library places it (the one at 0, 0).
        {{"--preview", "--preview-seconds", "0"}, os::Rect{0, 0, 1920, 1080}, display1},
        {{"--preview", "--preview-seconds", "0", "--device", "VID_0EEF"}, os::Rect{0, 0, 1920, 1080}, display1},
        {{"--preview", "--preview-seconds", "0", "--monitor", "\\\\.\\display2"}, secondMonitor, display2},
        // --monitor wins over the panel's own, as in a calibration.
        {{"--preview", "--preview-seconds", "0", "--device", "VID_0EEF", "--monitor", "\\\\.\\DISPLAY2"},
         secondMonitor,
         display2},
    };
    for (const Case& c : cases) {
        os::Rect covered{};
        const ToolRun run = calibrateWith(c.arguments, [&](os::WindowHandle window) {
            // Read while the window is up, since it is gone once calibrateWith returns.
            EXPECT_TRUE(os::getWindowRect(window, &covered));
            // Five keys lead from target 1 to the confirming target, and the sixth ends the
            // preview.
            for (int key = 0; key < 6; ++key) {
                os::postMessageW(window, calibrate::wmKeyDown, 0x20, 0);  // space
                EXPECT_TRUE(desktop.waitUntilIdle());
            }
        });
        // The last argument differs from case to case, so it tells which one failed.
        EXPECT_EQ(run.status, 0) << c.arguments.back();
        EXPECT_EQ(run.err, "") << c.arguments.back();
        EXPECT_EQ(run.out, c.lines) << c.arguments.back();
        EXPECT_EQ(covered.left, c.monitor.left);
        EXPECT_EQ(covered.top, c.monitor.top);
        EXPECT_EQ(covered.right, c.monitor.right);
        EXPECT_EQ(covered.bottom, c.monitor.bottom);
        EXPECT_EQ(valueOf(os::hkeyCurrentUser, entryKey, L"Match"), L"(none)");
        // The next case relies on this too: calibrateWith takes the first window of this class,
        // and one left over would be mistaken for its own.
        EXPECT_EQ(desktop.windowsOfClass(calibrate::calibrationWindowClass).size(), 0u);
    }
}

TEST_F(CalibrateTest, PreviewOfAPanelOrMonitorThatIsNotThereExitsOne) {
    struct Case {
        std::vector<const char*> arguments;
        std::string err;
    };
    // These go straight to runCommand, so each list carries the program's name itself. Neither the
    // device nor a third monitor is on the simulated desktop.
    const Case cases[] = {
        {{"qxtouch-calibrate", "--preview", "--device", "VID_0596"},
         "qxtouch-calibrate: no touch screen VID_0596; --list shows them\n"},
        {{"qxtouch-calibrate", "--preview", "--monitor", "\\\\.\\DISPLAY3"},
         "qxtouch-calibrate: no monitor \\\\.\\DISPLAY3\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(calibrate::runCommand(static_cast<int>(c.arguments.size()), c.arguments.data(), nullptr, out, err),
                  1);
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(out.str(), "");
    }
    // The refusal comes before any window is created.
    EXPECT_TRUE(desktop.windowsOfClass(calibrate::calibrationWindowClass).empty());
}

TEST_F(CalibrateTest, TheMachinesPartRefusedAsksForAnElevatedPrompt) {
    // Every attempt to create a key fails from here on, so the taps succeed and the run fails only
    // when it writes the result.
    desktop.arm(sim::Fault::regCreateKey, sim::everyCall);
    const ToolRun run = calibrateWith({"--machine"}, [&](os::WindowHandle) { tapTargets(os::Rect{0, 0, 1920, 1080}); });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "qxtouch-calibrate: cannot write the machine's configuration: access denied; run it from an elevated "
              "prompt (Run as administrator), or leave out --machine for the current user's\n");
    EXPECT_EQ(valueOf(os::hkeyLocalMachine, L"SOFTWARE\\WOW6432Node\\qxtouch\\Digitizers", L"Match"), L"(none)");
}

}  // namespace
