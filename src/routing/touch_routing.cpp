#include "routing/touch_routing.h"

#include "routing/window_geometry.h"

namespace {

// Queues the contact for the window in its clamped client coordinates and
// marks the window. When memory runs out, or the window's queue is full, the
// record is dropped, and a window is marked exactly when it has a new record. A window whose client area
// cannot be placed is treated like one whose rectangle cannot be read: a
// down or a move does not reach it, an up reaches it at 0, 0. True when the
// record was queued.
bool deliver(ReportScratch& scratch, os::WindowHandle window, TouchClient& client, const os::Rect& windowRect,
             const TouchPoint& contact) noexcept {
    TouchPoint record{};
    if (!inClientCoordinates(window, windowRect, contact, record) && contact.state != TOUCH_UP) {
        return false;
    }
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

}  // namespace

std::size_t routeTouch(ClientEntries& clients, ReportScratch& scratch, const TouchPoint& contact,
                       os::WindowHandle under) {
    const os::Point point{contact.x, contact.y};
    std::size_t queued = 0;
    if (contact.state == TOUCH_UP) {
        for (auto& [window, client] : clients.touch) {
            queued += deliver(scratch, window, client, scratch.windowRects.of(window), contact) ? 1 : 0;
        }
        return queued;
    }
    os::Rect rect{};
    if (TouchClient* client = entryUnder(clients.touch, scratch.windowRects, under, point, rect)) {
        queued = deliver(scratch, under, *client, rect, contact) ? 1 : 0;
    }
    return queued;
}
