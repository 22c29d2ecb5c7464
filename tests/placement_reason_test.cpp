// What a placement records of its decision: the source that placed the
// digitizer and the facts it weighed (the family rule's screen, the pen
// settings' value and the monitor it names, the configuration's entries and
// every value passed over), as the tools print them later.
#include "devices/configuration_rules.h"
#include "devices/configuration_state.h"
#include "devices/digitizer_placement.h"
#include "devices/pen_settings.h"
#include "recording/utf8_conversion.h"
#include "scenario/catalogue.h"
#include "scenario/configuration.h"
#include "test_support.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;
using scenario::ConfigurationSpec;

constexpr os::RegistryKey user = os::hkeyCurrentUser;
constexpr os::RegistryKey machine = os::hkeyLocalMachine;

// How the pen settings name the catalogue's panel0EEF.
const wchar_t penValue[] =
    L"20-\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
const wchar_t userEntry[] = L"HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\panel";
const wchar_t machineEntry[] = L"HKEY_LOCAL_MACHINE\\Software\\qxtouch\\Digitizers\\panel";

// The reason with what a case expects set in it.
PlacementReason reasonWith(void (*set)(PlacementReason&)) {
    PlacementReason reason;
    set(reason);
    return reason;
}

// What the family rule records of a pen-settings value that names panel0EEF
// and gives `monitor`.
PlacementReason penSettingsNamed(const wchar_t* monitor, bool found, bool onTheRow) {
    PlacementReason reason;
    reason.secondScreen = true;
    reason.penSettingsValue = penValue;
    reason.penSettingsMonitor = monitor;
    reason.penSettingsMonitorFound = found;
    reason.penSettingsMonitorOnTheRow = onTheRow;
    return reason;
}

std::string text(const std::wstring& wide) { return recording::utf8FromWide(wide); }

// Every field, so that a case compares them all and a failure shows them.
std::string described(const PlacementReason& r) {
    std::string out = "matched:";
    for (const std::wstring& key : r.matchedEntries) out += " " + text(key);
    out += "; monitor " + text(r.monitor.name) + " of " + text(r.monitor.key);
    out += "; orientation of " + text(r.orientationKey) + "; calibration of " + text(r.calibrationKey);
    out += "; ignored:";
    for (const IgnoredValue& v : r.ignored) {
        out += " " + text(v.key) + "\\" + text(v.name) + " = " + text(v.shown) + " (" + text(ignoredWords(v.why)) + ")";
    }
    out += "; second screen " + std::to_string(r.secondScreen) + "; pen settings " + text(r.penSettingsValue) +
           " gives " + text(r.penSettingsMonitor) + ", found " + std::to_string(r.penSettingsMonitorFound) +
           ", on the row " + std::to_string(r.penSettingsMonitorOnTheRow);
    return out;
}

struct ReasonCase {
    const char* what;
    scenario::MonitorLayout (*layout)();
    const char* digitizer;
    // The data of the pen settings' value that names panel0EEF; none: no value.
    std::optional<std::wstring> penSettingsMonitor;
    std::vector<ConfigurationSpec> currentUser;
    std::vector<ConfigurationSpec> localMachine;
    PlacementSource source;
    PlacementReason reason;
};
void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.what; }

class PlacementReasonTest : public DesktopTest, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(PlacementReasonTest, RecordsWhatDecided) {
    const ReasonCase& c = GetParam();
    scenario::addMonitors(c.layout());
    if (c.penSettingsMonitor) desktop.setRegistryString(machine, penSettingsKey, penValue, *c.penSettingsMonitor);
    for (const ConfigurationSpec& spec : c.currentUser) scenario::writeConfiguration(user, spec);
    for (const ConfigurationSpec& spec : c.localMachine) scenario::writeConfiguration(machine, spec);
    DigitizerInfo info = scenario::unplacedEntry(scenario::digitizerNamed(c.digitizer));

    placeOnMonitor(info, readConfigurationEntries());

    EXPECT_EQ(info.placementSource, c.source);
    EXPECT_EQ(described(info.placementReason), described(c.reason));
}

constexpr PlacementSource rule = PlacementSource::familyRule;
constexpr PlacementSource pen = PlacementSource::penSettings;
constexpr PlacementSource config = PlacementSource::configuration;
const std::wstring display2 = L"\\\\.\\DISPLAY2";
const std::wstring display9 = L"\\\\.\\DISPLAY9";

INSTANTIATE_TEST_SUITE_P(
    Sources, PlacementReasonTest,
    ::testing::Values(
        ReasonCase{"the family rule's first screen",
                   scenario::stackedMonitors,
                   "panel0596",
                   std::nullopt,
                   {},
                   {},
                   rule,
                   PlacementReason{}},
        ReasonCase{"the family rule's second screen",
                   scenario::stackedMonitors,
                   "panel0596SecondScreen",
                   std::nullopt,
                   {},
                   {},
                   rule,
                   reasonWith([](PlacementReason& r) { r.secondScreen = true; })},
        ReasonCase{"the pen settings name no value",
                   scenario::stackedMonitors,
                   "panel0EEF",
                   std::nullopt,
                   {},
                   {},
                   rule,
                   PlacementReason{}},
        ReasonCase{"the pen settings' monitor is found",
                   scenario::sideBySideMonitors,
                   "panel0EEF",
                   display2,
                   {},
                   {},
                   pen,
                   penSettingsNamed(L"\\\\.\\DISPLAY2", true, false)},
        // Found, and the one at the second screen's row as well.
        ReasonCase{"the pen settings' monitor is on the row",
                   scenario::stackedMonitors,
                   "panel0EEF",
                   display2,
                   {},
                   {},
                   pen,
                   penSettingsNamed(L"\\\\.\\DISPLAY2", true, true)},
        ReasonCase{"the pen settings' monitor is not found",
                   scenario::sideBySideMonitors,
                   "panel0EEF",
                   display9,
                   {},
                   {},
                   rule,
                   penSettingsNamed(L"\\\\.\\DISPLAY9", false, false)},
        // The rule is not asked once the configuration has placed it.
        ReasonCase{
            "the configuration with a value passed over",
            scenario::sideBySideMonitors,
            "panel0EEF",
            display9,
            {ConfigurationSpec{L"panel", L"VID_0EEF&PID_7200", display2, 7u}},
            {},
            config,
            reasonWith([](PlacementReason& r) {
                r.matchedEntries = {userEntry};
                r.monitor = ConfiguredMonitor{L"\\\\.\\DISPLAY2", userEntry};
                r.ignored = {IgnoredValue{userEntry, L"Orientation", L"REG_DWORD 7", IgnoredBecause::notOrientation}};
            })},
        ReasonCase{"the user's monitor is missing and the machine's is next",
                   scenario::sideBySideMonitors,
                   "panel0EEF",
                   std::nullopt,
                   {ConfigurationSpec{L"panel", L"VID_0EEF", display9, 2u}},
                   {ConfigurationSpec{L"panel", L"PID_7200", display2, 3u, L"-1 0 1 0 1 0"}},
                   config,
                   reasonWith([](PlacementReason& r) {
                       r.matchedEntries = {userEntry, machineEntry};
                       r.monitor = ConfiguredMonitor{L"\\\\.\\DISPLAY2", machineEntry};
                       r.orientationKey = userEntry;
                       r.calibrationKey = machineEntry;
                       r.ignored = {IgnoredValue{userEntry, L"Monitor", L"\"\\\\.\\DISPLAY9\"",
                                                 IgnoredBecause::noMonitorOfThatName}};
                   })},
        // Every monitor missing: the family rule places it, and the values
        // passed over are still told.
        ReasonCase{"no configured monitor is found",
                   scenario::sideBySideMonitors,
                   "panel0596",
                   std::nullopt,
                   {ConfigurationSpec{L"panel", L"VID_0596", display9, std::nullopt, L"1 0 0 0 1"}},
                   {},
                   rule,
                   reasonWith([](PlacementReason& r) {
                       r.matchedEntries = {userEntry};
                       r.ignored = {
                           IgnoredValue{userEntry, L"Calibration", L"\"1 0 0 0 1\"", IgnoredBecause::notSixNumbers},
                           IgnoredValue{userEntry, L"Monitor", L"\"\\\\.\\DISPLAY9\"",
                                        IgnoredBecause::noMonitorOfThatName}};
                   })}),
    qxtest::nameFromWhat<ReasonCase>);

// A placement made again records the new decision in place of the old one.
TEST_F(DesktopTest, APlacementMadeAgainRecordsOnlyItsOwnReason) {
    scenario::addMonitors(scenario::sideBySideMonitors());
    scenario::writeConfiguration(user, ConfigurationSpec{L"panel", L"VID_0EEF", display9, std::nullopt, L"1 0"});
    DigitizerInfo info = scenario::unplacedEntry(scenario::digitizerNamed("panel0EEF"));
    placeOnMonitor(info, readConfigurationEntries());
    ASSERT_EQ(info.placementReason.ignored.size(), 2u);

    scenario::removeConfiguration(user, L"panel");
    desktop.setRegistryString(machine, penSettingsKey, penValue, display2);
    placeOnMonitor(info, readConfigurationEntries());

    EXPECT_EQ(info.placementSource, pen);
    EXPECT_EQ(described(info.placementReason), described(penSettingsNamed(L"\\\\.\\DISPLAY2", true, false)));
}

}  // namespace
