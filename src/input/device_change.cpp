#include "input/device_change.h"

#include "input/device_upkeep.h"

void handleDeviceChange(InputState& input, os::WParam change, os::DeviceHandle device) {
    try {
        if (change == os::gidcArrival) {
            digitizerArrived(input, device);
        } else if (change == os::gidcRemoval) {
            forgetDigitizer(input, device);
        }
    } catch (...) {
        // Out of memory while the change was handled: what could not be
        // delivered is lost, the window and the thread go on.
    }
}
