#include "input/device_change.h"

#include "devices/digitizer_enumeration.h"

void handleDeviceChange(CQXTouchManager& manager, os::WParam change, os::DeviceHandle device) {
    try {
        if (change == os::gidcArrival) {
            digitizerArrived(manager, device);
        } else if (change == os::gidcRemoval) {
            forgetDigitizer(manager, device);
        }
    } catch (...) {
        // Out of memory while the change was handled: what could not be
        // delivered is lost, the window and the thread go on.
    }
}
