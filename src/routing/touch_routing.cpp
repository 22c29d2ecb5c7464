#include "routing/touch_routing.h"

// When memory runs out, or the window's queue is full, the record is
// dropped, and a window is marked exactly when it has a new record. A window
// whose client area cannot be placed is treated like one whose rectangle
// cannot be read: a down or a move does not reach it, an up reaches it at
// 0, 0.
bool deliverTouch(ReportScratch& scratch, TouchClient& client, WindowPlace& place, const TouchPoint& contact) noexcept {
    TouchPoint record{};
    if (!place.inClientCoordinates(contact, record) && contact.state != TOUCH_UP) {
        return false;
    }
    const os::WindowHandle window = place.window;
    if (!queueTakes(client.queue.size(), 1, contact.state == TOUCH_MOVE)) {
        if (!scratch.queueDrops.note(window)) {
            ++scratch.droppedRecords;
        }
        return false;
    }
    bool marked = false;
    try {
        marked = scratch.touchNotifySet.insert(window);
        client.queue.push_back(record);
        return true;
    } catch (...) {
        if (marked) {
            scratch.touchNotifySet.erase(window);
        }
        ++scratch.droppedRecords;
        return false;
    }
}

std::size_t routeTouch(ClientEntries& clients, ReportScratch& scratch, const TouchPoint& contact,
                       os::WindowHandle under) {
    std::size_t queued = 0;
    if (contact.state == TOUCH_UP) {
        for (auto& [window, client] : clients.touch) {
            queued += deliverTouch(scratch, client, scratch.windowRects.of(window), contact) ? 1 : 0;
        }
        return queued;
    }
    WindowPlace* place = nullptr;
    if (TouchClient* client =
            entryUnder(clients.touch, scratch.windowRects, under, os::Point{contact.x, contact.y}, place)) {
        queued = deliverTouch(scratch, *client, *place, contact) ? 1 : 0;
    }
    return queued;
}
