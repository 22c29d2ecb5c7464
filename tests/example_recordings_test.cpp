// The example recordings through the library: each is replayed on the
// simulated desktop, and what its windows receive, written as replay writes
// it, must be the expected output worked out beside it by hand from the
// library's rules (examples/recordings/README.md).
#include "platform/sim/scenario/recorded_desktop.h"
#include "platform/sim/scenario/recording.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// A state outside these three comes out as "?". collect writes the raw number beside the name, so
// such a value can still be read in the failed comparison.
const char* stateName(std::int32_t state) {
    switch (state) {
        case TOUCH_DOWN: return "down";
        case TOUCH_MOVE: return "move";
        case TOUCH_UP: return "up";
    }
    return "?";
}

const char* phaseName(std::int32_t phase) {
    switch (phase) {
        case GESTURE_BEGIN: return "begin";
        case GESTURE_UPDATE: return "update";
        case GESTURE_END: return "end";
    }
    return "?";
}

// The code itself is the index, so the table must stay in the numeric order of the GESTURE_
// values: 5 gives GESTURE_LEFT. Slot 0 holds the fallback.
const char* codeName(std::int32_t code) {
    static const char* const names[] = {
        "?",
        "GESTURE_IN_PLACE",
        "GESTURE_UP",
        "GESTURE_DOWN",
        "GESTURE_RIGHT",
        "GESTURE_LEFT",
        "GESTURE_UP_RIGHT",
        "GESTURE_UP_LEFT",
        "GESTURE_DOWN_RIGHT_BELOW",
        "GESTURE_DOWN_LEFT_BELOW",
        "GESTURE_UP_RIGHT_BELOW",
        "GESTURE_DOWN_RIGHT",
        "GESTURE_UP_LEFT_BELOW",
        "GESTURE_DOWN_LEFT",
    };
    // The range test keeps the index inside the table, so 0, 14 or a negative code all give "?".
    // Both the bound and the table need to grow if a code is added.
    return code >= 1 && code <= 13 ? names[code] : names[0];
}

std::string examplePath(const std::string& name) { return std::string(QXTOUCH_EXAMPLES_DIR) + "/" + name; }

// The lines of a file, each as the compact JSON text of its object, so that
// spacing and the spelling of numbers do not matter but the keys' order does.
std::vector<std::string> expectedLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Blank lines are dropped, and a malformed line throws, which fails the test. A whole
        // number and a decimal stay distinct after parsing: 1.50 becomes 1.5, but 1 does not
        // become 1.0.
        if (!line.empty()) lines.push_back(Json::parse(line).dump());
    }
    return lines;
}

// GoogleTest builds a new fixture for each recording, so the maps below start empty every time.
// The test body fills them before the first call to collect.
class ExampleRecording : public qxtest::DesktopTest, public ::testing::WithParamInterface<const char*> {
protected:
    // What one report gave: the touches of each window in window order,
    // then their gestures, then the messages posted, in posting order.
    void collect(std::size_t report, std::uint32_t tick, std::vector<std::string>& lines) {
        // Sets the four leading keys. Lines are compared as text and the JSON type keeps insertion
        // order, so moving an assignment here or below breaks the match with the expected files.
        const auto common = [&](const char* kind, const std::string& window) {
            Json line;
            line["kind"] = kind;
            line["report"] = report;
            line["tick"] = tick;
            line["window"] = window;
            return line;
        };
        for (const scenario::PlacedWindow& w : placed.windows) {
            if (!w.touches) continue;  // fetching would register the window for touches
            std::vector<TouchPoint> touches(qxTouchGetTouchCount(qxtest::qxWindow(w.handle)));
            // The vector is sized by the count, then cut to the number actually fetched, so no
            // blank entries are written.
            touches.resize(qxTouchGetTouches(qxtest::qxWindow(w.handle), touches.data(),
                                             static_cast<std::uint32_t>(touches.size())));
            for (const TouchPoint& t : touches) {
                Json line = common("touch", w.name);
                // at() throws for a device that was never placed, where operator[] would quietly
                // add an empty name.
                line["device"] = deviceIds.at(t.device);
                line["contactId"] = t.contactId;
                line["state"] = stateName(t.state);
                line["stateValue"] = t.state;
                line["x"] = t.x;
                line["y"] = t.y;
                lines.push_back(line.dump());
            }
        }
        // A second pass over the windows, because the gestures of the first window must come after
        // the touches of the last.
        for (const scenario::PlacedWindow& w : placed.windows) {
            if (!w.gestures) continue;
            std::vector<GestureEvent> gestures(qxTouchGetGestureCount(qxtest::qxWindow(w.handle)));
            gestures.resize(qxTouchGetGestures(qxtest::qxWindow(w.handle), gestures.data(),
                                               static_cast<std::uint32_t>(gestures.size())));
            for (const GestureEvent& g : gestures) {
                Json line = common("gesture", w.name);
                line["contactId"] = g.contactId;
                line["phase"] = phaseName(g.phase);
                line["phaseValue"] = g.phase;
                line["code"] = codeName(g.code);
                line["codeValue"] = g.code;
                // The float is widened to double and printed at that precision, so a speed of 0.1f
                // appears as 0.10000000149011612 and the expected file must hold that value.
                line["speed"] = static_cast<double>(g.speed);
                line["x"] = g.x;
                line["y"] = g.y;
                lines.push_back(line.dump());
            }
        }
        for (const sim::PostedMessage& m : desktop.postedMessages()) {
            const auto window = windowNames.find(os::handleValue(m.window));
            // Messages to windows that are not part of the recording's desktop are left out.
            if (window == windowNames.end()) continue;
            Json line = common("notify", window->second);
            line["message"] = m.message == QXM_TOUCHDATA ? "QXM_TOUCHDATA" : m.message == QXM_GESTUREDATA ? "QXM_GESTUREDATA" : "?";
            line["messageValue"] = m.message;
            lines.push_back(line.dump());
        }
        // Without this, the next report would list these messages again as its own.
        desktop.clearPostedMessages();
    }

    scenario::PlacedDesktop placed;
    std::map<std::uint32_t, std::string> deviceIds;
    std::map<std::uint32_t, std::string> windowNames;
};

TEST_P(ExampleRecording, GivesTheExpectedOutput) {
    const std::string name = GetParam();
    std::ifstream file(examplePath(name + ".jsonl"));
    ASSERT_TRUE(file.is_open()) << name;
    scenario::RecordingReader reader(file);
    placed = scenario::placeDesktop(reader.desktop());
    for (std::size_t i = 0; i < placed.devices.size(); ++i) {
        // Relies on placed.devices having the same order as the recording's digitizers, since the
        // two are paired by index.
        deviceIds[os::handleValue(placed.devices[i])] = reader.desktop().digitizers[i].id;
    }
    for (const scenario::PlacedWindow& w : placed.windows) windowNames[os::handleValue(w.handle)] = w.name;
    scenario::registerWindows(placed);
    startLibrary();
    // Drops whatever was posted during setup, so that report 0 shows only its own messages.
    desktop.clearPostedMessages();

    std::vector<std::string> lines;
    std::size_t index = 0;
    while (const auto report = reader.next()) {
        // The clock is set before the report is sent, so that the report is handled at its
        // recorded tick.
        desktop.setTickCount(report->tick);
        ASSERT_TRUE(desktop.sendReport(placed.deviceOf(report->digitizer), report->bytes)) << "report " << index;
        // Collecting before the desktop is idle could miss output or credit it to a later report.
        ASSERT_TRUE(desktop.waitUntilIdle());
        collect(index, report->tick, lines);
        ++index;
    }
    const std::vector<std::string> expected = expectedLines(examplePath(name + ".expected.jsonl"));
    // EXPECT rather than ASSERT, so that the line-by-line comparison below still runs when the
    // counts differ.
    EXPECT_EQ(lines.size(), expected.size());
    // Runs to the longer list and fills the shorter with "(none)": with 3 lines given and 4
    // expected, the fourth comparison shows what is missing. The number reported counts non-blank
    // lines only.
    for (std::size_t i = 0; i < std::max(lines.size(), expected.size()); ++i) {
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)")
            << name << ".expected.jsonl line " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRecording,
                         ::testing::Values("tap", "swipe-right", "swipe-left", "swipe-up", "swipe-down", "right-then-up",
                                           "long-stroke", "two-fingers", "second-monitor", "rotated-monitor"),
                         [](const ::testing::TestParamInfo<const char*>& example) {
                             std::string test;
                             for (const char* c = example.param; *c != '\0'; ++c) {
                                 // GoogleTest does not accept dashes in test names, so
                                 // "swipe-right" becomes "swiperight". Names must remain unique
                                 // once the dashes are gone.
                                 if (*c != '-') test += *c;
                             }
                             return test;
                         });

}  // namespace
