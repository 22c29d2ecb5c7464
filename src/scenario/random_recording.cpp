/*
 * Writes a made-up recording of touches on two panels over a fixed set of windows. Each pass of
 * the main loop advances the tick, may unplug the second panel or bring it back with a line of its
 * own, then picks a panel, moves its fingers and writes one report. The fingers live in the Panel
 * objects from one report to the next. Every choice is drawn from one generator in a fixed order,
 * so one draw added, dropped or moved changes all that follows for the same seed.
 */
#include "scenario/random_recording.h"

#include "recording/recording_writer.h"
#include "scenario/catalogue.h"
#include "scenario/draw.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace scenario {
namespace {

// The name serves twice: it finds the device in the catalogue, and it is the id by which the
// recording's lines refer to it. The ids in writeRandomRecording's panels must therefore match
// those listed here.
recording::RecordedDigitizer recordedDigitizer(const char* name) {
    const sim::DeviceSpec& d = digitizerNamed(name).device;
    return recording::RecordedDigitizer{name,       d.type,      d.usagePage,     d.usage,
                                        d.vendorId, d.productId, d.versionNumber, d.name};
}

recording::RecordedDesktop randomDesktop() {
    recording::RecordedDesktop desktop;
    desktop.monitors = {recording::RecordedMonitor{L"\\\\.\\DISPLAY1", os::Rect{0, 0, 1920, 1080}, true, 0, true}};
    desktop.digitizers = {recordedDigitizer("panel0596"), recordedDigitizer("panel0EEF")};
    constexpr std::uint32_t overlapped = 0x00CF0000;  // WS_OVERLAPPEDWINDOW: a frame and a caption
    // Some rectangles overlap: "main" and "gestures" share x 900 to 1100 and y 300 to 800, so a
    // point there lies in both.
    desktop.windows = {
        {"main", os::Rect{100, 100, 1100, 800}, os::Rect{8, 31, 992, 692}, overlapped, "", true, true, true},
        {"panel", os::Rect{50, 40, 450, 340}, os::Rect{0, 0, 0, 0}, os::wsChild, "main", true, true, true},
        {"gestures", os::Rect{900, 300, 1800, 1000}, os::Rect{0, 0, 0, 0}, 0, "", true, false, true},
        {"touches", os::Rect{0, 700, 700, 1080}, os::Rect{0, 0, 0, 0}, 0, "", true, true, false},
        {"hidden", os::Rect{1500, 0, 1920, 300}, os::Rect{0, 0, 0, 0}, 0, "", false, true, true},
    };
    return desktop;
}

struct Finger {
    std::uint8_t number;
    std::int32_t x;  // raw units of the digitizer's full scale
    std::int32_t y;
    std::int32_t stepX;
    std::int32_t stepY;
};

// A panel's state between reports. Positions run from 0 to fullScale - 1, and `fingers` keeps
// those still down after the last report.
struct Panel {
    const char* id;
    std::vector<Layout> layouts;
    std::int32_t fullScale;
    bool plugged = true;
    std::vector<Finger> fingers;
};

Finger newFinger(CQXDraw& draw, const Panel& panel) {
    std::uint8_t number = 0;
    for (;;) {
        // Draws until it hits a free number. This ends only while fewer than eight fingers are
        // down; the caller adds one only below its limit of four.
        number = static_cast<std::uint8_t>(draw.below(8));
        const bool taken = std::any_of(panel.fingers.begin(), panel.fingers.end(),
                                       [number](const Finger& f) { return f.number == number; });
        if (!taken) break;
    }
    // The largest step is 546 units for a full scale of 0x8000 and 68 for 4095, so both panels'
    // fingers cross the glass at about the same pace.
    const std::int32_t step = panel.fullScale / 60;
    return Finger{number, draw.between(0, panel.fullScale - 1), draw.between(0, panel.fullScale - 1),
                  draw.between(-step, step), draw.between(-step, step)};
}

// One axis moved a step, with a little jitter, and turned back at the edges.
void move(CQXDraw& draw, std::int32_t fullScale, std::int32_t& at, std::int32_t& step) {
    at += step + draw.between(-fullScale / 400, fullScale / 400);
    if (at < 0 || at >= fullScale) {
        at = std::clamp(at, 0, fullScale - 1);
        step = -step;
    }
}

}  // namespace

void writeRandomRecording(std::uint64_t reports, std::uint32_t seed, std::ostream& out) {
    const recording::RecordedDesktop desktop = randomDesktop();
    recording::CQXRecordingWriter writer(out, desktop, false);
    CQXDraw draw(seed);
    std::array<Panel, 2> panels{
        Panel{"panel0596", {Layout::report0596Id16, Layout::report0596Id19, Layout::report0596Id22}, 0x8000, true, {}},
        Panel{"panel0EEF", {Layout::report0EEF}, 4095, true, {}},
    };
    std::uint32_t tick = 1000;
    std::uint64_t unplugFor = 0;  // reports to go before panel0EEF comes back
    recording::RecordedReport line;
    for (std::uint64_t k = 0; k < reports; ++k) {
        tick += draw.below(16);  // 0 now and then: two reports of one tick
        // Counts down once per report while the panel is out. With unplugFor at 20, the pass that
        // unplugs it and the 19 after it report from the other panel; the 20th after it writes the
        // arrival ahead of its own report. A removal cannot fall in the same pass as an arrival.
        if (unplugFor > 0 && --unplugFor == 0) {
            panels[1].plugged = true;
            // The line object is used again for each event, so it is reset first and carries
            // nothing over from the one before.
            line = recording::RecordedReport{};
            line.kind = recording::RecordedKind::arrival;
            line.tick = tick;
            line.digitizer = panels[1].id;
            writer.write(line);
        } else if (unplugFor == 0 && k > 0 && draw.oneIn(20000)) {
            // Unplugged with its contacts down, maybe: the library ends them.
            panels[1].plugged = false;
            // The panel comes back with no finger down, so its first report then starts with a new
            // one.
            panels[1].fingers.clear();
            unplugFor = 20 + draw.below(100);
            line = recording::RecordedReport{};
            line.kind = recording::RecordedKind::removal;
            line.tick = tick;
            line.digitizer = panels[1].id;
            writer.write(line);
        }
        // While panel0EEF is out the test stops before the draw and panel0596 sends every report;
        // otherwise panel0EEF sends about one in three.
        Panel& panel = panels[1].plugged && draw.oneIn(3) ? panels[1] : panels[0];
        const Layout layout = panel.layouts[draw.below(static_cast<std::uint32_t>(panel.layouts.size()))];
        const std::size_t most = std::min<std::size_t>(4, layoutInfo(layout).slots);
        // A panel without fingers gets one at once, so that there is a finger to report.
        if (panel.fingers.empty() || (panel.fingers.size() < most && draw.oneIn(12))) {
            panel.fingers.push_back(newFinger(draw, panel));
        }
        std::vector<Contact> contacts;
        std::vector<std::uint8_t> lifted;
        for (Finger& f : panel.fingers) {
            // The layout is drawn anew for each report and may have fewer slots than fingers are
            // down. Those beyond it are neither moved nor reported this time, and stay down for a
            // later report.
            if (contacts.size() == most) break;
            move(draw, panel.fullScale, f.x, f.stepX);
            move(draw, panel.fullScale, f.y, f.stepY);
            const bool lifts = draw.oneIn(25);
            // move() has kept both positions below the full scale, at most 0x7FFF here, so the
            // casts to 16 bits lose nothing.
            contacts.push_back(
                Contact{f.number, !lifts, static_cast<std::uint16_t>(f.x), static_cast<std::uint16_t>(f.y)});
            if (lifts) lifted.push_back(f.number);
        }
        // The lifted fingers go only after the loop, as erasing inside it would invalidate its
        // iterators. Their numbers are then free for newFinger.
        panel.fingers.erase(std::remove_if(panel.fingers.begin(), panel.fingers.end(),
                                           [&lifted](const Finger& f) {
                                               return std::find(lifted.begin(), lifted.end(), f.number) != lifted.end();
                                           }),
                            panel.fingers.end());
        writer.write(recording::RecordedReport{tick, panel.id, encodeReport(layout, contacts)});
    }
    out.flush();
}

}  // namespace scenario
