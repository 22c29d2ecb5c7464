// qxtouch-calibrate.exe on the real backend, under Wine: no touch screen is
// listed, so a calibration ends at once with its message, and the preview
// shows its window on the Xvfb screen's monitor and ends by itself or at
// Escape. None of it may leave anything in the library's configuration.
#include "win32_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t calibrateProgram[] = L"qxtouch-calibrate.exe";
constexpr DWORD programBoundMs = 60000;

using qxtest::linesOf;
using qxtest::narrow;

// Every key and value under HKCU\Software\qxtouch, one line each, "(none)"
// without the key: what the tool would have written shows as a difference.
void collectKey(HKEY key, const std::wstring& path, std::vector<std::string>& lines) {
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        lines.push_back(narrow(path) + " value " + narrow(std::wstring(name, length)));
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::wstring sub = path + L"\\" + std::wstring(name, length);
        lines.push_back(narrow(sub));
        HKEY child = nullptr;
        if (RegOpenKeyExW(key, std::wstring(name, length).c_str(), 0, KEY_READ, &child) == ERROR_SUCCESS) {
            collectKey(child, sub, lines);
            RegCloseKey(child);
        }
    }
}

std::vector<std::string> configurationOfTheUser() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\qxtouch", 0, KEY_READ, &key) != ERROR_SUCCESS) return {"(none)"};
    std::vector<std::string> lines{"Software\\qxtouch"};
    collectKey(key, L"Software\\qxtouch", lines);
    RegCloseKey(key);
    return lines;
}

class CalibrateProgram : public ::testing::Test {
protected:
    void SetUp() override { before = configurationOfTheUser(); }
    void TearDown() override { EXPECT_EQ(configurationOfTheUser(), before) << "the configuration changed"; }

    std::vector<std::string> before;
};

TEST_F(CalibrateProgram, WithNoTouchScreenACalibrationOrAResetExitsOne) {
    const qxtest::MonitorSeen primary = qxtest::primaryMonitor();
    struct Case {
        const wchar_t* arguments;
        DWORD exitCode;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {L"", 1, {"qxtouch-calibrate: no touch screen found"}},
        {L"--points 9 --monitor \\\\.\\DISPLAY1", 1, {"qxtouch-calibrate: no touch screen found"}},
        {L"--reset", 1, {"qxtouch-calibrate: no touch screen found"}},
        {L"--reset --machine", 1, {"qxtouch-calibrate: no touch screen found"}},
        // The monitors too, and the configuration's entries: none here.
        {L"--list",
         0,
         {"Found 0 touch screens.",
          "1 monitor:", "   " + primary.device + qxtest::rectText(primary.rect) + ", orientation 0, primary",
          "Configuration, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE\\Software\\qxtouch\\Digitizers: 0 entries"}},
    };
    for (const Case& c : cases) {
        const qxtest::ProgramResult run = qxtest::runProgramBesideThis(calibrateProgram, c.arguments, programBoundMs);
        ASSERT_TRUE(run.started) << narrow(c.arguments);
        EXPECT_TRUE(run.finished) << narrow(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << narrow(c.arguments);
        EXPECT_EQ(linesOf(run.output), c.lines) << narrow(c.arguments);
    }
}

// The window covers the monitor and shows the five targets and the
// confirming one, a second each, then ends with 0. (wine-run.sh gives the
// Xvfb screen 1280 x 1024, one monitor.)
TEST_F(CalibrateProgram, PreviewOnTheMonitorEndsByItself) {
    const qxtest::MonitorSeen primary = qxtest::primaryMonitor();
    const std::string& device = primary.device;
    const std::string rect = qxtest::rectText(primary.rect);
    const DWORD start = GetTickCount();
    const qxtest::ProgramResult run = qxtest::runProgramBesideThis(
        calibrateProgram, L"--preview --preview-seconds 1 --monitor " + std::wstring(device.begin(), device.end()),
        programBoundMs);
    const DWORD took = GetTickCount() - start;
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_GE(took, 5000u);
    ASSERT_EQ(rect, "(0,0,1280,1024)");
    EXPECT_EQ(linesOf(run.output),
              (std::vector<std::string>{
                  "Preview on " + device + rect + ": a key shows the next target, Escape ends, or every 1 s.",
                  "target 1 of 5 at 128,102",
                  "target 2 of 5 at 1152,102",
                  "target 3 of 5 at 1152,921",
                  "target 4 of 5 at 128,921",
                  "target 5 of 5 at 640,512",
                  "confirming target at 384,716",
                  "6 screens shown.",
              }));
}

// Escape at the first target: the window goes at once and nothing is
// written. (No panel is listed here, so the calibration's own Escape is
// tested on the simulated desktop; this is the same window procedure.)
TEST_F(CalibrateProgram, EscapeEndsThePreviewAndWritesNothing) {
    HWND window = nullptr;
    const qxtest::ProgramResult run =
        qxtest::runProgramBesideThis(calibrateProgram, L"--preview --preview-seconds 0", programBoundMs, [&] {
            qxtest::waitUntil([&] { return (window = FindWindowW(L"QXTOUCH_CALIBRATE", nullptr)) != nullptr; }, 30000);
            if (window != nullptr) PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        });
    ASSERT_NE(window, nullptr) << "no calibration window";
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    const std::vector<std::string> lines = linesOf(run.output);
    ASSERT_EQ(lines.size(), 3u) << run.output;
    EXPECT_EQ(lines[1], "target 1 of 5 at 128,102");
    EXPECT_EQ(lines[2], "1 screen shown.");
}

}  // namespace
