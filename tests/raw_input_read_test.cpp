// How raw input reaches the decoders: devices found on their first report,
// each family to its own decoder, batched and short reads, input of other
// types and each block read handed on to DefRawInputProc, seen through the
// input thread in the touches that a window covering the screen receives;
// then the blocks that dispatchRawInput, called directly, hands on.
#include "input/raw_input_dispatch.h"
#include "input_thread_fixture.h"
#include "platform/sim/raw_input_block.h"
#include "scenario/catalogue.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using inputtest::Bytes;
using inputtest::Decoded;
using inputtest::DesktopTest;
using inputtest::InputThreadTest;
using inputtest::reenumerating;
using inputtest::report0EEF;
using inputtest::reportOfContact;
using inputtest::shortRead;
using inputtest::touchesOf;
using inputtest::touchScreen;
using scenario::encodeReport0596;

TEST_F(InputThreadTest, DigitizerPluggedAfterTheStartIsFoundOnItsFirstReport) {
    const os::WindowHandle window = screenWindow();
    startWithoutDeviceNotifications();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    ASSERT_TRUE(desktop.sendReport(device, report0EEF));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(output(),
              (std::vector<std::string>{
                  "Found 0 digitizers.\n",
                  reenumerating,
                  "Found 1 digitizers.\n",
                  "1. vendor: 3823, product: 1, monitor: \\\\.\\DISPLAY1(0,0,1920,1080), orientation: 0 primary\n",
              }));
    EXPECT_EQ(touchesOf(manager.clients, window), (std::vector<Decoded>{{device, 1}}));
}

TEST_F(InputThreadTest, EachFamilyGoesToItsOwnDecoderAndOtherVendorsToNone) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle a = desktop.plugDevice(touchScreen(0x0596, 1));
    const os::DeviceHandle b = desktop.plugDevice(touchScreen(0x0EEF, 1));
    const os::DeviceHandle other = desktop.plugDevice(touchScreen(0x1234, 1));
    startLibrary();
    desktop.clearDebugOutput();
    // Each report decodes only in its own family's layout: the 62-byte one
    // has no contact count at byte 1, the short one is too short for 0x0596.
    const Bytes ofA = encodeReport0596(19, {{2, true, 0x100, 0x100}});
    const Bytes ofB = reportOfContact(5);
    ASSERT_TRUE(desktop.sendReport(other, ofB));
    ASSERT_TRUE(desktop.sendReport(a, ofA));
    ASSERT_TRUE(desktop.sendReport(b, ofB));
    ASSERT_TRUE(desktop.sendReport(a, ofB));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager.clients, window), (std::vector<Decoded>{{a, 3}, {b, 5}}));
    EXPECT_EQ(output(), std::vector<std::string>{}) << "known devices need no re-enumeration";
}

TEST_F(InputThreadTest, BatchedReportsAreEachDecodedInOrder) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    ASSERT_TRUE(desktop.sendReports(device, {reportOfContact(1), reportOfContact(2), reportOfContact(3)}));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager.clients, window), (std::vector<Decoded>{{device, 1}, {device, 2}, {device, 3}}));
    // One notification per report: three passes, each of which queued a touch.
    std::size_t notifications = 0;
    for (const auto& posted : desktop.postedMessages()) notifications += posted.message == QXM_TOUCHDATA;
    EXPECT_EQ(notifications, 3u);
}

TEST_F(InputThreadTest, HandleStillUnknownAfterReenumerationIsDropped) {
    const os::WindowHandle window = screenWindow();
    startWithoutDeviceNotifications();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    // The re-enumeration cannot read the new device's information.
    desktop.arm(sim::Fault::deviceInfo);
    ASSERT_TRUE(desktop.sendReport(device, report0EEF));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager.clients, window), std::vector<Decoded>{});
    // The next report of the handle tries again, and now finds it.
    ASSERT_TRUE(desktop.sendReport(device, report0EEF));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager.clients, window), (std::vector<Decoded>{{device, 1}}));
    const auto lines = output();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), reenumerating), 2);
}

TEST_F(InputThreadTest, InputOfAnotherTypeIsIgnored) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    desktop.clearDebugOutput();
    desktop.clearPostedMessages();
    ASSERT_TRUE(desktop.sendNonHidInput(device, os::rimTypeKeyboard));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager.clients, window), std::vector<Decoded>{});
    EXPECT_EQ(output(), std::vector<std::string>{});
    EXPECT_TRUE(desktop.postedMessages().empty());
}

TEST_F(InputThreadTest, ShortReadIsReportedAndOnlyWholeReportsAreHandedOn) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    desktop.clearDebugOutput();
    // Two reports of twelve bytes: 24 + 24 bytes in all; 40 read hold the first only.
    desktop.shortenNextRawInputRead(40);
    ASSERT_TRUE(desktop.sendReports(device, {reportOfContact(1), reportOfContact(2)}));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(output(), std::vector<std::string>{shortRead});
    EXPECT_EQ(touchesOf(manager.clients, window), (std::vector<Decoded>{{device, 1}}));
}

TEST_F(InputThreadTest, ReadShorterThanTheHeaderExaminesNothing) {
    const os::WindowHandle window = screenWindow();
    startWithoutDeviceNotifications();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    desktop.clearDebugOutput();
    desktop.shortenNextRawInputRead(15);
    ASSERT_TRUE(desktop.sendReport(device, report0EEF));
    ASSERT_TRUE(desktop.waitUntilIdle());
    // Not even the unknown handle was looked at.
    EXPECT_EQ(output(), std::vector<std::string>{shortRead});
    EXPECT_EQ(touchesOf(manager.clients, window), std::vector<Decoded>{});
}

TEST_F(InputThreadTest, MessageWhoseBufferCannotBeAllocatedIsDropped) {
    const os::WindowHandle window = screenWindow();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    desktop.arm(sim::Fault::heapAlloc);
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(1)));
    ASSERT_TRUE(desktop.sendReport(device, reportOfContact(2)));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(touchesOf(manager.clients, window), (std::vector<Decoded>{{device, 2}}));
}

// Every WM_INPUT whose block could be read is finished by DefRawInputProc,
// handed the block as read: one pointer, a count of 1 and a header of 16
// bytes, whether the input was decoded, ignored or of no digitizer at all.
enum class PassedOnInput { reports, keyboard, unknownDevice, noBuffer };

// One row for PassedOnTest. The keyboard row leaves the samples empty because the test builds that
// block's payload itself; in the other rows they are indexes checked by at(), so a wrong one
// throws.
struct PassedOnCase {
    const char* what;
    const char* digitizer;             // from the scenario catalogue
    std::vector<std::size_t> samples;  // its sample reports, sent as one block
    PassedOnInput input;
};

class PassedOnTest : public InputThreadTest, public ::testing::WithParamInterface<PassedOnCase> {};

TEST_P(PassedOnTest, EachReadBlockIsPassedOnOnce) {
    const PassedOnCase& c = GetParam();
    const scenario::Digitizer& digitizer = scenario::digitizerNamed(c.digitizer);
    screenWindow();
    os::DeviceHandle device{};
    if (c.input != PassedOnInput::unknownDevice) device = desktop.plugDevice(digitizer.device);
    startLibrary();
    if (c.input == PassedOnInput::unknownDevice) {
        // Plugged after the start, and the re-enumeration cannot read it.
        device = desktop.plugDevice(digitizer.device);
        // The fault holds for every call, unlike the single failure used elsewhere, so the handle
        // stays unknown however often the library asks.
        desktop.arm(sim::Fault::deviceInfo, sim::everyCall);
    }
    if (c.input == PassedOnInput::noBuffer) desktop.arm(sim::Fault::heapAlloc);

    std::vector<Bytes> reports;
    for (std::size_t i : c.samples) reports.push_back(digitizer.samples.at(i).bytes);
    // The expected block is built here independently of the library and compared byte for byte
    // with what DefRawInputProc was given. A block changed or shortened on its way would differ.
    Bytes block;
    if (c.input == PassedOnInput::keyboard) {
        ASSERT_TRUE(desktop.sendNonHidInput(device, os::rimTypeKeyboard));
        const Bytes keyboard(16, 0);  // RAWKEYBOARD, all zero
        sim::buildRawInputBlock(block, os::rimTypeKeyboard, device, os::rimInputSink, keyboard.data(), keyboard.size());
    } else {
        ASSERT_TRUE(desktop.sendReports(device, reports));
        block = sim::rawHidBlock(device, reports);
    }
    ASSERT_TRUE(desktop.waitUntilIdle());

    const std::vector<sim::DefRawInputProcCall> calls = desktop.defRawInputProcCalls();
    if (c.input == PassedOnInput::noBuffer) {
        // Without a buffer there is no block to hand on. The early return keeps this row away from
        // the demand for exactly one call below.
        EXPECT_TRUE(calls.empty()) << "nothing was read that could be passed on";
        return;
    }
    // Also 1 for batched reports: three reports in one block are one call, not three. The
    // assertion stops the test before calls[0] is read from an empty list.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].count, 1);
    EXPECT_EQ(calls[0].headerSize, 16u);
    ASSERT_EQ(calls[0].blocks.size(), 1u);
    EXPECT_EQ(calls[0].blocks[0], block);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassedOnTest,
    ::testing::Values(
        PassedOnCase{"a 0x0EEF report", "panel0EEF", {0}, PassedOnInput::reports},
        PassedOnCase{"a 0x0596 report", "panel0596", {0}, PassedOnInput::reports},
        PassedOnCase{"two 0x0EEF reports batched", "panel0EEF", {0, 2}, PassedOnInput::reports},
        PassedOnCase{"three 0x0596 reports batched", "panel0596", {0, 1, 2}, PassedOnInput::reports},
        PassedOnCase{"a touch screen of another vendor", "otherVendor", {0}, PassedOnInput::reports},
        PassedOnCase{"keyboard input", "panel0EEF", {}, PassedOnInput::keyboard},
        PassedOnCase{"a device still unknown after re-enumerating", "panel0EEF", {0}, PassedOnInput::unknownDevice},
        PassedOnCase{"a block without a buffer to read it into", "panel0EEF", {0}, PassedOnInput::noBuffer}),
    qxtest::nameFromWhat<PassedOnCase>);

// ------------------------------------------------- blocks handed to dispatch

struct BlockCase {
    // It becomes the end of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    std::uint32_t type;
    // The size and the count are what the block claims. They are set apart from the report bytes,
    // so that a row can claim more than it holds.
    std::uint32_t sizeHid;
    std::uint32_t count;
    std::vector<Bytes> reports;
    std::size_t filled;                 // bytes of the block that were read; 0: all
    std::vector<std::int32_t> decoded;  // contact ids that reached the window
};

// The manager is the test's own, fed by dispatchRawInput directly.
class DispatchTest : public DesktopTest, public ::testing::WithParamInterface<BlockCase> {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        window = makeWindow(os::Rect{0, 0, 1920, 1080});
        DigitizerInfo& info = local.deviceTable[device];
        info.family = Family0EEF;
        info.monitorRect = os::Rect{0, 0, 1920, 1080};
        scenario::entriesOf(local.clients).touch[window];
    }
    void dispatch(const Bytes& block, std::size_t filled) { dispatchRawInput(local.input, block.data(), filled); }

    const os::DeviceHandle device{0x10};
    scenario::LibraryState local;
    os::WindowHandle window{};
};

TEST_P(DispatchTest, HandsOnOnlyWholeReports) {
    const BlockCase& c = GetParam();
    Bytes joined;
    for (const Bytes& r : c.reports) joined.insert(joined.end(), r.begin(), r.end());
    Bytes block;
    if (c.type == os::rimTypeHid) {
        sim::buildRawHidBlock(block, device, os::rimInputSink, c.sizeHid, c.count, joined.data(), joined.size());
    } else {
        sim::buildRawInputBlock(block, c.type, device, os::rimInputSink, joined.data(), joined.size());
    }
    dispatch(block, c.filled != 0 ? c.filled : block.size());
    std::vector<Decoded> expected;
    for (std::int32_t id : c.decoded) expected.push_back(Decoded{device, id});
    EXPECT_EQ(touchesOf(local.clients, window), expected);
}

const std::vector<Bytes> oneReport{reportOfContact(1)};
const std::vector<Bytes> threeReports{reportOfContact(1), reportOfContact(2), reportOfContact(3)};

// The reports begin at byte 24. A count of 5 over 36 bytes stops after three reports, a size of 20
// over 12 bytes gives none, and 23 bytes miss the end of the count field by one. Twice 0x80000000
// is 2^32, which is 0 in 32 bits, so a length check on a wrapped product would let it through. 24
// + 12 + 11 leaves the second report one byte short.
INSTANTIATE_TEST_SUITE_P(
    Blocks, DispatchTest,
    ::testing::Values(BlockCase{"OneReport", os::rimTypeHid, 12, 1, oneReport, 0, {1}},
                      BlockCase{"ThreeBatched", os::rimTypeHid, 12, 3, threeReports, 0, {1, 2, 3}},
                      BlockCase{"CountBeyondTheBytes", os::rimTypeHid, 12, 5, threeReports, 0, {1, 2, 3}},
                      BlockCase{"CountZero", os::rimTypeHid, 12, 0, oneReport, 0, {}},
                      BlockCase{"ReportSizeBeyondTheBytes", os::rimTypeHid, 20, 1, oneReport, 0, {}},
                      BlockCase{"ReportSizeZero", os::rimTypeHid, 0, 4, oneReport, 0, {}},
                      BlockCase{"CountTimesSizeOverflows32Bits", os::rimTypeHid, 0x80000000u, 2, threeReports, 0, {}},
                      BlockCase{"HugeCount", os::rimTypeHid, 12, 0xFFFFFFFFu, threeReports, 0, {1, 2, 3}},
                      BlockCase{"HeaderOnly", os::rimTypeHid, 12, 1, oneReport, 16, {}},
                      BlockCase{"OneSizeFieldShort", os::rimTypeHid, 12, 1, oneReport, 23, {}},
                      BlockCase{"SecondReportCutShort", os::rimTypeHid, 12, 2, threeReports, 24 + 12 + 11, {1}},
                      BlockCase{"InputOfAnotherType", os::rimTypeMouse, 12, 1, oneReport, 0, {}}),
    [](const ::testing::TestParamInfo<BlockCase>& param) { return std::string(param.param.name); });

TEST_F(DesktopTest, DispatchIgnoresKnownDevicesOfOtherVendors) {
    const os::DeviceHandle device{0x10};
    scenario::LibraryState local;
    DigitizerInfo& info = local.deviceTable[device];
    info.family = FamilyNone;
    info.monitorRect = os::Rect{0, 0, 1920, 1080};
    const os::WindowHandle window = makeWindow(os::Rect{0, 0, 1920, 1080});
    scenario::entriesOf(local.clients).touch[window];
    const Bytes block = sim::rawHidBlock(device, {reportOfContact(1)});
    dispatchRawInput(local.input, block.data(), block.size());
    EXPECT_EQ(touchesOf(local.clients, window), std::vector<Decoded>{});
    EXPECT_EQ(local.deviceTable.size(), 1u);
    EXPECT_TRUE(desktop.postedMessages().empty());
}

}  // namespace
