// Delivering decoded contacts to the windows registered for touches.
#pragma once

#include "clients/client_entries.h"
#include "qxtouch.h"
#include "routing/report_scratch.h"
#include "routing/window_geometry.h"

#include <cstddef>

// `contact` is in virtual-screen coordinates; `under` is windowUnderPoint of
// its position. A down or a move is queued for the registered window under
// the point, if any; an up for every registered touch window, so that no
// window is left with a contact that never ends. Each record carries the
// receiving window's clamped client coordinates, and the window is marked
// for a QXM_TOUCHDATA after the report. Runs inside the client tables'
// publishReport. Returns how many windows queued a record of it.
std::size_t routeTouch(ClientEntries& clients, ReportScratch& scratch, const TouchPoint& contact,
                       os::WindowHandle under);

// Queues the contact for the window of `place` in its clamped client
// coordinates and marks the window, as routeTouch does for each window it
// reaches. When memory runs out, or the window's queue is full, the record
// is dropped, and a window is marked exactly when it has a new record. A
// window whose client area cannot be placed is treated like one whose
// rectangle cannot be read: a down or a move does not reach it, an up
// reaches it at 0, 0. True when the record was queued. `marked` is true
// when the window is marked already (a record of this report went in
// before), and is set once one goes in: a run of ups then marks each window
// once, not once per record. Inline: an up is delivered to every touch
// window.
inline bool deliverTouch(ReportScratch& scratch, TouchClient& client, WindowPlace& place, const TouchPoint& contact,
                         bool& marked) noexcept {
    os::Point at{};
    if (!place.clientPoint(os::Point{contact.x, contact.y}, at) && contact.state != TOUCH_UP) {
        return false;
    }
    const os::WindowHandle window = place.window;
    if (!queueTakes(client.queue.size(), 1, contact.state == TOUCH_MOVE)) {
        if (!scratch.queueDrops.note(window)) {
            ++scratch.droppedRecords;
        }
        return false;
    }
    bool markedHere = false;
    try {
        if (!marked) {
            markedHere = scratch.touchNotifySet.insert(window);
        }
        WindowPlace::writeRecord(contact, at, client.queue.append());
        marked = true;
        return true;
    } catch (...) {
        if (markedHere) {
            scratch.touchNotifySet.erase(window);
        }
        ++scratch.droppedRecords;
        return false;
    }
}

// The report's contacts in their order, each routed as routeTouch routes it,
// with `placed[i].contact` and `placed[i].under`. A run of ups goes window
// after window: each touch window is looked up once for the run and takes
// the run's ups in their order, so that the cost grows with the windows plus
// the records, not with their product's look-ups. `mark(i)` is alive while
// contact i is delivered (the report's stage marks); `queued[i]` gets how
// many windows queued a record of contact i.
template <class Placed, class Mark>
void routeTouches(ClientEntries& clients, ReportScratch& scratch, const Placed* placed, std::size_t count,
                  const Mark& mark, std::size_t* queued) {
    for (std::size_t first = 0; first < count;) {
        const std::size_t last = endOfUps(placed, first, count);
        if (last == first) {
            [[maybe_unused]] const auto marked = mark(first);
            queued[first] = routeTouch(clients, scratch, placed[first].contact, placed[first].under);
            ++first;
            continue;
        }
        for (std::size_t i = first; i < last; ++i) queued[i] = 0;
        for (auto& entry : clients.touch) {
            WindowPlace* place = nullptr;
            bool marked = false;
            for (std::size_t i = first; i < last; ++i) {
                [[maybe_unused]] const auto stage = mark(i);
                if (place == nullptr) place = &scratch.windowRects.of(entry.first);
                queued[i] += deliverTouch(scratch, entry.second, *place, placed[i].contact, marked) ? 1 : 0;
            }
        }
        first = last;
    }
}
