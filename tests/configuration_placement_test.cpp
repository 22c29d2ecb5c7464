// The library's own configuration: each digitizer on the monitor, in the
// orientation and with the calibration its entry gives, field by field the
// current user's entry before the machine's, before the pen settings and
// the family's rule; bad values passed over with one debugger line; a
// change picked up a second after it was written, strokes going on.
#include "api/digitizer_query.h"
#include "devices/configuration_rules.h"
#include "devices/configuration_state.h"
#include "devices/digitizer_placement.h"
#include "devices/pen_settings.h"
#include "scenario/catalogue.h"
#include "scenario/configuration.h"
#include "scenario/registry_data.h"
#include "test_support.h"

#include <cwchar>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;
using qxtest::qxWindow;
using scenario::ConfigurationSpec;
using scenario::Contact;
using scenario::registryStringData;

// Both roots are handed to writeConfiguration for entries. The pen settings in this file are
// written under machine only, so a pen mapping and a machine entry share a root but not a key.
constexpr os::RegistryKey user = os::hkeyCurrentUser;
constexpr os::RegistryKey machine = os::hkeyLocalMachine;

// What a case expects of one panel, compared member by member in expectPlaced. The right and
// bottom edges are exclusive: DISPLAY1 at {0, 0, 1920, 1080} ends where a neighbour at left 1920
// begins.
struct Placed {
    const char* monitor;
    os::Rect rect;
    PlacementSource source;
    // 0 also means that no source configured an orientation, since expectPlaced derives the
    // expected orientationConfigured from it. An entry that sets 0 outright can therefore not be
    // expressed in this table.
    std::int32_t orientation;
};

// Where a source puts a panel: what is written before the placement.
enum class Source {
    none,
    penMappingExisting,   // the pen settings name the panel, data \\.\DISPLAY2
    penMappingMissing,    // the same with data \\.\DISPLAY9
    currentUser,          // HKCU: Monitor \\.\DISPLAY2
    machineOnly,          // HKLM (32-bit view): Monitor \\.\DISPLAY2
    currentUserOverOne,   // HKLM: Monitor \\.\DISPLAY2, Orientation 2; HKCU: Monitor \\.\DISPLAY1
    configurationOverPen  // pen settings \\.\DISPLAY2, HKCU: Monitor \\.\DISPLAY1
};

// Puts the registry into the state the source stands for, as seen from this panel's device path,
// and has to run before readConfigurationEntries. The configuration entry is called "panel" for
// whichever panel is passed, so a second call for another panel writes over the first one's entry,
// its Match included. Pen values are named by the device path and stand side by side.
void writeSource(Source source, const scenario::Digitizer& panel) {
    sim::CQXDesktop& desktop = sim::desktop();
    const std::string& path = panel.device.name;
    // Widened one character at a time, which is right only for an ASCII path. The substr(4) calls
    // below cut the four characters in front of "hid" and throw std::out_of_range on a path
    // shorter than that.
    const std::wstring widePath(path.begin(), path.end());
    // The pen settings name a device by its path from "hid" on.
    const std::wstring penValue = L"20-\\\\?\\" + widePath.substr(4);
    // 21 characters are 4 for "HID#", 8 for the vendor part, 1 for "&" and 8 for the product part.
    // What follows in the path is left out, so the entry fits the panel by vendor and product, not
    // by its instance.
    const std::wstring match = widePath.substr(4, 21);  // "HID#VID_0EEF&PID_7200" and the like
    switch (source) {
        case Source::none: break;
        case Source::penMappingExisting:
            desktop.setRegistryString(machine, penSettingsKey, penValue, L"\\\\.\\DISPLAY2");
            break;
        case Source::penMappingMissing:
            desktop.setRegistryString(machine, penSettingsKey, penValue, L"\\\\.\\DISPLAY9");
            break;
        case Source::currentUser:
            scenario::writeConfiguration(user, ConfigurationSpec{L"panel", match, L"\\\\.\\DISPLAY2"});
            break;
        case Source::machineOnly:
            scenario::writeConfiguration(machine, ConfigurationSpec{L"panel", match, L"\\\\.\\DISPLAY2"});
            break;
        case Source::currentUserOverOne:
            // The two entries disagree on the monitor, and only the machine's gives an
            // orientation. The cases expect DISPLAY1 with orientation 2, which comes out only if
            // the entries are merged field by field; taking the user's entry whole would give
            // orientation 0.
            scenario::writeConfiguration(machine, ConfigurationSpec{L"panel", match, L"\\\\.\\DISPLAY2", 2u});
            scenario::writeConfiguration(user, ConfigurationSpec{L"panel", match, L"\\\\.\\DISPLAY1"});
            break;
        case Source::configurationOverPen:
            desktop.setRegistryString(machine, penSettingsKey, penValue, L"\\\\.\\DISPLAY2");
            // Written in lower case on purpose: the cases still expect DISPLAY1 in the monitor's
            // own spelling, so the name must be compared without regard to case and the result
            // taken from the monitor, not from the registry text.
            scenario::writeConfiguration(user, ConfigurationSpec{L"panel", match, L"\\\\.\\display1"});
            break;
    }
}

// One row of the table: a monitor layout, one source, and where each of the two panels must end up
// with it. The panels have separate expectations because the same source can place them
// differently, as a pen mapping does.
struct PlacementCase {
    const char* what;
    // A function rather than a finished layout, so the table holds just a pointer and the monitors
    // are built when the case runs.
    scenario::MonitorLayout (*layout)();
    Source source;
    Placed panel0EEF;
    Placed panel0596;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PlacementCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.what; }

// Calls the placement functions directly on an unplaced entry. The library is not started here, so
// the result depends on the monitors and the registry alone, with no report or timing involved.
class ConfigurationPlacementTest : public DesktopTest, public ::testing::WithParamInterface<PlacementCase> {
protected:
    // Writes the case's source for the named panel, reads the configuration back and places a
    // blank entry with it. The source must be written before the entries are read, as
    // placeOnMonitor is handed what was read and not the registry.
    void expectPlaced(const char* name, const Placed& expected) {
        // Both panels go through the same expectations, so the name in the trace is what tells
        // which of them failed.
        SCOPED_TRACE(name);
        const scenario::Digitizer& panel = scenario::digitizerNamed(name);
        writeSource(GetParam().source, panel);
        DigitizerInfo info = scenario::unplacedEntry(panel);

        placeOnMonitor(info, readConfigurationEntries());

        EXPECT_EQ(info.monitorName, expected.monitor);
        EXPECT_EQ(info.monitorRect.left, expected.rect.left);
        EXPECT_EQ(info.monitorRect.top, expected.rect.top);
        EXPECT_EQ(info.monitorRect.right, expected.rect.right);
        EXPECT_EQ(info.monitorRect.bottom, expected.rect.bottom);
        EXPECT_EQ(info.placementSource, expected.source);
        EXPECT_EQ(info.orientation, expected.orientation);
        // No source in this table sets an orientation of 0, so a non-zero value and a configured
        // one are the same thing here.
        EXPECT_EQ(info.orientationConfigured, expected.orientation != 0);
        EXPECT_FALSE(info.calibrated);
    }
};

// The monitors come first, since a monitor name can only be resolved against those present. The
// second panel is placed with what was written for the first still in the registry: its pen value
// stays, while the entry "panel" has been written over to match the second.
TEST_P(ConfigurationPlacementTest, PutsBothFamiliesWhereTheFirstSourceThatSaysSoGives) {
    scenario::addMonitors(GetParam().layout());
    expectPlaced("panel0EEF", GetParam().panel0EEF);
    expectPlaced("panel0596", GetParam().panel0596);
}

// Short names that keep each row of the table below readable.
constexpr PlacementSource rule = PlacementSource::familyRule;
constexpr PlacementSource pen = PlacementSource::penSettings;
constexpr PlacementSource config = PlacementSource::configuration;
const char* const d1 = "\\\\.\\DISPLAY1";
const char* const d2 = "\\\\.\\DISPLAY2";
const char* const d3 = "\\\\.\\DISPLAY3";

// Each of the five layouts is run with each of the seven sources. A pen mapping moves only
// panel0EEF; panel0596 keeps its rule. A mapping to a missing monitor still differs from none:
// panel0EEF is then expected on the monitor that holds the row at y 1080, which is DISPLAY2 when
// stacked and DISPLAY3 of three, and on the primary where no other monitor holds that row. In the
// side-by-side layout both monitors end at 1080, exclusive, so DISPLAY1 is expected. GoogleTest
// needs unique case names, so give a new row its own text.
INSTANTIATE_TEST_SUITE_P(
    LayoutsAndSources, ConfigurationPlacementTest,
    ::testing::Values(
        // Stacked: the layout the family rule was made for.
        PlacementCase{"stacked, none", scenario::stackedMonitors, Source::none, {d1, {0, 0, 1920, 1080}, rule, 0},
                      {d1, {0, 0, 1920, 1080}, rule, 0}},
        PlacementCase{"stacked, pen mapping", scenario::stackedMonitors, Source::penMappingExisting,
                      {d2, {0, 1080, 1920, 2160}, pen, 0}, {d1, {0, 0, 1920, 1080}, rule, 0}},
        PlacementCase{"stacked, pen mapping to a missing monitor", scenario::stackedMonitors,
                      Source::penMappingMissing, {d2, {0, 1080, 1920, 2160}, rule, 0},
                      {d1, {0, 0, 1920, 1080}, rule, 0}},
        PlacementCase{"stacked, HKCU", scenario::stackedMonitors, Source::currentUser,
                      {d2, {0, 1080, 1920, 2160}, config, 0}, {d2, {0, 1080, 1920, 2160}, config, 0}},
        PlacementCase{"stacked, HKLM only", scenario::stackedMonitors, Source::machineOnly,
                      {d2, {0, 1080, 1920, 2160}, config, 0}, {d2, {0, 1080, 1920, 2160}, config, 0}},
        PlacementCase{"stacked, HKCU over one field of HKLM", scenario::stackedMonitors, Source::currentUserOverOne,
                      {d1, {0, 0, 1920, 1080}, config, 2}, {d1, {0, 0, 1920, 1080}, config, 2}},
        PlacementCase{"stacked, configuration over pen mapping", scenario::stackedMonitors,
                      Source::configurationOverPen, {d1, {0, 0, 1920, 1080}, config, 0},
                      {d1, {0, 0, 1920, 1080}, config, 0}},

        PlacementCase{"side by side, none", scenario::sideBySideMonitors, Source::none,
                      {d1, {0, 0, 1920, 1080}, rule, 0}, {d1, {0, 0, 1920, 1080}, rule, 0}},
        PlacementCase{"side by side, pen mapping", scenario::sideBySideMonitors, Source::penMappingExisting,
                      {d2, {1920, 0, 3840, 1080}, pen, 0}, {d1, {0, 0, 1920, 1080}, rule, 0}},
        PlacementCase{"side by side, pen mapping to a missing monitor", scenario::sideBySideMonitors,
                      Source::penMappingMissing, {d1, {0, 0, 1920, 1080}, rule, 0},
                      {d1, {0, 0, 1920, 1080}, rule, 0}},
        PlacementCase{"side by side, HKCU", scenario::sideBySideMonitors, Source::currentUser,
                      {d2, {1920, 0, 3840, 1080}, config, 0}, {d2, {1920, 0, 3840, 1080}, config, 0}},
        PlacementCase{"side by side, HKLM only", scenario::sideBySideMonitors, Source::machineOnly,
                      {d2, {1920, 0, 3840, 1080}, config, 0}, {d2, {1920, 0, 3840, 1080}, config, 0}},
        PlacementCase{"side by side, HKCU over one field of HKLM", scenario::sideBySideMonitors,
                      Source::currentUserOverOne, {d1, {0, 0, 1920, 1080}, config, 2},
                      {d1, {0, 0, 1920, 1080}, config, 2}},
        PlacementCase{"side by side, configuration over pen mapping", scenario::sideBySideMonitors,
                      Source::configurationOverPen, {d1, {0, 0, 1920, 1080}, config, 0},
                      {d1, {0, 0, 1920, 1080}, config, 0}},

        // A primary 1200 high: the row at y 1080 lies on the primary.
        PlacementCase{"tall primary, none", scenario::tallPrimaryMonitors, Source::none,
                      {d1, {0, 0, 1920, 1200}, rule, 0}, {d1, {0, 0, 1920, 1200}, rule, 0}},
        PlacementCase{"tall primary, pen mapping", scenario::tallPrimaryMonitors, Source::penMappingExisting,
                      {d2, {0, 1200, 1920, 2280}, pen, 0}, {d1, {0, 0, 1920, 1200}, rule, 0}},
        PlacementCase{"tall primary, pen mapping to a missing monitor", scenario::tallPrimaryMonitors,
                      Source::penMappingMissing, {d1, {0, 0, 1920, 1200}, rule, 0},
                      {d1, {0, 0, 1920, 1200}, rule, 0}},
        PlacementCase{"tall primary, HKCU", scenario::tallPrimaryMonitors, Source::currentUser,
                      {d2, {0, 1200, 1920, 2280}, config, 0}, {d2, {0, 1200, 1920, 2280}, config, 0}},
        PlacementCase{"tall primary, HKLM only", scenario::tallPrimaryMonitors, Source::machineOnly,
                      {d2, {0, 1200, 1920, 2280}, config, 0}, {d2, {0, 1200, 1920, 2280}, config, 0}},
        PlacementCase{"tall primary, HKCU over one field of HKLM", scenario::tallPrimaryMonitors,
                      Source::currentUserOverOne, {d1, {0, 0, 1920, 1200}, config, 2},
                      {d1, {0, 0, 1920, 1200}, config, 2}},
        PlacementCase{"tall primary, configuration over pen mapping", scenario::tallPrimaryMonitors,
                      Source::configurationOverPen, {d1, {0, 0, 1920, 1200}, config, 0},
                      {d1, {0, 0, 1920, 1200}, config, 0}},

        PlacementCase{"three, none", scenario::threeMonitors, Source::none, {d1, {0, 0, 1920, 1080}, rule, 0},
                      {d1, {0, 0, 1920, 1080}, rule, 0}},
        PlacementCase{"three, pen mapping", scenario::threeMonitors, Source::penMappingExisting,
                      {d2, {1920, 0, 3840, 1080}, pen, 0}, {d1, {0, 0, 1920, 1080}, rule, 0}},
        PlacementCase{"three, pen mapping to a missing monitor", scenario::threeMonitors, Source::penMappingMissing,
                      {d3, {0, 1080, 1920, 2160}, rule, 0}, {d1, {0, 0, 1920, 1080}, rule, 0}},
        PlacementCase{"three, HKCU", scenario::threeMonitors, Source::currentUser,
                      {d2, {1920, 0, 3840, 1080}, config, 0}, {d2, {1920, 0, 3840, 1080}, config, 0}},
        PlacementCase{"three, HKLM only", scenario::threeMonitors, Source::machineOnly,
                      {d2, {1920, 0, 3840, 1080}, config, 0}, {d2, {1920, 0, 3840, 1080}, config, 0}},
        PlacementCase{"three, HKCU over one field of HKLM", scenario::threeMonitors, Source::currentUserOverOne,
                      {d1, {0, 0, 1920, 1080}, config, 2}, {d1, {0, 0, 1920, 1080}, config, 2}},
        PlacementCase{"three, configuration over pen mapping", scenario::threeMonitors, Source::configurationOverPen,
                      {d1, {0, 0, 1920, 1080}, config, 0}, {d1, {0, 0, 1920, 1080}, config, 0}},

        PlacementCase{"left of the primary, none", scenario::monitorLeftOfPrimary, Source::none,
                      {d1, {0, 0, 1920, 1080}, rule, 0}, {d1, {0, 0, 1920, 1080}, rule, 0}},
        PlacementCase{"left of the primary, pen mapping", scenario::monitorLeftOfPrimary, Source::penMappingExisting,
                      {d2, {-1280, 0, 0, 1024}, pen, 0}, {d1, {0, 0, 1920, 1080}, rule, 0}},
        PlacementCase{"left of the primary, pen mapping to a missing monitor", scenario::monitorLeftOfPrimary,
                      Source::penMappingMissing, {d1, {0, 0, 1920, 1080}, rule, 0},
                      {d1, {0, 0, 1920, 1080}, rule, 0}},
        PlacementCase{"left of the primary, HKCU", scenario::monitorLeftOfPrimary, Source::currentUser,
                      {d2, {-1280, 0, 0, 1024}, config, 0}, {d2, {-1280, 0, 0, 1024}, config, 0}},
        PlacementCase{"left of the primary, HKLM only", scenario::monitorLeftOfPrimary, Source::machineOnly,
                      {d2, {-1280, 0, 0, 1024}, config, 0}, {d2, {-1280, 0, 0, 1024}, config, 0}},
        PlacementCase{"left of the primary, HKCU over one field of HKLM", scenario::monitorLeftOfPrimary,
                      Source::currentUserOverOne, {d1, {0, 0, 1920, 1080}, config, 2},
                      {d1, {0, 0, 1920, 1080}, config, 2}},
        PlacementCase{"left of the primary, configuration over pen mapping", scenario::monitorLeftOfPrimary,
                      Source::configurationOverPen, {d1, {0, 0, 1920, 1080}, config, 0},
                      {d1, {0, 0, 1920, 1080}, config, 0}}),
    qxtest::nameFromWhat<PlacementCase>);

// The entry with the longest Match in the path wins, whatever the order.
TEST_F(DesktopTest, TheLongestMatchWins) {
    // With three monitors, each possible winner leaves a different mark: DISPLAY2 for "a",
    // DISPLAY3 for "b", and the rule's DISPLAY1 with orientation 1 for "c".
    scenario::addMonitors(scenario::threeMonitors());
    scenario::writeConfiguration(user, ConfigurationSpec{L"a", L"VID_0EEF", L"\\\\.\\DISPLAY2"});
    scenario::writeConfiguration(user, ConfigurationSpec{L"b", L"vid_0eef&pid_7200", L"\\\\.\\DISPLAY3"});
    // 21 characters against 8 for "a" and 17 for "b". It is also the last one written and the last
    // by name, so taking the first entry that fits would fail here.
    scenario::writeConfiguration(user, ConfigurationSpec{L"c", L"PID_7200&Col01#7&1a2b", std::nullopt, 1u});
    DigitizerInfo info = scenario::unplacedEntry(scenario::digitizerNamed("panel0EEF"));

    placeOnMonitor(info, readConfigurationEntries());

    // "c" wins and gives no monitor; the monitor falls to the next source.
    EXPECT_EQ(info.monitorName, d1);
    // The orientation proves that "c" was chosen, while the monitor above proves that the shorter
    // matches do not fill the fields it leaves open. Within one root a single entry counts.
    EXPECT_EQ(info.orientation, 1);
    EXPECT_TRUE(info.orientationConfigured);
}

// The same two contacts of the vendor-0x0EEF panel (full scale 4095) on
// \\.\DISPLAY2 at (1920, 0, 3840, 1080), through the library, in the client
// coordinates of a window over every monitor.
struct CalibrationCase {
    // Names the matrix in the test name and in failure output.
    const char* what;
    // Six numbers a b c d e f, applied to the contact as a fraction of the panel: x' = a*x + b*y +
    // c and y' = d*x + e*y + f. Offsets are thus shares of the panel's width or height, not
    // pixels: 0.01 moves a contact by 19.2 pixels on a monitor 1920 wide.
    const wchar_t* calibration;  // none: no Calibration value
    // Its x and y are equal, so swapping the axes leaves this contact where it was. Only the
    // second contact can show a swap.
    os::Point first;             // raw (1024, 1024)
    os::Point second;            // raw (3072, 2048)
};
void PrintTo(const CalibrationCase& c, std::ostream* out) { *out << c.what; }

class CalibrationTest : public DesktopTest, public ::testing::WithParamInterface<CalibrationCase> {};

// Runs the whole path: registry entry, plugged device, raw report, calibration, monitor transform,
// and the touches the window is given. Configuration, device and window are in place before the
// library starts, so its first reading already has the entry.
TEST_P(CalibrationTest, MapsTheContactsBeforeTheMonitorTransform) {
    const CalibrationCase& c = GetParam();
    scenario::addMonitors(scenario::sideBySideMonitors());
    ConfigurationSpec spec{L"panel", L"VID_0EEF&PID_7200", L"\\\\.\\DISPLAY2"};
    // The test for null is needed because building a std::wstring from a null pointer is
    // undefined. Left alone, spec.calibration stays empty and no value is written, which is a
    // different case from the identity matrix.
    if (c.calibration != nullptr) {
        spec.calibration = c.calibration;
    }
    scenario::writeConfiguration(user, spec);
    const os::DeviceHandle device = desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
    // Starts at (0, 0) and reaches past x 3840, so both monitors lie inside it and the expected
    // numbers can be read as screen coordinates.
    const os::WindowHandle window = makeWindow(os::Rect{0, 0, 4000, 3000});
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), false));
    startLibrary();

    ASSERT_TRUE(desktop.sendReport(device, scenario::encodeReport0EEF({{0, true, 1024, 1024}, {1, true, 3072, 2048}})));
    // The touches are asked for only once the desktop has nothing left to do, so that the report
    // has been worked through.
    ASSERT_TRUE(desktop.waitUntilIdle());

    // Room for four although two are expected, so that a surplus touch would show in the count
    // instead of being cut off.
    TouchPoint touches[4]{};
    ASSERT_EQ(qxTouchGetTouches(qxWindow(window), touches, 4), 2u);
    EXPECT_EQ(touches[0].x, c.first.x);
    EXPECT_EQ(touches[0].y, c.first.y);
    EXPECT_EQ(touches[1].x, c.second.x);
    EXPECT_EQ(touches[1].y, c.second.y);
}

// Results are cut to whole pixels, not rounded. Raw x 1024 is 1024 / 4095 = 0.25006 of the panel,
// times 1920 is 480.1, so 1920 + 480 = 2400. Mirrored it is 0.74994, times 1920 is 1439.9, so 3359
// and not 3360. For the swap, the second contact's x comes from raw y: 2048 / 4095 * 1920 = 960.2,
// giving 2880. With the offset 0.8 the first contact's x is 1.05 of the panel and is held at 3839.
INSTANTIATE_TEST_SUITE_P(
    Matrices, CalibrationTest,
    ::testing::Values(CalibrationCase{"none", nullptr, {2400, 270}, {3360, 540}},
                      CalibrationCase{"identity", L"1 0 0 0 1 0", {2400, 270}, {3360, 540}},
                      CalibrationCase{"mirror x", L"-1 0 1 0 1 0", {3359, 270}, {2399, 540}},
                      CalibrationCase{"mirror y", L"1 0 0 0 -1 1", {2400, 809}, {3360, 539}},
                      CalibrationCase{"swap", L"0 1 0 1 0 0", {2400, 270}, {2880, 810}},
                      CalibrationCase{"rotation by 90 degrees", L"0 1 0 -1 0 1", {2400, 809}, {2880, 269}},
                      CalibrationCase{"offset", L"1 0 0.01 0 1 -0.02", {2419, 248}, {3379, 518}},
                      CalibrationCase{"scale", L"0.9 0 0.05 0 0.9 0.05", {2448, 297}, {3312, 540}},
                      // Beyond the panel: held at the monitor's last pixel.
                      CalibrationCase{"beyond the right edge", L"1 0 0.8 0 1 0", {3839, 270}, {3839, 540}},
                      CalibrationCase{"white space around and between", L"  1\t0 0   0 1 0 ", {2400, 270},
                                      {3360, 540}}),
    qxtest::nameFromWhat<CalibrationCase>);

// A touch at the panel's right edge, however the configuration turns or
// calibrates the panel on \\.\DISPLAY1, lands on that monitor's last
// column, in its window, not in the window on \\.\DISPLAY2 beside it.
struct PanelEdgeCase {
    const char* what;
    // Empty means the entry has no Orientation value. When the calibration is empty too, no entry
    // is written at all.
    std::optional<std::uint32_t> orientation;
    std::optional<std::wstring> calibration;
    // Chosen so that the contact comes out at or beyond the panel's right edge after the row's
    // turn or calibration.
    std::uint16_t rawX;
};
void PrintTo(const PanelEdgeCase& c, std::ostream* out) { *out << c.what; }

class PanelEdgeTest : public DesktopTest, public ::testing::WithParamInterface<PanelEdgeCase> {};

// The full scale maps to exactly 1920, one column past DISPLAY1 and the first of DISPLAY2. Unless
// the position is held at 1919 before the window is looked up, the touch would go to the
// neighbour's window. The two windows cover one monitor each, so the receiver tells which monitor
// was hit.
TEST_P(PanelEdgeTest, TheDownGoesToTheWindowOnThePanelsMonitor) {
    const PanelEdgeCase& c = GetParam();
    scenario::addMonitors(scenario::sideBySideMonitors());
    // The first row runs without any entry, so the edge is also checked with no configuration. The
    // entry of the other rows gives no monitor, which leaves the panel on DISPLAY1 by its family's
    // rule.
    if (c.orientation || c.calibration) {
        scenario::writeConfiguration(
            user, ConfigurationSpec{L"panel", L"VID_0EEF&PID_7200", std::nullopt, c.orientation, c.calibration});
    }
    const os::DeviceHandle device = desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
    const os::WindowHandle onDisplay1 = makeWindow(os::Rect{0, 0, 1920, 1080});
    const os::WindowHandle onDisplay2 = makeWindow(os::Rect{1920, 0, 3840, 1080});
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(onDisplay1), false));
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(onDisplay2), false));
    startLibrary();

    // Raw y 2048 is the middle of the panel and comes out at 540 in each row, the turned one
    // included, so only x is under test.
    ASSERT_TRUE(desktop.sendReport(device, scenario::encodeReport0EEF({{0, true, c.rawX, 2048}})));
    ASSERT_TRUE(desktop.waitUntilIdle());

    TouchPoint touches[2]{};
    ASSERT_EQ(qxTouchGetTouches(qxWindow(onDisplay1), touches, 2), 1u);
    EXPECT_EQ(touches[0].state, TOUCH_DOWN);
    EXPECT_EQ(touches[0].x, 1919);
    EXPECT_EQ(touches[0].y, 540);
    // Counted as well, because a touch delivered to both windows would satisfy the checks on the
    // first one.
    EXPECT_EQ(qxTouchGetTouchCount(qxWindow(onDisplay2)), 0u);
}

// Raw x 4095 is 1.0 of the panel; raw x 0 becomes 1.0 when mirrored by -1 * 0 + 1; raw x 2048 with
// the offset 0.8 becomes about 1.3. Each of them has to end at 1919.
INSTANTIATE_TEST_SUITE_P(
    Edges, PanelEdgeTest,
    ::testing::Values(PanelEdgeCase{"raw x at the full scale", std::nullopt, std::nullopt, 4095},
                      PanelEdgeCase{"raw x 0 turned by 180 degrees", 2u, std::nullopt, 0},
                      PanelEdgeCase{"raw x 0 calibrated mirrored", std::nullopt, L"-1 0 1 0 1 0", 0},
                      PanelEdgeCase{"raw x 2048 calibrated beyond the panel", std::nullopt, L"1 0 0.8 0 1 0", 2048}),
    qxtest::nameFromWhat<PanelEdgeCase>);

// A bad value is passed over for the digitizer, the field falls to the next
// source, and one line names the key and the value.
struct BadValueCase {
    // Names the bad value in the test name and in failure output.
    const char* what;
    std::wstring value;  // the bad value's name
    // The registry type is given apart from the bytes, so a row can store a value under a type its
    // field does not accept.
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    // The whole debugger line, line break included, since the output is compared exactly.
    std::string line;
    // The placement reported afterwards. It shows which fields of the entry survived the bad one.
    std::string reportLine;
};
void PrintTo(const BadValueCase& c, std::ostream* out) { *out << c.what; }

class BadValueTest : public DesktopTest, public ::testing::WithParamInterface<BadValueCase> {};

// Starts from a good entry and spoils a single value of it, then compares the complete debugger
// output, so a missing, repeated or additional line fails the test.
TEST_P(BadValueTest, IsPassedOverWithOneLine) {
    const BadValueCase& c = GetParam();
    const std::vector<os::MonitorHandle> monitors = scenario::addMonitors(scenario::sideBySideMonitors());
    scenario::writeConfiguration(user, ConfigurationSpec{L"panel", L"VID_0EEF&PID_7200", L"\\\\.\\DISPLAY2"});
    // Comes after writeConfiguration on purpose. A bad Monitor or Match replaces the good one just
    // written, while a bad Calibration or Orientation is added beside a Monitor that still holds.
    desktop.setRegistryValue(user, scenario::configurationKey(user, L"panel"), c.value, c.type, c.data);
    desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
    startLibrary();
    // The problem is told while the entries are read and applied, so its line stands before the
    // digitizer report.
    EXPECT_EQ(output(), (std::vector<std::string>{c.line, "Found 1 digitizers.\n", c.reportLine}));

    // Read again at a display change: the same bad value is not told again.
    desktop.clearDebugOutput();
    // Sets the bounds the second monitor already has. Nothing moves; the display change only makes
    // the library read the configuration and report again, so the placement line must be the same
    // as before.
    ASSERT_TRUE(desktop.setDisplayMode(monitors.at(1), {1920, 0, 3840, 1080}, os::dmdoDefault));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(output(), (std::vector<std::string>{"Found 1 digitizers.\n", c.reportLine}));
}

// A plain C string, so the rows wrap it in std::string before appending a literal; two char
// pointers cannot be added. It ends in the key separator, and the value's name follows directly.
const char* const keyText = "QXTOUCH: configuration value ignored: HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\panel\\";
// A configured monitor passed over leaves the panel to its family's rule,
// and the report says so.
const std::string byTheRule =
    "1. vendor: 3823, product: 29184, monitor: \\\\.\\DISPLAY1(0,0,1920,1080) by family rule, orientation: 0 primary\n";
// Expected where the bad value is not the monitor: that field still holds, and only the spoiled
// one is dropped. Vendor 3823 and product 29184 are 0x0EEF and 0x7200 in decimal.
const std::string onDisplay2 =
    "1. vendor: 3823, product: 29184, monitor: \\\\.\\DISPLAY2(1920,0,3840,1080) by configuration, orientation: 0\n";

// The matrix 1 2 0 2 4 0 cannot be inverted because 1 * 4 - 2 * 2 is 0. The byte counts include
// the terminating null at two bytes a character: 17 + 2100 + 1 characters are 4236 bytes. Size is
// judged before type, so the oversized REG_BINARY orientation is told as too long and not as a
// wrong type. A Match that cannot be read leaves the entry matching nothing, so that report names
// no source for the monitor, unlike the rows with a bad Monitor.
INSTANTIATE_TEST_SUITE_P(
    Values, BadValueTest,
    ::testing::Values(
        BadValueCase{"a missing monitor", L"Monitor", os::regSz, registryStringData(L"\\\\.\\DISPLAY9"),
                     std::string(keyText) + "Monitor = \"\\\\.\\DISPLAY9\" (no monitor of that name)\n", byTheRule},
        BadValueCase{"a monitor as REG_DWORD",
                     L"Monitor",
                     os::regDword,
                     {2, 0, 0, 0},
                     std::string(keyText) + "Monitor = REG_DWORD 2 (not REG_SZ)\n",
                     byTheRule},
        BadValueCase{"five numbers", L"Calibration", os::regSz, registryStringData(L"1 0 0 0 1"),
                     std::string(keyText) + "Calibration = \"1 0 0 0 1\" (not six numbers)\n", onDisplay2},
        BadValueCase{"seven numbers", L"Calibration", os::regSz, registryStringData(L"1 0 0 0 1 0 0"),
                     std::string(keyText) + "Calibration = \"1 0 0 0 1 0 0\" (not six numbers)\n", onDisplay2},
        BadValueCase{"a decimal comma", L"Calibration", os::regSz, registryStringData(L"1 0 0,5 0 1 0"),
                     std::string(keyText) + "Calibration = \"1 0 0,5 0 1 0\" (not six numbers)\n", onDisplay2},
        BadValueCase{"a singular matrix", L"Calibration", os::regSz, registryStringData(L"1 2 0 2 4 0"),
                     std::string(keyText) + "Calibration = \"1 2 0 2 4 0\" (not invertible)\n", onDisplay2},
        BadValueCase{"a calibration as REG_DWORD",
                     L"Calibration",
                     os::regDword,
                     {1, 0, 0, 0},
                     std::string(keyText) + "Calibration = REG_DWORD 1 (not REG_SZ)\n",
                     onDisplay2},
        BadValueCase{"orientation 7",
                     L"Orientation",
                     os::regDword,
                     {7, 0, 0, 0},
                     std::string(keyText) + "Orientation = REG_DWORD 7 (not 0 to 3)\n",
                     onDisplay2},
        BadValueCase{"an orientation as REG_SZ", L"Orientation", os::regSz, registryStringData(L"1"),
                     std::string(keyText) + "Orientation = \"1\" (not REG_DWORD)\n", onDisplay2},
        // Too long to be read: told by type and size.
        BadValueCase{
            "a match longer than 4096 bytes", L"Match", os::regSz,
            registryStringData(L"VID_0EEF&PID_7200" + std::wstring(2100, L'#')),
            std::string(keyText) + "Match = REG_SZ of 4236 bytes (longer than 4,096 bytes)\n",
            "1. vendor: 3823, product: 29184, monitor: \\\\.\\DISPLAY1(0,0,1920,1080), orientation: 0 primary\n"},
        BadValueCase{"a monitor longer than 4096 bytes", L"Monitor", os::regSz,
                     registryStringData(std::wstring(2500, L'M')),
                     std::string(keyText) + "Monitor = REG_SZ of 5002 bytes (longer than 4,096 bytes)\n", byTheRule},
        BadValueCase{"a calibration longer than 4096 bytes", L"Calibration", os::regSz,
                     registryStringData(L"1 0 0 0 1 0" + std::wstring(3000, L' ')),
                     std::string(keyText) + "Calibration = REG_SZ of 6024 bytes (longer than 4,096 bytes)\n",
                     onDisplay2},
        BadValueCase{
            "an orientation longer than 4096 bytes", L"Orientation", os::regBinary, std::vector<std::uint8_t>(4097, 1),
            std::string(keyText) + "Orientation = REG_BINARY of 4097 bytes (longer than 4,096 bytes)\n", onDisplay2}),
    qxtest::nameFromWhat<BadValueCase>);

// However many entries a root holds, the library reads the first 256 by
// name of each root and says once how many more it passed over, again
// when that number changes.
TEST_F(DesktopTest, OnlyTheFirst256EntriesOfARootAreRead) {
    // The handles are kept because a display change on one of them is used below to make the
    // library read again.
    const std::vector<os::MonitorHandle> monitors = scenario::addMonitors(scenario::threeMonitors());
    for (int i = 0; i < 300; ++i) {
        wchar_t name[16];
        // Padded to three digits so that the order by name is the order by number: entry255 is the
        // 256th. Without the padding "entry10" would sort before "entry2" and the limit would fall
        // elsewhere. VID_FFFF does not occur in the panel's path, so these entries only take up
        // places.
        std::swprintf(name, 16, L"entry%03d", i);
        scenario::writeConfiguration(user, ConfigurationSpec{name, L"VID_FFFF"});
    }
    // The 256th by name is read; the 257th, whose longer Match would win,
    // is not.
    scenario::writeConfiguration(user, ConfigurationSpec{L"entry255", L"VID_0EEF", L"\\\\.\\DISPLAY2"});
    // Its Match has 17 characters against 8 for entry255, so if it were read the report would show
    // DISPLAY3 and orientation 2. Both writes reuse existing names, which keeps the count at 300.
    scenario::writeConfiguration(user, ConfigurationSpec{L"entry256", L"VID_0EEF&PID_7200", L"\\\\.\\DISPLAY3", 2u});
    // The machine's entries are read whatever the user's hold.
    scenario::writeConfiguration(machine,
                                 ConfigurationSpec{L"panel", L"VID_0EEF", std::nullopt, std::nullopt, L"-1 0 1 0 1 0"});
    desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
    startLibrary();
    // 300 entries less the 256 read leaves 44.
    const std::string passedOver =
        "QXTOUCH: configuration entries ignored: 44 of the 300 under "
        "HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers (only the first 256 by name are read)\n";
    // Joins both roots: the monitor comes from the user's entry255 and the calibration from the
    // machine's entry. It proves at once that the 256th entry is read and that the limit on the
    // user's root does not use up the machine's.
    const std::string onDisplay2Calibrated =
        "1. vendor: 3823, product: 29184, monitor: \\\\.\\DISPLAY2(1920,0,3840,1080) by configuration, "
        "orientation: 0, calibration: -1 0 1 0 1 0\n";
    EXPECT_EQ(output(), (std::vector<std::string>{passedOver, "Found 1 digitizers.\n", onDisplay2Calibrated}));

    // Read again at a display change: the same number is not told again.
    desktop.clearDebugOutput();
    // The bounds are unchanged, so the only effect is another reading and another report.
    ASSERT_TRUE(desktop.setDisplayMode(monitors.at(1), {1920, 0, 3840, 1080}, os::dmdoDefault));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(output(), (std::vector<std::string>{"Found 1 digitizers.\n", onDisplay2Calibrated}));

    // One entry more: told again.
    scenario::writeConfiguration(user, ConfigurationSpec{L"entry300", L"VID_FFFF"});
    desktop.clearDebugOutput();
    ASSERT_TRUE(desktop.setDisplayMode(monitors.at(1), {1920, 0, 3840, 1080}, os::dmdoDefault));
    ASSERT_TRUE(desktop.waitUntilIdle());
    // The line is tied to the number and not to having been told once, so the new count is
    // reported in full.
    EXPECT_EQ(output(), (std::vector<std::string>{
                            "QXTOUCH: configuration entries ignored: 45 of the 301 under "
                            "HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers (only the first 256 by name are read)\n",
                            "Found 1 digitizers.\n", onDisplay2Calibrated}));
}

// A bad value of the current user's entry falls to the machine's.
TEST_F(DesktopTest, ABadFieldFallsToTheMachinesEntry) {
    // DISPLAY9 does not exist in this layout and the user's calibration has five numbers, so both
    // fields the user's entry gives are bad. The machine's entry has a good value for each.
    scenario::addMonitors(scenario::sideBySideMonitors());
    scenario::writeConfiguration(user, ConfigurationSpec{L"panel", L"VID_0EEF", L"\\\\.\\DISPLAY9", std::nullopt,
                                                         L"1 0 0 0 1"});
    scenario::writeConfiguration(machine,
                                 ConfigurationSpec{L"panel", L"VID_0EEF", L"\\\\.\\DISPLAY2", std::nullopt, L"-1 0 1 0 1 0"});
    DigitizerInfo info = scenario::unplacedEntry(scenario::digitizerNamed("panel0EEF"));
    // Collects the messages for the caller, so the test can count them without starting the
    // library or reading debugger output.
    std::vector<std::wstring> problems;

    placeOnMonitor(info, readConfigurationEntries(), &problems);

    EXPECT_EQ(info.monitorName, d2);
    // The source is still the configuration: a bad user value hands over to the machine's entry
    // before the pen settings or the family's rule are asked.
    EXPECT_EQ(info.placementSource, PlacementSource::configuration);
    EXPECT_TRUE(info.calibrated);
    EXPECT_EQ(calibrationText(info.calibration), "-1 0 1 0 1 0");
    // One message for the monitor and one for the calibration. The machine's values are good and
    // add none.
    EXPECT_EQ(problems.size(), 2u);
}

// Checks the text form used in the digitizer report. Trailing zeros are dropped, so 1.0 is "1"; a
// third is cut off after nine decimals; 1e-7 is written out as 0.0000001 and not with an exponent.
TEST(CalibrationTextTest, HasNineDecimalsAtMost) {
    const double numbers[6] = {1.0, -0.0125, 0.1, 1.0 / 3.0, 1e-7, 12345.5};
    EXPECT_EQ(calibrationText(numbers), "1 -0.0125 0.1 0.333333333 0.0000001 12345.5");
}

// A change written while a stroke runs: a report less than a second after
// the last read still goes by the old placement, one a second or more after
// it by the new, as a move; the up comes.
class ConfigurationChangeTest : public DesktopTest {};

// Sends the same raw position four times, so a change in the reported x can only come from the new
// placement. The simulated tick count decides when the configuration is read again, which makes
// the one-second limit exact.
TEST_F(ConfigurationChangeTest, TheStrokeGoesOnByTheNewPlacement) {
    scenario::addMonitors(scenario::sideBySideMonitors());
    const os::DeviceHandle device = desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
    const os::WindowHandle window = makeWindow(os::Rect{0, 0, 4000, 3000});
    ASSERT_TRUE(qxTouchRegisterWindow(qxWindow(window), false));
    // Set before the library starts, so its first reading is stamped 10000 and the second runs out
    // at 11000.
    desktop.setTickCount(10000);
    startLibrary();
    // Sets the clock before the report, since the age of the last reading is judged as the report
    // is handled. An ASSERT in the lambda returns from the lambda only, so the test goes on after
    // a failure there. That early return also requires the lambda to return void.
    const auto send = [&](std::uint32_t tick, bool touching) {
        desktop.setTickCount(tick);
        ASSERT_TRUE(desktop.sendReport(device, scenario::encodeReport0EEF({{0, touching, 1024, 1024}})));
        ASSERT_TRUE(desktop.waitUntilIdle());
    };
    send(10100, true);
    // Moves the panel to the other monitor and mirrors it in the middle of the stroke, so both
    // kinds of change must take effect together.
    scenario::writeConfiguration(user, ConfigurationSpec{L"panel", L"VID_0EEF&PID_7200", L"\\\\.\\DISPLAY2",
                                                         std::nullopt, L"-1 0 1 0 1 0"});
    desktop.setTickCount(10200);
    // Drops the report made at the start, so that the next comparison sees only what the later
    // reports cause.
    desktop.clearDebugOutput();
    // 900 ms after the reading at 10000, so the entry written in between must not be noticed yet.
    // The empty output shows that nothing was read again.
    send(10900, true);
    EXPECT_EQ(output(), std::vector<std::string>{});
    // Exactly 1000 ms after the last reading, which already counts as a second. The new placement
    // is reported and applied to this very report.
    send(11000, true);
    EXPECT_EQ(output(), (std::vector<std::string>{
                            "Found 1 digitizers.\n",
                            "1. vendor: 3823, product: 29184, monitor: \\\\.\\DISPLAY2(1920,0,3840,1080) by "
                            "configuration, orientation: 0, calibration: -1 0 1 0 1 0\n"}));
    // The stroke ends under the new placement: its up belongs at the position of the last move,
    // not where the down was.
    send(11100, false);

    TouchPoint touches[8]{};
    ASSERT_EQ(qxTouchGetTouches(qxWindow(window), touches, 8), 4u);
    // x, y and state of each touch in order. Raw 1024 is 480 on DISPLAY1; mirrored on DISPLAY2 it
    // is 1920 + 1439 = 3359. The jump arrives as a move, with no up or second down in between.
    const std::int32_t expected[4][3] = {
        {480, 270, TOUCH_DOWN}, {480, 270, TOUCH_MOVE}, {3359, 270, TOUCH_MOVE}, {3359, 270, TOUCH_UP}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(touches[i].x, expected[i][0]);
        EXPECT_EQ(touches[i].y, expected[i][1]);
        EXPECT_EQ(touches[i].state, expected[i][2]);
    }

    // An application asking where the panel is hears the new placement.
    QXDigitizerInfo entry{};
    // The caller gives the size of its own structure before the call.
    entry.size = sizeof(entry);
    ASSERT_EQ(qxTouchGetDigitizers(&entry, 1), 1u);
    EXPECT_STREQ(entry.monitorName, "\\\\.\\DISPLAY2");
    EXPECT_EQ(entry.left, 1920);
    EXPECT_EQ(entry.right, 3840);
    // The public structure holds the source as an unsigned number, so the enumerator is cast to
    // compare like with like.
    EXPECT_EQ(entry.placementSource, static_cast<std::uint32_t>(PLACED_BY_CONFIGURATION));
    EXPECT_EQ(entry.calibrated, 1u);
}

}  // namespace
