// qxtouch-capture on the simulated desktop: what it records of the desktop
// and of every report, checked against what the library made of the same
// reports live once the capture is replayed; how it stops; --list; and its
// refusals.
#include "capture_session.h"
#include "command.h"
#include "common/placement_reason.h"
#include "desktop_snapshot.h"
#include "devices/configuration_state.h"
#include "devices/digitizer_placement.h"
#include "devices/pen_settings.h"
#include "platform/sim/desktop.h"
#include "recording/recording.h"
#include "recording_file.h"
#include "scenario/catalogue.h"
#include "scenario/configuration.h"
#include "scenario/recorded_desktop.h"
#include "scenario/registry_data.h"
#include "test_support.h"
#include "tool_run.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qxtest::qxWindow;
using scenario::Bytes;
using scenario::encodeReport0596;
using scenario::encodeReport0EEF;

// Long enough for a capture thread that went wrong to show as a failure
// rather than a hang; a healthy one ends at once.
constexpr std::uint32_t endTimeoutMs = 30000;

// Fills only the identity of the panel from the scenario catalogue and leaves the other members at
// their defaults. The path matters most: twoScreens() builds the name of its pen-mapping value
// from the same catalogue path, and the two have to match for the value to place the panel.
recording::RecordedDigitizer recordedDigitizer(const char* id, const char* catalogueName) {
    const sim::DeviceSpec& spec = scenario::digitizerNamed(catalogueName).device;
    recording::RecordedDigitizer d;
    d.id = id;
    d.vendor = spec.vendorId;
    d.product = spec.productId;
    d.version = spec.versionNumber;
    d.path = spec.name;
    return d;
}

// Two stacked monitors, the second turned 180 degrees; a vendor-0x0EEF panel
// that a pen-mapping value puts on the second, and a vendor-0x0596 panel on
// the first. The ids are the ones the capture gives them, in plug order.
recording::RecordedDesktop twoScreens() {
    recording::RecordedDesktop desktop;
    recording::RecordedMonitor first;
    first.device = L"\\\\.\\DISPLAY1";
    first.rect = {0, 0, 1920, 1080};
    first.primary = true;
    recording::RecordedMonitor second;
    second.device = L"\\\\.\\DISPLAY2";
    second.rect = {0, 1080, 1920, 2160};
    // A half turn leaves the rectangle 1920 by 1080 but reverses both axes, so a point left of
    // centre in raw units lands right of centre on the screen.
    second.orientation = 2;
    desktop.monitors = {first, second};
    // The order fixes the numbers used everywhere else: Step::digitizer indexes this list, and
    // placeDesktop() gives back its device handles in the same order.
    desktop.digitizers = {recordedDigitizer("touch1", "panel0EEF"), recordedDigitizer("touch2", "panel0596")};
    recording::RecordedRegistryValue mapping;
    const std::string& path = scenario::digitizerNamed("panel0EEF").device.name;
    // Widening the path char by char is right for ASCII, which the catalogue path is. The test
    // with a path beyond ASCII writes its wide name out instead.
    mapping.name = L"20-" + std::wstring(path.begin(), path.end());
    mapping.text = L"\\\\.\\DISPLAY2";
    desktop.penMapping = {mapping};
    return desktop;
}

// What one WM_INPUT brings: a digitizer's reports, several of one size
// batched into one block.
struct Step {
    // The value the simulated clock is set to just before the reports are sent, and so the tick
    // expected on each of their lines in the recording.
    std::uint32_t tick;
    std::size_t digitizer;  // index into the desktop's digitizers
    std::vector<Bytes> reports;
};

// Both families, a stroke each, and a block of three reports of the 0x0596
// panel: its down, move and up in one WM_INPUT. Bytes from the layouts of
// the scenario kit.
std::vector<Step> strokes() {
    // Six steps carry eight reports, since the block at 1032 holds three. Every contact put down
    // is lifted again by the end, so further steps can be appended from a state with nothing down.
    // Contact 0 of an encoded report comes out as contact 1 in the decoded text, contact 1 as
    // contact 2.
    return {
        {1000, 0, {encodeReport0EEF({{0, true, 0x0800, 0x0800}})}},
        {1016, 0, {encodeReport0EEF({{0, true, 0x0900, 0x0700}})}},
        {1032,
         1,
         {encodeReport0596(16, {{0, true, 0x4000, 0x4000}}), encodeReport0596(16, {{0, true, 0x5000, 0x4000}}),
          encodeReport0596(16, {{0, false, 0x5000, 0x4000}})}},
        {1048, 0, {encodeReport0EEF({{0, false, 0x0900, 0x0700}})}},
        {1064, 1, {encodeReport0596(19, {{0, true, 0x1000, 0x2000}, {1, true, 0x6000, 0x5000}})}},
        {1080, 1, {encodeReport0596(19, {{0, false, 0x1000, 0x2000}, {1, false, 0x6000, 0x5000}})}},
    };
}

// Seventeen significant digits are enough to tell any two doubles apart, so equal text means equal
// speed and the records can be compared as strings. The longest such text, with sign, point and a
// three-digit exponent, is 24 characters and fits the buffer.
std::string speedText(double speed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", speed);
    return text;
}

// The live records and the replayed ones both go through this function, so a difference between
// two strings is a difference in a value and not in formatting. The device is given by its id in
// the recording, the one name that both sides know it by.
std::string touchText(const std::string& device, std::int32_t contact, std::int32_t state, std::int32_t x,
                      std::int32_t y, std::uint32_t tick) {
    return "touch " + device + " contact " + std::to_string(contact) + " state " + std::to_string(state) + " at " +
           std::to_string(x) + "," + std::to_string(y) + " tick " + std::to_string(tick);
}

// Holds no device and no tick, so two gesture records count as equal when contact, phase, code,
// speed and point agree. Like touchText(), it serves both sides of the comparison.
std::string gestureText(std::int32_t contact, std::int32_t phase, std::int32_t code, double speed, std::int32_t x,
                        std::int32_t y) {
    return "gesture contact " + std::to_string(contact) + " phase " + std::to_string(phase) + " code " +
           std::to_string(code) + " speed " + speedText(speed) + " at " + std::to_string(x) + "," + std::to_string(y);
}

using RecordsByWindow = std::map<std::string, std::vector<std::string>>;

// The helpers form two routes to the same kind of result. live() sends steps straight to the
// library and collects its records; startCapture() records the same steps to a file, which
// replayed() then runs through the replay program. Both yield a RecordsByWindow, so a test can
// compare them with a single equality. The tests share the simulated desktop of the base class,
// and those that run several cases reset it for each.
class CaptureTest : public qxtest::DesktopTest {
protected:
    // One monitor and a 0x0EEF panel, the clock at 500.
    os::DeviceHandle onePanelAt500() {
        desktop.setTickCount(500);
        desktop.addMonitor(scenario::monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true));
        // The handle returned is what a test passes to sendReport(); it holds until the desktop is
        // reset, after which the panel has to be plugged in again.
        return desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
    }
    // The records each window got while the steps were sent straight to the
    // library: the windows replay makes for a recording without windows,
    // one per monitor, registered for both.
    RecordsByWindow live(const recording::RecordedDesktop& recorded, const std::vector<Step>& steps) {
        // Starts from an empty desktop, so the function can be called whatever the test has placed
        // before. Handles from an earlier placement are of no use afterwards, and the caller has
        // to place the desktop again before it captures.
        desktop.reset();
        desktop.setTickCount(0);
        const scenario::PlacedDesktop placed = scenario::placeDesktop(recorded);
        scenario::registerWindows(placed);
        EXPECT_TRUE(qxTouchInitialize());
        // EXPECT_ and not ASSERT_ is used in the helpers that return a value, because a fatal
        // assertion can stand only in a function returning void. A failure here is reported, and
        // the run goes on.
        EXPECT_TRUE(desktop.waitUntilIdle());
        RecordsByWindow records;
        for (const Step& step : steps) {
            desktop.setTickCount(step.tick);
            EXPECT_TRUE(desktop.sendReports(placed.devices[step.digitizer], step.reports));
            // The library has to be done with the step before its records are fetched; otherwise
            // they could be missing or turn up under a later step, and the order of the list would
            // change.
            EXPECT_TRUE(desktop.waitUntilIdle());
            // For each step a window's touches are added first and its gestures after them. The
            // block at 1032 therefore gives the touches of all three reports and then their
            // gestures, not report by report. The replay has to print in the same order, as the
            // lists are compared element by element.
            for (const scenario::PlacedWindow& w : placed.windows) {
                // Sixty-four is ample for one step: the largest here bring three reports of one
                // contact, or one report of two contacts.
                TouchPoint touches[64];
                const std::uint32_t got = qxTouchGetTouches(qxWindow(w.handle), touches, 64);
                for (std::uint32_t i = 0; i < got; ++i) {
                    // The library names the panel by its handle value, the recording by an id, so
                    // the handle is looked up among the placed devices. If none matches, the name
                    // stays empty and the record cannot equal a replayed one that carries an id.
                    std::string device;
                    for (std::size_t d = 0; d < placed.devices.size(); ++d) {
                        if (os::handleValue(placed.devices[d]) == touches[i].device) device = recorded.digitizers[d].id;
                    }
                    // Indexing the map creates a window's entry with its first record. A window
                    // that got nothing has no entry, which is why a size of 2 later proves that
                    // both monitors had input.
                    records[w.name].push_back(touchText(device, touches[i].contactId, touches[i].state, touches[i].x,
                                                        touches[i].y, touches[i].tick));
                }
                GestureEvent gestures[64];
                const std::uint32_t events = qxTouchGetGestures(qxWindow(w.handle), gestures, 64);
                for (std::uint32_t i = 0; i < events; ++i) {
                    const GestureEvent& g = gestures[i];
                    records[w.name].push_back(
                        gestureText(g.contactId, g.phase, g.code, static_cast<double>(g.speed), g.x, g.y));
                }
            }
        }
        // The library is shut down before the records are returned, so it is no longer running
        // when the caller resets the desktop and starts a capture on it.
        qxTouchDeinitialize();
        return records;
    }

    // The records qxtouch-replay prints for a recording, by window.
    static RecordsByWindow replayed(const std::string& recording) {
        // Runs the replay program as a process of its own, with its output narrowed to touches and
        // gestures. That is why any line in the loop below that is not a touch can be taken for a
        // gesture.
        const qxtest::ToolRun run = qxtest::runTool(QXTOUCH_REPLAY, {"--only", "touches,gestures", recording});
        EXPECT_EQ(run.status, 0) << run.err;
        RecordsByWindow records;
        std::istringstream lines(run.out);
        std::string text;
        std::getline(lines, text);  // the devices line
        while (std::getline(lines, text)) {
            // A line that is not JSON makes parse() throw, and a field that is absent makes the
            // conversion to string or number throw, so malformed output ends the test as a failure
            // instead of being skipped.
            const nlohmann::json line = nlohmann::json::parse(text);
            if (line["kind"] == "touch") {
                records[line["window"]].push_back(touchText(line["device"], line["contactId"], line["stateValue"],
                                                            line["x"], line["y"], line["tick"]));
            } else {
                records[line["window"]].push_back(gestureText(line["contactId"], line["phaseValue"], line["codeValue"],
                                                              line["speed"], line["x"], line["y"]));
            }
        }
        return records;
    }

    // A recording file in the scratch folder, made afresh.
    static std::unique_ptr<capture::CQXRecordingFile> recordingFile(const std::string& path) {
        std::uint32_t error = 0;
        // The second argument allows a file that is there already: tests with several cases make
        // the same name again for each one, and the new file starts empty.
        auto file = capture::CQXRecordingFile::create(path, true, error);
        EXPECT_NE(file, nullptr) << error;
        return file;
    }

    // A capture started on the desktop as it is and settled in its message
    // loop.
    std::unique_ptr<capture::CQXCaptureSession> startCapture(capture::CQXRecordingFile& file) {
        // The snapshot is taken before the session starts, and it is what the first line of the
        // recording describes. A panel plugged in later is not in it and needs a line of its own.
        capture::DesktopSnapshot snapshot;
        EXPECT_TRUE(capture::snapshotDesktop(snapshot));
        // The session works on the caller's file, so the file has to outlive it. The tests keep to
        // this by declaring the file first: locals are destroyed in reverse order, the session
        // before the file.
        auto session = std::make_unique<capture::CQXCaptureSession>(file, std::move(snapshot));
        EXPECT_TRUE(session->start());
        // With the desktop idle, a test may look for the capture's window or count its flushes as
        // soon as this function returns.
        EXPECT_TRUE(desktop.waitUntilIdle());
        return session;
    }
};

TEST_F(CaptureTest, ReplayingTheCaptureGivesEveryWindowTheRecordsTheReportsGaveLive) {
    const recording::RecordedDesktop recorded = twoScreens();
    // The library itself supplies the expected records, so this test does not fix what a stroke
    // should become, only that capture and replay change nothing about it.
    const RecordsByWindow expected = live(recorded, strokes());
    // Both panels were decoded: touches and gestures on both monitors.
    ASSERT_EQ(expected.size(), 2u);

    desktop.reset();
    desktop.setTickCount(0);
    // The same desktop is built a second time because the reset has thrown away the first one. The
    // steps below must use the handles of this placement.
    const scenario::PlacedDesktop placed = scenario::placeDesktop(recorded);
    const std::string path = qxtest::scratchDirectory() + "/strokes.jsonl";
    {
        // File and session live in a block of their own, so both are gone before the recording is
        // opened for reading.
        const auto file = recordingFile(path);
        auto session = startCapture(*file);
        for (const Step& step : strokes()) {
            desktop.setTickCount(step.tick);
            ASSERT_TRUE(desktop.sendReports(placed.devices[step.digitizer], step.reports));
            // Waiting before the clock moves keeps a report of one step from being handled while
            // the clock already shows the tick of the next.
            ASSERT_TRUE(desktop.waitUntilIdle());
        }
        // Checked before the event is sent: a session that does not listen for console events
        // would not end on Ctrl+C, and the wait below would run to its timeout.
        EXPECT_TRUE(session->stopsOnConsoleEvents());
        EXPECT_TRUE(desktop.sendConsoleCtrlEvent(os::ctrlCEvent));
        ASSERT_TRUE(session->waitForEnd(endTimeoutMs));
        EXPECT_EQ(session->failure(), "");
        // Counts reports and not WM_INPUT messages: 1 + 1 + 3 + 1 + 1 + 1 = 8 from six steps.
        EXPECT_EQ(session->reportsWritten(), 8u);
    }

    // Opened as binary so that the text compared is byte for byte what the capture wrote, with no
    // line-end translation.
    std::ifstream in(path, std::ios::binary);
    std::string header;
    std::getline(in, header);
    // The whole line is compared, so the order of the members counts too. Vendor, product and
    // version are hexadecimal strings while the usages are plain numbers. No configuration member
    // appears, because this desktop has no qxtouch key in its registry.
    EXPECT_EQ(
        header,
        R"({"format":"qxtouch-recording","version":1,"monitors":[)"
        R"({"device":"\\\\.\\DISPLAY1","rect":[0,0,1920,1080],"primary":true,"orientation":0,"reportsOrientation":true},)"
        R"({"device":"\\\\.\\DISPLAY2","rect":[0,1080,1920,2160],"primary":false,"orientation":2,"reportsOrientation":true}],)"
        R"("digitizers":[{"id":"touch1","type":2,"usagePage":13,"usage":4,"vendor":"0x0EEF","product":"0x7200","version":"0x0100",)"
        R"("path":"\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"},)"
        R"({"id":"touch2","type":2,"usagePage":13,"usage":4,"vendor":"0x0596","product":"0x0500","version":"0x0100",)"
        R"("path":"\\\\?\\HID#VID_0596&PID_0500&MI_00#8&2b3c4d5e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"}],)"
        R"("penMapping":[{"name":"20-\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",)"
        R"("type":"REG_SZ","data":"\\\\.\\DISPLAY2"}]})");

    // Every report of every block, with the tick it came at, in order.
    in.seekg(0);
    // The reader needs the first line for itself, which is why the stream was set back to the
    // start after the header was read from it.
    recording::CQXRecordingReader reader(in);
    std::size_t report = 0;
    for (const Step& step : strokes()) {
        for (const Bytes& bytes : step.reports) {
            SCOPED_TRACE("report " + std::to_string(report++));
            // Each call gives one report, so the block sent at 1032 is read back as three, all
            // with that tick and all from touch2, in the order they lay in the block.
            const auto read = reader.next();
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(read->tick, step.tick);
            EXPECT_EQ(read->digitizer, recorded.digitizers[step.digitizer].id);
            EXPECT_EQ(read->bytes, bytes);
        }
    }
    // One more report here would mean that some report of a block had been written twice.
    EXPECT_FALSE(reader.next().has_value());

    // The file goes through the separate replay program, and its records must equal the live ones
    // window by window, in order.
    EXPECT_EQ(replayed(path), expected);
}

// --show: each report decoded as it comes, one line per contact, while the
// recording is still written; and with no file, shown only.
TEST_F(CaptureTest, ShowPrintsEveryContactDecodedAndTheRecordingIsStillWritten) {
    // Naming a window in the recording takes the place of the default of one window per monitor.
    // With only the lower screen covered, the expected lines show both a hit on a window and a
    // point that falls through to the desktop.
    recording::RecordedDesktop recorded = twoScreens();
    recording::RecordedWindow lower;
    lower.name = "lower";
    lower.rect = {0, 1080, 1920, 2160};
    recorded.windows = {lower};
    const scenario::PlacedDesktop placed = scenario::placeDesktop(recorded);
    // Formats a handle the way the shown lines do, with at least four hexadecimal digits. Handles
    // are assigned when the desktop is placed, so the expected text has to be built from them at
    // run time.
    const auto hex = [](os::WindowHandle handle) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", os::handleValue(handle));
        return std::string(text);
    };
    const std::string window = hex(placed.windows[0].handle);
    // No window of the first screen's own: the point is on the desktop.
    const std::string desktopWindow = hex(sim::desktopWindow);
    // The points can be worked out by hand. For touch1, raw 2304 of 4096 is 1080 of 1920 pixels,
    // and the half turn makes it 1920 - 1080 = 840; raw 1792 is 472.5 of 1080, giving 2160 - 472.5
    // = 1687.5, shown as 1688. For touch2, with 32768 units and no turn, raw 20480 is 1200 across.
    const std::vector<std::string> expected = {
        // The 0x0EEF panel is on the second screen, turned 180 degrees.
        "1000 touch1 contact 1 down raw 2048,2048 screen 960,1620 window " + window,
        "1016 touch1 contact 1 move raw 2304,1792 screen 840,1688 window " + window,
        // A block of three reports of the 0x0596 panel, on the first screen.
        "1032 touch2 contact 1 down raw 16384,16384 screen 960,540 window " + desktopWindow,
        "1032 touch2 contact 1 move raw 20480,16384 screen 1200,540 window " + desktopWindow,
        "1032 touch2 contact 1 up raw 20480,16384 screen 1200,540 window " + desktopWindow,
        "1048 touch1 contact 1 up raw 2304,1792 screen 840,1688 window " + window,
        "1064 touch2 contact 1 down raw 4096,8192 screen 240,270 window " + desktopWindow,
        "1064 touch2 contact 2 down raw 24576,20480 screen 1440,675 window " + desktopWindow,
        "1080 touch2 contact 1 up raw 4096,8192 screen 240,270 window " + desktopWindow,
        "1080 touch2 contact 2 up raw 24576,20480 screen 1440,675 window " + desktopWindow,
        "1096 touch1: no contacts (a negative count)",
        // Its release again: the contact is no longer down.
        "1112 touch1 contact 1 lifted but not down, no record raw 2304,1792",
    };
    // With the two steps added there are ten reports but twelve lines shown: each of the two
    // reports with two contacts prints two lines.
    std::vector<Step> steps = strokes();
    // The last argument replaces the count byte of the report. 0xFF read as a signed byte is -1,
    // so the contact encoded with it is not shown, and the line says that there are no contacts.
    steps.push_back(Step{1096, 0, {encodeReport0EEF({{0, true, 1, 1}}, 0xFF)}});
    // Raw 2304,1792 is the 0x0900,0x0700 at which the contact was already lifted at 1048. The
    // repeated release is still shown, marked as giving no record.
    steps.push_back(Step{1112, 0, {encodeReport0EEF({{0, false, 2304, 1792}})}});

    // Both runs use the one placement made above, because the expected lines hold its window
    // handles. Each run has a new session, so what the first one knew of contacts does not carry
    // over.
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "with a file" : "without a file");
        const std::string path = qxtest::scratchDirectory() + "/shown.jsonl";
        std::ostringstream shown;
        {
            // Made in both runs, although the second session is not given it. Making it again
            // empties out the lines of the first run, so the count of 0 below shows that nothing
            // was written.
            const auto file = recordingFile(path);
            capture::DesktopSnapshot snapshot;
            ASSERT_TRUE(capture::snapshotDesktop(snapshot));
            // The session is built here and not by startCapture() because the two forms take
            // different arguments. Only one branch of the conditional is evaluated, so the
            // snapshot is moved from once.
            auto session = recording ? std::make_unique<capture::CQXCaptureSession>(*file, std::move(snapshot), &shown)
                                     : std::make_unique<capture::CQXCaptureSession>(std::move(snapshot), shown);
            ASSERT_TRUE(session->start());
            ASSERT_TRUE(desktop.waitUntilIdle());
            for (const Step& step : steps) {
                desktop.setTickCount(step.tick);
                ASSERT_TRUE(desktop.sendReports(placed.devices[step.digitizer], step.reports));
                ASSERT_TRUE(desktop.waitUntilIdle());
            }
            session->requestStop();
            // The text is read only after the capture has ended, so nothing is still being added
            // to the stream while it is split into lines.
            ASSERT_TRUE(session->waitForEnd(endTimeoutMs));
            EXPECT_EQ(session->failure(), "");
        }
        std::vector<std::string> lines;
        std::istringstream in(shown.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_EQ(lines, expected);
        // The file made for the other case holds nothing without one.
        std::ifstream file(path, std::ios::binary);
        std::size_t written = 0;
        for (std::string line; std::getline(file, line);) ++written;
        // Eleven is the desktop line and ten reports. The file has one line per report, however
        // many contacts the report holds.
        EXPECT_EQ(written, recording ? 11u : 0u);
    }
}

// A device path beyond ASCII (ANSI text, Windows-1252 here) is recorded as
// UTF-8 and given back in the ANSI code page on replay, where the pen-mapping
// value that names it still places the digitizer.
TEST_F(CaptureTest, ADevicePathBeyondAsciiSurvivesTheRecording) {
    desktop.addMonitor(scenario::monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true));
    // The second monitor is what makes the result telling: with a single one, the panel would have
    // nowhere else to go, whether or not the mapping value was matched.
    desktop.addMonitor(scenario::monitorSpec(L"\\\\.\\DISPLAY2", {0, 1080, 1920, 2160}, false));
    sim::DeviceSpec panel = scenario::digitizerNamed("panel0EEF").device;
    // 0xE9 is the single byte for é in Windows-1252. The registry value below spells the same
    // letter as a wide U+00E9, so path and value agree only once the path has been converted
    // through the code page.
    panel.name = "\\\\?\\HID#VID_0EEF&PID_7200#caf\xE9";
    desktop.plugDevice(panel);
    desktop.setRegistryString(os::hkeyLocalMachine, L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon",
                              L"20-\\\\?\\HID#VID_0EEF&PID_7200#caf\u00e9", L"\\\\.\\DISPLAY2");
    const std::string path = qxtest::scratchDirectory() + "/beyond-ascii.jsonl";
    {
        const auto file = recordingFile(path);
        auto session = startCapture(*file);
        // Stopped without a report: the path is in the first line, which is already written when
        // the capture has started.
        session->requestStop();
        ASSERT_TRUE(session->waitForEnd(endTimeoutMs));
    }
    const std::string header = qxtest::readFile(path);
    // The é stands in an ordinary literal next to the raw one because escapes are not processed in
    // a raw string. The quote after it closes the path, so the letter must be the last thing in
    // it.
    EXPECT_NE(header.find(R"("path":"\\\\?\\HID#VID_0EEF&PID_7200#caf)"
                          "\u00e9\""),
              std::string::npos)
        << header;

    const qxtest::ToolRun run = qxtest::runTool(QXTOUCH_REPLAY, {path});
    EXPECT_EQ(run.status, 0) << run.err;
    // The first line of the replay's output describes the devices; it is cut off at the first line
    // end, as the rest are separate JSON lines.
    const nlohmann::json devices = nlohmann::json::parse(run.out.substr(0, run.out.find('\n')));
    EXPECT_EQ(devices["digitizers"][0]["monitor"], "\\\\.\\DISPLAY2");
    EXPECT_EQ(devices["digitizers"][0]["reason"],
              "registry value \"20-\\\\?\\HID#VID_0EEF&PID_7200#caf\u00e9\" names this device: second screen (the "
              "monitor at 0, 1080)");
}

TEST_F(CaptureTest, EachWayToStopEndsWithEveryReportWritten) {
    struct Case {
        const char* what;
        std::function<void(sim::CQXDesktop&)> stop;
    };
    const Case cases[] = {
        {"Ctrl+C", [](sim::CQXDesktop& d) { EXPECT_TRUE(d.sendConsoleCtrlEvent(os::ctrlCEvent)); }},
        {"Ctrl+Break", [](sim::CQXDesktop& d) { EXPECT_TRUE(d.sendConsoleCtrlEvent(os::ctrlBreakEvent)); }},
        {"the console closed", [](sim::CQXDesktop& d) { EXPECT_TRUE(d.sendConsoleCtrlEvent(os::ctrlCloseEvent)); }},
        {"its window closed",
         [](sim::CQXDesktop& d) {
             // An ASSERT_ that fails in here leaves the lambda and not the test, so the test would
             // go on to wait for an end that was not asked for and fail at that wait as well.
             const auto windows = d.windowsOfClass(L"QXTOUCH_CAPTURE");
             ASSERT_EQ(windows.size(), 1u);
             EXPECT_TRUE(os::postMessageW(windows[0], os::wmClose, 0, 0));
         }},
    };
    const Bytes tap = encodeReport0EEF({{0, true, 0x0800, 0x0800}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.reset();
        const os::DeviceHandle panel = onePanelAt500();
        const std::string path = qxtest::scratchDirectory() + "/stopped.jsonl";
        // The same name is used for all the cases. Making the file afresh each time keeps the
        // lines of one case out of the comparison of the next.
        const auto file = recordingFile(path);
        auto session = startCapture(*file);
        ASSERT_TRUE(desktop.sendReport(panel, tap));
        ASSERT_TRUE(desktop.waitUntilIdle());
        // A panel plugged in after the start is described by its arrival line.
        const os::DeviceHandle late = desktop.plugDevice(scenario::digitizerNamed("panel0596").device);
        // Two reports without contacts in one block. A capture that dropped empty reports, or kept
        // just one report of a block, would fall short of the three expected.
        ASSERT_TRUE(desktop.sendReports(late, {encodeReport0596(16, {}), encodeReport0596(16, {})}));
        // The reports have to be handled before the panel is unplugged, because the order of the
        // lines is compared: arrival, both reports, then removal.
        ASSERT_TRUE(desktop.waitUntilIdle());
        desktop.unplugDevice(late);
        ASSERT_TRUE(desktop.waitUntilIdle());
        c.stop(desktop);
        ASSERT_TRUE(session->waitForEnd(endTimeoutMs));
        EXPECT_EQ(session->failure(), "");
        // One tap and two reports of the late panel. The arrival and removal lines are not counted
        // as reports.
        EXPECT_EQ(session->reportsWritten(), 3u);
        EXPECT_EQ(session->reportsOfUnknownDevices(), 0u);
        const std::string text = qxtest::readFile(path);
        // Everything after the desktop line is compared as text. In the tap's report 0x0800
        // appears as 0008, low byte first, once for each coordinate. A report of the late panel is
        // 62 bytes: 0x10, the 16 passed to the encoder, and 61 zero bytes, which make the 122
        // zeros.
        EXPECT_EQ(
            text.substr(text.find('\n') + 1),
            "{\"tick\":500,\"digitizer\":\"touch1\",\"report\":\"010101000008000800000000\"}\n"
            "{\"tick\":500,\"arrival\":{\"id\":\"touch2\",\"type\":2,\"usagePage\":13,\"usage\":4,"
            "\"vendor\":\"0x0596\",\"product\":\"0x0500\",\"version\":\"0x0100\",\"path\":"
            "\"\\\\\\\\?\\\\HID#VID_0596&PID_0500&MI_00#8&2b3c4d5e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}\"}}\n"
            "{\"tick\":500,\"digitizer\":\"touch2\",\"report\":\"10" +
                std::string(122, '0') + "\"}\n{\"tick\":500,\"digitizer\":\"touch2\",\"report\":\"10" +
                std::string(122, '0') + "\"}\n{\"tick\":500,\"removal\":\"touch2\"}\n");
        // The window and its class are gone, and no input goes anywhere.
        EXPECT_TRUE(desktop.windowsOfClass(L"QXTOUCH_CAPTURE").empty());
        EXPECT_FALSE(desktop.classIsRegistered(L"QXTOUCH_CAPTURE"));
        EXPECT_TRUE(desktop.rawInputRegistrations().empty());
        // The window, its class and the raw input registration were already gone while the session
        // still existed, so they end with the capture. The session is destroyed here, before the
        // console event is tried.
        session.reset();
        // With no capture running, a console event is not the capture's.
        EXPECT_FALSE(desktop.sendConsoleCtrlEvent(os::ctrlCEvent));
    }
}

// Counts line ends, so a last line that was cut short is not counted as a line.
std::size_t linesIn(const std::string& path) {
    const std::string text = qxtest::readFile(path);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The system has each line as soon as it is written: a crash of the program
// loses nothing. The disk gets the first line at once, then what was written
// when a second has passed since it last got some (on a report, or on the
// wake-up a waiting thread posts), and the rest at the end.
TEST_F(CaptureTest, PutsTheRecordingOnTheDiskAtOnceThenAtMostOnceASecondAndAtTheEnd) {
    const os::DeviceHandle panel = onePanelAt500();
    const std::string path = qxtest::scratchDirectory() + "/durable.jsonl";
    const auto file = recordingFile(path);
    // The counts are cleared after the file is made and before the capture starts, so that they
    // begin with the first line: one write and one flush.
    desktop.resetServiceCalls();
    auto session = startCapture(*file);
    const auto flushes = [this] { return desktop.serviceCalls(sim::Service::flushFileBuffers); };
    EXPECT_EQ(flushes(), 1u);
    EXPECT_EQ(linesIn(path), 1u);

    // The window is needed to post the wake-up message by hand, in place of a thread that waits
    // for the end.
    const std::vector<os::WindowHandle> windows = desktop.windowsOfClass(L"QXTOUCH_CAPTURE");
    ASSERT_EQ(windows.size(), 1u);
    enum class Action { report, wakeUp, waitForEnd };
    struct Moment {
        const char* what;
        std::uint32_t tick;
        Action action;
        // The total number of flushes since the start, not the number this moment adds.
        std::uint64_t flushes;
    };
    // The second is counted from the last flush, not from the last line. From 500, tick 1499 is
    // 999 ms on and does nothing, 1500 flushes. The line of 1600 then waits until 2500. At 4000
    // time is up but nothing is waiting, so there is no flush, and the report at 5000, 2500 ms
    // after the last one, is flushed at once.
    const Moment moments[] = {
        {"a report at the first line's tick", 500, Action::report, 1},
        {"a report 999 ms after it", 1499, Action::report, 1},
        {"a report a second after it", 1500, Action::report, 2},
        {"a report just after that", 1600, Action::report, 2},
        {"a wake-up before the second is up", 2499, Action::wakeUp, 2},
        {"a wake-up when it is up", 2500, Action::wakeUp, 3},
        {"a wake-up with nothing new", 4000, Action::wakeUp, 3},
        {"a report long after", 5000, Action::report, 4},
        {"a report just after that", 5100, Action::report, 4},
        {"a wait for the end, a second on", 6100, Action::waitForEnd, 5},
        {"a report just after that", 6200, Action::report, 5},
    };
    const Bytes tap = encodeReport0EEF({{0, true, 0x0800, 0x0800}});
    std::size_t reports = 0;
    for (const Moment& step : moments) {
        SCOPED_TRACE(step.what);
        desktop.setTickCount(step.tick);
        switch (step.action) {
            case Action::report:
                ASSERT_TRUE(desktop.sendReport(panel, tap));
                ++reports;
                break;
            case Action::wakeUp: EXPECT_TRUE(os::postMessageW(windows[0], capture::QXC_MAKEDURABLE, 0, 0)); break;
            // With a timeout of zero the call returns false, as the capture is still running. It
            // has its effect all the same: the line of 5100 has been waiting since the flush at
            // 5000, and the second is up.
            case Action::waitForEnd: EXPECT_FALSE(session->waitForEnd(0)); break;
        }
        // A posted wake-up has no effect until the capture's loop takes it, so the counts are read
        // only when the desktop is idle.
        ASSERT_TRUE(desktop.waitUntilIdle());
        EXPECT_EQ(flushes(), step.flushes);
        // Checked at every moment, flushed or not: the file has the line as soon as the report is
        // handled, and the flush decides only when it is on the disk.
        EXPECT_EQ(linesIn(path), 1 + reports);
    }
    session->requestStop();
    ASSERT_TRUE(session->waitForEnd(endTimeoutMs));
    EXPECT_EQ(session->failure(), "");
    // The sixth flush is for the line of 6200, which came only 100 ms after the fifth and was
    // still waiting when the stop was asked for.
    EXPECT_EQ(flushes(), 6u);
    // One write for each line: the desktop line and the seven reports of the table make eight.
    EXPECT_EQ(desktop.serviceCalls(sim::Service::writeFile), 1 + reports);
}

// Both faults strike after the capture has started well, so the failure has to come from the
// running session and not from its start. What was written before the fault must still be in the
// file.
TEST_F(CaptureTest, AFullDiskOrAFailedFlushEndsTheCaptureWithWhatWasWritten) {
    struct Case {
        const char* what;
        sim::Fault fault;
        std::uint64_t reportsWritten;
        std::size_t lines;
    };
    // The first line's write and flush succeed; the reports come at 500 and
    // at 1500, when the lines are due for the disk.
    const Case cases[] = {
        {"the disk full for the first report", sim::Fault::writeFile, 0, 1},
        {"the first flush of reports failing", sim::Fault::flushFileBuffers, 2, 3},
    };
    const Bytes tap = encodeReport0EEF({{0, true, 0x0800, 0x0800}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.reset();
        const os::DeviceHandle panel = onePanelAt500();
        const std::string path = qxtest::scratchDirectory() + "/failed.jsonl";
        const auto file = recordingFile(path);
        // Armed after the file is made and before the start, so that the one call let through is
        // the first line's. A failing second write is the first report's: 0 reports, 1 line. A
        // failing second flush comes at 1500, when both reports are written: 2 reports, 3 lines.
        desktop.arm(c.fault, 1, 1);
        auto session = startCapture(*file);
        desktop.sendReport(panel, tap);
        ASSERT_TRUE(desktop.waitUntilIdle());
        desktop.setTickCount(1500);
        // The capture may have ended already, with no window to take it.
        desktop.sendReport(panel, tap);
        ASSERT_TRUE(desktop.waitUntilIdle());
        ASSERT_TRUE(session->waitForEnd(endTimeoutMs));
        // The message is the same for a failed write and a failed flush; only the number of
        // reports and lines tells the two apart.
        EXPECT_EQ(session->failure(), "cannot write the recording");
        EXPECT_EQ(session->reportsWritten(), c.reportsWritten);
        EXPECT_EQ(linesIn(path), c.lines);
    }
}

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

// Calls the command inside the test process, so it sees the desktop the test has set up, unlike
// runTool(), which starts a program with a desktop of its own. The program name goes in first, as
// argv[0]. The pointers refer to the strings in the vector, so nothing may be added to it once
// they are collected.
CommandRun command(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "qxtouch-capture");
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    std::ostringstream out;
    std::ostringstream err;
    const int status = capture::runCommand(static_cast<int>(argv.size()), argv.data(), out, err);
    return CommandRun{status, out.str(), err.str()};
}

TEST_F(CaptureTest, ListSaysWhichMonitorEachDigitizerIsOnAndWhy) {
    recording::RecordedDesktop recorded = twoScreens();
    // A third panel whose vendor belongs to neither family, so that the list also has a digitizer
    // that is found but not placed on a monitor.
    recorded.digitizers.push_back(recordedDigitizer("touch3", "otherVendor"));
    scenario::placeDesktop(recorded);

    const CommandRun run = command({"--list"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The three why lines show three outcomes: touch1 is placed by its registry value, touch2 by
    // the rule for its vendor, and touch3 not at all. The text is compared whole, so a change to
    // any wording of the list has to be made here too.
    EXPECT_EQ(run.out,
              "Found 3 digitizers.\n"
              "1. touch1: vendor 0x0EEF product 0x7200 version 0x0100, family 0EEF\n"
              "   path: \\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}\n"
              "   monitor: \\\\.\\DISPLAY2(0,1080,1920,2160), orientation 2\n"
              "   why: registry value \"20-\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#"
              "{4d1e55b2-f16f-11cf-88cb-001111000030}\" names this device: second screen (the monitor at 0, 1080)\n"
              "2. touch2: vendor 0x0596 product 0x0500 version 0x0100, family 0596\n"
              "   path: \\\\?\\HID#VID_0596&PID_0500&MI_00#8&2b3c4d5e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}\n"
              "   monitor: \\\\.\\DISPLAY1(0,0,1920,1080), orientation 0, primary\n"
              "   why: vendor 0x0596 product 0x0500: first screen (the monitor at 0, 0)\n"
              "3. touch3: vendor 0x1234 product 0x0001 version 0x0100, family none, its reports are ignored\n"
              "   path: \\\\?\\HID#VID_1234&PID_0001#9&4d5e6f70&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}\n"
              "   monitor: none\n"
              "   why: not placed: another vendor\n"
              "2 monitors:\n"
              "   \\\\.\\DISPLAY1(0,0,1920,1080), orientation 0, primary\n"
              "   \\\\.\\DISPLAY2(0,1080,1920,2160), orientation 2\n"
              "Pen mapping, HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon: 1 value:\n"
              "   \"20-\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}\" "
              "(REG_SZ): \"\\\\.\\DISPLAY2\"\n"
              "Configuration, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE\\Software\\qxtouch\\Digitizers: 0 entries\n");
    // Nothing was recorded, and nothing was left registered.
    EXPECT_TRUE(desktop.rawInputRegistrations().empty());
}

// A configuration mistake shows where the integrator looks: each panel's
// why line names the entry that applies and every value passed over, or
// says that none applies and lists the entries' Match; the entries follow,
// each with its values and the panels present it applies to.
TEST_F(CaptureTest, ListShowsTheConfigurationAndWhatItSaidOfEachPanel) {
    using scenario::ConfigurationSpec;
    struct Case {
        const char* what;
        std::vector<ConfigurationSpec> currentUser;
        std::vector<ConfigurationSpec> localMachine;
        std::string touch1Why;
        std::string touch2Why;
        // The end of the output from the configuration heading on, with the entries of the current
        // user before those of the machine.
        std::string entries;
    };
    // The part of the line that comes from the pen mapping. It stays the same in both cases,
    // because neither configuration gives touch1 a monitor that can be used; what the
    // configuration says is appended to it.
    const std::string penWhy =
        "   why: registry value \"20-\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#"
        "{4d1e55b2-f16f-11cf-88cb-001111000030}\" names this device: second screen (the monitor at 0, 1080)";
    const std::string touch2Rule = "   why: vendor 0x0596 product 0x0500: first screen (the monitor at 0, 0)";
    const std::string user = "HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\";
    // In the first case neither value can be used, so the panel stays where the pen mapping puts
    // it and both values are named as passed over. In the second, "VID_" occurs in both device
    // paths, but touch2 also matches "VID_0596&PID_0500", and 17 characters win over 4. The entry
    // with PID_7201 differs from the panel in one digit and applies to nothing.
    const Case cases[] = {
        {"a monitor that is not there and a calibration of five numbers",
         {ConfigurationSpec{L"panel", L"VID_0EEF&PID_7200", L"\\\\.\\DISPLAY9", std::nullopt, L"1 0 0 0 1"}},
         {},
         penWhy + "; configuration " + user + "panel applies to this device; passed over " + user +
             "panel\\Calibration = \"1 0 0 0 1\" (not six numbers); passed over " + user +
             "panel\\Monitor = \"\\\\.\\DISPLAY9\" (no monitor of that name)",
         touch2Rule + "; no configuration entry applies to this device; the entry's Match: \"VID_0EEF&PID_7200\"",
         "Configuration, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE\\Software\\qxtouch\\Digitizers: 1 entry:\n"
         "   " +
             user +
             "panel\n"
             "      Match = \"VID_0EEF&PID_7200\"\n"
             "      Monitor = \"\\\\.\\DISPLAY9\"\n"
             "      Calibration = \"1 0 0 0 1\"\n"
             "      applies to touch1\n"},
        {"the user's entry and the machine's, a longer Match winning and one of no panel",
         {ConfigurationSpec{L"both", L"VID_", std::nullopt, 1u},
          ConfigurationSpec{L"mirrored", L"VID_0596&PID_0500", std::nullopt, std::nullopt, L"-1 0 1 0 1 0"}},
         {ConfigurationSpec{L"typo", L"VID_0EEF&PID_7201", L"\\\\.\\DISPLAY1"}},
         penWhy + "; orientation 1 from the configuration; configuration " + user + "both applies to this device",
         "   why: vendor 0x0596 product 0x0500: first screen (the monitor at 0, 0); calibration -1 0 1 0 1 0 from the "
         "configuration; configuration " +
             user + "mirrored applies to this device",
         "Configuration, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE\\Software\\qxtouch\\Digitizers: 3 entries:\n"
         "   " +
             user +
             "both\n"
             "      Match = \"VID_\"\n"
             "      Orientation = REG_DWORD 1\n"
             "      applies to touch1, touch2 (another entry's longer Match wins)\n"
             "   " +
             user +
             "mirrored\n"
             "      Match = \"VID_0596&PID_0500\"\n"
             "      Calibration = \"-1 0 1 0 1 0\"\n"
             "      applies to touch2\n"
             "   HKEY_LOCAL_MACHINE\\Software\\qxtouch\\Digitizers\\typo\n"
             "      Match = \"VID_0EEF&PID_7201\"\n"
             "      Monitor = \"\\\\.\\DISPLAY1\"\n"
             "      applies to no touch screen present\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.reset();
        // The monitors and panels are the same for each case. The entries are written after them
        // and before the command runs, which reads the registry as it then is.
        scenario::placeDesktop(twoScreens());
        for (const ConfigurationSpec& spec : c.currentUser) scenario::writeConfiguration(os::hkeyCurrentUser, spec);
        for (const ConfigurationSpec& spec : c.localMachine) scenario::writeConfiguration(os::hkeyLocalMachine, spec);

        const CommandRun run = command({"--list"});
        EXPECT_EQ(run.status, 0) << run.err;
        std::istringstream lines(run.out);
        // One line with the count and four for each of the two panels: heading, path, monitor,
        // why. That puts the why lines at index 4 and index 8.
        std::vector<std::string> digitizers(9);
        for (std::string& line : digitizers) std::getline(lines, line);
        EXPECT_EQ(digitizers[4], c.touch1Why);
        EXPECT_EQ(digitizers[8], c.touch2Why);
        // The capital letter and the comma set this heading apart from the word configuration in
        // the why lines above it. It begins the last part of the output, so the rest of the text
        // can be compared to its end.
        const std::size_t configuration = run.out.find("Configuration, ");
        ASSERT_NE(configuration, std::string::npos);
        EXPECT_EQ(run.out.substr(configuration), c.entries);
    }
}

// The monitor a pen-mapping value gives, as --list tells it: where it was
// found, and that it was not.
TEST_F(CaptureTest, ListSaysWhereThePenMappingsMonitorIs) {
    struct Case {
        const char* what;
        os::Rect second;  // DISPLAY2's rectangle
        const wchar_t* data;
        std::string monitorLine;
        std::string whyLine;
    };
    const std::string why =
        "   why: registry value \"20-\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#"
        "{4d1e55b2-f16f-11cf-88cb-001111000030}\" names this device";
    // Case one: the value names a monitor that exists, and it is used although it lies beside the
    // primary. In the other two the name is not found, and the rule for the second screen decides.
    // A monitor below the primary, at 0, 1080, counts as that screen; one beside it, at 1920, 0,
    // does not, and the panel ends up on the monitor at 0, 0.
    const Case cases[] = {
        {"beside the primary",
         {1920, 0, 3840, 1080},
         L"\\\\.\\DISPLAY2",
         "   monitor: \\\\.\\DISPLAY2(1920,0,3840,1080), orientation 2",
         why + ": the monitor it gives, \\\\.\\DISPLAY2 (the monitor at 1920, 0)"},
        {"not there",
         {0, 1080, 1920, 2160},
         L"\\\\.\\DISPLAY3",
         "   monitor: \\\\.\\DISPLAY2(0,1080,1920,2160), orientation 2",
         why +
             ", but the monitor it gives, \"\\\\.\\DISPLAY3\", was not found: second screen (the monitor at 0, 1080)"},
        {"not there, beside the primary",
         {1920, 0, 3840, 1080},
         L"\\\\.\\DISPLAY3",
         "   monitor: \\\\.\\DISPLAY1(0,0,1920,1080), orientation 0, primary",
         why + ", but the monitor it gives, \"\\\\.\\DISPLAY3\", was not found: second screen (the monitor at 0, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.reset();
        recording::RecordedDesktop recorded = twoScreens();
        // Only the rectangle changes. The half turn from twoScreens() stays, which is why DISPLAY2
        // is listed with orientation 2 in each position.
        recorded.monitors[1].rect = c.second;
        recorded.penMapping[0].text = c.data;
        scenario::placeDesktop(recorded);

        const CommandRun run = command({"--list"});
        EXPECT_EQ(run.status, 0) << run.err;
        std::istringstream lines(run.out);
        // The count line and the four lines of the first panel; the monitor is at index 3 and the
        // reason at index 4.
        std::vector<std::string> touch1(5);
        for (std::string& line : touch1) std::getline(lines, line);
        EXPECT_EQ(touch1[3], c.monitorLine);
        EXPECT_EQ(touch1[4], c.whyLine);
    }
}

// The why line tells what decided the placement when it was made, from the
// reason recorded then: a desktop changed since, without a placement
// after it, does not change the explanation.
TEST_F(CaptureTest, TheWhyLineTellsWhatDecidedWhateverChangedSince) {
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the ones below reach
        // the simulated desktop through sim::desktop() and not through the fixture.
        void (*before)();                                      // the desktop the placement sees
        void (*after)(const std::vector<os::MonitorHandle>&);  // what changes after it
        std::string why;
    };
    const Case cases[] = {
        {"the pen settings' monitor moved below the primary",
         [] {
             sim::desktop().setRegistryString(
                 os::hkeyLocalMachine, penSettingsKey,
                 L"20-\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                 L"\\\\.\\DISPLAY2");
         },
         [](const std::vector<os::MonitorHandle>& monitors) {
             // Puts the second monitor below the primary, where the pen mapping's monitor would be
             // described as the second screen at 0, 1080. Text worked out afresh from the desktop
             // would therefore differ from the recorded reason.
             sim::desktop().setDisplayMode(monitors.at(1), {0, 1080, 1920, 2160}, os::dmdoDefault);
         },
         "registry value "
         "\"20-\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}\" "
         "names this device: the monitor it gives, \\\\.\\DISPLAY2 (the monitor at 1920, 0)"},
        {"the configuration's entry removed",
         [] {
             scenario::writeConfiguration(os::hkeyCurrentUser,
                                          scenario::ConfigurationSpec{L"panel", L"VID_0EEF", L"\\\\.\\DISPLAY2"});
         },
         [](const std::vector<os::MonitorHandle>&) { scenario::removeConfiguration(os::hkeyCurrentUser, L"panel"); },
         "configuration HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\panel gives the monitor \\\\.\\DISPLAY2 "
         "(the monitor at 1920, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.reset();
        // The handles come back in the order of the monitors, so at(1) in the change above is the
        // second one, DISPLAY2.
        const std::vector<os::MonitorHandle> monitors = scenario::addMonitors(scenario::sideBySideMonitors());
        c.before();
        DigitizerInfo info = scenario::unplacedEntry(scenario::digitizerNamed("panel0EEF"));
        // Places the entry directly, without starting the library, so the test decides when a
        // placement happens. Everything needed to explain it later has to be in info after this
        // call.
        placeOnMonitor(info, readConfigurationEntries());
        // Checked once before the change as well, so that a mismatch afterwards can be put down to
        // the change.
        EXPECT_EQ(tools::placementReason(info), c.why);

        c.after(monitors);
        EXPECT_EQ(tools::placementReason(info), c.why);
    }
}

// A device path is ANSI text: it prints as the system's code page reads it
// (Windows-1252 here), the bytes the page leaves undefined as the C1
// controls Windows makes of them.
TEST_F(CaptureTest, ListPrintsAnsiNamesAsTheSystemConvertsThem) {
    desktop.addMonitor(scenario::monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true));
    sim::DeviceSpec panel = scenario::digitizerNamed("panel0596").device;
    // Three kinds of byte: 0xE9 is é and 0x80 is the euro sign in Windows-1252, while 0x81 has no
    // character there and becomes U+0081, which is C2 81 in UTF-8.
    panel.name = "\\\\?\\HID#VID_0596&PID_0500#caf\xE9 \x80 \x81";
    desktop.plugDevice(panel);

    const CommandRun run = command({"--list"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    // The third line read is the path line of the only panel, after the count and the panel's
    // heading.
    std::getline(lines, line);
    EXPECT_EQ(line, "   path: \\\\?\\HID#VID_0596&PID_0500#caf\u00e9 \u20ac \xC2\x81");
}

TEST_F(CaptureTest, BadUsageExitsWithTwoAndAFailureWithOne) {
    // The content is what the last check of the test looks for: a refusal must come before the
    // file is opened for writing, or this line would be lost.
    const std::string existing = qxtest::writeScratchFile("existing.jsonl", "keep me\n");
    const std::string directory = qxtest::scratchDirectory();
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string firstErrorLine;
    };
    // Status 2 goes with arguments that make no sense whatever is on the disk; status 1 with
    // well-formed arguments that fail against it. The upper limit of --seconds, 604800, is 7 days
    // of 86400 seconds, and text that is not a number gets the same message as one out of range.
    const Case cases[] = {
        {{}, 2, "qxtouch-capture: no output file: -o FILE"},
        {{"--frobnicate", "out.jsonl"}, 2, "qxtouch-capture: The following argument was not expected: --frobnicate"},
        {{"--seconds", "0", "out.jsonl"}, 2, "qxtouch-capture: --seconds: Value 0 not in range 1 to 604800"},
        {{"--seconds", "two", "out.jsonl"}, 2, "qxtouch-capture: --seconds: Value two not in range 1 to 604800"},
        {{"-o", "a.jsonl", "b.jsonl"}, 2, "qxtouch-capture: one output file: -o FILE or FILE, not both"},
        {{"--list", "out.jsonl"},
         2,
         "qxtouch-capture: --list records nothing: it takes no FILE, --force, --seconds or --show"},
        {{"--list", "--show"},
         2,
         "qxtouch-capture: --list records nothing: it takes no FILE, --force, --seconds or --show"},
        {{"--show", "--force"}, 2, "qxtouch-capture: --force without a FILE"},
        {{existing}, 1, "qxtouch-capture: " + existing + " exists; --force overwrites it"},
        {{"-o", existing, "--seconds", "1"}, 1, "qxtouch-capture: " + existing + " exists; --force overwrites it"},
        {{"--force", directory}, 1, "qxtouch-capture: " + directory + " is a directory"},
        {{"--force", directory + "/no/such/folder/out.jsonl"},
         1,
         "qxtouch-capture: cannot create " + directory + "/no/such/folder/out.jsonl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandRun run = command(c.arguments);
        EXPECT_EQ(run.status, c.status);
        // Only the first line is compared, as usage text may follow it.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstErrorLine);
        EXPECT_EQ(run.out, "");
    }
    // The file refused is as it was.
    EXPECT_EQ(qxtest::readFile(existing), "keep me\n");
}

TEST_F(CaptureTest, AFirstLineThatCannotReachTheDiskIsAFailure) {
    const std::string path = qxtest::scratchDirectory() + "/no-flush.jsonl";
    // A file left by an earlier run would be refused, since the command is given no --force, and
    // the flush under test would not be reached.
    std::remove(path.c_str());
    // Armed without counts, the fault hits the very first flush, the one that puts the desktop
    // line on the disk.
    desktop.arm(sim::Fault::flushFileBuffers);
    const CommandRun run = command({"-o", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "qxtouch-capture: cannot write " + path + "\n");
    // The line was written before the flush failed, so it is in the file although the command
    // reports that it cannot write.
    EXPECT_EQ(linesIn(path), 1u);
}

TEST_F(CaptureTest, ForceOverwritesAndSecondsEndsTheCapture) {
    desktop.addMonitor(scenario::monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1280, 1024}, true));
    const std::string path = qxtest::writeScratchFile("overwritten.jsonl", "old\n");
    // Nothing else in this test stops the capture, so the command returns only because --seconds
    // ends it.
    const CommandRun run = command({"--force", "--seconds", "1", "-o", path});
    EXPECT_EQ(run.status, 0) << run.err;
    // What the command says about its progress goes to the error stream, even when all goes well.
    EXPECT_EQ(run.err, "qxtouch-capture: recording 0 digitizers to " + path + " for 1 s; Ctrl+C stops\n" +
                           "qxtouch-capture: 0 reports written to " + path + "\n");
    // The whole file is compared, so the old content must be gone and not merely written over at
    // the start.
    EXPECT_EQ(qxtest::readFile(path),
              "{\"format\":\"qxtouch-recording\",\"version\":1,\"monitors\":[{\"device\":\"\\\\\\\\.\\\\DISPLAY1\","
              "\"rect\":[0,0,1280,1024],\"primary\":true,\"orientation\":0,\"reportsOrientation\":true}],"
              "\"digitizers\":[]}\n");
}

// The library's configuration as the registry holds it, set on the simulated
// desktop where Windows keeps it: HKEY_CURRENT_USER\Software\qxtouch, and
// the 32-bit view of HKEY_LOCAL_MACHINE under SOFTWARE\WOW6432Node.
const wchar_t* const userConfiguration = L"Software\\qxtouch";
const wchar_t* const machineConfiguration = L"SOFTWARE\\WOW6432Node\\qxtouch";

using scenario::registryDwordData;

// The desktop line's "configuration" member as the writer writes it, or ""
// when the line has none.
std::string configurationJson(const recording::RecordedDesktop& recorded) {
    std::ostringstream file;
    recording::CQXRecordingWriter writer(file, recorded);
    const nlohmann::ordered_json header = nlohmann::ordered_json::parse(file.str());
    const auto member = header.find("configuration");
    return member == header.end() ? "" : member->dump();
}

// What the capture records of the configuration, and the same again when the
// recording is read back and replay has set it on a fresh desktop: replay
// writes each key in its root and view, where the library reads it.
TEST_F(CaptureTest, RecordsTheConfigurationOfBothRootsAndReplaySetsItBack) {
    using Fill = void (*)(sim::CQXDesktop&);
    struct Case {
        const char* what;
        Fill fill;
        std::string recorded;  // the "configuration" member
    };
    // Each key below qxtouch is recorded, including those without values that exist only because a
    // deeper key was made, and the qxtouch key itself has the empty path. DWORD data is in the
    // registry's byte order, low byte first: 1 becomes 01000000.
    const Case cases[] = {
        {"none", [](sim::CQXDesktop&) {}, ""},
        {"the current user's only",
         [](sim::CQXDesktop& d) {
             const std::wstring key = std::wstring(userConfiguration) + L"\\Digitizers\\panel";
             d.setRegistryString(os::hkeyCurrentUser, key, L"Match", L"VID_0EEF&PID_7200");
             d.setRegistryValue(os::hkeyCurrentUser, key, L"Orientation", os::regDword, registryDwordData(1));
         },
         R"([{"root":"HKEY_CURRENT_USER","key":"","values":[]},)"
         R"({"root":"HKEY_CURRENT_USER","key":"Digitizers","values":[]},)"
         R"({"root":"HKEY_CURRENT_USER","key":"Digitizers\\panel","values":[)"
         R"({"name":"Match","type":"REG_SZ","data":"VID_0EEF&PID_7200"},)"
         R"({"name":"Orientation","type":"REG_DWORD","data":"01000000"}]}])"},
        {"the machine's only, in the 32-bit view",
         [](sim::CQXDesktop& d) {
             d.setRegistryString(os::hkeyLocalMachine, std::wstring(machineConfiguration) + L"\\Digitizers\\p",
                                 L"Monitor", L"\\\\.\\DISPLAY2");
             // The 64-bit view's key of the same name is not the library's.
             d.setRegistryString(os::hkeyLocalMachine, L"SOFTWARE\\qxtouch\\Digitizers\\q", L"Monitor", L"x");
         },
         R"([{"root":"HKEY_LOCAL_MACHINE","key":"","values":[]},)"
         R"({"root":"HKEY_LOCAL_MACHINE","key":"Digitizers","values":[]},)"
         R"({"root":"HKEY_LOCAL_MACHINE","key":"Digitizers\\p","values":[)"
         R"({"name":"Monitor","type":"REG_SZ","data":"\\\\.\\DISPLAY2"}]}])"},
        {"both",
         [](sim::CQXDesktop& d) {
             // The machine's key is filled first here, yet the current user's keys are expected
             // first: the order in the recording is that of the roots, not of the writes.
             d.setRegistryString(os::hkeyLocalMachine, std::wstring(machineConfiguration) + L"\\Digitizers\\a",
                                 L"Calibration", L"1 0 0 0 1 0");
             d.setRegistryString(os::hkeyCurrentUser, std::wstring(userConfiguration) + L"\\Digitizers\\a", L"Match",
                                 L"VID_0596");
         },
         R"([{"root":"HKEY_CURRENT_USER","key":"","values":[]},)"
         R"({"root":"HKEY_CURRENT_USER","key":"Digitizers","values":[]},)"
         R"({"root":"HKEY_CURRENT_USER","key":"Digitizers\\a","values":[{"name":"Match","type":"REG_SZ","data":"VID_0596"}]},)"
         R"({"root":"HKEY_LOCAL_MACHINE","key":"","values":[]},)"
         R"({"root":"HKEY_LOCAL_MACHINE","key":"Digitizers","values":[]},)"
         R"({"root":"HKEY_LOCAL_MACHINE","key":"Digitizers\\a","values":[)"
         R"({"name":"Calibration","type":"REG_SZ","data":"1 0 0 0 1 0"}]}])"},
        {"nested keys, in name order, each before its subkeys",
         [](sim::CQXDesktop& d) {
             const std::wstring root = userConfiguration;
             d.setRegistryValue(os::hkeyCurrentUser, root + L"\\b\\deeper\\deepest", L"", os::regBinary, {0xAB});
             d.setRegistryValue(os::hkeyCurrentUser, root, L"Version", os::regDword, registryDwordData(0x01020304));
             d.setRegistryString(os::hkeyCurrentUser, root + L"\\A", L"Path", L"%TEMP%", os::regExpandSz);
         },
         R"([{"root":"HKEY_CURRENT_USER","key":"","values":[{"name":"Version","type":"REG_DWORD","data":"04030201"}]},)"
         R"({"root":"HKEY_CURRENT_USER","key":"A","values":[{"name":"Path","type":"REG_EXPAND_SZ","data":"%TEMP%"}]},)"
         R"({"root":"HKEY_CURRENT_USER","key":"b","values":[]},)"
         R"({"root":"HKEY_CURRENT_USER","key":"b\\deeper","values":[]},)"
         R"({"root":"HKEY_CURRENT_USER","key":"b\\deeper\\deepest","values":[{"name":"","type":"REG_BINARY","data":"ab"}]}])"},
        {"an empty key",
         [](sim::CQXDesktop& d) {
             // A key without values must not be lost: it stands in the recording with an empty
             // list.
             d.createRegistryKey(os::hkeyCurrentUser, std::wstring(userConfiguration) + L"\\Digitizers\\empty");
         },
         R"([{"root":"HKEY_CURRENT_USER","key":"","values":[]},)"
         R"({"root":"HKEY_CURRENT_USER","key":"Digitizers","values":[]},)"
         R"({"root":"HKEY_CURRENT_USER","key":"Digitizers\\empty","values":[]}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.reset();
        c.fill(desktop);
        capture::DesktopSnapshot snapshot;
        ASSERT_TRUE(capture::snapshotDesktop(snapshot));
        // All these configurations are well within the bounds, so nothing may be reported as left
        // out.
        EXPECT_FALSE(snapshot.configurationCut);
        EXPECT_EQ(configurationJson(snapshot.recorded), c.recorded);

        std::stringstream file;
        // The writer is a temporary: constructing it writes the desktop line, which is all the
        // reader needs, as no reports follow.
        recording::CQXRecordingWriter(file, snapshot.recorded);
        recording::CQXRecordingReader reader(file);
        desktop.reset();
        // The desktop has just been emptied, so whatever the second snapshot finds was put there
        // from the recording.
        scenario::placeDesktop(reader.desktop());
        capture::DesktopSnapshot replayed;
        ASSERT_TRUE(capture::snapshotDesktop(replayed));
        EXPECT_EQ(configurationJson(replayed.recorded), c.recorded);
        // Where replay put the machine's keys: in the 32-bit view, where
        // 64-bit Windows stores it, and nowhere else.
        const bool machine = c.recorded.find("HKEY_LOCAL_MACHINE") != std::string::npos;
        // Both paths are opened in the 64-bit view, where the system does not redirect them. The
        // library's key in the 32-bit view is then visible only under WOW6432Node. The open must
        // succeed for that path when the case has a machine key, and fail for the plain one in
        // every case.
        for (const bool sixtyFourBitPath : {true, false}) {
            os::RegistryKey key{};
            const std::int32_t opened = os::regOpenKeyExW(
                os::hkeyLocalMachine, sixtyFourBitPath ? L"SOFTWARE\\WOW6432Node\\qxtouch" : L"SOFTWARE\\qxtouch", 0,
                os::keyRead | os::keyWow64_64Key, &key);
            EXPECT_EQ(opened == static_cast<std::int32_t>(os::errorSuccess), machine && sixtyFourBitPath);
            os::regCloseKey(key);
        }
    }
}

// A configuration larger than a recording takes is recorded up to the
// bounds, in the order it is walked, and the capture says that it left the
// rest out.
TEST_F(CaptureTest, RecordsTheConfigurationUpToItsBoundsAndSaysWhatItLeftOut) {
    const std::wstring many = std::wstring(userConfiguration) + L"\\many";
    // One value more than a key may have in a recording. The names are padded to two digits, v00
    // to v64, so that v63 is the last one kept and v64 the one left out.
    for (int i = 0; i < 65; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "v%02d", i);
        desktop.setRegistryValue(os::hkeyCurrentUser, many, std::wstring(name, name + 3), os::regDword,
                                 registryDwordData(i));
    }
    const std::wstring sizes = std::wstring(userConfiguration) + L"\\sizes";
    desktop.setRegistryValue(os::hkeyCurrentUser, sizes, L"largest", os::regBinary,
                             std::vector<std::uint8_t>(recording::maxConfigurationData, 1));
    // One byte over the limit. The value is left out whole and not shortened, and the one after it
    // is still recorded, so a value too large does not end the walk of its key.
    desktop.setRegistryValue(os::hkeyCurrentUser, sizes, L"too large", os::regBinary,
                             std::vector<std::uint8_t>(recording::maxConfigurationData + 1, 2));
    desktop.setRegistryValue(os::hkeyCurrentUser, sizes, L"after", os::regDword, registryDwordData(7));
    // More keys than the bound of 256 allows. Counting from 1000 gives every name four digits, so
    // their order by name is also their order by number.
    for (int i = 0; i < 300; ++i) {
        desktop.createRegistryKey(os::hkeyLocalMachine,
                                  std::wstring(machineConfiguration) + L"\\keys\\k" + std::to_wstring(1000 + i));
    }
    capture::DesktopSnapshot snapshot;
    ASSERT_TRUE(capture::snapshotDesktop(snapshot));
    EXPECT_TRUE(snapshot.configurationCut);
    const auto& keys = snapshot.recorded.configuration;
    ASSERT_EQ(keys.size(), recording::maxConfigurationKeys);
    EXPECT_EQ(keys[1].path, L"many");
    ASSERT_EQ(keys[1].values.size(), 64u);
    EXPECT_EQ(keys[1].values.back().name, L"v63");
    EXPECT_EQ(keys[2].path, L"sizes");
    ASSERT_EQ(keys[2].values.size(), 2u);
    EXPECT_EQ(keys[2].values[0].name, L"largest");
    EXPECT_EQ(keys[2].values[1].name, L"after");
    // HKEY_LOCAL_MACHINE's keys fill what is left: its key, "keys", and the
    // first of its subkeys by name.
    EXPECT_EQ(keys.back().root, os::hkeyLocalMachine);
    // The current user's root has three keys (its own, many and sizes) and the machine's has two
    // before the numbered ones. Of 256 that leaves 251, which run from k1000 to k1250.
    EXPECT_EQ(keys.back().path, L"keys\\k1250");
    // What was recorded is a recording.
    std::ostringstream file;
    // Shows that a configuration cut at its bounds can still be written as a desktop line.
    recording::CQXRecordingWriter(file, snapshot.recorded);

    desktop.addMonitor(scenario::monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1280, 1024}, true));
    const std::string path = qxtest::scratchDirectory() + "/bounded.jsonl";
    const CommandRun run = command({"--force", "--seconds", "1", "-o", path});
    EXPECT_EQ(run.status, 0) << run.err;
    // Only the first line is of interest, as the usual messages about the recording follow. The
    // configuration is still the one set up above, and the command succeeds in spite of having
    // left some of it out.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
              "qxtouch-capture: the configuration under Software\\qxtouch holds more than a recording takes (256 "
              "keys, 64 values a key, 4096 bytes a value); what is beyond it is not recorded\n");
}

// The wide command line, converted as wmain hands it over: a name beyond the
// ANSI code page makes that file, and a look-alike of it stays untouched.
TEST_F(CaptureTest, AWideArgumentNamesTheFileItSpells) {
    const std::string directory = qxtest::scratchDirectory();
    // Plain "file.jsonl" is what a best-fit conversion to an ANSI code page can make of the
    // full-width letters. The command is given --force, so with such a conversion it would
    // overwrite this file instead of making the other.
    const std::string lookAlike = qxtest::writeScratchFile("file.jsonl", "keep me\n");
    const std::wstring wideDirectory(directory.begin(), directory.end());
    // U+FF46 U+FF49 U+FF4C U+FF45, a full-width "file".
    const std::wstring wide[] = {L"qxtouch-capture", L"--force", L"--seconds", L"1",
                                 wideDirectory + L"/\xFF46\xFF49\xFF4C\xFF45.jsonl"};
    // The vector of pointers is a temporary that lives to the end of this statement. That is long
    // enough, because the result holds strings of its own.
    const std::vector<std::string> arguments = capture::utf8Arguments(
        5,
        std::vector<const wchar_t*>{wide[0].c_str(), wide[1].c_str(), wide[2].c_str(), wide[3].c_str(), wide[4].c_str()}
            .data());
    // The same four letters in UTF-8, three bytes each: U+FF46 is EF BD 86.
    const std::string path = directory + "/\xEF\xBD\x86\xEF\xBD\x89\xEF\xBD\x8C\xEF\xBD\x85.jsonl";
    // A fatal check, because the command below overwrites whatever file these arguments name.
    ASSERT_EQ(arguments, (std::vector<std::string>{"qxtouch-capture", "--force", "--seconds", "1", path}));

    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(capture::runCommand(static_cast<int>(argv.size()), argv.data(), out, err), 0) << err.str();
    EXPECT_EQ(linesIn(path), 1u);
    EXPECT_EQ(qxtest::readFile(lookAlike), "keep me\n");
    std::remove(path.c_str());
}

// The program itself, as a user runs it: on the host it finds an empty
// simulated desktop.
TEST(CaptureProgram, ListsAnEmptyDesktopAndRefusesBadUsage) {
    // Runs in a process of its own, so the desktop that the fixture sets up for the other tests
    // plays no part, and this test does without the fixture.
    const qxtest::ToolRun list = qxtest::runTool(QXTOUCH_CAPTURE, {"--list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out,
              "Found 0 digitizers.\n"
              "0 monitors:\n"
              "Pen mapping, HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon: 0 values\n"
              "Configuration, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE\\Software\\qxtouch\\Digitizers: 0 entries\n");
    const qxtest::ToolRun bad = qxtest::runTool(QXTOUCH_CAPTURE, {});
    EXPECT_EQ(bad.status, 2);
    // Here the error text is compared whole, with the usage that follows the first line; the table
    // of refusals above checks only that first line.
    EXPECT_EQ(bad.err,
              "qxtouch-capture: no output file: -o FILE\n"
              "usage: qxtouch-capture [--show] [--force] [--seconds N] (-o FILE | FILE)\n"
              "       qxtouch-capture --show [--seconds N]\n"
              "       qxtouch-capture --list\n");
}

}  // namespace
