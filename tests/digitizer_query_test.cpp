// Where the library put each touch screen, as an application asks for it:
// qxTouchGetDigitizerCount and qxTouchGetDigitizers on the simulated desktop.
#include "api/digitizer_query.h"

#include "devices/digitizer_list.h"
#include "input/device_upkeep.h"
#include "scenario/catalogue.h"
#include "test_support.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using qxtest::DesktopTest;

const wchar_t digimon[] = L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon";
// How the pen settings name the catalogue's panel0EEF.
const wchar_t panel0EEFValue[] =
    L"20-\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// An entry as the caller reads it, with a readable failure message.
struct Entry {
    std::uint32_t size, device, vendorId, productId, family;
    std::string monitorName;
    std::int32_t left, top, right, bottom;
    std::uint32_t orientation, placementSource, calibrated;
    bool operator==(const Entry& o) const {
        return size == o.size && device == o.device && vendorId == o.vendorId && productId == o.productId &&
               family == o.family && monitorName == o.monitorName && left == o.left && top == o.top &&
               right == o.right && bottom == o.bottom && orientation == o.orientation &&
               placementSource == o.placementSource && calibrated == o.calibrated;
    }
};
void PrintTo(const Entry& e, std::ostream* out) {
    *out << "{size " << e.size << ", device " << e.device << ", vendor 0x" << std::hex << e.vendorId << ", product 0x"
         << e.productId << std::dec << ", family " << e.family << ", \"" << e.monitorName << "\" (" << e.left << ","
         << e.top << "," << e.right << "," << e.bottom << "), orientation " << e.orientation << ", source "
         << e.placementSource << ", calibrated " << e.calibrated << "}";
}

Entry entryOf(const QXDigitizerInfo& info) {
    // The name's terminator is part of the contract: read it within the array.
    const std::size_t length = ::strnlen(info.monitorName, sizeof(info.monitorName));
    EXPECT_LT(length, sizeof(info.monitorName)) << "monitorName is not terminated";
    return Entry{info.size,      info.device,      info.vendorId,
                 info.productId, info.family,      std::string(info.monitorName, length),
                 info.left,      info.top,         info.right,
                 info.bottom,    info.orientation, info.placementSource,
                 info.calibrated};
}

std::vector<Entry> listed(std::uint32_t maximum = 8) {
    std::vector<QXDigitizerInfo> room(maximum);
    if (maximum > 0) room[0].size = sizeof(QXDigitizerInfo);
    const std::uint32_t count = qxTouchGetDigitizers(room.data(), maximum);
    EXPECT_NE(count, QXTOUCH_REFUSED);
    std::vector<Entry> entries;
    for (std::uint32_t i = 0; i < count && i < maximum; ++i) entries.push_back(entryOf(room[i]));
    return entries;
}

class DigitizerQueryTest : public DesktopTest {
protected:
    // Both families on the two stacked screens: the vendor-0x0EEF panel that
    // the pen settings put on \\.\DISPLAY2, the vendor-0x0596 panel of the
    // first screen, its product 0x0504 of the second, and a touch screen of
    // another vendor.
    void plugPanels() {
        monitors = scenario::addMonitors(scenario::stackedMonitors());
        desktop.setRegistryString(os::hkeyLocalMachine, digimon, panel0EEFValue, L"\\\\.\\DISPLAY2");
        for (const char* name : {"panel0EEF", "panel0596", "panel0596SecondScreen", "otherVendor"}) {
            devices.push_back(os::handleValue(desktop.plugDevice(scenario::digitizerNamed(name).device)));
        }
        ASSERT_TRUE(devices[0] < devices[1] && devices[1] < devices[2] && devices[2] < devices[3]);
    }
    std::vector<os::MonitorHandle> monitors;
    std::vector<std::uint32_t> devices;
};

constexpr std::uint32_t entrySize = sizeof(QXDigitizerInfo);

TEST_F(DigitizerQueryTest, ListsEachDigitizerWithItsMonitorAndWhatPlacedIt) {
    plugPanels();
    startLibrary();

    EXPECT_EQ(qxTouchGetDigitizerCount(), 4u);
    EXPECT_EQ(
        listed(),
        (std::vector<Entry>{
            {entrySize, devices[0], 0x0EEF, 0x7200, DIGITIZER_FAMILY_0EEF, "\\\\.\\DISPLAY2", 0, 1080, 1920, 2160, 0,
             PLACED_BY_PEN_SETTINGS, 0},
            {entrySize, devices[1], 0x0596, 0x0500, DIGITIZER_FAMILY_0596, "\\\\.\\DISPLAY1", 0, 0, 1920, 1080, 0,
             PLACED_BY_FAMILY_RULE, 0},
            {entrySize, devices[2], 0x0596, 0x0504, DIGITIZER_FAMILY_0596, "\\\\.\\DISPLAY2", 0, 1080, 1920, 2160, 0,
             PLACED_BY_FAMILY_RULE, 0},
            {entrySize, devices[3], 0x1234, 0x0001, DIGITIZER_FAMILY_NONE, "", 0, 0, 0, 0, 0, PLACED_BY_FAMILY_RULE, 0},
        }));
}

TEST_F(DigitizerQueryTest, FollowsADisplayChangeAndAPanelThatComesAndGoes) {
    plugPanels();
    startLibrary();

    // The second screen turned a quarter: its panels with it.
    ASSERT_TRUE(desktop.setDisplayMode(monitors.at(1), {0, 1080, 1080, 3000}, os::dmdo90));
    ASSERT_TRUE(desktop.waitUntilIdle());
    std::vector<Entry> entries = listed();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], (Entry{entrySize, devices[0], 0x0EEF, 0x7200, DIGITIZER_FAMILY_0EEF, "\\\\.\\DISPLAY2", 0,
                                 1080, 1080, 3000, 1, PLACED_BY_PEN_SETTINGS, 0}));
    EXPECT_EQ(entries[2], (Entry{entrySize, devices[2], 0x0596, 0x0504, DIGITIZER_FAMILY_0596, "\\\\.\\DISPLAY2", 0,
                                 1080, 1080, 3000, 1, PLACED_BY_FAMILY_RULE, 0}));

    desktop.unplugDevice(static_cast<os::DeviceHandle>(devices[1]));
    ASSERT_TRUE(desktop.waitUntilIdle());
    entries = listed();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].device, devices[0]);
    EXPECT_EQ(entries[1].device, devices[2]);
    EXPECT_EQ(entries[2].device, devices[3]);

    const std::uint32_t again = os::handleValue(desktop.plugDevice(scenario::digitizerNamed("panel0596").device));
    ASSERT_TRUE(desktop.waitUntilIdle());
    entries = listed();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[3], (Entry{entrySize, again, 0x0596, 0x0500, DIGITIZER_FAMILY_0596, "\\\\.\\DISPLAY1", 0, 0, 1920,
                                 1080, 0, PLACED_BY_FAMILY_RULE, 0}));
}

TEST_F(DigitizerQueryTest, KnowsNoDigitizerBeforeTheStartOrAfterTheStop) {
    plugPanels();
    QXDigitizerInfo room[2];
    std::memset(room, 0xA5, sizeof(room));
    room[0].size = entrySize;
    const QXDigitizerInfo before = room[0];

    EXPECT_EQ(qxTouchGetDigitizerCount(), 0u);
    EXPECT_EQ(qxTouchGetDigitizers(room, 2), 0u);
    EXPECT_EQ(std::memcmp(&room[0], &before, sizeof(before)), 0) << "an entry was written with nothing to list";

    startLibrary();
    EXPECT_EQ(qxTouchGetDigitizerCount(), 4u);
    ASSERT_TRUE(qxTouchDeinitialize());
    EXPECT_EQ(qxTouchGetDigitizerCount(), 0u);
    EXPECT_EQ(qxTouchGetDigitizers(room, 2), 0u);
}

// An input thread that ends at its setup (here: no window class) leaves a
// started library that hears nothing: it lists nothing either.
TEST_F(DigitizerQueryTest, AnInputThreadThatEndedAtItsSetupListsNothing) {
    plugPanels();
    desktop.arm(sim::Fault::registerClass);
    ASSERT_TRUE(qxTouchInitialize());
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(qxTouchGetDigitizerCount(), 0u);
}

// The entries that a configuration would set, from a table filled by hand:
// its source, the orientation and the calibration flag as given, and a
// monitor name longer than a device name can be, cut to stay terminated.
TEST(DigitizerListTest, DescribesWhatAConfigurationSet) {
    scenario::LibraryState local;
    DigitizerInfo& configured = local.deviceTable[os::DeviceHandle{0x30}];
    configured.vendorId = 0x0EEF;
    configured.productId = 0x7300;
    configured.family = Family0EEF;
    configured.monitorName = "\\\\.\\DISPLAY3";
    configured.monitorRect = os::Rect{-1920, -200, 0, 880};
    configured.orientation = 2;
    configured.orientationConfigured = true;
    configured.placementSource = PlacementSource::configuration;
    configured.calibrated = true;
    DigitizerInfo& longName = local.deviceTable[os::DeviceHandle{0x10}];
    longName.vendorId = 0x0596;
    longName.productId = 0x0500;
    longName.family = Family0596;
    longName.monitorName = std::string(40, 'M');
    longName.monitorRect = os::Rect{0, 0, 1920, 1080};
    longName.placementSource = PlacementSource::penSettings;

    publishDigitizers(local.input);
    QXDigitizerInfo room[3];
    room[0].size = entrySize;
    ASSERT_EQ(copyDigitizers(local.clients, room, 3), 2u);
    EXPECT_EQ(entryOf(room[0]), (Entry{entrySize, 0x10, 0x0596, 0x0500, DIGITIZER_FAMILY_0596, std::string(31, 'M'), 0,
                                       0, 1920, 1080, 0, PLACED_BY_PEN_SETTINGS, 0}));
    EXPECT_EQ(entryOf(room[1]), (Entry{entrySize, 0x30, 0x0EEF, 0x7300, DIGITIZER_FAMILY_0EEF, "\\\\.\\DISPLAY3", -1920,
                                       -200, 0, 880, 2, PLACED_BY_CONFIGURATION, 1}));

    // A change to the table is not seen until it is published.
    local.deviceTable.erase(os::DeviceHandle{0x10});
    EXPECT_EQ(local.clients.digitizerCount(), 2u);
    publishDigitizers(local.input);
    EXPECT_EQ(local.clients.digitizerCount(), 1u);
    withdrawDigitizers(local.input);
    EXPECT_EQ(local.clients.digitizerCount(), 0u);
}

// The caller's entry size and room, over the two panels of one screen.
struct SizeCase {
    const char* what;
    bool nullArray;
    std::uint32_t size;     // set in the first entry
    std::uint32_t maximum;  // passed
    std::uint32_t result;
    std::uint32_t written;  // entries written, each `size` bytes apart
};
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.what; }

class EntrySizeTest : public DesktopTest, public ::testing::WithParamInterface<SizeCase> {};

constexpr unsigned char untouched = 0xA5;

TEST_P(EntrySizeTest, WritesWhatFitsAndRefusesTooSmallAnEntry) {
    const SizeCase& c = GetParam();
    addPrimaryMonitor();
    const std::uint32_t first = os::handleValue(desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device));
    const std::uint32_t second = os::handleValue(desktop.plugDevice(scenario::digitizerNamed("panel0596").device));
    startLibrary();

    // Room for two entries of the largest size taken.
    std::vector<unsigned char> room(2 * 4096 + 64, untouched);
    std::memcpy(room.data(), &c.size, sizeof(c.size));
    auto* array = c.nullArray ? nullptr : reinterpret_cast<QXDigitizerInfo*>(room.data());
    EXPECT_EQ(qxTouchGetDigitizers(array, c.maximum), c.result);

    const Entry expected[2] = {
        {c.size, first, 0x0EEF, 0x7200, DIGITIZER_FAMILY_0EEF, "\\\\.\\DISPLAY1", 0, 0, 1920, 1080, 0,
         PLACED_BY_FAMILY_RULE, 0},
        {c.size, second, 0x0596, 0x0500, DIGITIZER_FAMILY_0596, "\\\\.\\DISPLAY1", 0, 0, 1920, 1080, 0,
         PLACED_BY_FAMILY_RULE, 0},
    };
    std::size_t end = 0;
    for (std::uint32_t i = 0; i < c.written; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        QXDigitizerInfo entry;
        std::memcpy(&entry, room.data() + std::size_t{i} * c.size, sizeof(entry));
        EXPECT_EQ(entryOf(entry), expected[i]);
        // Past the first version's fields, up to the caller's size: zero.
        for (std::size_t b = sizeof(QXDigitizerInfo); b < c.size; ++b) {
            ASSERT_EQ(room[i * c.size + b], 0) << "byte " << b;
        }
        end = (std::size_t{i} + 1) * c.size;
    }
    // The first entry's size stays as the caller set it when nothing is
    // written; every byte after the written entries is the caller's.
    for (std::size_t b = end == 0 ? sizeof(c.size) : end; b < room.size(); ++b) {
        ASSERT_EQ(room[b], untouched) << "byte " << b << " written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntrySizeTest,
    ::testing::Values(SizeCase{"exactly the first version", false, 80, 4, 2, 2},
                      SizeCase{"a later version's larger entry", false, 96, 4, 2, 2},
                      SizeCase{"an entry larger by an odd number of bytes", false, 83, 4, 2, 2},
                      SizeCase{"room for one of two", false, 80, 1, 2, 1},
                      SizeCase{"a null array with room for none", true, 0, 0, 2, 0},
                      SizeCase{"room for none, whatever the size says", false, 3, 0, 2, 0},
                      SizeCase{"one byte short of the first version", false, 79, 4, QXTOUCH_REFUSED, 0},
                      SizeCase{"size never set", false, 0, 4, QXTOUCH_REFUSED, 0},
                      SizeCase{"a null array with room for some", true, 80, 4, QXTOUCH_REFUSED, 0},
                      SizeCase{"the largest entry taken", false, 4096, 2, 2, 2},
                      SizeCase{"one byte more than the largest", false, 4097, 1, QXTOUCH_REFUSED, 0},
                      // What an uninitialised structure holds in a debug build.
                      SizeCase{"a size never set in a debug build", false, 0xCCCCCCCCu, 1, QXTOUCH_REFUSED, 0}),
    qxtest::nameFromWhat<SizeCase>);

// Threads that ask while panels come and go: each answer is one state of
// the list, never two mixed, and the calls race with nothing (run under the
// thread sanitizer).
TEST_F(DigitizerQueryTest, EveryAnswerIsOneStateWhilePanelsComeAndGo) {
    addPrimaryMonitor();
    const std::uint32_t resident = os::handleValue(desktop.plugDevice(scenario::digitizerNamed("panel0596").device));
    startLibrary();

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> answers{0};
    std::atomic<int> withVisitor{0};
    std::vector<std::thread> askers;
    for (int t = 0; t < 3; ++t) {
        askers.emplace_back([&] {
            QXDigitizerInfo room[4];
            while (!done.load()) {
                std::memset(room, untouched, sizeof(room));
                room[0].size = entrySize;
                const std::uint32_t count = qxTouchGetDigitizers(room, 4);
                // One resident panel, and the visitor while it is plugged in.
                bool whole = (count == 1 || count == 2) && room[0].device == resident && room[0].vendorId == 0x0596 &&
                             room[0].size == entrySize;
                if (count == 2) {
                    whole = whole && room[1].vendorId == 0x0EEF && room[1].device > resident &&
                            std::strcmp(room[1].monitorName, "\\\\.\\DISPLAY1") == 0 && room[1].size == entrySize;
                    ++withVisitor;
                }
                const auto* rest = reinterpret_cast<const unsigned char*>(&room[count < 4 ? count : 4]);
                const auto* end = reinterpret_cast<const unsigned char*>(room + 4);
                for (; whole && rest < end; ++rest) whole = *rest == untouched;
                if (!whole) ++torn;
                const std::uint32_t alone = qxTouchGetDigitizerCount();
                if (alone != 1 && alone != 2) ++torn;
                ++answers;
            }
        });
    }
    for (int round = 0; round < 60; ++round) {
        const os::DeviceHandle visitor = desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
        ASSERT_TRUE(desktop.waitUntilIdle());
        desktop.unplugDevice(visitor);
        ASSERT_TRUE(desktop.waitUntilIdle());
    }
    done = true;
    for (std::thread& t : askers) t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(answers.load(), 0);
    std::printf("[ lists    ] %d answers, %d with the visiting panel\n", answers.load(), withVisitor.load());
}

}  // namespace
