// A recording's desktop made real on the simulated desktop: its monitors,
// the pen-mapping registry values and the library's configuration, its
// digitizers plugged and its windows made, so that its reports can be sent
// through the library. Host only, for qxtouch-replay and the tests.
#pragma once

#include "platform/os.h"
#include "platform/sim/desktop.h"
#include "qxtouch.h"
#include "recording/recording.h"

#include <string>
#include <vector>

namespace scenario {

struct PlacedWindow {
    std::string name;
    os::WindowHandle handle;
    bool touches;
    bool gestures;
};

struct PlacedDesktop {
    std::vector<os::DeviceHandle> devices;  // in the order of the recording's digitizers
    std::vector<PlacedWindow> windows;      // in creation order, so in ascending handle order

    // The device of a digitizer id; throws std::out_of_range for one the
    // recording does not list.
    os::DeviceHandle deviceOf(const std::string& id) const;

private:
    friend PlacedDesktop placeDesktop(const recording::RecordedDesktop& desktop);
    std::vector<std::string> ids_;
};

// The simulated device of a recorded digitizer, its path in the ANSI code
// page as the device list gives it.
sim::DeviceSpec deviceSpecOf(const recording::RecordedDigitizer& digitizer);

// Adds everything the recording describes to sim::desktop(), which the
// caller has reset. A recording without windows gets one per monitor,
// covering the whole monitor without a frame, named "monitor1",
// "monitor2", ... in monitor order and registered for touches and gestures.
PlacedDesktop placeDesktop(const recording::RecordedDesktop& desktop);

// The handle the exported functions take for a window of the simulated
// desktop, whose handles are 32-bit values.
QXWindow qxWindow(os::WindowHandle window);

// Registers every window with the library as the recording says: for
// touches, for gestures, or both.
void registerWindows(const PlacedDesktop& placed);

}  // namespace scenario
