// The input thread on the simulated desktop: its window and registration,
// its setup failures, the teardown, and how raw input reaches the decoders.
#include "input/input_thread.h"
#include "input/raw_input_dispatch.h"
#include "test_support.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qxtest::DecoderCall;
using qxtest::DesktopTest;
using qxtest::RecordingDecoders;
using Bytes = std::vector<std::uint8_t>;

const std::string reenumerating =
    "QXTOUCH: New device handle detected, trying to reenumerate the digitizer devices!\n";
const std::string shortRead = "GetRawInputData does not return correct size !\n";

sim::DeviceSpec touchScreen(std::uint32_t vendor, std::uint32_t product) {
    sim::DeviceSpec spec;
    spec.vendorId = vendor;
    spec.productId = product;
    spec.name = "\\\\?\\HID#VID_" + std::to_string(vendor) + "&PID_" + std::to_string(product) + "#1";
    return spec;
}

// A vendor-0x0EEF report with one touching contact (id 0 at raw 0x0123, 0x0456).
const Bytes report0EEF{0x01, 0x01, 0x01, 0x00, 0x23, 0x01, 0x56, 0x04, 0, 0, 0, 0};

class InputThreadTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        addPrimaryMonitor();
    }
    CQXTouchManager& manager = touchManager();
    std::vector<os::WindowHandle> inputWindows() const { return desktop.windowsOfClass(L"TEST_M_TOUCH"); }
};

TEST_F(InputThreadTest, WithoutDigitizersTheLoopStillRuns) {
    startLibrary();
    EXPECT_EQ(output(), std::vector<std::string>{"Found 0 digitizers.\n"});
    const auto windows = inputWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(manager.inputWindow.load(), windows[0]);
    EXPECT_FALSE(desktop.windowIsVisible(windows[0]));
    const auto registrations = desktop.rawInputRegistrations();
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].usagePage, 0x0D);
    EXPECT_EQ(registrations[0].usage, 0x04);
    EXPECT_EQ(registrations[0].flags, 0x100u);
    EXPECT_EQ(registrations[0].target, windows[0]);
}

TEST_F(InputThreadTest, TeardownEmptiesTheTablesAndRemovesTheWindow) {
    const os::WindowHandle client = makeWindow();
    ASSERT_TRUE(qxTouchRegisterWindow(qxtest::qxWindow(client), false));
    ASSERT_TRUE(qxTouchRegisterWindow(qxtest::qxWindow(client), true));
    desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    {
        const qxtest::TablesView view(manager);
        view.manager.touchClients[client].queue.push_back(TouchPoint{1, 2, 3, 4, TOUCH_DOWN, 5});
        EXPECT_EQ(view.manager.deviceTable.size(), 1u);
    }
    EXPECT_TRUE(qxTouchDeinitialize());
    EXPECT_TRUE(manager.touchClients.empty());
    EXPECT_TRUE(manager.gestureClients.empty());
    EXPECT_TRUE(manager.touchNotifySet.empty());
    EXPECT_TRUE(manager.deviceTable.empty());
    EXPECT_EQ(manager.inputWindow.load(), os::nullWindow);
    EXPECT_TRUE(inputWindows().empty());
    EXPECT_FALSE(desktop.classIsRegistered(L"TEST_M_TOUCH"));
}

// Each failure of the setup ends the thread and leaves the tables as they were.
struct SetupFailure {
    const char* what;
    sim::Fault fault;
    std::vector<std::string> output;
    std::size_t devices;  // left in the device table
};

class InputSetupFailureTest : public InputThreadTest, public ::testing::WithParamInterface<SetupFailure> {};

TEST_P(InputSetupFailureTest, EndsTheThreadAndTheNextStartWorks) {
    const SetupFailure& c = GetParam();
    desktop.plugDevice(touchScreen(0x1234, 1));
    const os::WindowHandle client = makeWindow();
    ASSERT_TRUE(qxTouchRegisterWindow(qxtest::qxWindow(client), false));
    {
        const qxtest::TablesView view(manager);
        view.manager.touchClients[client].queue.push_back(TouchPoint{1, 2, 3, 4, TOUCH_DOWN, 5});
    }
    desktop.arm(c.fault);
    ASSERT_TRUE(qxTouchInitialize());
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_TRUE(manager.inputThread.wait(0)) << "the thread has ended";
    EXPECT_EQ(output(), c.output);
    EXPECT_TRUE(inputWindows().empty());
    EXPECT_FALSE(desktop.classIsRegistered(L"TEST_M_TOUCH"));
    EXPECT_EQ(manager.inputWindow.load(), os::nullWindow);
    EXPECT_EQ(manager.deviceTable.size(), c.devices);
    EXPECT_EQ(qxTouchGetTouchCount(qxtest::qxWindow(client)), 1u);
    // Still started: a further start does nothing until the stop.
    EXPECT_TRUE(qxTouchInitialize());
    EXPECT_EQ(desktop.openKernelHandles(), 1u);
    qxTouchDeinitialize();
    desktop.clearDebugOutput();
    startLibrary();
    EXPECT_EQ(inputWindows().size(), 1u);
}

const std::vector<std::string> foundOne{"Found 1 digitizers.\n",
                                        "1. vendor: 4660, product: 1, monitor: (0,0,0,0), orientation: 0\n"};

INSTANTIATE_TEST_SUITE_P(
    Cases, InputSetupFailureTest,
    ::testing::Values(SetupFailure{"device list", sim::Fault::deviceListCount, {}, 0},
                      SetupFailure{"window class", sim::Fault::registerClass, foundOne, 1},
                      SetupFailure{"window", sim::Fault::createWindow, foundOne, 1},
                      SetupFailure{"raw-input registration", sim::Fault::registerRawInput, foundOne, 1}),
    [](const ::testing::TestParamInfo<SetupFailure>& param) { return "case" + std::to_string(param.index); });

TEST_F(InputThreadTest, DigitizerPluggedAfterTheStartIsFoundOnItsFirstReport) {
    const RecordingDecoders decoders;
    startLibrary();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    ASSERT_TRUE(desktop.sendReport(device, report0EEF));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(output(), (std::vector<std::string>{
                            "Found 0 digitizers.\n",
                            reenumerating,
                            "Found 1 digitizers.\n",
                            "1. vendor: 3823, product: 1, monitor: \\\\.\\DISPLAY1(0,0,1920,1080), orientation: 0 primary\n",
                        }));
    EXPECT_EQ(decoders.calls(), (std::vector<DecoderCall>{{Family0EEF, device, report0EEF}}));
}

TEST_F(InputThreadTest, EachFamilyGoesToItsOwnDecoderAndOtherVendorsToNone) {
    const RecordingDecoders decoders;
    const os::DeviceHandle a = desktop.plugDevice(touchScreen(0x0596, 1));
    const os::DeviceHandle b = desktop.plugDevice(touchScreen(0x0EEF, 1));
    const os::DeviceHandle other = desktop.plugDevice(touchScreen(0x1234, 1));
    startLibrary();
    desktop.clearDebugOutput();
    const Bytes r1(62, 0x10);
    const Bytes r2{0x02, 0x00};
    ASSERT_TRUE(desktop.sendReport(other, Bytes{1, 2, 3}));
    ASSERT_TRUE(desktop.sendReport(a, r1));
    ASSERT_TRUE(desktop.sendReport(b, r2));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(decoders.calls(), (std::vector<DecoderCall>{{Family0596, a, r1}, {Family0EEF, b, r2}}));
    EXPECT_EQ(output(), std::vector<std::string>{}) << "known devices need no re-enumeration";
}

TEST_F(InputThreadTest, BatchedReportsAreEachDecodedInOrder) {
    const RecordingDecoders decoders;
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    const Bytes first{0x01, 0x01, 0x01, 0x00, 1, 0, 1, 0, 0, 0, 0, 0};
    const Bytes second{0x01, 0x01, 0x01, 0x00, 2, 0, 2, 0, 0, 0, 0, 0};
    const Bytes third{0x01, 0x01, 0x00, 0x00, 3, 0, 3, 0, 0, 0, 0, 0};
    ASSERT_TRUE(desktop.sendReports(device, {first, second, third}));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(decoders.calls(), (std::vector<DecoderCall>{
                                    {Family0EEF, device, first}, {Family0EEF, device, second}, {Family0EEF, device, third}}));
}

TEST_F(InputThreadTest, HandleStillUnknownAfterReenumerationIsDropped) {
    const RecordingDecoders decoders;
    startLibrary();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    // The re-enumeration cannot read the new device's information.
    desktop.arm(sim::Fault::deviceInfo);
    ASSERT_TRUE(desktop.sendReport(device, report0EEF));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(decoders.calls(), std::vector<DecoderCall>{});
    // The next report of the handle tries again, and now finds it.
    ASSERT_TRUE(desktop.sendReport(device, report0EEF));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(decoders.calls(), (std::vector<DecoderCall>{{Family0EEF, device, report0EEF}}));
    const auto lines = output();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), reenumerating), 2);
}

TEST_F(InputThreadTest, InputOfAnotherTypeIsIgnored) {
    const RecordingDecoders decoders;
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    desktop.clearDebugOutput();
    ASSERT_TRUE(desktop.sendNonHidInput(device, os::rimTypeKeyboard));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(decoders.calls(), std::vector<DecoderCall>{});
    EXPECT_EQ(output(), std::vector<std::string>{});
}

TEST_F(InputThreadTest, ShortReadIsReportedAndOnlyWholeReportsAreHandedOn) {
    const RecordingDecoders decoders;
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    desktop.clearDebugOutput();
    // Two reports of four bytes: 24 + 8 bytes in all; 28 read hold the first only.
    desktop.shortenNextRawInputRead(28);
    ASSERT_TRUE(desktop.sendReports(device, {Bytes{1, 2, 3, 4}, Bytes{5, 6, 7, 8}}));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(output(), std::vector<std::string>{shortRead});
    EXPECT_EQ(decoders.calls(), (std::vector<DecoderCall>{{Family0EEF, device, Bytes{1, 2, 3, 4}}}));
}

TEST_F(InputThreadTest, ReadShorterThanTheHeaderExaminesNothing) {
    const RecordingDecoders decoders;
    startLibrary();
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    desktop.clearDebugOutput();
    desktop.shortenNextRawInputRead(15);
    ASSERT_TRUE(desktop.sendReport(device, report0EEF));
    ASSERT_TRUE(desktop.waitUntilIdle());
    // Not even the unknown handle was looked at.
    EXPECT_EQ(output(), std::vector<std::string>{shortRead});
    EXPECT_EQ(decoders.calls(), std::vector<DecoderCall>{});
}

TEST_F(InputThreadTest, MessageWhoseBufferCannotBeAllocatedIsDropped) {
    const RecordingDecoders decoders;
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    desktop.arm(sim::Fault::heapAlloc);
    ASSERT_TRUE(desktop.sendReport(device, Bytes{1}));
    ASSERT_TRUE(desktop.sendReport(device, Bytes{2}));
    ASSERT_TRUE(desktop.waitUntilIdle());
    EXPECT_EQ(decoders.calls(), (std::vector<DecoderCall>{{Family0EEF, device, Bytes{2}}}));
}

TEST_F(InputThreadTest, InputBehindTheStopMessageIsNeverDecoded) {
    const RecordingDecoders decoders;
    const os::DeviceHandle device = desktop.plugDevice(touchScreen(0x0EEF, 1));
    startLibrary();
    ASSERT_TRUE(os::postMessageW(manager.inputWindow.load(), QXM_STOPINPUT, 0, 0));
    desktop.sendReport(device, report0EEF);  // may find the window gone already
    EXPECT_TRUE(qxTouchDeinitialize());
    EXPECT_EQ(decoders.calls(), std::vector<DecoderCall>{});
}

TEST_F(InputThreadTest, OtherMessagesGetTheDefaultAnswer) {
    EXPECT_EQ(inputWindowProc(os::WindowHandle{0x1234}, os::wmNull, 0, 0), 0);
}

// ------------------------------------------------- blocks handed to dispatch

Bytes block(std::uint32_t type, os::DeviceHandle device, std::uint32_t sizeHid, std::uint32_t count,
            const Bytes& reports) {
    Bytes bytes(24 + reports.size());
    const std::uint32_t words[6] = {type, static_cast<std::uint32_t>(bytes.size()), os::handleValue(device),
                                    os::rimInputSink, sizeHid, count};
    std::memcpy(bytes.data(), words, sizeof(words));
    std::copy(reports.begin(), reports.end(), bytes.begin() + 24);
    return bytes;
}

struct BlockCase {
    const char* what;
    std::uint32_t type;
    std::uint32_t sizeHid;
    std::uint32_t count;
    Bytes reports;
    std::size_t filled;  // bytes of the block that were read; 0: all
    std::vector<Bytes> decoded;
};

class DispatchTest : public DesktopTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(DispatchTest, HandsOnOnlyWholeReports) {
    const BlockCase& c = GetParam();
    const os::DeviceHandle device{0x10};
    CQXTouchManager local;
    local.deviceTable[device].family = Family0EEF;
    const RecordingDecoders decoders;
    const Bytes bytes = block(c.type, device, c.sizeHid, c.count, c.reports);
    dispatchRawInput(local, bytes.data(), c.filled != 0 ? c.filled : bytes.size(), decoders.table());
    std::vector<DecoderCall> expected;
    for (const auto& r : c.decoded) {
        expected.push_back(DecoderCall{Family0EEF, device, r});
    }
    EXPECT_EQ(decoders.calls(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchTest,
    ::testing::Values(
        BlockCase{"one report", os::rimTypeHid, 3, 1, {1, 2, 3}, 0, {{1, 2, 3}}},
        BlockCase{"three batched", os::rimTypeHid, 2, 3, {1, 2, 3, 4, 5, 6}, 0, {{1, 2}, {3, 4}, {5, 6}}},
        BlockCase{"a count beyond the bytes", os::rimTypeHid, 2, 5, {1, 2, 3, 4}, 0, {{1, 2}, {3, 4}}},
        BlockCase{"a count of 0", os::rimTypeHid, 2, 0, {1, 2}, 0, {}},
        BlockCase{"a report size beyond the bytes", os::rimTypeHid, 10, 1, {1, 2, 3, 4}, 0, {}},
        BlockCase{"a report size of 0", os::rimTypeHid, 0, 4, {1, 2, 3, 4}, 0, {}},
        BlockCase{"a count times size that overflows 32 bits", os::rimTypeHid, 0x80000000u, 2,
                  {1, 2, 3, 4, 5, 6, 7, 8}, 0, {}},
        BlockCase{"a huge count of one-byte reports", os::rimTypeHid, 1, 0xFFFFFFFFu, {7, 8}, 0, {{7}, {8}}},
        BlockCase{"the header only", os::rimTypeHid, 2, 1, {1, 2}, 16, {}},
        BlockCase{"one size field short", os::rimTypeHid, 2, 1, {1, 2}, 23, {}},
        BlockCase{"input of another type", os::rimTypeMouse, 2, 1, {1, 2}, 0, {}}),
    [](const ::testing::TestParamInfo<BlockCase>& param) { return "case" + std::to_string(param.index); });

TEST_F(DesktopTest, DispatchIgnoresKnownDevicesOfOtherVendors) {
    const os::DeviceHandle device{0x10};
    CQXTouchManager local;
    local.deviceTable[device].family = FamilyNone;
    const RecordingDecoders decoders;
    const Bytes bytes = block(os::rimTypeHid, device, 2, 1, {1, 2});
    dispatchRawInput(local, bytes.data(), bytes.size(), decoders.table());
    EXPECT_EQ(decoders.calls(), std::vector<DecoderCall>{});
    EXPECT_EQ(local.deviceTable.size(), 1u);
}

}  // namespace
