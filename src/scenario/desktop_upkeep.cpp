#include "scenario/desktop_upkeep.h"

#include "platform/sim/desktop.h"

#include <cstdint>

namespace scenario {
namespace {

// Posted behind whatever is queued: its retrieval says the rest was read.
constexpr std::uint32_t drainedMarker = os::wmUser + 0x3F0;

void readUpToMarker(os::WindowHandle window) {
    os::postMessageW(window, drainedMarker, 0, 0);
    os::Message message{};
    while (os::getMessageW(&message, window, 0, 0) > 0 && message.message != drainedMarker) {
    }
}

}  // namespace

void adoptWindow(os::WindowHandle window) { readUpToMarker(window); }

void drainMessages() { readUpToMarker(os::nullWindow); }

void clearDesktopLogs() {
    sim::CQXDesktop& desktop = sim::desktop();
    desktop.clearDebugOutput();
    desktop.clearPostedMessages();
    desktop.clearDefRawInputProcCalls();
}

}  // namespace scenario
