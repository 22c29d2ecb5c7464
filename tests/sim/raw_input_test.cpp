// Raw input of the simulated desktop: the device list, device information,
// registration and the blocks that WM_INPUT carries.
#include "sim_test_support.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace simtest {
namespace {

// -------------------------------------------------------------- device list

TEST_F(SimDesktopTest, DeviceArrivingAfterTheCountMakesTheListReadFail) {
    // Callers first ask for the number of devices and then read the list. Here a second device
    // arrives between the two calls, so the number they hold is already too small.
    os::DeviceHandle first = desktop().plugDevice(touchScreen());
    desktop().plugOnNextDeviceCount(touchScreen("\\\\?\\HID#late"));

    std::uint32_t count = 0;
    // Without a list the call only writes the count and returns 0. The count is still 1 because
    // the late device is plugged after it was taken.
    ASSERT_EQ(os::getRawInputDeviceList(nullptr, &count, 8), 0u);
    EXPECT_EQ(count, 1u);
    os::RawInputDeviceList list[2]{};
    os::setLastError(0);
    // The array has room for two, but the call goes by `count`, which still says 1. It fails with
    // 122, insufficient buffer, and writes the number needed, so the same call succeeds when
    // repeated.
    EXPECT_EQ(os::getRawInputDeviceList(list, &count, 8), os::rawInputError);
    EXPECT_EQ(os::getLastError(), 122u);
    EXPECT_EQ(count, 2u);

    ASSERT_EQ(os::getRawInputDeviceList(list, &count, 8), 2u);
    EXPECT_EQ(list[0].device, first);
    // Handles are given out in steps of 4, and without a chosen order the list is in the order of
    // plugging.
    EXPECT_EQ(os::handleValue(list[1].device), os::handleValue(first) + 4);
    EXPECT_EQ(list[1].type, os::rimTypeHid);
}

TEST_F(SimDesktopTest, DeviceListFollowsTheChosenOrderAndForgetsUnpluggedDevices) {
    sim::DeviceSpec mouse;
    mouse.type = os::rimTypeMouse;
    os::DeviceHandle a = desktop().plugDevice(touchScreen());
    os::DeviceHandle b = desktop().plugDevice(mouse);
    os::DeviceHandle c = desktop().plugDevice(touchScreen("\\\\?\\HID#c"));
    // The mouse is left out of the order on purpose: devices that are not named follow the named
    // ones, which gives c, a, b.
    desktop().setDeviceListOrder({c, a});

    os::RawInputDeviceList list[3]{};
    std::uint32_t count = 3;
    ASSERT_EQ(os::getRawInputDeviceList(list, &count, 8), 3u);
    EXPECT_EQ((std::vector<os::DeviceHandle>{list[0].device, list[1].device, list[2].device}),
              (std::vector<os::DeviceHandle>{c, a, b}));
    EXPECT_EQ(list[2].type, os::rimTypeMouse);

    // The device is still named in the chosen order, but it must vanish from the list without
    // leaving a gap.
    desktop().unplugDevice(a);
    ASSERT_EQ(os::getRawInputDeviceList(list, &count, 8), 2u);
    EXPECT_EQ(list[0].device, c);
    EXPECT_EQ(list[1].device, b);
    // An entry is 8 bytes; any other entry size, here 7, is refused even though the list has room.
    EXPECT_EQ(os::getRawInputDeviceList(list, &count, 7), os::rawInputError);
}

TEST_F(SimDesktopTest, DeviceInformationAndName) {
    os::DeviceHandle device = desktop().plugDevice(touchScreen("\\\\?\\HID#VID_0EEF&PID_0001#1"));

    os::RidDeviceInfo info{};
    // The size is given twice, inside the structure and in the separate argument, and each is
    // checked on its own below.
    info.size = 32;
    std::uint32_t size = 32;
    ASSERT_EQ(os::getRawInputDeviceInfoA(device, os::ridiDeviceInfo, &info, &size), 32u);
    EXPECT_EQ(info.type, os::rimTypeHid);
    EXPECT_EQ(info.hid.vendorId, 0x0EEFu);
    EXPECT_EQ(info.hid.productId, 0x0001u);
    EXPECT_EQ(info.hid.versionNumber, 0x0100u);
    EXPECT_EQ(info.hid.usagePage, 0x0D);
    EXPECT_EQ(info.hid.usage, 0x04);

    // One byte short: the call fails and writes the size needed. That leaves `size` at 32 again,
    // so the next failure is due to the 24 inside the structure alone.
    size = 31;
    EXPECT_EQ(os::getRawInputDeviceInfoA(device, os::ridiDeviceInfo, &info, &size), os::rawInputError);
    EXPECT_EQ(size, 32u);
    info.size = 24;
    EXPECT_EQ(os::getRawInputDeviceInfoA(device, os::ridiDeviceInfo, &info, &size), os::rawInputError);

    size = 0;
    ASSERT_EQ(os::getRawInputDeviceInfoA(device, os::ridiDeviceName, nullptr, &size), 0u);
    // The name has 27 characters, and the terminating null makes it 28.
    EXPECT_EQ(size, 28u);
    char name[28];
    // Room for the characters but not for the null: the name is not cut short, the call fails with
    // 122 and reports 28.
    std::uint32_t small = 27;
    os::setLastError(0);
    EXPECT_EQ(os::getRawInputDeviceInfoA(device, os::ridiDeviceName, name, &small), os::rawInputError);
    EXPECT_EQ(os::getLastError(), 122u);
    EXPECT_EQ(small, 28u);
    ASSERT_EQ(os::getRawInputDeviceInfoA(device, os::ridiDeviceName, name, &size), 28u);
    EXPECT_STREQ(name, "\\\\?\\HID#VID_0EEF&PID_0001#1");

    // The handle is dead as soon as the device is unplugged, so even asking for the length of the
    // name fails, with 6, invalid handle.
    desktop().unplugDevice(device);
    os::setLastError(0);
    EXPECT_EQ(os::getRawInputDeviceInfoA(device, os::ridiDeviceName, nullptr, &size), os::rawInputError);
    EXPECT_EQ(os::getLastError(), 6u);
}

// ------------------------------------------------------ raw-input blocks

TEST_F(SimDesktopTest, RegistrationChecksItsArgumentsAndReplacesTheTarget) {
    os::WindowHandle first = desktop().createWindow({});
    os::WindowHandle second = desktop().createWindow({});
    os::RawInputDevice device{0x0D, 0x04, os::ridevInputSink, first};
    struct Refusal {
        os::RawInputDevice device;
        std::uint32_t size;
        std::uint32_t error;
    };
    // A wrong entry size, an input sink without a window and a removal that names a window are
    // invalid parameters, 87. A window handle that does not exist has an error of its own, 1400.
    const Refusal refusals[] = {
        {device, 11, 87},
        {{0x0D, 0x04, os::ridevInputSink, os::nullWindow}, 12, 87},
        {{0x0D, 0x04, os::ridevInputSink, os::WindowHandle{0x7777}}, 12, 1400},
        {{0x0D, 0x04, os::ridevRemove, first}, 12, 87},
    };
    for (const Refusal& r : refusals) {
        os::setLastError(0);
        EXPECT_FALSE(os::registerRawInputDevices(&r.device, 1, r.size));
        EXPECT_EQ(os::getLastError(), r.error);
    }
    // None of the refused calls may leave a registration behind.
    EXPECT_TRUE(desktop().rawInputRegistrations().empty());

    ASSERT_TRUE(registerTouchInput(first));
    ASSERT_TRUE(registerTouchInput(second));
    auto registered = desktop().rawInputRegistrations();
    // Both calls name the same usage page and usage, so the second replaces the target of the
    // first instead of adding an entry.
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].target, second);

    // A removal finds its entry by usage page and usage; its target must be null, as the last
    // refusal above shows.
    os::RawInputDevice remove{0x0D, 0x04, os::ridevRemove, os::nullWindow};
    ASSERT_TRUE(os::registerRawInputDevices(&remove, 1, 12));
    EXPECT_TRUE(desktop().rawInputRegistrations().empty());
    // The device is plugged in, so the report is refused only because nobody is registered for it.
    EXPECT_FALSE(desktop().sendReport(desktop().plugDevice(touchScreen()), {1}));
}

// The messages queued for `window` up to now: a marker is posted last and
// everything before it is read, so that nothing blocks.
std::vector<std::pair<std::uint32_t, std::uint32_t>> deviceChangesOf(os::WindowHandle window) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
    // Posted messages keep their order, so the marker comes out after the device changes that were
    // queued before it.
    EXPECT_TRUE(os::postMessageW(window, qxmStop, 0, 0));
    os::Message m{};
    // getMessageW gives 0 for a quit message and -1 for an error, and both must end the loop as
    // well as the marker does.
    while (os::getMessageW(&m, window, 0, 0) > 0 && m.message != qxmStop) {
        EXPECT_EQ(m.message, os::wmInputDeviceChange);
        // The pair is what happened, 1 for an arrival and 2 for a removal, and the handle of the
        // device.
        seen.emplace_back(static_cast<std::uint32_t>(m.wParam), static_cast<std::uint32_t>(m.lParam));
    }
    return seen;
}

TEST_F(SimDesktopTest, DeviceChangesReachOnlyARegistrationWithDevNotify) {
    sim::DeviceSpec pen = touchScreen("\\\\?\\HID#pen");
    // On the same usage page as the touch screens but with another usage, so the registration for
    // 0x04 must not hear of this device, neither when registering nor when it is plugged again.
    pen.usage = 0x02;
    const os::DeviceHandle present = desktop().plugDevice(touchScreen());
    desktop().plugDevice(pen);
    const os::DeviceHandle second = desktop().plugDevice(touchScreen("\\\\?\\HID#second"));
    // The reverse of the order of plugging, so that the arrivals sent on registration show which
    // of the two orders they follow.
    desktop().setDeviceListOrder({second, present});

    const os::WindowHandle plain = desktop().createWindow({});
    ASSERT_TRUE(registerTouchInput(plain));
    // Plugged and unplugged while the window is registered, but without the notify flag, so its
    // queue must stay empty.
    desktop().unplugDevice(desktop().plugDevice(touchScreen("\\\\?\\HID#brief")));
    EXPECT_EQ(deviceChangesOf(plain), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{}));

    // Registered with the flag: an arrival for each touch screen present, in
    // device-list order, then one per plug and unplug of a touch screen.
    const os::WindowHandle told = desktop().createWindow({});
    ASSERT_TRUE(registerTouchInput(told, os::ridevInputSink | os::ridevDevNotify));
    const os::DeviceHandle plugged = desktop().plugDevice(touchScreen("\\\\?\\HID#late"));
    desktop().unplugDevice(present);
    desktop().plugDevice(pen);
    // No device has this handle, so there must be no removal message for it.
    desktop().unplugDevice(os::DeviceHandle{0x7777});
    EXPECT_EQ(deviceChangesOf(told), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                         {1, os::handleValue(second)},
                                         {1, os::handleValue(present)},
                                         {1, os::handleValue(plugged)},
                                         {2, os::handleValue(present)},
                                     }));
}

TEST_F(SimDesktopTest, ReportsOfOneSizeTravelAsOneBatchedBlock) {
    os::WindowHandle window = desktop().createWindow({});
    ASSERT_TRUE(registerTouchInput(window));
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    // The first device has a fixed handle, which is why the tests can write it out in the expected
    // blocks as the bytes 41 00 02 00.
    ASSERT_EQ(os::handleValue(device), 0x20041u);

    // Two reports of 3 bytes share one block and one message: 16 bytes of header, 8 for the two
    // sizes and 6 of data make the 30 in dwSize.
    ASSERT_TRUE(desktop().sendReports(device, {{0x01, 0x02, 0x03}, {0x04, 0x05, 0x06}}));
    os::Message m{};
    ASSERT_EQ(os::getMessageW(&m, window, 0, 0), 1);
    EXPECT_EQ(m.message, os::wmInput);
    EXPECT_EQ(m.wParam, os::rimInputSink);
    EXPECT_EQ(readBlock(blockOf(m)), (std::vector<std::uint8_t>{
                                         0x02, 0x00, 0x00, 0x00,  // RIM_TYPEHID
                                         0x1E, 0x00, 0x00, 0x00,  // dwSize 30
                                         0x41, 0x00, 0x02, 0x00,  // hDevice
                                         0x01, 0x00, 0x00, 0x00,  // wParam RIM_INPUTSINK
                                         0x03, 0x00, 0x00, 0x00,  // dwSizeHid
                                         0x02, 0x00, 0x00, 0x00,  // dwCount
                                         0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                     }));
    std::uint8_t header[16];
    std::uint32_t size = 16;
    // ridHeader copies the first 16 bytes only, so a buffer of that size is enough although the
    // block is longer.
    ASSERT_EQ(os::getRawInputData(blockOf(m), os::ridHeader, header, &size, 16), 16u);
    EXPECT_EQ(bytesOf(header, 4), (std::vector<std::uint8_t>{0x02, 0x00, 0x00, 0x00}));
}

TEST_F(SimDesktopTest, BlocksOfOtherShapes) {
    os::WindowHandle window = desktop().createWindow({});
    // Registered with no flags, so the messages carry rimInput and the wParam in the block headers
    // is 0.
    ASSERT_TRUE(registerTouchInput(window, 0));
    os::DeviceHandle device = desktop().plugDevice(touchScreen());

    // A row without `send` reads the message that the row before left in the queue, so the rows
    // depend on their order.
    struct Shape {
        const char* what;
        std::function<bool()> send;
        std::vector<std::uint8_t> firstBytes;  // type, size, and RAWHID's two sizes where there are any
    };
    // A block holds reports of one size, so reports of 2 and 3 bytes become two blocks of 16 + 8 +
    // 2 = 26 and 16 + 8 + 3 = 27 bytes. In the header that disagrees, 64 and 3 are passed on as
    // given while the total still counts the 2 bytes really there. For keyboard and mouse only the
    // 16 header bytes are compared.
    const Shape shapes[] = {
        {"reports of two sizes: the first block",
         [&] {
             return desktop().sendReports(device, {{1, 2}, {3, 4, 5}});
         },
         {2, 0, 0, 0, 26, 0, 0, 0, 0x41, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 2}},
        {"reports of two sizes: the second block", nullptr, {2, 0, 0, 0, 27, 0, 0, 0, 0x41, 0, 2, 0, 0, 0,
                                                             0, 0, 3, 0, 0,  0, 1, 0, 0,    0, 3, 4, 5}},
        {"a header that disagrees with its bytes",
         [&] {
             return desktop().sendRawHidBlock(device, 64, 3, {9, 9});
         },
         {2, 0, 0, 0, 26, 0, 0, 0, 0x41, 0, 2, 0, 0, 0, 0, 0, 64, 0, 0, 0, 3, 0, 0, 0, 9, 9}},
        {"keyboard input",
         [&] { return desktop().sendNonHidInput(device, os::rimTypeKeyboard); },
         {1, 0, 0, 0, 32, 0, 0, 0, 0x41, 0, 2, 0, 0, 0, 0, 0}},
        {"mouse input",
         [&] { return desktop().sendNonHidInput(device, os::rimTypeMouse); },
         {0, 0, 0, 0, 40, 0, 0, 0, 0x41, 0, 2, 0, 0, 0, 0, 0}},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        if (s.send) {
            ASSERT_TRUE(s.send());
        }
        os::Message m{};
        ASSERT_EQ(os::getMessageW(&m, window, 0, 0), 1);
        EXPECT_EQ(m.wParam, os::rimInput) << "registered without RIDEV_INPUTSINK";
        std::vector<std::uint8_t> block = readBlock(blockOf(m));
        // Must come before the resize: a block that is too short would otherwise be filled up with
        // zeros, which could pass for expected bytes.
        ASSERT_GE(block.size(), s.firstBytes.size());
        block.resize(s.firstBytes.size());
        EXPECT_EQ(block, s.firstBytes);
    }
}

TEST_F(SimDesktopTest, ReadOfABlockChecksSizesAndCanBeShortened) {
    os::WindowHandle window = desktop().createWindow({});
    ASSERT_TRUE(registerTouchInput(window));
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    ASSERT_TRUE(desktop().sendReport(device, {1, 2, 3, 4}));
    os::Message m{};
    ASSERT_EQ(os::getMessageW(&m, window, 0, 0), 1);

    std::uint8_t buffer[64];
    std::uint32_t size = 0;
    // The header size is checked even when only the length is asked for; it must be 16.
    EXPECT_EQ(os::getRawInputData(blockOf(m), os::ridInput, nullptr, &size, 8), os::rawInputError);
    ASSERT_EQ(os::getRawInputData(blockOf(m), os::ridInput, nullptr, &size, 16), 0u);
    // 16 bytes of header, 8 for the two sizes and a report of 4.
    EXPECT_EQ(size, 28u);
    std::uint32_t small = 27;
    os::setLastError(0);
    EXPECT_EQ(os::getRawInputData(blockOf(m), os::ridInput, buffer, &small, 16), os::rawInputError);
    EXPECT_EQ(os::getLastError(), 122u);

    // Makes one read return fewer bytes than the block has, as a caller must be ready for; the
    // block itself is unchanged, and the read after it gives all 28.
    desktop().shortenNextRawInputRead(20);
    EXPECT_EQ(os::getRawInputData(blockOf(m), os::ridInput, buffer, &size, 16), 20u);
    EXPECT_EQ(os::getRawInputData(blockOf(m), os::ridInput, buffer, &size, 16), 28u) << "only the next read is short";

    os::setLastError(0);
    // A handle that never belonged to a block gives 6, invalid handle, and not a size error.
    EXPECT_EQ(os::getRawInputData(os::RawInputHandle{0x1234}, os::ridInput, nullptr, &size, 16), os::rawInputError);
    EXPECT_EQ(os::getLastError(), 6u);
    void* const blocks[] = {buffer};
    EXPECT_EQ(os::defRawInputProc(blocks, 1, 16), 0);
    // Recorded as given: each block as far as its header says, here the
    // whole of the 28 bytes read; a null pointer as nothing.
    void* const withNull[] = {buffer, nullptr};
    // The call fails but is still recorded, with the count and header size exactly as given.
    EXPECT_EQ(os::defRawInputProc(withNull, 2, 8), -1) << "a header size other than 16";
    // Taken from the buffer after the last full read, so it holds the whole block and not the
    // shortened one.
    const std::vector<std::uint8_t> read(buffer, buffer + 28);
    const auto calls = desktop().defRawInputProcCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].count, 1);
    EXPECT_EQ(calls[0].headerSize, 16u);
    EXPECT_EQ(calls[0].blocks, std::vector<std::vector<std::uint8_t>>{read});
    EXPECT_EQ(calls[1].count, 2);
    EXPECT_EQ(calls[1].headerSize, 8u);
    EXPECT_EQ(calls[1].blocks, (std::vector<std::vector<std::uint8_t>>{read, {}}));
    // The record of calls belongs to the desktop and goes with its reset.
    desktop().reset();
    EXPECT_TRUE(desktop().defRawInputProcCalls().empty());
}

TEST_F(SimDesktopTest, BlockLivesUntilTheNextGetMessage) {
    os::WindowHandle window = desktop().createWindow({});
    ASSERT_TRUE(registerTouchInput(window));
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    ASSERT_TRUE(desktop().sendReport(device, {7}));
    // Queued behind the report, so that a later getMessageW has something to take and does not
    // block.
    ASSERT_TRUE(os::postMessageW(window, os::wmUser, 0, 0));

    os::Message input{};
    // The filter lets only raw input through and leaves the other message in the queue.
    ASSERT_EQ(os::getMessageW(&input, window, os::wmInput, os::wmInput), 1);
    // 16 bytes of header, 8 for the two sizes and a report of 1.
    EXPECT_EQ(readBlock(blockOf(input)).size(), 25u);
    EXPECT_EQ(desktop().liveRawInputBlocks(), 1u);

    os::Message next{};
    // Taking the next message releases the block of the one before, whatever the new message is. A
    // caller must therefore read its block before it asks for another message.
    ASSERT_EQ(os::getMessageW(&next, window, 0, 0), 1);
    EXPECT_EQ(next.message, os::wmUser);
    EXPECT_EQ(desktop().liveRawInputBlocks(), 0u);
    std::uint32_t size = 0;
    // The old message still carries the handle, but it no longer leads to a block.
    EXPECT_EQ(os::getRawInputData(blockOf(input), os::ridInput, nullptr, &size, 16), os::rawInputError);
}

TEST_F(SimDesktopTest, AReceivedReportIsTheCallersAsIfItsGetMessageHadTakenIt) {
    os::WindowHandle window = desktop().createWindow({});
    ASSERT_TRUE(registerTouchInput(window));
    os::DeviceHandle device = desktop().plugDevice(touchScreen());

    os::Message first{};
    // Fills in the message directly instead of queueing it, yet the block behind it follows the
    // same rules as one taken with getMessageW.
    ASSERT_TRUE(desktop().receiveReport(device, {7, 8}, first));
    EXPECT_EQ(first.window, window);
    EXPECT_EQ(first.message, os::wmInput);
    EXPECT_EQ(first.wParam, os::rimInputSink);
    const std::vector<std::uint8_t> block = readBlock(blockOf(first));
    ASSERT_EQ(block.size(), 26u);
    // Behind the 16 header bytes come the report size 2, the count 1 and then the report itself.
    EXPECT_EQ(bytesOf(block.data() + 16, 10),
              (std::vector<std::uint8_t>{0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 7, 8}));
    // Handed back as a block of the caller's current message: copied whole.
    void* const blocks[1] = {const_cast<std::uint8_t*>(block.data())};
    os::defRawInputProc(blocks, 1, 16);
    ASSERT_EQ(desktop().defRawInputProcCalls().size(), 1u);
    EXPECT_EQ(desktop().defRawInputProcCalls()[0].blocks[0].size(), 26u);

    // The next one releases it; neither was queued.
    os::Message second{};
    ASSERT_TRUE(desktop().receiveReport(device, {9, 9}, second));
    // Still one block and not two: the second report released the first, whose handle fails below.
    EXPECT_EQ(desktop().liveRawInputBlocks(), 1u);
    std::uint32_t size = 0;
    EXPECT_EQ(os::getRawInputData(blockOf(first), os::ridInput, nullptr, &size, 16), os::rawInputError);
    // Had either report been queued as well, the getMessageW below would take raw input first and
    // not this message.
    ASSERT_TRUE(os::postMessageW(window, os::wmUser, 0, 0));
    os::Message next{};
    ASSERT_EQ(os::getMessageW(&next, window, 0, 0), 1);
    EXPECT_EQ(next.message, os::wmUser);
    EXPECT_EQ(desktop().liveRawInputBlocks(), 0u) << "the thread's getMessageW releases it as well";

    // The window is still registered, so the refusal comes from the missing device, and no block
    // may be left over from it.
    desktop().unplugDevice(device);
    os::Message none{};
    EXPECT_FALSE(desktop().receiveReport(device, {1}, none)) << "no device, no input";
    EXPECT_EQ(desktop().liveRawInputBlocks(), 0u);
}

TEST_F(SimDesktopTest, QueuedBlocksGoWithTheirWindow) {
    os::WindowHandle window = desktop().createWindow({});
    ASSERT_TRUE(registerTouchInput(window));
    os::DeviceHandle device = desktop().plugDevice(touchScreen());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(desktop().sendReport(device, {1}));
    // Sent one at a time, the reports are not batched: each has a block of its own, alive while
    // its message waits in the queue.
    EXPECT_EQ(desktop().liveRawInputBlocks(), 3u);

    // The queued messages will never be taken, so no later getMessageW can release their blocks;
    // destroying the window has to do it.
    ASSERT_TRUE(os::destroyWindow(window));
    EXPECT_EQ(desktop().liveRawInputBlocks(), 0u);
    EXPECT_FALSE(desktop().sendReport(device, {1})) << "the registration's target is gone";
}

}  // namespace
}  // namespace simtest
