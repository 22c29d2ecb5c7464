// What the tests of the input thread share: a fixture with the primary
// monitor, touch screens and reports of them, and the touches a window got.
#pragma once

#include "scenario/reports.h"
#include "test_support.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace inputtest {

using qxtest::DesktopTest;
using scenario::Bytes;
using scenario::encodeReport0EEF;

inline const std::string reenumerating =
    "QXTOUCH: New device handle detected, trying to reenumerate the digitizer devices!\n";
inline const std::string shortRead = "GetRawInputData does not return correct size !\n";

inline sim::DeviceSpec touchScreen(std::uint32_t vendor, std::uint32_t product) {
    sim::DeviceSpec spec;
    spec.vendorId = vendor;
    spec.productId = product;
    spec.name = "\\\\?\\HID#VID_" + std::to_string(vendor) + "&PID_" + std::to_string(product) + "#1";
    return spec;
}

// A vendor-0x0EEF report with one touching contact (number 0 at raw 0x0123, 0x0456).
inline const Bytes report0EEF{0x01, 0x01, 0x01, 0x00, 0x23, 0x01, 0x56, 0x04, 0, 0, 0, 0};

// A report whose one contact, number n - 1, decodes to contact id n.
inline Bytes reportOfContact(std::uint8_t id) {
    return encodeReport0EEF({{static_cast<std::uint8_t>(id - 1), true, 0x100, 0x100}});
}

// What reached a window: device and contact id of each queued touch.
struct Decoded {
    os::DeviceHandle device;
    std::int32_t contactId;
    bool operator==(const Decoded& other) const { return device == other.device && contactId == other.contactId; }
};
inline void PrintTo(const Decoded& d, std::ostream* out) {
    *out << "{device 0x" << std::hex << os::handleValue(d.device) << std::dec << ", contact " << d.contactId << '}';
}

inline std::vector<Decoded> touchesOf(CQXClientTables& clients, os::WindowHandle window) {
    std::vector<Decoded> seen;
    clients.publishReport([&](ClientEntries& entries) {
        const auto entry = entries.touch.find(window);
        if (entry == entries.touch.end()) return;
        for (const TouchPoint& t : entry->second.queue)
            seen.push_back(Decoded{os::DeviceHandle{t.device}, t.contactId});
    });
    return seen;
}

// Three contacts of one 0x0EEF panel at one spot: put down, then lifted.
inline const Bytes threeDown =
    encodeReport0EEF({{0, true, 0x100, 0x100}, {1, true, 0x100, 0x100}, {2, true, 0x100, 0x100}});
inline const Bytes threeLifted =
    encodeReport0EEF({{0, false, 0x100, 0x100}, {1, false, 0x100, 0x100}, {2, false, 0x100, 0x100}});

class InputThreadTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        addPrimaryMonitor();
    }
    scenario::LibraryView manager{touchManager()};
    std::vector<os::WindowHandle> inputWindows() const { return desktop.windowsOfClass(L"TEST_M_TOUCH"); }
    // Started as on a system that refuses device notifications (the first
    // registration fails, the library registers again without them): a
    // device plugged from now on stays unknown until its first report.
    void startWithoutDeviceNotifications() {
        desktop.arm(sim::Fault::registerRawInput);
        startLibrary();
        const auto registrations = desktop.rawInputRegistrations();
        ASSERT_EQ(registrations.size(), 1u);
        ASSERT_EQ(registrations[0].flags, 0x100u);
    }
    // A window over the whole monitor, registered for touches.
    os::WindowHandle screenWindow() {
        const os::WindowHandle window = makeWindow(os::Rect{0, 0, 1920, 1080});
        EXPECT_TRUE(qxTouchRegisterWindow(qxtest::qxWindow(window), false));
        return window;
    }
};

}  // namespace inputtest
