#include "routing/gesture_tracks.h"

#include <limits>
#include <utility>

namespace {

const ContactKey& keyOf(const ContactKey& key) noexcept { return key; }
template <class Value>
const ContactKey& keyOf(const std::pair<const ContactKey, Value>& entry) noexcept {
    return entry.first;
}

// Erases the keys of `device` from a set or map ordered by ContactKey.
template <class Keyed>
void eraseDevice(Keyed& keyed, std::uint32_t device) noexcept {
    const auto first = keyed.lower_bound(ContactKey{device, std::numeric_limits<std::int32_t>::min()});
    auto last = first;
    while (last != keyed.end() && keyOf(*last).device == device) ++last;
    keyed.erase(first, last);
}

}  // namespace

void forgetStrokesOf(ClientEntries& clients, std::uint32_t device) noexcept {
    for (auto& entry : clients.gesture) {
        GestureClient& client = entry.second;
        eraseDevice(client.tracks, device);
        eraseDevice(client.openGestures, device);
    }
}

void noteGrownTrack(GrownTracks& grown, os::WindowHandle window, ContactKey stroke) noexcept {
    if (grown.everyTrack) {
        return;
    }
    try {
        // Written in place: a note made beside the table and copied in is
        // read back before its writes have gone out.
        GrownTrack& note = grown.noted.emplace_back();
        note.window = window;
        note.stroke = stroke;
    } catch (...) {
        grown.everyTrack = true;
    }
}

std::size_t trackGestureContact(ClientEntries& clients, ReportScratch& scratch, const TouchPoint& contact,
                                os::WindowHandle under) {
    const os::Point point{contact.x, contact.y};
    std::size_t took = 0;
    if (contact.state == TOUCH_UP) {
        // A run of one up: the window-first walk is the one way an up goes.
        const PlacedUp one{contact, under};
        trackGestureContacts(clients, scratch, &one, 1, noStageMark, &took);
        return took;
    }
    WindowPlace* place = nullptr;
    if (GestureClient* client = entryUnder(clients.gesture, scratch.windowRects, under, point, place)) {
        took = appendSample(scratch, *client, *place, contact, StrokeInWindow{}) ? 1 : 0;
    }
    return took;
}
