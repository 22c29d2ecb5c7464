// Which monitor a digitizer is placed on: the registry match and the monitor
// fields.
#include "devices/display_mapping.h"

#include "scenario/catalogue.h"
#include "test_support.h"

#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;

// Runs two separate lookups against a simulated desktop: whether the registry has a value naming a
// digitizer, and which monitor supplies the name, rectangles, orientation and primary flag of a
// DigitizerInfo. The registry tests write values under this key or its 32-bit twin, call
// mapDigitizerToDisplay, and compare its result with the lines the library wrote. The monitor
// tests add monitors, then call mapToMonitor with a row or readDisplaySettings with a monitor
// name. Fault tests first build a state in which the lookup would succeed and arm the fault just
// before the call, so the fault alone explains a failed result.
const wchar_t digimon[] = L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon";
// A vendor-0x0EEF touch screen's interface path as the raw-input list gives it.
const char devicePath[] = "\\\\?\\HID#VID_0EEF&PID_0001&Col02#7&1a2b3c4d&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// One value to store under the key. The match is made on the name, while the data plays no part in
// it; for a REG_DWORD the data is not even written.
struct RegistryValue {
    std::wstring name;
    std::uint32_t type;
    std::wstring data;
};

// One row of the match table: the values in the key, the device name asked for, and whether the
// two should meet.
struct RegistryCase {
    const char* what;
    std::vector<RegistryValue> values;
    // Narrow text, while value names are wide, so each case also crosses the two character widths.
    std::string deviceName;
    bool match;
};

// The same key in the 32-bit view, where WOW64 sends a 32-bit process that
// does not ask for the 64-bit one.
const wchar_t digimon32[] = L"SOFTWARE\\WOW6432Node\\Microsoft\\Wisp\\Pen\\Digimon";

// Shared base of the registry suites. It also serves plain TEST_F tests, including some on
// monitors that need none of its helpers.
class DisplayMappingTest : public DesktopTest {
protected:
    // Creates the key before looking at the values, so an empty list still leaves an existing key
    // without values. That differs from a missing key, which a test gets by not calling this at
    // all.
    void setValues(const std::vector<RegistryValue>& values, const wchar_t* key = digimon) {
        desktop.createRegistryKey(os::hkeyLocalMachine, key);
        // Values go in by list order. Tests that speak of a first or later match rely on the
        // simulated registry enumerating them in that same order.
        for (const auto& value : values) {
            // A REG_DWORD needs four raw bytes rather than a string; they are the little-endian
            // number 1, and value.data is ignored.
            if (value.type == os::regDword) {
                desktop.setRegistryValue(os::hkeyLocalMachine, key, value.name, value.type, {1, 0, 0, 0});
            } else {
                desktop.setRegistryString(os::hkeyLocalMachine, key, value.name, value.data, value.type);
            }
        }
    }
    // Keeps only the lines that report a match, so a test can count matches without depending on
    // whatever else the library writes.
    std::vector<std::string> matchMessages() const {
        std::vector<std::string> lines;
        for (const auto& line : output()) {
            // Compares the whole line, so any change to the library's wording makes the count 0
            // and fails the cases that expect a match.
            if (line == "mapDigitizerToDisplay found a digitizer match in registry !!!") {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

// The base is already a googletest fixture, so the parameter comes in through WithParamInterface;
// deriving from TestWithParam as well would bring in a second Test base.
class RegistryMatchTest : public DisplayMappingTest, public ::testing::WithParamInterface<RegistryCase> {};

// A value matches when its type is REG_SZ and its name, ignoring case, contains the device name
// from its first "hid" on.
TEST_P(RegistryMatchTest, MatchesValueNamesHoldingTheDevicePath) {
    const RegistryCase& c = GetParam();
    setValues(c.values);
    EXPECT_EQ(mapDigitizerToDisplay(TQXString<char>(c.deviceName)), c.match);
    // Checks the report as well as the result: a match is written exactly once, and a miss writes
    // no such line.
    EXPECT_EQ(matchMessages().size(), c.match ? 1u : 0u);
}

// The same text as devicePath, in wide characters.
const std::wstring sameCase =
    L"\\\\?\\HID#VID_0EEF&PID_0001&Col02#7&1a2b3c4d&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}";
// Differs from sameCase only in letter case, so finding it proves that the comparison ignores
// case.
const std::wstring lowerCase =
    L"\\\\?\\hid#vid_0eef&pid_0001&col02#7&1a2b3c4d&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}";
// Has "20-" where the path has its leading backslashes and question mark, so a search for the
// complete path would miss it; only the part from "hid" on is common to both. The mixed case again
// must not matter.
const std::wstring fromHidWithPrefix =
    L"20-hid#vid_0eef&pid_0001&COL02#7&1A2B3C4D&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}";
const std::wstring display2 = L"\\\\.\\DISPLAY2";

// The rows that are passed over use a name that would match, so only the type can rule them out.
// In the last row, "10-other" fails on its name, the second value has the right name but is a
// REG_DWORD, and the third is found after its three-character prefix. A search that stopped at the
// first unsuitable value would fail there.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryMatchTest,
    ::testing::Values(
        RegistryCase{"same path", {{sameCase, os::regSz, display2}}, devicePath, true},
        RegistryCase{"other case", {{lowerCase, os::regSz, display2}}, devicePath, true},
        RegistryCase{"only the path from hid on, after other text",
                     {{fromHidWithPrefix, os::regSz, display2}},
                     devicePath,
                     true},
        RegistryCase{"text before hid in the device name plays no role",
                     {{fromHidWithPrefix, os::regSz, display2}},
                     "SOMETHING-ELSE\\HID#VID_0EEF&PID_0001&Col02#7&1a2b3c4d&0&0001#{4d1e55b2-f16f-11cf-88cb-"
                     "001111000030}",
                     true},
        RegistryCase{"REG_DWORD is passed over", {{sameCase, os::regDword, L""}}, devicePath, false},
        RegistryCase{"REG_MULTI_SZ is passed over", {{sameCase, os::regMultiSz, display2}}, devicePath, false},
        RegistryCase{"REG_EXPAND_SZ is passed over", {{sameCase, os::regExpandSz, display2}}, devicePath, false},
        RegistryCase{"the path in a value's data only", {{L"20-display", os::regSz, sameCase}}, devicePath, false},
        RegistryCase{"another device",
                     {{sameCase, os::regSz, display2}},
                     "\\\\?\\HID#VID_0EEF&PID_0002&Col02#7&1a2b3c4d&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                     false},
        RegistryCase{"a name without hid is searched whole",
                     {{L"x-\\\\?\\usb#vid_0eef&pid_0001", os::regSz, display2}},
                     "\\\\?\\USB#VID_0EEF&PID_0001",
                     true},
        RegistryCase{"a key without values", {}, devicePath, false},
        RegistryCase{"an unreadable device name matches nothing", {{sameCase, os::regSz, display2}}, "", false},
        RegistryCase{"a later value matches after others are passed over",
                     {{L"10-other", os::regSz, display2},
                      {sameCase, os::regDword, L""},
                      {fromHidWithPrefix, os::regSz, display2}},
                     devicePath,
                     true}),
    qxtest::nameFromWhat<RegistryCase>);

// The pen settings of 64-bit Windows live in the 64-bit view; the 32-bit
// view may hold stale or other values that must not place the digitizer.
struct ViewCase {
    const char* what;
    std::vector<RegistryValue> values64;
    std::vector<RegistryValue> values32;
    bool match;
};

class RegistryViewTest : public DisplayMappingTest, public ::testing::WithParamInterface<ViewCase> {};

// Fills either view or both, then asks once. Reading the 32-bit view as a fallback would turn the
// second and third cases into matches.
TEST_P(RegistryViewTest, OnlyThe64BitViewIsRead) {
    const ViewCase& c = GetParam();
    // An empty list leaves that view without the key, not with an empty key.
    if (!c.values64.empty()) setValues(c.values64, digimon);
    if (!c.values32.empty()) setValues(c.values32, digimon32);
    EXPECT_EQ(mapDigitizerToDisplay(TQXString<char>(devicePath)), c.match);
    EXPECT_EQ(matchMessages().size(), c.match ? 1u : 0u);
    // Key handles must be closed again on the matching path as well as on the failing one.
    EXPECT_EQ(desktop.openRegistryKeys(), 0u);
}

// The third case gives the 64-bit view a key with an unrelated device, so it catches a fallback
// made after a fruitless search, where the second catches one made after a missing key. In the
// last, both views match and still only one report may appear.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryViewTest,
    ::testing::Values(
        ViewCase{"only in the 64-bit view", {{sameCase, os::regSz, display2}}, {}, true},
        ViewCase{"only in the 32-bit view", {}, {{sameCase, os::regSz, display2}}, false},
        ViewCase{"the 32-bit view names it, the 64-bit view another device",
                 {{L"20-\\\\?\\HID#VID_0EEF&PID_0009", os::regSz, display2}},
                 {{sameCase, os::regSz, display2}},
                 false},
        ViewCase{"both views name it", {{sameCase, os::regSz, display2}}, {{lowerCase, os::regSz, display2}}, true}),
    qxtest::nameFromWhat<ViewCase>);

// The name of the value that matched, for tools that say why a digitizer
// went where it did.
struct MatchedNameCase {
    const char* what;
    std::vector<RegistryValue> values;
    std::wstring matchedName;  // what the out-parameter holds afterwards
};

class MatchedNameTest : public DisplayMappingTest, public ::testing::WithParamInterface<MatchedNameCase> {};

// Passes the optional out-parameter and compares its text afterwards; the return value is covered
// by the other suites.
TEST_P(MatchedNameTest, GivesTheNameOfTheValueThatMatched) {
    const MatchedNameCase& c = GetParam();
    setValues(c.values);
    // Starts with recognisable text, so a miss that cleared or overwrote the string would be
    // noticed.
    TQXString<wchar_t> matched(L"left as it was");
    mapDigitizerToDisplay(TQXString<char>(devicePath), &matched);
    EXPECT_EQ(std::wstring(matched), c.matchedName);
}

// In the second case a name far longer than the match is read first. If its text or length were
// carried over to the next value, leftover characters would follow the shorter name and the
// comparison would fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchedNameTest,
    ::testing::Values(
        MatchedNameCase{"the first of two matches, in its stored case",
                        {{lowerCase, os::regSz, display2}, {sameCase, os::regSz, display2}},
                        L"\\\\?\\hid#vid_0eef&pid_0001&col02#7&1a2b3c4d&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}"},
        MatchedNameCase{"a shorter match after a longer name keeps none of it",
                        {{L"10-a-value-name-much-longer-than-the-one-that-matches-after-it-"
                          L"................................................................",
                          os::regSz, display2},
                         {fromHidWithPrefix, os::regSz, display2}},
                        L"20-hid#vid_0eef&pid_0001&COL02#7&1A2B3C4D&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}"},
        MatchedNameCase{"no match leaves it as it was", {{L"20-display", os::regSz, sameCase}}, L"left as it was"},
        MatchedNameCase{
            "a matching name of another type is no match", {{sameCase, os::regDword, L""}}, L"left as it was"}),
    qxtest::nameFromWhat<MatchedNameCase>);

// No key is created here. Its absence is an ordinary state, so nothing at all is written, not even
// a complaint.
TEST_F(DisplayMappingTest, MissingKeyIsNoMatch) {
    EXPECT_FALSE(mapDigitizerToDisplay(TQXString<char>(devicePath)));
    EXPECT_EQ(output(), std::vector<std::string>{});
}

// The key holds a matching value, so the result can be false only because opening it failed.
TEST_F(DisplayMappingTest, KeyThatCannotBeOpenedIsNoMatch) {
    setValues({{sameCase, os::regSz, display2}});
    desktop.arm(sim::Fault::regOpenKey);
    EXPECT_FALSE(mapDigitizerToDisplay(TQXString<char>(devicePath)));
}

// Without the key information the number of values is unknown and taken as zero, so enumeration
// must not even begin.
TEST_F(DisplayMappingTest, FailedKeyQueryCountsAsNoValues) {
    setValues({{sameCase, os::regSz, display2}});
    desktop.arm(sim::Fault::regQueryInfoKey);
    EXPECT_FALSE(mapDigitizerToDisplay(TQXString<char>(devicePath)));
    EXPECT_EQ(desktop.regEnumValueCalls(), 0u);
}

// Two of the three values match, but one enumeration call shows that the search returned at the
// first, which also keeps the report from appearing twice.
TEST_F(DisplayMappingTest, FirstMatchEndsTheSearchAndIsReportedOnce) {
    setValues({{sameCase, os::regSz, display2}, {lowerCase, os::regSz, display2}, {L"later", os::regSz, display2}});
    EXPECT_TRUE(mapDigitizerToDisplay(TQXString<char>(devicePath)));
    EXPECT_EQ(desktop.regEnumValueCalls(), 1u);
    EXPECT_EQ(matchMessages().size(), 1u);
}

// A failed read skips that one value instead of ending the search: the first call fails, the
// second reads sameCase and matches, which makes two calls.
TEST_F(DisplayMappingTest, ValueThatCannotBeReadIsPassedOver) {
    // The first value's name grew after the key was queried.
    setValues({{L"10-other", os::regSz, display2}, {sameCase, os::regSz, display2}});
    // Armed without a count, the fault hits the first call only; the second must succeed for the
    // match to be found.
    desktop.arm(sim::Fault::regEnumValue);
    EXPECT_TRUE(mapDigitizerToDisplay(TQXString<char>(devicePath)));
    EXPECT_EQ(desktop.regEnumValueCalls(), 2u);
}

// Tests the search text by itself, without a desktop. In the first line "HID" begins at index 4,
// so the four characters before it are dropped, while the later "HID" stays because the cut is
// made at the first one. The second line contains no "hid", so the whole name is kept and merely
// lower-cased.
TEST(RegistryNeedleTest, LowerCasedFromFirstHid) {
    EXPECT_EQ(registryNeedle(TQXString<char>("\\\\?\\HID#VID_0EEF&Pid_0001#HID")), L"hid#vid_0eef&pid_0001#hid");
    EXPECT_EQ(registryNeedle(TQXString<char>("ACPI#PNP0C50")), L"acpi#pnp0c50");
    EXPECT_EQ(registryNeedle(TQXString<char>("")), L"");
}

// ------------------------------------------------------------------ monitors

using scenario::monitorSpec;

// One row of the monitor table: the desktop to build, the row to ask for, and the fields expected
// in the DigitizerInfo afterwards.
struct MonitorCase {
    const char* what;
    std::vector<sim::MonitorSpec> monitors;
    // The row of the point looked up; its column is 0. A point on no monitor goes to the nearest
    // one.
    std::int32_t y;
    bool filled;
    std::string name;
    // In the pixels the process sees, which are logical ones for a DPI-unaware process on a scaled
    // monitor.
    os::Rect rect;
    // Quarter turns, 0 to 3, as in the display mode; a value outside that range, or one the driver
    // does not mark as present, is expected as 0.
    std::int32_t orientation;
    bool primary;
    // The mode's rectangle where the process sees the monitor in other pixels.
    os::Rect mode{0, 0, 0, 0};
    // The defaults let unscaled rows stop after primary: they expect an all-zero mode rectangle,
    // which means that it does not differ from rect.
    sim::DpiAwareness awareness = sim::DpiAwareness::unaware;
};

class MonitorMappingTest : public DesktopTest, public ::testing::WithParamInterface<MonitorCase> {};

// Builds the desktop from the row, asks once and compares field by field. The mode rectangle is
// checked in unscaled cases too, where it has to stay zero.
TEST_P(MonitorMappingTest, FillsTheMonitorFields) {
    const MonitorCase& c = GetParam();
    desktop.setDpiAwareness(c.awareness);
    for (const auto& m : c.monitors) {
        desktop.addMonitor(m);
    }
    // Nothing is preset, so the case without a monitor also relies on the defaults of this type:
    // empty name, zero rectangles, orientation 0, not primary.
    DigitizerInfo info;
    EXPECT_EQ(mapToMonitor(c.y, info), c.filled);
    EXPECT_EQ(info.monitorName, c.name);
    EXPECT_EQ(info.monitorRect.left, c.rect.left);
    EXPECT_EQ(info.monitorRect.top, c.rect.top);
    EXPECT_EQ(info.monitorRect.right, c.rect.right);
    EXPECT_EQ(info.monitorRect.bottom, c.rect.bottom);
    EXPECT_EQ(info.orientation, c.orientation);
    EXPECT_EQ(info.isPrimary, c.primary);
    EXPECT_EQ(info.modeRect.left, c.mode.left);
    EXPECT_EQ(info.modeRect.top, c.mode.top);
    EXPECT_EQ(info.modeRect.right, c.mode.right);
    EXPECT_EQ(info.modeRect.bottom, c.mode.bottom);
}

// Takes the spec by value, so the caller's own stays as it was. The scale is a percentage, and the
// rectangle stays in physical pixels: 1440 x 2560 at 150 is seen as 960 x 1707.
sim::MonitorSpec scaledBy(sim::MonitorSpec spec, std::uint32_t scale) {
    spec.scale = scale;
    return spec;
}

const auto primary1080 = monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true);

// Rectangles exclude their right and bottom edges, so (0, 1080) lies just outside a 1920 x 1080
// primary and on a monitor starting at row 1080. Scaled sizes are rounded to the nearest pixel: at
// 150 %, 2560 / 1.5 = 1706.67 gives 1707 and 1440 / 1.5 gives 960. Only the size shrinks, not the
// origin: the second monitor at row 1080 ends at 1080 + 960 = 2040 as seen, and at 1080 + 1440 =
// 2520 in its mode. The aware process sees the mode itself, so its mode rectangle stays zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorMappingTest,
    ::testing::Values(
        MonitorCase{"the primary at (0, 0)", {primary1080}, 0, true, "\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, 0, true},
        MonitorCase{"a second monitor below the primary",
                    {primary1080, monitorSpec(L"\\\\.\\DISPLAY2", {0, 1080, 1920, 2160}, false)},
                    1080,
                    true,
                    "\\\\.\\DISPLAY2",
                    {0, 1080, 1920, 2160},
                    0,
                    false},
        MonitorCase{"side by side: (0, 1080) is on neither, the nearest is the primary",
                    {primary1080, monitorSpec(L"\\\\.\\DISPLAY2", {1920, 0, 3840, 1080}, false)},
                    1080,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 1920, 1080},
                    0,
                    true},
        MonitorCase{
            "one monitor serves both rows", {primary1080}, 1080, true, "\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, 0, true},
        MonitorCase{"turned 90 degrees, reported in dmFields",
                    {monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1080, 1920}, true, 1)},
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 1080, 1920},
                    1,
                    true},
        MonitorCase{"turned 180 degrees",
                    {monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true, 2)},
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 1920, 1080},
                    2,
                    true},
        MonitorCase{"turned, but the driver leaves the field out",
                    {monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1080, 1920}, true, 3, false)},
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 1080, 1920},
                    0,
                    true},
        MonitorCase{"an orientation outside 0 to 3 gives 0",
                    {monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true, 7)},
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 1920, 1080},
                    0,
                    true},
        MonitorCase{"no monitor at all", {}, 0, false, "", {0, 0, 0, 0}, 0, false},
        // A DPI-unaware process sees a scaled monitor in logical pixels, and
        // so do the window services: the monitor's rectangle is the one it
        // sees, and the mode is kept beside it.
        MonitorCase{"100 %: the mode",
                    scenario::scaledMonitor(100).monitors,
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 2560, 1440},
                    0,
                    true},
        MonitorCase{"125 %: rcMonitor",
                    scenario::scaledMonitor(125).monitors,
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 2048, 1152},
                    0,
                    true,
                    {0, 0, 2560, 1440}},
        MonitorCase{"150 %: rcMonitor",
                    scenario::scaledMonitor(150).monitors,
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 1707, 960},
                    0,
                    true,
                    {0, 0, 2560, 1440}},
        MonitorCase{"200 %: rcMonitor",
                    scenario::scaledMonitor(200).monitors,
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 1280, 720},
                    0,
                    true,
                    {0, 0, 2560, 1440}},
        MonitorCase{"150 % turned 90 degrees: the orientation still from the mode",
                    {scaledBy(monitorSpec(L"\\\\.\\DISPLAY1", {0, 0, 1440, 2560}, true, 1), 150)},
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 960, 1707},
                    1,
                    true,
                    {0, 0, 1440, 2560}},
        MonitorCase{"a second monitor at 150 % below a primary at 125 %",
                    scenario::stackedScaledMonitors(125, 150).monitors,
                    1080,
                    true,
                    "\\\\.\\DISPLAY2",
                    {0, 1080, 1707, 2040},
                    0,
                    false,
                    {0, 1080, 2560, 2520}},
        MonitorCase{"150 % in a per-monitor aware process: the mode",
                    scenario::scaledMonitor(150).monitors,
                    0,
                    true,
                    "\\\\.\\DISPLAY1",
                    {0, 0, 2560, 1440},
                    0,
                    true,
                    {0, 0, 0, 0},
                    sim::DpiAwareness::perMonitorAware}),
    qxtest::nameFromWhat<MonitorCase>);

// Asks by monitor name because a lookup in column 0 could not reach this monitor: its right edge,
// 0, is excluded. The coordinates must stay signed, with left -1280 and right 0 giving the width
// of 1280.
TEST_F(DisplayMappingTest, MonitorLeftOfThePrimaryHasNegativeLeftEdge) {
    desktop.addMonitor(primary1080);
    desktop.addMonitor(monitorSpec(L"\\\\.\\DISPLAY2", {-1280, 0, 0, 1024}, false));
    DigitizerInfo info;
    EXPECT_TRUE(readDisplaySettings(L"\\\\.\\DISPLAY2", info));
    EXPECT_EQ(info.monitorRect.left, -1280);
    EXPECT_EQ(info.monitorRect.top, 0);
    EXPECT_EQ(info.monitorRect.right, 0);
    EXPECT_EQ(info.monitorRect.bottom, 1024);
}

// When the monitor's information cannot be read, no field is touched: the preset rectangle
// survives, and the name and primary flag keep their defaults.
TEST_F(DisplayMappingTest, UnreadableMonitorInfoLeavesTheEntryUnchanged) {
    desktop.addMonitor(primary1080);
    desktop.arm(sim::Fault::monitorInfo);
    DigitizerInfo info;
    info.monitorRect = os::Rect{1, 2, 3, 4};
    EXPECT_FALSE(mapToMonitor(0, info));
    EXPECT_EQ(info.monitorName, "");
    EXPECT_EQ(info.monitorRect.right, 3);
    EXPECT_FALSE(info.isPrimary);
}

// Shows that a false result does not mean an untouched entry. The name and primary flag come from
// the monitor information, which was still readable; the rectangle and orientation depend on the
// mode and keep what the caller had put there.
TEST_F(DisplayMappingTest, UnreadableModeKeepsNameAndPrimaryButNotTheRectangle) {
    desktop.addMonitor(primary1080);
    desktop.arm(sim::Fault::displaySettings);
    DigitizerInfo info;
    info.monitorRect = os::Rect{1, 2, 3, 4};
    // A value other than the default 0, so a reset to 0 on failure would show up.
    info.orientation = 2;
    EXPECT_FALSE(mapToMonitor(0, info));
    EXPECT_EQ(info.monitorName, "\\\\.\\DISPLAY1");
    EXPECT_TRUE(info.isPrimary);
    EXPECT_EQ(info.monitorRect.left, 1);
    EXPECT_EQ(info.monitorRect.bottom, 4);
    EXPECT_EQ(info.orientation, 2);
}

}  // namespace
