#include "routing/touch_routing.h"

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
