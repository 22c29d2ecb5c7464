// How many system services one contact costs. A down or a move needs the
// window under its point once and the geometry of that one window, however
// many windows are registered; only an up visits every touch window.
#include "clients/client_tables.h"
#include "input/raw_input_dispatch.h"
#include "platform/sim/raw_input_block.h"
#include "scenario/catalogue.h"
#include "test_support.h"

#include <string>
#include <vector>

namespace {

using qxtest::DesktopTest;
using sim::Service;

struct Calls {
    std::uint64_t getTickCount, windowFromPoint, getWindowLongW, getAncestor, getWindowRect, ptInRect, screenToClient,
        postMessageW;
    bool operator==(const Calls& o) const {
        return getTickCount == o.getTickCount && windowFromPoint == o.windowFromPoint &&
               getWindowLongW == o.getWindowLongW && getAncestor == o.getAncestor && getWindowRect == o.getWindowRect &&
               ptInRect == o.ptInRect && screenToClient == o.screenToClient && postMessageW == o.postMessageW;
    }
};
void PrintTo(const Calls& c, std::ostream* out) {
    *out << "{tick " << c.getTickCount << ", fromPoint " << c.windowFromPoint << ", style " << c.getWindowLongW
         << ", ancestor " << c.getAncestor << ", rect " << c.getWindowRect << ", ptInRect " << c.ptInRect
         << ", toClient " << c.screenToClient << ", post " << c.postMessageW << "}";
}

Calls callsSoFar(const sim::CQXDesktop& desktop) {
    return Calls{desktop.serviceCalls(Service::getTickCount),   desktop.serviceCalls(Service::windowFromPoint),
                 desktop.serviceCalls(Service::getWindowLongW), desktop.serviceCalls(Service::getAncestor),
                 desktop.serviceCalls(Service::getWindowRect),  desktop.serviceCalls(Service::ptInRect),
                 desktop.serviceCalls(Service::screenToClient), desktop.serviceCalls(Service::postMessageW)};
}

struct CallCase {
    const char* name;
    int windows;          // registered: the first for touches and gestures, then touch and gesture in turn
    bool onChildControl;  // the contact lands on a child control of the first window
    bool lifted;          // the measured report lifts the contact instead of moving it
    Calls calls;
};

class ServiceCallsTest : public DesktopTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(ServiceCallsTest, OneContactCosts) {
    const CallCase& c = GetParam();
    // Windows of 100 x 100 in rows of eight; the contact lands at (50, 50)
    // on the first, or on its child control at (30,30)-(70,70).
    std::vector<os::WindowHandle> windows;
    for (int i = 0; i < c.windows; ++i) {
        const std::int32_t left = 10 + 110 * (i % 8);
        const std::int32_t top = 10 + 110 * (i / 8);
        windows.push_back(makeWindow(os::Rect{left, top, left + 100, top + 100}));
    }
    if (c.onChildControl) {
        sim::WindowSpec control;
        control.style = os::wsChild | os::wsVisible;
        control.rect = os::Rect{20, 20, 60, 60};
        control.parent = windows[0];
        desktop.createWindow(control);
    }
    scenario::LibraryState manager;
    manager.clients.registerWindow(windows[0], false);
    manager.clients.registerWindow(windows[0], true);
    for (int i = 1; i < c.windows; ++i) manager.clients.registerWindow(windows[i], i % 2 == 1);

    const os::DeviceHandle device{0x10};
    DigitizerInfo& info = manager.deviceTable[device];
    info.family = Family0EEF;
    info.monitorRect = os::Rect{0, 0, 1920, 1080};
    // Pixel (50, 50), over the first window and its control where it has
    // one: raw 107 of 4095 across 1920 pixels, raw 190 of 4095 down 1080.
    const auto report = [&](bool touching) {
        return sim::rawHidBlock(device, {scenario::encodeReport0EEF({{0, touching, 107, 190}})});
    };
    const auto down = report(true);
    dispatchRawInput(manager.input, down.data(), down.size());
    desktop.resetServiceCalls();
    const auto measured = report(!c.lifted);
    dispatchRawInput(manager.input, measured.data(), measured.size());
    EXPECT_EQ(callsSoFar(desktop), c.calls);
}

// A move: one tick, one look under the point, the rectangle and the client
// point of the one window there once (its touches and its track share
// both); one post. An up reaches every touch window (the first and half of
// the others) and ends the stroke of the first window, which is posted its
// gesture events too; each window's client point is asked for once. "style"
// is the child test of the window under the point: with one point per
// window, no window's layout is read.
INSTANTIATE_TEST_SUITE_P(
    Contacts, ServiceCallsTest,
    ::testing::Values(CallCase{"MoveAmongOneWindow", 1, false, false, {1, 1, 1, 0, 1, 2, 1, 1}},
                      CallCase{"MoveAmongEightWindows", 8, false, false, {1, 1, 1, 0, 1, 2, 1, 1}},
                      CallCase{"MoveAmongSixtyFourWindows", 64, false, false, {1, 1, 1, 0, 1, 2, 1, 1}},
                      CallCase{"MoveOnAChildControlAmongSixtyFourWindows", 64, true, false, {1, 1, 1, 1, 1, 2, 1, 1}},
                      CallCase{"UpAmongOneWindow", 1, false, true, {1, 1, 1, 0, 1, 0, 1, 2}},
                      CallCase{"UpAmongEightWindows", 8, false, true, {1, 1, 1, 0, 4, 0, 4, 5}},
                      CallCase{"UpAmongSixtyFourWindows", 64, false, true, {1, 1, 1, 0, 32, 0, 32, 33}}),
    [](const ::testing::TestParamInfo<CallCase>& param) { return std::string(param.param.name); });

// Ten contacts lifted in one report among 64 windows: every up reaches the
// 32 touch windows and ends its stroke in the first window, but each
// window's rectangle and client point are read once for the report, and its
// layout once, as the second x in it needs (the child test of the ten
// points under them takes ten more).
TEST_F(DesktopTest, TenUpsInOneReportReadEachWindowOnce) {
    std::vector<os::WindowHandle> windows;
    for (int i = 0; i < 64; ++i) {
        const std::int32_t left = 10 + 110 * (i % 8);
        const std::int32_t top = 10 + 110 * (i / 8);
        windows.push_back(makeWindow(os::Rect{left, top, left + 100, top + 100}));
    }
    scenario::LibraryState manager;
    manager.clients.registerWindow(windows[0], false);
    manager.clients.registerWindow(windows[0], true);
    for (int i = 1; i < 64; ++i) manager.clients.registerWindow(windows[i], i % 2 == 1);
    const os::DeviceHandle device{0x10};
    DigitizerInfo& info = manager.deviceTable[device];
    info.family = Family0EEF;
    info.monitorRect = os::Rect{0, 0, 1920, 1080};
    // Pixels (50 + 4 j, 50) for contact j, all over the first window.
    const auto report = [&](bool touching) {
        std::vector<scenario::Contact> slots;
        for (std::uint8_t j = 0; j < 10; ++j) {
            slots.push_back(scenario::Contact{j, touching, static_cast<std::uint16_t>(107 + 9 * j), 190});
        }
        return sim::rawHidBlock(device, {scenario::encodeReport0EEF(slots)});
    };
    const auto down = report(true);
    dispatchRawInput(manager.input, down.data(), down.size());
    desktop.resetServiceCalls();
    const auto lifted = report(false);
    dispatchRawInput(manager.input, lifted.data(), lifted.size());
    EXPECT_EQ(desktop.serviceCalls(Service::getWindowRect), 32u);
    EXPECT_EQ(desktop.serviceCalls(Service::screenToClient), 32u);
    EXPECT_EQ(desktop.serviceCalls(Service::getWindowLongW), 10u + 32u);
    EXPECT_EQ(scenario::entriesOf(manager.clients).touch.at(windows[0]).queue.size(), 20u) << "ten downs and ten ups";
}

}  // namespace
