// qxtouch-calibrate on the simulated desktop, in-process: taps through a
// distorted panel at each target it shows, then the configuration it
// writes, which Match it chooses and which entries it replaces, and the
// orientation it fits with; --reset; Escape; no panel; the machine's part
// refused.
#include "calibration_session.h"
#include "command.h"
#include "common/printed_text.h"
#include "platform/sim/desktop.h"
#include "scenario/catalogue.h"
#include "scenario/configuration.h"
#include "scenario/reports.h"
#include "targets.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::wstring panelPath =
    L"\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
// The key the tool names from the panel's Match, which names the device and
// not the port.
const std::wstring entryKey = L"Software\\qxtouch\\Digitizers\\##?#HID#VID_0EEF&PID_7200&Col01";
// The key an older calibration named from the whole path.
const std::wstring wholePathEntry =
    L"##?#HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// The same panel on another USB port: only the part after the device's own
// text differs.
sim::DeviceSpec onAnotherPort(const char* port) {
    sim::DeviceSpec spec = scenario::digitizerNamed("panel0EEF").device;
    spec.name = std::string("\\\\?\\HID#VID_0EEF&PID_7200&Col01#") + port + "#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    return spec;
}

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

// The registry value's text (a REG_DWORD's in decimal), or "(none)".
std::wstring valueOf(os::RegistryKey root, const std::wstring& path, const wchar_t* name) {
    os::RegistryKey key{};
    if (os::regOpenKeyExW(root, path.c_str(), 0, os::keyRead, &key) != 0) return L"(none)";
    std::uint8_t data[1024];
    std::uint32_t size = sizeof data;
    std::uint32_t type = 0;
    const std::int32_t result = os::regQueryValueExW(key, name, &type, data, &size);
    os::regCloseKey(key);
    if (result == 0 && type == os::regDword && size == 4)
        return std::to_wstring(data[0] | (data[1] << 8) | (data[2] << 16) | (std::uint32_t{data[3]} << 24));
    if (result != 0 || type != os::regSz) return L"(none)";
    std::wstring text;
    for (std::uint32_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

// The names of a root's entries, in the registry's order, as the library
// sees them.
std::vector<std::wstring> entriesOf(os::RegistryKey root) {
    std::vector<std::wstring> names;
    os::RegistryKey key{};
    if (os::regOpenKeyExW(root, L"Software\\qxtouch\\Digitizers", 0, os::keyRead, &key) != 0) return names;
    std::uint32_t count = 0;
    os::regQueryInfoKeyW(key, &count, nullptr, nullptr);
    for (std::uint32_t i = 0; i < count; ++i) {
        wchar_t name[256];
        std::uint32_t length = 256;
        if (os::regEnumKeyExW(key, i, name, &length) == 0) names.emplace_back(name, length);
    }
    os::regCloseKey(key);
    return names;
}

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Every entry of a root removed, as before anything was written.
void clearEntries(os::RegistryKey root) {
    for (const std::wstring& name : entriesOf(root)) scenario::removeConfiguration(root, name);
}

// Where a stroke lands in a window: x, y in its client area and the state,
// per record.
using Landed = std::vector<std::vector<std::int32_t>>;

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

    // The command where it must end before the first target: a calibration
    // window that shows all the same is cancelled at once, so that the run
    // ends and says so rather than waiting for taps.
    ToolRun runUntargeted(std::vector<const char*> arguments) {
        arguments.insert(arguments.begin(), "qxtouch-calibrate");
        ToolRun result;
        std::ostringstream out;
        std::ostringstream err;
        std::atomic<bool> ended{false};
        std::thread command([&] {
            result.status =
                calibrate::runCommand(static_cast<int>(arguments.size()), arguments.data(), nullptr, out, err);
            ended.store(true);
        });
        while (!ended.load()) {
            for (const os::WindowHandle window : desktop.windowsOfClass(calibrate::calibrationWindowClass))
                os::postMessageW(window, calibrate::wmKeyDown, calibrate::vkEscape, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        command.join();
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    // What the distorted panel reports for a finger on `pixel` of the
    // monitor it is mounted over, whatever the monitor's orientation: the
    // panel is fixed to the glass.
    static scenario::Contact fingerAt(const os::Rect& monitor, os::Point pixel, bool touching) {
        const double fullScale = scenario::layoutInfo(scenario::Layout::report0EEF).fullScale;
        double x = 0.0, y = 0.0, rawX = 0.0, rawY = 0.0;
        calibrate::normalisedOfPixel(ScreenPlacement{monitor, 0}, pixel, x, y);
        distorted(x, y, rawX, rawY);
        return scenario::Contact{0, touching, static_cast<std::uint16_t>(std::lround(rawX * fullScale)),
                                 static_cast<std::uint16_t>(std::lround(rawY * fullScale))};
    }

    // A steady tap through the distorted panel on each of `count` targets,
    // and the confirming one, on a monitor at `monitor`; before the steady
    // tap on target `slidAt` (0-based), one whose finger slides 12 pixels.
    void tapTargets(const os::Rect& monitor, int count = 5, std::size_t slidAt = noSlide) {
        std::vector<os::Point> points = calibrate::targetPoints(monitor, count);
        points.push_back(calibrate::confirmationPoint(monitor));
        for (std::size_t i = 0; i < points.size(); ++i) {
            const os::Point& p = points[i];
            const scenario::Contact finger = fingerAt(monitor, p, true);
            std::vector<scenario::Bytes> reports;
            if (i == slidAt) {
                const scenario::Contact slid = fingerAt(monitor, os::Point{p.x + 12, p.y}, true);
                scenario::Contact lifted = slid;
                lifted.touching = false;
                reports = {scenario::encodeReport0EEF({finger}), scenario::encodeReport0EEF({slid}),
                           scenario::encodeReport0EEF({lifted})};
            }
            for (const scenario::Bytes& report :
                 scenario::encodeTap(scenario::Layout::report0EEF, 0, finger.rawX, finger.rawY))
                reports.push_back(report);
            for (const scenario::Bytes& report : reports) {
                if (!desktop.sendReport(panel, report)) return;  // the window is gone
                EXPECT_TRUE(desktop.waitUntilIdle());
            }
        }
    }
    static constexpr std::size_t noSlide = static_cast<std::size_t>(-1);

    // The library started with a window covering `monitor`: where a finger
    // drawn over `fingers` on `device` (the distorted panel) lands in it,
    // lifted at the last.
    Landed strokeLandsAt(const os::Rect& monitor, const std::vector<os::Point>& fingers, os::DeviceHandle device) {
        const os::WindowHandle window = makeWindow(monitor);
        EXPECT_TRUE(qxTouchRegisterWindow(qxtest::qxWindow(window), false));
        startLibrary();
        for (std::size_t i = 0; i <= fingers.size(); ++i) {
            const bool touching = i < fingers.size();
            EXPECT_TRUE(desktop.sendReport(
                device, scenario::encodeReport0EEF({fingerAt(monitor, fingers[touching ? i : i - 1], touching)})));
            EXPECT_TRUE(desktop.waitUntilIdle());
        }
        TouchPoint touches[8]{};
        const std::uint32_t count = qxTouchGetTouches(qxtest::qxWindow(window), touches, 8);
        Landed landed;
        for (std::uint32_t i = 0; i < count; ++i) landed.push_back({touches[i].x, touches[i].y, touches[i].state});
        qxTouchDeinitialize();
        os::destroyWindow(window);
        return landed;
    }

    os::DeviceHandle panel{};
};

// The right one of the two monitors; right and bottom lie one past the last pixel, so it is 1920
// by 1080.
const os::Rect secondMonitor{1920, 0, 3840, 1080};

TEST_F(CalibrateTest, TapsThroughADistortedPanelWriteItsConfiguration) {
    const ToolRun run =
        calibrateWith({"--monitor", "\\\\.\\DISPLAY2"}, [&](os::WindowHandle) { tapTargets(secondMonitor); });
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(entriesOf(os::hkeyCurrentUser), (std::vector<std::wstring>{L"##?#HID#VID_0EEF&PID_7200&Col01"}));
    EXPECT_EQ(valueOf(os::hkeyCurrentUser, entryKey, L"Match"), L"\\\\?\\HID#VID_0EEF&PID_7200&Col01");
    EXPECT_EQ(valueOf(os::hkeyCurrentUser, entryKey, L"Monitor"), L"\\\\.\\DISPLAY2");
    EXPECT_EQ(valueOf(os::hkeyCurrentUser, entryKey, L"Orientation"), L"0");
    EXPECT_EQ(valueOf(os::hkeyCurrentUser, entryKey, L"Calibration"), L"-1 0 1.00990633 0 1.05269923 -0.0211308674");
    EXPECT_EQ(
        run.out,
        "Calibrating \\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030} on "
        "\\\\.\\DISPLAY2(1920,0,3840,1080), orientation 0: touch each target; Escape cancels.\n"
        "target 1 at 2112,108: residual 0.00 px\n"
        "target 2 at 3648,108: residual 0.00 px\n"
        "target 3 at 3648,972: residual 0.00 px\n"
        "target 4 at 2112,972: residual 0.00 px\n"
        "target 5 at 2880,540: residual 0.00 px\n"
        "residual error 0.00 px root mean square\n"
        "confirming tap: target at 2496,756, the new calibration puts it at 2496.50,756.50 (0.00 px away)\n"
        "Wrote:\n"
        "   HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\##?#HID#VID_0EEF&PID_7200&Col01\n"
        "      Match        REG_SZ     \\\\?\\HID#VID_0EEF&PID_7200&Col01\n"
        "      Monitor      REG_SZ     \\\\.\\DISPLAY2\n"
        "      Orientation  REG_DWORD  0\n"
        "      Calibration  REG_SZ     -1 0 1.00990633 0 1.05269923 -0.0211308674\n"
        "The Match applies to 1 touch screen present:\n"
        "   \\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}\n"
        "A running library takes it within a second.\n");
}

// A finger's stroke over the second monitor, and where it lands in a
// window covering that monitor when the panel is calibrated.
const std::vector<os::Point> strokeOnTheSecond = {{2100, 200}, {2500, 500}, {3000, 900}};
const Landed underTheFinger = {
    {180, 200, TOUCH_DOWN}, {580, 500, TOUCH_MOVE}, {1080, 900, TOUCH_MOVE}, {1080, 900, TOUCH_UP}};

// What the calibration is for: after it, the library puts a finger's
// stroke on the distorted panel under the finger. Without it the same
// reports land mirrored on the first monitor.
TEST_F(CalibrateTest, AfterTheCalibrationTheLibraryPutsAStrokeUnderTheFinger) {
    // Before: the panel's own idea of where the finger is, mirrored and on
    // the first monitor, which this window does not cover; only the up,
    // which every touch window gets, arrives, held to the window's edge.
    EXPECT_EQ(strokeLandsAt(secondMonitor, strokeOnTheSecond, panel), (Landed{{0, 877, TOUCH_UP}}));

    const ToolRun run =
        calibrateWith({"--monitor", "\\\\.\\DISPLAY2"}, [&](os::WindowHandle) { tapTargets(secondMonitor); });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(strokeLandsAt(secondMonitor, strokeOnTheSecond, panel), underTheFinger);
}

// The Match names the device, not the port: the same panel plugged into
// another port has another path, and its calibration still applies.
TEST_F(CalibrateTest, ACalibrationFollowsThePanelToAnotherPort) {
    const ToolRun run =
        calibrateWith({"--monitor", "\\\\.\\DISPLAY2"}, [&](os::WindowHandle) { tapTargets(secondMonitor); });
    ASSERT_EQ(run.status, 0);
    desktop.unplugDevice(panel);
    panel = desktop.plugDevice(onAnotherPort("7&5e6f7a8b&0&0001"));
    EXPECT_EQ(strokeLandsAt(secondMonitor, strokeOnTheSecond, panel), underTheFinger);
}

// Two panels of one kind share the device's text: the one calibrated gets
// its whole path, and the other keeps what it had, here a shorter entry
// of both that the new one wins over for the first alone.
TEST_F(CalibrateTest, TwoPanelsOfOneKindAreToldApartByTheWholePath) {
    const os::DeviceHandle other = desktop.plugDevice(onAnotherPort("7&5e6f7a8b&0&0001"));
    scenario::writeConfiguration(os::hkeyCurrentUser, {L"kiosk", L"VID_0EEF&PID_7200", L"\\\\.\\DISPLAY1"});
    const ToolRun run = calibrateWith({"--device", "1a2b3c4d", "--monitor", "\\\\.\\DISPLAY2"},
                                      [&](os::WindowHandle) { tapTargets(secondMonitor); });
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(entriesOf(os::hkeyCurrentUser), (std::vector<std::wstring>{wholePathEntry, L"kiosk"}));
    EXPECT_EQ(valueOf(os::hkeyCurrentUser, L"Software\\qxtouch\\Digitizers\\" + wholePathEntry, L"Match"), panelPath);
    const std::string out = run.out;
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "The device's own text, \\\\?\\HID#VID_0EEF&PID_7200&Col01, is in the path of another touch screen "
              "present, \\\\?\\HID#VID_0EEF&PID_7200&Col01#7&5e6f7a8b&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}: "
              "the Match is this one's whole path, which names its port too; calibrate it again after moving it to "
              "another port, or choose the text with --match.\n");
    EXPECT_EQ(out.substr(out.find("Kept")),
              "Kept HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\kiosk (Match \"VID_0EEF&PID_7200\"): it applies "
              "to \\\\?\\HID#VID_0EEF&PID_7200&Col01#7&5e6f7a8b&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030} too; "
              "for this touch screen the new, longer Match wins.\n"
              "The Match applies to 1 touch screen present:\n"
              "   \\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}\n"
              "A running library takes it within a second.\n");
    EXPECT_EQ(strokeLandsAt(secondMonitor, strokeOnTheSecond, panel), underTheFinger);
    // The other one is still on the first monitor, as its entry says.
    EXPECT_EQ(strokeLandsAt(secondMonitor, strokeOnTheSecond, other), (Landed{{0, 877, TOUCH_UP}}));
}

// --match chooses the text, in any case; one that is not part of the
// panel's path would apply to nothing and is refused before the first
// target.
TEST_F(CalibrateTest, MatchChoosesTheTextWritten) {
    const ToolRun run = calibrateWith({"--match", "vid_0eef&PID_7200"}, [&](os::WindowHandle) {
        tapTargets(os::Rect{0, 0, 1920, 1080});
    });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(entriesOf(os::hkeyCurrentUser), (std::vector<std::wstring>{L"vid_0eef&PID_7200"}));
    EXPECT_EQ(valueOf(os::hkeyCurrentUser, L"Software\\qxtouch\\Digitizers\\vid_0eef&PID_7200", L"Match"),
              L"vid_0eef&PID_7200");

    struct Case {
        std::vector<const char*> arguments;
        int status;
        std::string err;
    };
    const Case refused[] = {
        {{"--match", "VID_0EEF&PID_7300"},
         1,
         "qxtouch-calibrate: --match VID_0EEF&PID_7300 is not part of the touch screen's path "
         "\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}: the library "
         "would not apply it to this touch screen; nothing written\n"},
        {{"--match", ""},
         1,
         "qxtouch-calibrate: --match is empty: the library applies an empty Match to no touch screen; nothing "
         "written\n"},
        {{"--reset", "--match", "VID_0EEF"}, 2, "qxtouch-calibrate: --match chooses what a calibration writes\n"},
    };
    for (const Case& c : refused) {
        const ToolRun refusal = runUntargeted(c.arguments);
        EXPECT_EQ(refusal.status, c.status);
        EXPECT_EQ(refusal.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(refusal.out, "");
    }
    EXPECT_TRUE(desktop.windowsOfClass(calibrate::calibrationWindowClass).empty());
    EXPECT_EQ(entriesOf(os::hkeyCurrentUser), (std::vector<std::wstring>{L"vid_0eef&PID_7200"}));
}

// An older calibration's entry, named from the whole path, would win over
// the new one as the longer match: writing removes the entries that apply
// to the panel, and leaves the others.
TEST_F(CalibrateTest, WritingRemovesTheOlderWholePathEntry) {
    struct Case {
        os::RegistryKey root;
        std::vector<const char*> arguments;
        std::string rootName;
    };
    const Case cases[] = {
        {os::hkeyCurrentUser, {"--monitor", "\\\\.\\DISPLAY2"}, "HKEY_CURRENT_USER"},
        {os::hkeyLocalMachine, {"--monitor", "\\\\.\\DISPLAY2", "--machine"}, "HKEY_LOCAL_MACHINE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rootName);
        desktop.reset();
        scenario::addMonitors(scenario::sideBySideMonitors());
        panel = desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
        scenario::writeConfiguration(c.root,
                                     {wholePathEntry, panelPath, L"\\\\.\\DISPLAY1", std::nullopt, L"1 0 0 0 1 0"});
        scenario::writeConfiguration(c.root, {L"other", L"VID_0596", L"\\\\.\\DISPLAY2"});
        const ToolRun run = calibrateWith(c.arguments, [&](os::WindowHandle) { tapTargets(secondMonitor); });
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(entriesOf(c.root), (std::vector<std::wstring>{L"##?#HID#VID_0EEF&PID_7200&Col01", L"other"}));
        EXPECT_NE(run.out.find("Removed " + c.rootName + "\\Software\\qxtouch\\Digitizers\\" + narrow(wholePathEntry) +
                               " (Match \"" + narrow(panelPath) + "\"): it applies to this touch screen.\n"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(strokeLandsAt(secondMonitor, strokeOnTheSecond, panel), underTheFinger);
    }
}

// The fit is made with the orientation the library will use, and the entry
// gives it: the mode's on a turned monitor, a configured one where the
// configuration has one, also in an older entry that the new one replaces.
TEST_F(CalibrateTest, TheFitTakesTheOrientationTheLibraryWillUse) {
    const os::Rect portrait{1920, 0, 3000, 1920};
    const std::vector<os::Point> portraitStroke = {{2000, 200}, {2400, 1000}, {2900, 1800}};
    struct Case {
        const char* what;
        std::uint32_t modeOrientation;  // of \\.\DISPLAY2
        os::RegistryKey root;           // of the entry written beforehand
        scenario::ConfigurationSpec entry;
        std::wstring orientation;  // written
        std::string placed;        // the calibration's first line, from " on "
        Landed landed;             // within a pixel of the finger: raw steps of 4095 and truncation
    };
    const Case cases[] = {
        {"a turned monitor",
         1,
         os::hkeyCurrentUser,
         {L"unrelated", L"VID_0596"},
         L"1",
         " on \\\\.\\DISPLAY2(1920,0,3000,1920), orientation 1: ",
         {{80, 201, TOUCH_DOWN}, {480, 1001, TOUCH_MOVE}, {980, 1801, TOUCH_MOVE}, {980, 1801, TOUCH_UP}}},
        {"the machine's orientation under the user's calibration",
         0,
         os::hkeyLocalMachine,
         {L"machine", L"VID_0EEF&PID_7200", std::nullopt, 2},
         L"2",
         " on \\\\.\\DISPLAY2(1920,0,3000,1920), orientation 2 from the configuration: ",
         {{81, 201, TOUCH_DOWN}, {481, 1001, TOUCH_MOVE}, {981, 1801, TOUCH_MOVE}, {981, 1801, TOUCH_UP}}},
        {"an orientation in the user's older entry, on a turned monitor",
         1,
         os::hkeyCurrentUser,
         {wholePathEntry, panelPath, L"\\\\.\\DISPLAY1", 0},
         L"0",
         " on \\\\.\\DISPLAY2(1920,0,3000,1920), orientation 0 from the configuration: ",
         {{80, 200, TOUCH_DOWN}, {480, 1000, TOUCH_MOVE}, {980, 1800, TOUCH_MOVE}, {980, 1800, TOUCH_UP}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.reset();
        scenario::addMonitors({"a portrait monitor beside the primary",
                               {scenario::monitorSpec(L"\\\\.\\DISPLAY1", os::Rect{0, 0, 1920, 1080}, true),
                                scenario::monitorSpec(L"\\\\.\\DISPLAY2", portrait, false, c.modeOrientation)}});
        panel = desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
        scenario::writeConfiguration(c.root, c.entry);
        const ToolRun run =
            calibrateWith({"--monitor", "\\\\.\\DISPLAY2"}, [&](os::WindowHandle) { tapTargets(portrait); });
        EXPECT_EQ(run.err, "");
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(valueOf(os::hkeyCurrentUser, entryKey, L"Orientation"), c.orientation);
        EXPECT_NE(run.out.find(c.placed), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("(0.00 px away)"), std::string::npos) << run.out;
        EXPECT_EQ(strokeLandsAt(portrait, portraitStroke, panel), c.landed);
    }
}

// The user's entry gives the monitor over the machine's: a calibration for
// the machine on another monitor would never be where the touches go.
TEST_F(CalibrateTest, AMachineCalibrationThatTheUsersMonitorOverridesIsRefused) {
    scenario::writeConfiguration(os::hkeyCurrentUser, {L"user", L"VID_0EEF&PID_7200", L"\\\\.\\DISPLAY1"});
    const ToolRun run = runUntargeted({"--machine", "--monitor", "\\\\.\\DISPLAY2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "qxtouch-calibrate: the library would put the touch screen on \\\\.\\DISPLAY1, not on \\\\.\\DISPLAY2: "
              "configuration HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\user gives the monitor \\\\.\\DISPLAY1 "
              "(the monitor at 0, 0); nothing written\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(desktop.windowsOfClass(calibrate::calibrationWindowClass).empty());
}

// --reset finds the entries by their Match: every one of the root that
// applies to the panel, whatever its key's name, and no other.
TEST_F(CalibrateTest, ResetRemovesTheEntriesThatApplyToThePanel) {
    calibrateWith({}, [&](os::WindowHandle) { tapTargets(os::Rect{0, 0, 1920, 1080}); });
    scenario::writeConfiguration(os::hkeyCurrentUser, {L"by hand", L"vid_0eef&pid_7200", std::nullopt, 2});
    scenario::writeConfiguration(os::hkeyCurrentUser, {L"other", L"VID_0596", L"\\\\.\\DISPLAY2"});
    ASSERT_EQ(entriesOf(os::hkeyCurrentUser),
              (std::vector<std::wstring>{L"##?#HID#VID_0EEF&PID_7200&Col01", L"by hand", L"other"}));
    const char* const reset[] = {"qxtouch-calibrate", "--reset", "--device", "vid_0eef"};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(calibrate::runCommand(4, reset, nullptr, out, err), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(entriesOf(os::hkeyCurrentUser), (std::vector<std::wstring>{L"other"}));
    EXPECT_EQ(out.str(),
              "Removed HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\##?#HID#VID_0EEF&PID_7200&Col01 (Match "
              "\"\\\\?\\HID#VID_0EEF&PID_7200&Col01\").\n"
              "Removed HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\by hand (Match \"vid_0eef&pid_7200\").\n");
    std::ostringstream again;
    EXPECT_EQ(calibrate::runCommand(4, reset, nullptr, again, err), 0);
    EXPECT_EQ(again.str(),
              "No configuration to remove: no entry of HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers applies to "
              "\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}.\n");
}

// A tap whose finger slid is asked again: the target stays, and the taps
// after it pair with their own targets, so the calibration is the one of
// steady taps alone.
TEST_F(CalibrateTest, ATapThatSlidIsAskedAgainAndTheTargetStays) {
    for (const std::size_t slidAt : {std::size_t{0}, std::size_t{3}, std::size_t{5}}) {
        SCOPED_TRACE(slidAt);
        clearEntries(os::hkeyCurrentUser);
        const ToolRun run = calibrateWith({"--monitor", "\\\\.\\DISPLAY2"},
                                          [&](os::WindowHandle) { tapTargets(secondMonitor, 5, slidAt); });
        EXPECT_EQ(run.err, "");
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(valueOf(os::hkeyCurrentUser, entryKey, L"Calibration"),
                  L"-1 0 1.00990633 0 1.05269923 -0.0211308674");
        EXPECT_NE(run.out.find("target 5 at 2880,540: residual 0.00 px\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("(0.00 px away)\n"), std::string::npos) << run.out;
    }
}

TEST_F(CalibrateTest, NinePointsFitTheSameCalibrationAsFive) {
    const ToolRun run = calibrateWith({"--monitor", "\\\\.\\DISPLAY2", "--points", "9"},
                                      [&](os::WindowHandle) { tapTargets(secondMonitor, 9); });
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(valueOf(os::hkeyCurrentUser, entryKey, L"Calibration"), L"-1 0 1.00990633 0 1.05269923 -0.0211308674");
    const std::size_t targets = run.out.find("target 1 at");
    const std::size_t residual = run.out.find("residual error");
    ASSERT_NE(targets, std::string::npos);
    ASSERT_NE(residual, std::string::npos);
    EXPECT_EQ(run.out.substr(targets, residual - targets),
              "target 1 at 2112,108: residual 0.00 px\n"
              "target 2 at 2880,108: residual 0.00 px\n"
              "target 3 at 3648,108: residual 0.00 px\n"
              "target 4 at 2112,540: residual 0.00 px\n"
              "target 5 at 2880,540: residual 0.00 px\n"
              "target 6 at 3648,540: residual 0.00 px\n"
              "target 7 at 2112,972: residual 0.00 px\n"
              "target 8 at 2880,972: residual 0.00 px\n"
              "target 9 at 3648,972: residual 0.00 px\n");
}

TEST_F(CalibrateTest, DryRunPrintsTheEntryAndWritesNothing) {
    scenario::writeConfiguration(os::hkeyCurrentUser,
                                 {L"by hand", L"VID_0EEF&PID_7200", std::nullopt, std::nullopt, L"1 0 0 0 1 0"});
    const ToolRun run = calibrateWith({"--monitor", "\\\\.\\DISPLAY2", "--dry-run"},
                                      [&](os::WindowHandle) { tapTargets(secondMonitor); });
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(entriesOf(os::hkeyCurrentUser), (std::vector<std::wstring>{L"by hand"}));
    EXPECT_EQ(valueOf(os::hkeyCurrentUser, entryKey, L"Match"), L"(none)");
    const std::size_t shown = run.out.find("--dry-run");
    ASSERT_NE(shown, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(shown),
              "--dry-run: nothing written; the configuration would be:\n"
              "   HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\##?#HID#VID_0EEF&PID_7200&Col01\n"
              "      Match        REG_SZ     \\\\?\\HID#VID_0EEF&PID_7200&Col01\n"
              "      Monitor      REG_SZ     \\\\.\\DISPLAY2\n"
              "      Orientation  REG_DWORD  0\n"
              "      Calibration  REG_SZ     -1 0 1.00990633 0 1.05269923 -0.0211308674\n"
              "Would remove HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\by hand (Match "
              "\"VID_0EEF&PID_7200\"): it applies to this touch screen.\n"
              "The Match applies to 1 touch screen present:\n"
              "   \\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}\n");
}

// Several panels and no --device: with nobody at a console to ask, the tool
// lists them and stops rather than calibrate the first, which may be the
// wrong one.
TEST_F(CalibrateTest, SeveralPanelsWithoutDeviceOrConsoleAreListedAndNothingIsWritten) {
    desktop.plugDevice(scenario::digitizerNamed("panel0596").device);
    const ToolRun run = runUntargeted({});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "qxtouch-calibrate: several touch screens and no console to ask which: --device names one");
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Found 2 touch screens.");
    EXPECT_NE(run.out.find("   path: \\\\?\\HID#VID_0596&PID_0500&MI_00#"), std::string::npos) << run.out;
    EXPECT_EQ(entriesOf(os::hkeyCurrentUser), std::vector<std::wstring>{});
    EXPECT_TRUE(desktop.windowsOfClass(calibrate::calibrationWindowClass).empty());
}

// --list shows the panels with what the configuration said of each, the
// monitors, and the configuration's entries: a Monitor that names no
// monitor and a Calibration of five numbers show, with the names of the
// monitors that are there.
TEST_F(CalibrateTest, ListShowsThePanelsTheMonitorsAndTheConfiguration) {
    scenario::writeConfiguration(os::hkeyCurrentUser,
                                 {L"panel", L"VID_0EEF&PID_7200", L"\\\\.\\DISPLAY9", std::nullopt, L"1 0 0 0 1"});
    const char* const list[] = {"qxtouch-calibrate", "--list"};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(calibrate::runCommand(2, list, nullptr, out, err), 0);
    EXPECT_EQ(err.str(), "");
    const std::string user = "HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\panel";
    EXPECT_EQ(
        out.str(),
        "Found 1 touch screens.\n"
        "1. " +
            tools::hexId(os::handleValue(panel)) +
            ": vendor 0x0EEF product 0x7200\n"
            "   path: \\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}\n"
            "   monitor: \\\\.\\DISPLAY1(0,0,1920,1080)\n"
            "   why: no registry value names this device: first screen (the monitor at 0, 0); configuration " +
            user + " applies to this device; passed over " + user +
            "\\Calibration = \"1 0 0 0 1\" (not six numbers); passed over " + user +
            "\\Monitor = \"\\\\.\\DISPLAY9\" (no monitor of that name)\n"
            "2 monitors:\n"
            "   \\\\.\\DISPLAY1(0,0,1920,1080), orientation 0, primary\n"
            "   \\\\.\\DISPLAY2(1920,0,3840,1080), orientation 0\n"
            "Configuration, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE\\Software\\qxtouch\\Digitizers: 1 entry:\n"
            "   " +
            user +
            "\n"
            "      Match = \"VID_0EEF&PID_7200\"\n"
            "      Monitor = \"\\\\.\\DISPLAY9\"\n"
            "      Calibration = \"1 0 0 0 1\"\n"
            "      applies to " +
            tools::hexId(os::handleValue(panel)) + "\n");
}

// --reset of a panel that is not connected: --device names its entries by
// their Match or their key; an entry that applies to a panel present stays,
// as that panel's configuration.
TEST_F(CalibrateTest, ResetRemovesTheEntriesOfAPanelThatIsNotConnected) {
    struct Case {
        const char* device;
        std::vector<std::wstring> left;
        std::string out;
    };
    const std::string root = "HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers";
    const std::string kept = "Kept " + root +
                             "\\every panel (Match \"VID_\"): it applies to \\\\?\\HID#VID_0EEF&PID_7200&Col01#7&"
                             "1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}, which is connected; --device "
                             "names that touch screen to remove it.\n";
    const auto removing = [&](const std::string& device) {
        return "No touch screen " + device + " is connected: removing the entries of " + root +
               " that name it in their Match or their name.\n";
    };
    const Case cases[] = {
        {"vid_0596",
         {L"every panel", L"other vendor"},
         removing("vid_0596") + kept + "Removed " + root + "\\##?#HID#VID_0596&PID_0500&MI_00 (Match " +
             "\"\\\\?\\HID#VID_0596&PID_0500&MI_00\").\n" + "Removed " + root +
             "\\kind (Match \"VID_0596&PID_0500\").\n"},
        {"Other Vendor",
         {L"##?#HID#VID_0596&PID_0500&MI_00", L"every panel", L"kind"},
         removing("Other Vendor") + "Removed " + root + "\\other vendor (Match \"VID_1234\").\n"},
        // An entry whose Match is in the text applies to such a panel, and
        // to the one present too.
        {"VID_9999",
         {L"##?#HID#VID_0596&PID_0500&MI_00", L"every panel", L"kind", L"other vendor"},
         "No touch screen VID_9999 is connected: no entry of " + root +
             " to remove names it in its Match or its name.\n" + kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        clearEntries(os::hkeyCurrentUser);
        scenario::writeConfiguration(os::hkeyCurrentUser, {L"kind", L"VID_0596&PID_0500", L"\\\\.\\DISPLAY2"});
        scenario::writeConfiguration(os::hkeyCurrentUser,
                                     {L"##?#HID#VID_0596&PID_0500&MI_00", L"\\\\?\\HID#VID_0596&PID_0500&MI_00",
                                      std::nullopt, std::nullopt, L"-1 0 1 0 1 0"});
        scenario::writeConfiguration(os::hkeyCurrentUser, {L"every panel", L"VID_", std::nullopt, 1});
        scenario::writeConfiguration(os::hkeyCurrentUser, {L"other vendor", L"VID_1234"});
        const char* const reset[] = {"qxtouch-calibrate", "--reset", "--device", c.device};
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(calibrate::runCommand(4, reset, nullptr, out, err), 0);
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(entriesOf(os::hkeyCurrentUser), c.left);
    }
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

// A panel or monitor that is not there ends the run before any window, and
// a monitor that is not there is answered with the names of those that are.
TEST_F(CalibrateTest, APanelOrMonitorThatIsNotThereExitsOne) {
    struct Case {
        std::vector<const char*> arguments;
        std::string err;
    };
    const Case cases[] = {
        {{"qxtouch-calibrate", "--preview", "--device", "VID_0596"},
         "qxtouch-calibrate: no touch screen VID_0596; --list shows them\n"},
        {{"qxtouch-calibrate", "--preview", "--monitor", "\\\\.\\DISPLAY3"},
         "qxtouch-calibrate: no monitor \\\\.\\DISPLAY3; the monitors are \\\\.\\DISPLAY1, \\\\.\\DISPLAY2\n"},
        {{"qxtouch-calibrate", "--monitor", "\\\\.\\DISPLAY3"},
         "qxtouch-calibrate: no monitor \\\\.\\DISPLAY3; the monitors are \\\\.\\DISPLAY1, \\\\.\\DISPLAY2\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(calibrate::runCommand(static_cast<int>(c.arguments.size()), c.arguments.data(), nullptr, out, err),
                  1);
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(out.str(), "");
    }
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
