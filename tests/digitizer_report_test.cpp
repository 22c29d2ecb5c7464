// The device report's exact lines.
#include "devices/digitizer_report.h"

#include "test_support.h"

#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;

// Builds a table entry from the values the report prints. Fields that are not parameters keep
// their defaults, and the expected lines rely on that: an entry used as returned gets neither a
// "mode:" part nor a "by ..." part. A test that wants either sets modeRect, placementSource or
// placementReason on the result.
DigitizerInfo entry(std::uint32_t vendor, std::uint32_t product, const char* monitor, os::Rect rect,
                    std::int32_t orientation, bool primary) {
    DigitizerInfo info;
    info.vendorId = vendor;
    info.productId = product;
    info.monitorName = monitor;
    info.monitorRect = rect;
    info.orientation = orientation;
    info.isPrimary = primary;
    return info;
}

class DigitizerReportTest : public DesktopTest {
protected:
    // The tests fill this state's deviceTable by hand and pass it straight to reportDigitizers.
    // GoogleTest constructs a new fixture for each test, so no entry carries over from one test to
    // the next.
    scenario::LibraryState manager;
};

TEST_F(DigitizerReportTest, EmptyTableWritesOnlyTheSummary) {
    reportDigitizers(manager.deviceTable);
    EXPECT_EQ(output(), (std::vector<std::string>{"Found 0 digitizers.\n"}));
}

// The ids are printed in decimal, so 0x1234 becomes 4660. An empty monitor name leaves the
// rectangle directly after "monitor: ", and the summary keeps its plural for a single entry.
TEST_F(DigitizerReportTest, TouchScreenOfAnotherVendorIsCountedWithEmptyMonitor) {
    manager.deviceTable[os::DeviceHandle{0x10}] = entry(0x1234, 0x0001, "", os::Rect{0, 0, 0, 0}, 0, false);
    reportDigitizers(manager.deviceTable);
    EXPECT_EQ(output(), (std::vector<std::string>{
                            "Found 1 digitizers.\n",
                            "1. vendor: 4660, product: 1, monitor: (0,0,0,0), orientation: 0\n",
                        }));
}

TEST_F(DigitizerReportTest, EntriesAreNumberedInHandleOrderEachInItsOwnCall) {
    // Inserted out of order: the table, not the system's list, gives the order.
    manager.deviceTable[os::DeviceHandle{0x30}] =
        entry(0x0EEF, 0x0001, "\\\\.\\DISPLAY2", os::Rect{0, 1080, 1920, 2160}, 2, false);
    // The number on a line is the entry's position in the table, not its handle: 0x10 was inserted
    // second and comes out as 1. In decimal, 0x0596 is 1430 and 0x0504 is 1284.
    manager.deviceTable[os::DeviceHandle{0x10}] =
        entry(0x0596, 0x0504, "\\\\.\\DISPLAY1", os::Rect{0, 0, 1920, 1080}, 0, true);
    manager.deviceTable[os::DeviceHandle{0x20}] =
        entry(0x0596, 0x0001, "\\\\.\\DISPLAY3", os::Rect{-1280, 0, 0, 1024}, 1, false);
    reportDigitizers(manager.deviceTable);
    EXPECT_EQ(output(),
              (std::vector<std::string>{
                  "Found 3 digitizers.\n",
                  "1. vendor: 1430, product: 1284, monitor: \\\\.\\DISPLAY1(0,0,1920,1080), orientation: 0 primary\n",
                  "2. vendor: 1430, product: 1, monitor: \\\\.\\DISPLAY3(-1280,0,0,1024), orientation: 1\n",
                  "3. vendor: 3823, product: 1, monitor: \\\\.\\DISPLAY2(0,1080,1920,2160), orientation: 2\n",
              }));
}

TEST_F(DigitizerReportTest, ScaledDisplayNamesTheModeBesideTheRectangleUsed) {
    DigitizerInfo scaled = entry(0x0596, 0x0500, "\\\\.\\DISPLAY1", os::Rect{0, 0, 1707, 960}, 0, true);
    // A display scaled to 150 percent: 2560 / 1.5 rounds to 1707 and 1440 / 1.5 is 960. The line
    // keeps monitorRect beside the name and adds modeRect after "mode: ". The third entry leaves
    // modeRect unset and so checks that the part is omitted.
    scaled.modeRect = os::Rect{0, 0, 2560, 1440};
    manager.deviceTable[os::DeviceHandle{0x10}] = scaled;
    DigitizerInfo below = entry(0x0596, 0x0504, "\\\\.\\DISPLAY2", os::Rect{-1707, 960, 0, 1920}, 3, false);
    below.modeRect = os::Rect{-2560, 1440, 0, 2880};
    manager.deviceTable[os::DeviceHandle{0x20}] = below;
    manager.deviceTable[os::DeviceHandle{0x30}] =
        entry(0x0EEF, 0x0001, "\\\\.\\DISPLAY3", os::Rect{2560, 0, 4480, 1080}, 0, false);
    reportDigitizers(manager.deviceTable);
    EXPECT_EQ(output(), (std::vector<std::string>{
                            "Found 3 digitizers.\n",
                            "1. vendor: 1430, product: 1280, monitor: \\\\.\\DISPLAY1(0,0,1707,960), mode: "
                            "(0,0,2560,1440), orientation: 0 primary\n",
                            "2. vendor: 1430, product: 1284, monitor: \\\\.\\DISPLAY2(-1707,960,0,1920), mode: "
                            "(-2560,1440,0,2880), orientation: 3\n",
                            "3. vendor: 3823, product: 1, monitor: \\\\.\\DISPLAY3(2560,0,4480,1080), orientation: 0\n",
                        }));
}

// Each line says what placed its digitizer where another source than the
// family's rule alone had a say: the configuration, the monitor the pen
// settings name (away from the second screen's row), or the family's rule
// after the configuration gave no monitor that was found or the pen
// settings named one that was not.
TEST_F(DigitizerReportTest, EachLineSaysWhatPlacedItsDigitizer) {
    struct Case {
        const char* what;
        PlacementSource source;
        // Edits a default PlacementReason in place. It is a plain function pointer, so the lambdas
        // in the table can't capture anything.
        void (*weighed)(PlacementReason&);
        std::string line;
    };
    // The part that is the same in every case; 0x7200 is 29184. What placed the digitizer is
    // expected between the rectangle and the orientation.
    const std::string panel = "1. vendor: 3823, product: 29184, monitor: \\\\.\\DISPLAY2(1920,0,3840,1080)";
    const Case cases[] = {
        {"the family's rule alone", PlacementSource::familyRule, [](PlacementReason&) {}, panel + ", orientation: 0\n"},
        {"the configuration", PlacementSource::configuration,
         [](PlacementReason& r) { r.matchedEntries = {L"HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\panel"}; },
         panel + " by configuration, orientation: 0\n"},
        {"the pen settings' monitor beside the primary", PlacementSource::penSettings,
         [](PlacementReason& r) {
             r.penSettingsMonitor = L"\\\\.\\DISPLAY2";
             r.penSettingsMonitorFound = true;
         },
         panel + " by pen settings, orientation: 0\n"},
        {"the pen settings' monitor on the second screen's row", PlacementSource::penSettings,
         [](PlacementReason& r) {
             r.penSettingsMonitor = L"\\\\.\\DISPLAY2";
             r.penSettingsMonitorFound = true;
             // The one difference from the case before. With this flag set the line drops " by pen
             // settings", although the source is still penSettings.
             r.penSettingsMonitorOnTheRow = true;
         },
         panel + ", orientation: 0\n"},
        {"the pen settings' monitor not found", PlacementSource::familyRule,
         [](PlacementReason& r) {
             r.secondScreen = true;
             // penSettingsMonitorFound keeps its default here, and the line then names the monitor
             // that was looked for.
             r.penSettingsMonitor = L"\\\\.\\DISPLAY3";
         },
         panel + " by family rule, pen settings monitor not found: \\\\.\\DISPLAY3, orientation: 0\n"},
        {"a configuration whose monitor was not found", PlacementSource::familyRule,
         [](PlacementReason& r) { r.matchedEntries = {L"HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\panel"}; },
         panel + " by family rule, orientation: 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, output() would still hold the lines of the earlier cases and the exact
        // comparison would fail from the second case on.
        desktop.clearDebugOutput();
        DigitizerInfo info = entry(0x0EEF, 0x7200, "\\\\.\\DISPLAY2", os::Rect{1920, 0, 3840, 1080}, 0, false);
        info.placementSource = c.source;
        c.weighed(info.placementReason);
        // The same handle each time, so each case replaces the last entry and the summary stays at
        // 1.
        manager.deviceTable[os::DeviceHandle{0x10}] = info;
        reportDigitizers(manager.deviceTable);
        EXPECT_EQ(output(), (std::vector<std::string>{"Found 1 digitizers.\n", c.line}));
    }
}

TEST_F(DigitizerReportTest, HandlesCompareUnsigned) {
    // Read as a signed 32-bit number, 0x80000000 is negative and would sort first. Unsigned, it
    // follows 0x7FFFFFFF. Vendors 1 and 2 mark the expected order, the reverse of the insertion.
    manager.deviceTable[os::DeviceHandle{0x80000000u}] = entry(2, 0, "", os::Rect{0, 0, 0, 0}, 0, false);
    manager.deviceTable[os::DeviceHandle{0x7FFFFFFFu}] = entry(1, 0, "", os::Rect{0, 0, 0, 0}, 0, false);
    reportDigitizers(manager.deviceTable);
    ASSERT_EQ(output().size(), 3u);
    EXPECT_EQ(output()[1], "1. vendor: 1, product: 0, monitor: (0,0,0,0), orientation: 0\n");
    EXPECT_EQ(output()[2], "2. vendor: 2, product: 0, monitor: (0,0,0,0), orientation: 0\n");
}

TEST_F(DigitizerReportTest, NumbersIgnoreTheGlobalLocale) {
    // An application may set a global locale that groups digits.
    struct Grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return '\''; }
        // Groups of three digits: a stream using this locale would write 12800 as 12'800 and
        // vendor 3823 as 3'823.
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale owns the facet and deletes it with its last reference, so the bare new needs no
    // delete.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Grouping));
    manager.deviceTable[os::DeviceHandle{0x10}] =
        entry(0x0EEF, 0x0001, "M", os::Rect{-12800, 0, 12800, 10240}, 0, false);
    reportDigitizers(manager.deviceTable);
    // Restored before the assertions: a failing ASSERT_EQ returns at once and would leave the
    // grouping locale set for the rest of the process.
    std::locale::global(previous);
    ASSERT_EQ(output().size(), 2u);
    EXPECT_EQ(output()[1], "1. vendor: 3823, product: 1, monitor: M(-12800,0,12800,10240), orientation: 0\n");
}

}  // namespace
