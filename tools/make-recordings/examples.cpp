/*
 * Keeps the example strokes as a table in code and works backwards from each screen position to
 * the digitizer values behind it. A sample goes from build through reportsOf to contactAt, which
 * inverts the monitor transform and then runs the library's own transform forward to confirm the
 * pixel; encodeReport packs the contacts and the recording writer takes the result. The writer is
 * given its desktop when it is made, so everything about monitors, digitizer and windows must be
 * settled before the first report. The long synthetic recordings bypass the table: their loops
 * derive each report from a counter and hold one at a time. Their reports depend on the count
 * alone, so equal counts give equal reports.
 */
#include "examples.h"

#include "scenario/catalogue.h"
#include "transform/screen_transform.h"

#include <map>
#include <stdexcept>

namespace examples {
namespace {

using scenario::Layout;
using recording::RecordedMonitor;
using recording::RecordedWindow;

// The order of the layout is kept, because Example::monitor is an index into this list and the
// long recordings take its front.
std::vector<RecordedMonitor> monitorsOf(const scenario::MonitorLayout& layout) {
    std::vector<RecordedMonitor> monitors;
    for (const sim::MonitorSpec& m : layout.monitors) {
        monitors.push_back(RecordedMonitor{m.deviceName, m.rect, m.primary, m.orientation, m.reportsOrientationField});
    }
    return monitors;
}

// A primary monitor turned 90 degrees: its current mode is 1080 wide and
// 1920 high.
std::vector<RecordedMonitor> rotatedMonitor() {
    return {RecordedMonitor{L"\\\\.\\DISPLAY1", os::Rect{0, 0, 1080, 1920}, true, os::dmdo90, true}};
}

// Widens char by char without decoding, so it holds for ASCII text only; the device paths of the
// catalogue pass through it.
std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The pen-mapping value that puts a digitizer on the second monitor: its
// device path in the value's name, after a number as the system writes it.
recording::RecordedRegistryValue mappedToSecondMonitor(const char* digitizer) {
    // The path comes from the same catalogue entry that recordedDigitizer copies into the desktop,
    // so the value's name and the listed device agree.
    const std::string& path = scenario::digitizerNamed(digitizer).device.name;
    return recording::RecordedRegistryValue{L"20-" + wide(path), os::regSz, L"\\\\.\\DISPLAY2", {}};
}

// `count` samples from (x, y), each `stepX`, `stepY` and `tickStep` on from
// the one before; the last lifted.
std::vector<Sample> straight(std::uint32_t tick, std::uint32_t tickStep, std::int32_t x, std::int32_t y,
                             std::int32_t stepX, std::int32_t stepY, std::size_t count) {
    // With count 1 the only sample is already a lift, and with count 0 the result is empty, so a
    // caller that uses back() needs a count of at least 1.
    std::vector<Sample> samples;
    for (std::size_t i = 0; i < count; ++i) {
        // Signed, so that a negative step multiplies as a negative number; the unsigned i would
        // turn it into a huge positive one.
        const auto n = static_cast<std::int32_t>(i);
        samples.push_back(Sample{tick + tickStep * static_cast<std::uint32_t>(i), x + stepX * n, y + stepY * n,
                                 i + 1 < count});
    }
    return samples;
}

// 52 samples to the right, then 8 downward, 4 ms apart: the library
// classifies it in three slices of 26, 26 and 8 samples.
std::vector<Sample> longStroke() {
    // The last of the 52 samples is at x = 300 + 8 * 51 = 708 and tick 6000 + 4 * 51 = 6204.
    std::vector<Sample> samples = straight(6000, 4, 300, 400, 8, 0, 52);
    // straight() ends every run with a lift. Here the finger has to stay down through the corner,
    // or the recording would hold two strokes instead of one.
    samples.back().touching = true;
    // Continues one step after the corner: tick 6204 + 4 = 6208 and y = 400 + 8 = 408, at the same
    // x. The lift comes with the eighth sample, at tick 6236 and y 464.
    const std::vector<Sample> down = straight(6208, 4, 708, 408, 0, 8, 8);
    samples.insert(samples.end(), down.begin(), down.end());
    return samples;
}

// The strokes and the desktop of an example have to fit each other: every sample must be a pixel
// that contactAt can reach on the chosen monitor, or writing the example throws.
std::vector<Example> build() {
    const std::vector<RecordedMonitor> single = monitorsOf(scenario::singleMonitor());
    const std::vector<RecordedMonitor> stacked = monitorsOf(scenario::stackedMonitors());
    const RecordedWindow framed{"main",       os::Rect{100, 100, 900, 700}, os::Rect{8, 31, 792, 592}, 0x00CF0000, "",
                                true,         true,                         true};
    // Spans 200 to 1000 across and 200 to 800 down, so the whole long stroke, from (300, 400) to
    // (708, 464), falls inside it.
    const RecordedWindow canvas{"canvas", os::Rect{200, 200, 1000, 800}, os::Rect{0, 0, 0, 0}, 0, "", true, false, true};
    // The two halves meet at x = 960. In the two-finger example one contact stays between x 400
    // and 560 and the other at x 1200, so neither crosses from one window to the other.
    const RecordedWindow leftHalf{"left", os::Rect{0, 0, 960, 1080}, os::Rect{0, 0, 0, 0}, 0, "", true, true, true};
    const RecordedWindow rightHalf{"right", os::Rect{960, 0, 1920, 1080}, os::Rect{0, 0, 0, 0}, 0, "", true, true, true};

    std::vector<Example> all;
    // The fields are filled by position: after the layout come the index of the monitor, the
    // pen-mapping values, the windows and the strokes. Two empty braces in a row compile in either
    // order, so count the positions when filling one in.
    all.push_back(Example{
        "tap",
        "a tap at the centre of the screen that drifts 5 pixels right and 2 down",
        single, "panel0596", Layout::report0596Id19, 0, {}, {},
        {{0, {{1000, 960, 540, true}, {1010, 962, 541, true}, {1020, 965, 542, false}}}},
    });
    all.push_back(Example{
        "swipe-right",
        "160 pixels to the right in 40 ms over a framed window",
        single, "panel0596", Layout::report0596Id19, 0, {}, {framed},
        {{0,
          {{1000, 300, 400, true},
           {1010, 340, 402, true},
           {1020, 380, 404, true},
           {1030, 420, 406, true},
           {1040, 460, 408, false}}}},
    });
    all.push_back(Example{
        "swipe-left",
        "160 pixels to the left in 80 ms",
        single, "panel0EEF", Layout::report0EEF, 0, {}, {},
        {{0,
          {{2000, 1400, 600, true},
           {2020, 1360, 600, true},
           {2040, 1320, 600, true},
           {2060, 1280, 600, true},
           {2080, 1240, 600, false}}}},
    });
    // The digitizer is that of the tap, but the report layout differs. The layout affects both the
    // raw values and the bytes, while the strokes are written in pixels and need no change.
    all.push_back(Example{
        "swipe-up",
        "320 pixels up in 40 ms, drifting 4 pixels right",
        single, "panel0596", Layout::report0596Id16, 0, {}, {},
        {{0,
          {{3000, 960, 800, true},
           {3010, 961, 720, true},
           {3020, 962, 640, true},
           {3030, 963, 560, true},
           {3040, 964, 480, false}}}},
    });
    all.push_back(Example{
        "swipe-down",
        "500 pixels down in 100 ms",
        single, "panel0596", Layout::report0596Id22, 0, {}, {},
        {{0,
          {{4000, 500, 200, true},
           {4020, 500, 300, true},
           {4040, 500, 400, true},
           {4060, 500, 500, true},
           {4080, 500, 600, true},
           {4100, 500, 700, false}}}},
    });
    // The sample at tick 5030 is the corner and ends one leg as it starts the other. The path is
    // 600 pixels long, while the chord from (400, 700) to (700, 400) is about 424.
    all.push_back(Example{
        "right-then-up",
        "an L: 300 pixels right, then 300 up, in 60 ms; its path bows below its chord",
        single, "panel0596", Layout::report0596Id22, 0, {}, {},
        {{0,
          {{5000, 400, 700, true},
           {5010, 500, 700, true},
           {5020, 600, 700, true},
           {5030, 700, 700, true},
           {5040, 700, 600, true},
           {5050, 700, 500, true},
           {5060, 700, 400, false}}}},
    });
    all.push_back(Example{
        "long-stroke",
        "60 samples: 52 to the right, then 8 downward, over a window registered for gestures only",
        single, "panel0EEF", Layout::report0EEF, 0, {}, {canvas},
        {{0, longStroke()}},
    });
    // The ticks of both strokes coincide from 7000 to 7040, so those five reports carry two
    // contacts each, the last with contact 0 lifted. The reports at 7050 and 7060 carry contact 1
    // alone.
    all.push_back(Example{
        "two-fingers",
        "two fingers at once over two windows: one swipes right and lifts first, the other swipes down",
        single, "panel0EEF", Layout::report0EEF, 0, {}, {leftHalf, rightHalf},
        {{0,
          {{7000, 400, 300, true},
           {7010, 440, 300, true},
           {7020, 480, 300, true},
           {7030, 520, 300, true},
           {7040, 560, 300, false}}},
         {1,
          {{7000, 1200, 300, true},
           {7010, 1200, 320, true},
           {7020, 1200, 340, true},
           {7030, 1200, 360, true},
           {7040, 1200, 380, true},
           {7050, 1200, 400, true},
           {7060, 1200, 420, false}}}},
    });
    // The index 1 and the pen-mapping value must name the same monitor. The index decides which
    // rectangle the raw values are worked out against, the value is what the recording tells the
    // library; changing one alone would move the stroke off its pixels.
    all.push_back(Example{
        "second-monitor",
        "a vendor-0x0EEF digitizer that the pen mapping puts on the monitor below the primary; 160 pixels "
        "to the left in 80 ms there",
        stacked, "panel0EEF", Layout::report0EEF, 1, {mappedToSecondMonitor("panel0EEF")}, {},
        {{0,
          {{8000, 1200, 1620, true},
           {8020, 1160, 1620, true},
           {8040, 1120, 1620, true},
           {8060, 1080, 1620, true},
           {8080, 1040, 1620, false}}}},
    });
    // The samples are still plain screen pixels; only contactAt knows of the turn. The stroke's y
    // from 600 to 1000 becomes a distance from the bottom edge that falls from 1320 to 920.
    all.push_back(Example{
        "rotated-monitor",
        "a monitor turned 90 degrees, whose raw y runs bottom to top; a straight diagonal down and right",
        rotatedMonitor(), "panel0596", Layout::report0596Id16, 0, {}, {},
        {{0,
          {{9000, 300, 600, true},
           {9025, 350, 700, true},
           {9050, 400, 800, true},
           {9075, 450, 900, true},
           {9100, 500, 1000, false}}}},
    });
    return all;
}

// The raw values that the library's transform turns into the sample's
// pixel on the monitor: an axis that the orientation mirrors counts back
// from the monitor's far edge.
scenario::Contact contactAt(const RecordedMonitor& monitor, Layout layout, std::uint8_t number, const Sample& s) {
    // A monitor that does not report its orientation counts as unturned, whatever its orientation
    // field holds.
    const std::uint32_t orientation = monitor.reportsOrientation ? monitor.orientation : 0;
    const os::Rect& r = monitor.rect;
    const bool mirrorX = orientation == os::dmdo180 || orientation == os::dmdo270;
    const bool mirrorY = orientation == os::dmdo90 || orientation == os::dmdo180;
    // Distances are from the monitor's own edge, so a monitor away from the origin works alike. On
    // the 1080 by 1920 monitor at 90 degrees only y is mirrored: (300, 600) gives dx = 300 and dy
    // = 1920 - 600 = 1320.
    const std::int32_t dx = mirrorX ? r.right - s.x : s.x - r.left;
    const std::int32_t dy = mirrorY ? r.bottom - s.y : s.y - r.top;
    const scenario::Contact contact{number, s.touching, scenario::rawForPixel(layout, r.right - r.left, dx),
                                    scenario::rawForPixel(layout, r.bottom - r.top, dy)};

    // The way back, through the library's transform with the same rectangle and orientation. The
    // fields left alone keep their defaults.
    DigitizerInfo info;
    info.monitorRect = r;
    info.orientation = static_cast<std::int32_t>(orientation);
    TouchPoint placed{};
    digitizerToScreen(scenario::layoutInfo(layout).fullScale, contact.rawX, contact.rawY, info, placed);
    // Scaling to raw units and back rounds, so a pixel may have no raw value that lands on it
    // exactly. Failing here keeps a recording from holding a touch beside the pixel its
    // description names.
    if (placed.x != s.x || placed.y != s.y) {
        throw std::runtime_error("no raw value reaches pixel (" + std::to_string(s.x) + ", " + std::to_string(s.y) +
                                 ") of the monitor");
    }
    return contact;
}

// The catalogue name doubles as the id in the recording, and each report refers to its digitizer
// by that same name.
recording::RecordedDigitizer recordedDigitizer(const char* name) {
    const sim::DeviceSpec& d = scenario::digitizerNamed(name).device;
    return recording::RecordedDigitizer{name, d.type, d.usagePage, d.usage, d.vendorId, d.productId, d.versionNumber, d.name};
}

// The desktop of the long synthetic recordings: one monitor, one digitizer.
constexpr const char* manyDigitizer = "panel0596";
// Goes with manyDigitizer: reports are encoded in this layout and written under that name, so
// change the two together.
constexpr Layout manyLayout = Layout::report0596Id19;

recording::RecordedDesktop manyDesktop() {
    recording::RecordedDesktop desktop;
    desktop.monitors = monitorsOf(scenario::singleMonitor());
    desktop.digitizers = {recordedDigitizer(manyDigitizer)};
    return desktop;
}

// A finger down at the middle of the monitor, 10 ms after the line before.
recording::RecordedReport fingerDown(const recording::RecordedDesktop& desktop, std::uint64_t line) {
    // `line` counts everything written, not only touches. A caller that puts other entries in
    // between passes a number that leaves room for their ticks.
    const Sample s{static_cast<std::uint32_t>(line * 10), 960, 540, true};
    return recording::RecordedReport{
        s.tick, manyDigitizer,
        scenario::encodeReport(manyLayout, {contactAt(desktop.monitors.front(), manyLayout, 0, s)})};
}

}  // namespace

// Built on the first call and kept until the program ends, so references into the list stay valid.
const std::vector<Example>& all() {
    static const std::vector<Example> examples = build();
    return examples;
}

recording::RecordedDesktop desktopOf(const Example& example) {
    recording::RecordedDesktop desktop;
    desktop.monitors = example.monitors;
    desktop.digitizers = {recordedDigitizer(example.digitizer)};
    desktop.penMapping = example.penMapping;
    desktop.windows = example.windows;
    return desktop;
}

// The raw values depend on the monitor picked here; an index outside the list throws through at().
std::vector<recording::RecordedReport> reportsOf(const Example& example) {
    const RecordedMonitor& monitor = example.monitors.at(example.monitor);
    // The map puts the ticks in order and gathers samples of equal tick across strokes. Ticks
    // within one stroke must differ, or a report would hold two slots with the same contact
    // number.
    std::map<std::uint32_t, std::vector<scenario::Contact>> byTick;
    for (const Stroke& stroke : example.strokes) {
        for (const Sample& s : stroke.samples) byTick[s.tick].push_back(contactAt(monitor, example.layout, stroke.number, s));
    }
    std::vector<recording::RecordedReport> reports;
    for (const auto& [tick, contacts] : byTick) {
        reports.push_back(recording::RecordedReport{tick, example.digitizer, scenario::encodeReport(example.layout, contacts)});
    }
    return reports;
}

// The flush brings a late write error into the stream's state, where the caller looks for it.
void write(const Example& example, std::ostream& out) {
    recording::CQXRecordingWriter writer(out, desktopOf(example), false);
    for (const recording::RecordedReport& report : reportsOf(example)) writer.write(report);
    out.flush();
}

void writeMany(std::uint64_t count, std::ostream& out) {
    constexpr const char* digitizer = manyDigitizer;
    constexpr Layout layout = manyLayout;
    constexpr std::uint64_t samplesPerStroke = 10;
    constexpr std::int32_t step = 16;
    const recording::RecordedDesktop desktop = manyDesktop();
    const RecordedMonitor& monitor = desktop.monitors.front();
    recording::CQXRecordingWriter writer(out, desktop, false);

    // Each stroke starts at a place of its own, picked by a linear
    // congruential generator so that the file is the same on every run, and
    // heads right, left, down or up in turn; 10 ms between reports.
    std::uint32_t seed = 1;
    // These four outlive a single report: they are set at the first sample of a stroke and read by
    // the nine that follow.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t stepX = 0;
    std::int32_t stepY = 0;
    recording::RecordedReport report;
    report.digitizer = digitizer;
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint64_t sample = k % samplesPerStroke;
        if (sample == 0) {
            // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The low bits
            // of such a generator repeat after short periods, so the lowest eight are shifted away
            // before the remainder is taken.
            seed = seed * 1664525u + 1013904223u;
            // From seed 1 the first draw is 1015568748; shifted by 8 it is 3967065, whose
            // remainder by 1520 is 1385, so the first stroke starts at x 1585.
            x = 200 + static_cast<std::int32_t>((seed >> 8) % 1520);
            seed = seed * 1664525u + 1013904223u;
            // Starts lie in 200 to 1719 across and 200 to 879 down, and a stroke moves at most 9 *
            // 16 = 144 pixels. Samples therefore stay within 56 to 1863 and 56 to 1023, inside
            // 1920 by 1080; a longer step or more samples per stroke needs wider margins.
            y = 200 + static_cast<std::int32_t>((seed >> 8) % 680);
            // Reports 0 to 9 head right, 10 to 19 left, 20 to 29 down, 30 to 39 up, and then right
            // again.
            const std::uint64_t direction = (k / samplesPerStroke) % 4;
            stepX = direction == 0 ? step : direction == 1 ? -step : 0;
            stepY = direction == 2 ? step : direction == 3 ? -step : 0;
        }
        const auto n = static_cast<std::int32_t>(sample);
        // The tenth sample is the lift, so a count that is no multiple of 10 ends with the finger
        // down: 25 reports give two whole strokes and five samples of a third. The tick is cut to
        // 32 bits and starts over after 429,496,729.
        const Sample s{static_cast<std::uint32_t>(k * 10), x + stepX * n, y + stepY * n, sample + 1 < samplesPerStroke};
        report.tick = s.tick;
        report.bytes = scenario::encodeReport(layout, {contactAt(monitor, layout, 0, s)});
        writer.write(report);
    }
    out.flush();
}

// Every report is the same finger down at the same place, with only the tick moving on; none of
// them lifts it.
void writeLeftOut(std::uint64_t count, std::ostream& out) {
    recording::RecordedDesktop desktop = manyDesktop();
    // The touch screen's usage, so that its input reaches the library, on an
    // entry of the mouse type, which the library's enumeration passes over.
    desktop.digitizers.front().type = os::rimTypeMouse;
    // The type has to be changed before this line, since the writer takes the desktop here. The
    // reports themselves are unaffected: fingerDown uses only the monitor of the desktop.
    recording::CQXRecordingWriter writer(out, desktop, false);
    for (std::uint64_t k = 0; k < count; ++k) writer.write(fingerDown(desktop, k));
    out.flush();
}

void writeReplugs(std::uint64_t count, std::ostream& out) {
    const recording::RecordedDesktop desktop = manyDesktop();
    recording::CQXRecordingWriter writer(out, desktop, false);
    // Serves both the removal and the arrival, which carry no report bytes; only the tick and the
    // kind change between writes.
    recording::RecordedReport change;
    change.digitizer = manyDigitizer;
    // Each round takes three ticks, 10 ms apart: round 2 puts the finger down at 60, removes the
    // digitizer at 70 and brings it back at 80. The finger is never lifted before the removal.
    for (std::uint64_t k = 0; k < count; ++k) {
        writer.write(fingerDown(desktop, 3 * k));
        change.tick = static_cast<std::uint32_t>((3 * k + 1) * 10);
        change.kind = recording::RecordedKind::removal;
        writer.write(change);
        change.tick = static_cast<std::uint32_t>((3 * k + 2) * 10);
        change.kind = recording::RecordedKind::arrival;
        writer.write(change);
    }
    out.flush();
}

}  // namespace examples
