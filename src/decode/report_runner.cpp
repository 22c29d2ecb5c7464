#include "decode/report_runner.h"

#include "decode/contact_state.h"
#include "decode/screen_transform.h"
#include "routing/gesture_classification.h"
#include "routing/gesture_tracks.h"
#include "routing/notifications.h"
#include "routing/touch_routing.h"
#include "routing/window_hit.h"

namespace {

// The device's entry; a device the table does not hold gets a fresh one, as
// a map lookup makes it. Null only when even that cannot be allocated.
DigitizerInfo* digitizerOf(CQXTouchManager& manager, os::DeviceHandle device) noexcept {
    try {
        return &manager.deviceTable[device];
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void runReport(CQXTouchManager& manager, os::DeviceHandle device, const ReportSlots& slots) {
    DigitizerInfo* info = slots.count != 0 ? digitizerOf(manager, device) : nullptr;
    for (std::size_t i = 0; info != nullptr && i < slots.count; ++i) {
        const ContactSlot& slot = slots.slots[i];
        TouchPoint contact{};
        contact.device = os::handleValue(device);
        contact.tick = os::getTickCount();
        contact.contactId = slot.contactNumber + 1;
        try {
            contact.state = nextContactState(info->activeContacts, contact.contactId, slot.lifted);
        } catch (...) {
            continue;  // out of memory: a down that cannot be remembered is dropped
        }
        digitizerToScreen(slots.fullScale, slot.rawX, slot.rawY, *info, contact);
        // What lies under the point does not depend on which registered
        // window asks: routing and tracking share one answer.
        const os::WindowHandle under = windowUnderPoint(os::Point{contact.x, contact.y});
        routeTouch(manager, contact, under);
        trackGestureContact(manager, contact, under);
    }
    classifyGestures(manager);
    notifyClients(manager);
}
