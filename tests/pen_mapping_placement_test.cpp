// A vendor-0x0EEF panel that the system's pen and touch settings name goes
// on the monitor the setting's data gives, wherever the user put it; where
// that monitor is not there, the row at y 1080 stands.
#include "devices/digitizer_placement.h"
#include "devices/pen_settings.h"
#include "scenario/catalogue.h"
#include "test_support.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;

// How the settings name the catalogue's panel0EEF.
const wchar_t valueName[] =
    L"20-\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// The monitor an entry must end up on. The edges are compared as well as the name, so a right name
// with another monitor's rectangle fails.
struct Placed {
    std::string monitor;
    os::Rect rect;
    bool primary;
};

struct PenMappingCase {
    const char* what;
    // A function, not a finished layout: the test body calls it and adds the monitors to that
    // test's own desktop.
    scenario::MonitorLayout (*layout)();
    std::uint32_t type;  // of the value that holds the panel's path in its name
    // A std::wstring, so that the data can hold a terminator in its middle. The case that does so
    // gives the length 25: 12 characters, the terminator, and 12 more.
    std::wstring data;
    Placed placed;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's title; without it, a
// failure would show the struct's raw bytes.
void PrintTo(const PenMappingCase& c, std::ostream* out) { *out << c.what; }

class PenMappingPlacementTest : public DesktopTest, public ::testing::WithParamInterface<PenMappingCase> {};

// The panel's setting and the monitors are both in place before placeOnMonitor runs, since it
// works from what it finds at the time of the call.
TEST_P(PenMappingPlacementTest, PutsThePanelOnTheMonitorTheDataGives) {
    const PenMappingCase& c = GetParam();
    scenario::addMonitors(c.layout());
    // Another device's setting, naming DISPLAY1. It must play no part: in the cases that name
    // DISPLAY2, the panel still has to land there.
    desktop.setRegistryString(os::hkeyLocalMachine, penSettingsKey, L"10-\\\\?\\HID#VID_0596&PID_0500",
                              L"\\\\.\\DISPLAY1");
    desktop.setRegistryString(os::hkeyLocalMachine, penSettingsKey, valueName, c.data, c.type);
    const scenario::Digitizer& panel = scenario::digitizerNamed("panel0EEF");
    DigitizerInfo info = scenario::unplacedEntry(panel);

    placeOnMonitor(info);

    EXPECT_EQ(info.monitorName, c.placed.monitor);
    EXPECT_EQ(info.monitorRect.left, c.placed.rect.left);
    EXPECT_EQ(info.monitorRect.top, c.placed.rect.top);
    EXPECT_EQ(info.monitorRect.right, c.placed.rect.right);
    EXPECT_EQ(info.monitorRect.bottom, c.placed.rect.bottom);
    EXPECT_EQ(info.isPrimary, c.placed.primary);
    // The layouts leave their monitors unturned, so one expected value serves all cases.
    EXPECT_EQ(info.orientation, 0);
}

const std::wstring display2 = L"\\\\.\\DISPLAY2";
// None of the layouts has this monitor, so the setting matches the panel but its data leads
// nowhere.
const std::wstring missing = L"\\\\.\\DISPLAY9";
constexpr std::uint32_t sz = os::regSz;

// The monitors of the layouts as the entry should show them. Two share the name DISPLAY2 and the
// size 1920 by 1080 but differ in place, which is why a case expects a whole rectangle and not
// just a name.
const Placed display1{"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true};
const Placed display2Below{"\\\\.\\DISPLAY2", {0, 1080, 1920, 2160}, false};
const Placed display2Right{"\\\\.\\DISPLAY2", {1920, 0, 3840, 1080}, false};
// 1200 rows high, so row 1080 still lies on the primary and not on the monitor below, which starts
// at 1200.
const Placed tallDisplay1{"\\\\.\\DISPLAY1", {0, 0, 1920, 1200}, true};
const Placed display2BelowTall{"\\\\.\\DISPLAY2", {0, 1200, 1920, 2280}, false};
const Placed display3Below{"\\\\.\\DISPLAY3", {0, 1080, 1920, 2160}, false};
const Placed display2Left{"\\\\.\\DISPLAY2", {-1280, 0, 0, 1024}, false};

// There are three outcomes. Data that names a present monitor wins, whatever its place. A matching
// value with empty data or a missing monitor falls back to the point at row 1080: the lower
// monitor when stacked, DISPLAY3 of the three, the primary when it is 1200 high, and the nearest
// monitor, again the primary, when nothing lies below. A value of type REG_EXPAND_SZ does not
// count as a match at all, so the panel goes to the primary even in the stacked layout.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PenMappingPlacementTest,
    ::testing::Values(
        // The layout the row was made for: every setting lands where it did.
        PenMappingCase{"stacked, DISPLAY2 named", scenario::stackedMonitors, sz, display2, display2Below},
        PenMappingCase{"stacked, a missing monitor named", scenario::stackedMonitors, sz, missing, display2Below},
        PenMappingCase{"stacked, empty data", scenario::stackedMonitors, sz, L"", display2Below},
        PenMappingCase{"stacked, REG_EXPAND_SZ names nothing", scenario::stackedMonitors, os::regExpandSz, display2,
                       display1},
        PenMappingCase{"stacked, the primary named", scenario::stackedMonitors, sz, L"\\\\.\\DISPLAY1", display1},

        PenMappingCase{"side by side, DISPLAY2 named", scenario::sideBySideMonitors, sz, display2, display2Right},
        PenMappingCase{"side by side, named in another case", scenario::sideBySideMonitors, sz, L"\\\\.\\display2",
                       display2Right},
        PenMappingCase{"side by side, data after its terminator is not read", scenario::sideBySideMonitors, sz,
                       std::wstring(L"\\\\.\\DISPLAY2\0\\\\.\\DISPLAY1", 25), display2Right},
        PenMappingCase{"side by side, a missing monitor named", scenario::sideBySideMonitors, sz, missing, display1},
        PenMappingCase{"side by side, a name that only begins like one", scenario::sideBySideMonitors, sz,
                       L"\\\\.\\DISPLAY", display1},
        PenMappingCase{"side by side, empty data", scenario::sideBySideMonitors, sz, L"", display1},
        PenMappingCase{"side by side, REG_EXPAND_SZ names nothing", scenario::sideBySideMonitors, os::regExpandSz,
                       display2, display1},

        PenMappingCase{"tall primary, DISPLAY2 named", scenario::tallPrimaryMonitors, sz, display2, display2BelowTall},
        PenMappingCase{"tall primary, a missing monitor named", scenario::tallPrimaryMonitors, sz, missing,
                       tallDisplay1},
        PenMappingCase{"tall primary, empty data", scenario::tallPrimaryMonitors, sz, L"", tallDisplay1},
        PenMappingCase{"tall primary, REG_EXPAND_SZ names nothing", scenario::tallPrimaryMonitors, os::regExpandSz,
                       display2, tallDisplay1},

        PenMappingCase{"three, DISPLAY2 named", scenario::threeMonitors, sz, display2, display2Right},
        PenMappingCase{"three, DISPLAY3 named", scenario::threeMonitors, sz, L"\\\\.\\DISPLAY3", display3Below},
        PenMappingCase{"three, a missing monitor named", scenario::threeMonitors, sz, missing, display3Below},
        PenMappingCase{"three, empty data", scenario::threeMonitors, sz, L"", display3Below},
        PenMappingCase{"three, REG_EXPAND_SZ names nothing", scenario::threeMonitors, os::regExpandSz, display2,
                       display1},

        PenMappingCase{"left of the primary, DISPLAY2 named", scenario::monitorLeftOfPrimary, sz, display2,
                       display2Left},
        PenMappingCase{"left of the primary, a missing monitor named", scenario::monitorLeftOfPrimary, sz, missing,
                       display1},
        PenMappingCase{"left of the primary, empty data", scenario::monitorLeftOfPrimary, sz, L"", display1},
        PenMappingCase{"left of the primary, REG_EXPAND_SZ names nothing", scenario::monitorLeftOfPrimary,
                       os::regExpandSz, display2, display1}),
    qxtest::nameFromWhat<PenMappingCase>);

// The library itself: the device report written at start, and again when
// the named monitor moves from below the primary to its right.
using PenMappingLibraryTest = DesktopTest;

// Runs the whole library instead of calling placeOnMonitor, so it also covers that a display
// change leads to a new placement and report.
TEST_F(PenMappingLibraryTest, FollowsTheNamedMonitorWhereverItMoves) {
    // The handles come back in the layout's order, so at(1) below is DISPLAY2.
    const std::vector<os::MonitorHandle> monitors = scenario::addMonitors(scenario::stackedMonitors());
    desktop.setRegistryString(os::hkeyLocalMachine, penSettingsKey, valueName, L"\\\\.\\DISPLAY2");
    // The monitors, the setting and the panel must all be there before the library starts, because
    // the first report is written at start.
    desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
    startLibrary();
    // The report gives the ids in decimal: 0x0EEF is 3823 and 0x7200 is 29184. DISPLAY2 is where
    // row 1080 leads as well, and the line does not mention the pen settings.
    EXPECT_EQ(output(),
              (std::vector<std::string>{
                  "mapDigitizerToDisplay found a digitizer match in registry !!!", "Found 1 digitizers.\n",
                  "1. vendor: 3823, product: 29184, monitor: \\\\.\\DISPLAY2(0,1080,1920,2160), orientation: 0\n"}));
    // Drops the first report, so that the next comparison sees only what the move produced.
    desktop.clearDebugOutput();

    ASSERT_TRUE(desktop.setDisplayMode(monitors.at(1), {1920, 0, 3840, 1080}, os::dmdoDefault));
    // The new report follows from the display change, so the output may be read only once the
    // library has handled it.
    ASSERT_TRUE(desktop.waitUntilIdle());
    // The settings are searched again, hence the repeated match message. Row 1080 would now give
    // the primary, and the line says that the pen settings decided.
    EXPECT_EQ(output(),
              (std::vector<std::string>{
                  "mapDigitizerToDisplay found a digitizer match in registry !!!", "Found 1 digitizers.\n",
                  "1. vendor: 3823, product: 29184, monitor: \\\\.\\DISPLAY2(1920,0,3840,1080) by pen settings, "
                  "orientation: 0\n"}));
}

// Data as stored by other writers than RegSetValueExW with a terminated
// string: the bytes that hold the monitor's name, in the side-by-side layout.
struct StoredDataCase {
    const char* what;
    // The value's bytes exactly as stored, two per UTF-16 unit, low byte first. No terminator is
    // added.
    std::vector<std::uint8_t> data;
    Placed placed;
};
void PrintTo(const StoredDataCase& c, std::ostream* out) { *out << c.what; }

class StoredDataTest : public DesktopTest, public ::testing::WithParamInterface<StoredDataCase> {};

TEST_P(StoredDataTest, ReadsTheNameUpToItsTerminatorOrItsEnd) {
    const StoredDataCase& c = GetParam();
    // Side by side, because there the outcomes differ: a name that is read gives DISPLAY2, the
    // fallback gives DISPLAY1. In the stacked layout both would be DISPLAY2.
    scenario::addMonitors(scenario::sideBySideMonitors());
    desktop.setRegistryValue(os::hkeyLocalMachine, penSettingsKey, valueName, os::regSz, c.data);
    DigitizerInfo info = scenario::unplacedEntry(scenario::digitizerNamed("panel0EEF"));

    placeOnMonitor(info);

    EXPECT_EQ(info.monitorName, c.placed.monitor);
    // Left is enough to tell the two apart: 1920 for DISPLAY2, 0 for DISPLAY1.
    EXPECT_EQ(info.monitorRect.left, c.placed.rect.left);
    EXPECT_EQ(info.monitorRect.top, c.placed.rect.top);
}

// "\\.\DISPLAY2" in UTF-16LE, without its terminator.
const std::vector<std::uint8_t> display2Bytes = {'\\', 0, '\\', 0, '.', 0, '\\', 0, 'D', 0, 'I', 0,
                                                 'S',  0, 'P',  0, 'L', 0, 'A',  0, 'Y', 0, '2', 0};

// Both vectors are taken by value, so display2Bytes stays as it is for the other cases.
std::vector<std::uint8_t> withTail(std::vector<std::uint8_t> bytes, std::vector<std::uint8_t> tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// The name is 24 bytes. With one more there are 25, and the last, half a unit, is ignored and not
// read as part of the name. No bytes, or a terminator first, give an empty name, and row 1080 then
// leads to the nearest monitor, DISPLAY1. The last case stores 1024 + 24 = 1048 bytes and ends
// there too.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDataTest,
    ::testing::Values(StoredDataCase{"without a terminator", display2Bytes, display2Right},
                      StoredDataCase{"an odd byte after it", withTail(display2Bytes, {'3'}), display2Right},
                      StoredDataCase{"no bytes at all", {}, display1},
                      StoredDataCase{"a terminator first", withTail({0, 0}, display2Bytes), display1},
                      // Longer than any monitor's name can be: not read.
                      StoredDataCase{"the name after 1024 bytes of spaces",
                                     withTail(std::vector<std::uint8_t>(1024, ' '), display2Bytes), display1}),
    qxtest::nameFromWhat<StoredDataCase>);

}  // namespace
