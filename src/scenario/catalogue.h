// Digitizers and monitor layouts as data, for tests, tools, benchmarks and
// fuzz targets on the simulated desktop. Host only.
//
// A behaviour that holds for every digitizer family is tested by running it
// over catalogue() (or over every layout of allLayouts()), so that no family
// is forgotten when one is added.
#pragma once

#include "devices/digitizer_info.h"
#include "platform/sim/desktop.h"
#include "scenario/reports.h"

#include <string>
#include <vector>

namespace scenario {

// A report of a digitizer with a word on where its bytes come from.
struct SampleReport {
    const char* what;
    const char* source;
    Bytes bytes;
};

struct Digitizer {
    const char* name;  // short, for test names: "panel0EEF"
    sim::DeviceSpec device;
    DigitizerFamily family;
    std::vector<Layout> layouts;  // the report layouts it sends
    // Whether the library places it on the second screen (the monitor row
    // at y 1080) without any registry setting.
    bool secondScreen;
    std::vector<SampleReport> samples;
};

// Every digitizer the kit knows: one of each family and the vendor-0x0596
// panel of the second screen, the real panels of both vendors whose report
// descriptors are published (report 16 and report 19 of vendor 0x0596,
// report 6 and the single-touch report 4 of vendor 0x0EEF), and a touch
// screen of another vendor that the library must leave alone.
const std::vector<Digitizer>& catalogue();
// The digitizers of the two families the library decodes.
std::vector<Digitizer> decodedDigitizers();
const Digitizer& digitizerNamed(const std::string& name);
// A digitizer's entry as enumeration makes it before placing it: its ids,
// its path and its family, on no monitor yet.
DigitizerInfo unplacedEntry(const Digitizer& digitizer);

// One monitor: its current mode's rectangle, whether it is the primary, the
// mode's orientation (DMDO_DEFAULT ... DMDO_270) and whether the mode says it.
sim::MonitorSpec monitorSpec(const wchar_t* name, os::Rect rect, bool primary, std::uint32_t orientation = 0,
                             bool reportsOrientation = true);

// Monitor layouts. Each is a list of monitors in the order they are added.
struct MonitorLayout {
    const char* name;
    std::vector<sim::MonitorSpec> monitors;
};
// 1920 x 1080 at (0, 0), primary.
MonitorLayout singleMonitor();
// The primary monitor and a second 1920 x 1080 one below it at (0, 1080):
// the two screens the library's placement rule knows.
MonitorLayout stackedMonitors();
// The primary monitor and a second one to its left, at negative x.
MonitorLayout monitorLeftOfPrimary();
// The primary monitor and a second 1920 x 1080 one to its right, at (1920, 0).
MonitorLayout sideBySideMonitors();
// A primary 1920 x 1200 and a second 1920 x 1080 monitor below it, at
// (0, 1200): the row at y 1080 lies on the primary.
MonitorLayout tallPrimaryMonitors();
// The primary monitor, \\.\DISPLAY2 to its right at (1920, 0) and
// \\.\DISPLAY3 below it at (0, 1080), all 1920 x 1080.
MonitorLayout threeMonitors();
const std::vector<MonitorLayout>& monitorLayouts();
// Scaled displays, which only a DPI-unaware process sees scaled (the
// desktop's DpiAwareness); not in monitorLayouts(), whose layouts any
// process sees alike.
// A 2560 x 1440 primary monitor at (0, 0) at `scale` percent.
MonitorLayout scaledMonitor(std::uint32_t scale);
// The two screens of the placement rule at scales of their own: the primary
// 1920 x 1080 at (0, 0) at `primaryScale`, a 2560 x 1440 one at (0, 1080)
// at `secondScale`.
MonitorLayout stackedScaledMonitors(std::uint32_t primaryScale, std::uint32_t secondScale);

// Adds the layout's monitors to the simulated desktop; their handles, in
// the layout's order, are what CQXDesktop::setDisplayMode takes.
std::vector<os::MonitorHandle> addMonitors(const MonitorLayout& layout);

// The smallest raw value that the library's transform places `pixels` or
// more from the near edge of an axis `extent` pixels long. It inverts the
// transform, so it serves tools, benchmarks, fuzz seeds and tests that do
// not check where a contact lands; a test that does writes its raw values
// and pixels down (RawPixels).
std::uint16_t rawForPixel(Layout layout, std::int32_t extent, std::int32_t pixels);

}  // namespace scenario
