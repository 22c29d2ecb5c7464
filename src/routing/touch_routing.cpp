#include "routing/touch_routing.h"

std::size_t routeTouch(ClientEntries& clients, ReportScratch& scratch, const TouchPoint& contact,
                       os::WindowHandle under) {
    std::size_t queued = 0;
    if (contact.state == TOUCH_UP) {
        // A run of one up: the window-first walk is the one way an up goes.
        const PlacedUp one{contact, under};
        routeTouches(clients, scratch, &one, 1, noStageMark, &queued);
        return queued;
    }
    WindowPlace* place = nullptr;
    if (TouchClient* client =
            entryUnder(clients.touch, scratch.windowRects, under, os::Point{contact.x, contact.y}, place)) {
        bool marked = false;
        queued = deliverTouch(scratch, *client, *place, contact, marked) ? 1 : 0;
    }
    return queued;
}
