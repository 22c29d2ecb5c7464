#include "routing/touch_routing.h"

#include "routing/queue_limit.h"
#include "routing/window_hit.h"

namespace {

// Queues the contact for the window in its clamped client coordinates and
// marks the window. When memory runs out, or the window's queue is full, the
// record is dropped, and a window is marked exactly when it has a new record. A window whose client area
// cannot be placed is treated like one whose rectangle cannot be read: a
// down or a move does not reach it, an up reaches it at 0, 0. True when the
// record was queued.
bool deliver(CQXTouchManager& manager, os::WindowHandle window, TouchClient& client, const os::Rect& windowRect,
             const TouchPoint& contact) noexcept {
    TouchPoint record{};
    if (!inClientCoordinates(window, windowRect, contact, record) && contact.state != TOUCH_UP) {
        return false;
    }
    if (!queueTakes(client.queue.size(), 1, contact.state == TOUCH_MOVE)) {
        if (!manager.queueDrops.note(window)) {
            ++manager.droppedRecords;
        }
        return false;
    }
    bool marked = false;
    try {
        marked = manager.touchNotifySet.insert(window);
        client.queue.push_back(record);
        return true;
    } catch (...) {
        if (marked) {
            manager.touchNotifySet.erase(window);
        }
        ++manager.droppedRecords;
        return false;
    }
}

}  // namespace

std::size_t routeTouch(CQXTouchManager& manager, const TouchPoint& contact, os::WindowHandle under) {
    const os::Point point{contact.x, contact.y};
    std::size_t queued = 0;
    if (contact.state == TOUCH_UP) {
        for (auto& [window, client] : manager.touchClients) {
            queued += deliver(manager, window, client, manager.windowRects.of(window), contact) ? 1 : 0;
        }
        return queued;
    }
    os::Rect rect{};
    if (TouchClient* client = entryUnder(manager.touchClients, manager.windowRects, under, point, rect)) {
        queued = deliver(manager, under, *client, rect, contact) ? 1 : 0;
    }
    return queued;
}
