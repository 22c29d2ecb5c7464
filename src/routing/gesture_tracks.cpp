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

bool strokeOpenIn(const GestureClient& client, const ContactKey& stroke) {
    const auto track = client.tracks.find(stroke);
    return (track != client.tracks.end() && !track->second.empty()) || client.openGestures.count(stroke) != 0;
}

// When memory runs out the sample is dropped and counted with the report's
// other lost records; the track keeps what it had. The track is noted as
// grown before the sample goes in: a note for a sample then dropped costs
// only a look at a track with nothing to classify. Where the client area
// cannot be placed, as for a window whose rectangle cannot be read, only the
// up of a stroke open there is taken, at 0, 0, so that the stroke still ends.
bool appendSample(ReportScratch& scratch, GestureClient& client, WindowPlace& place, const TouchPoint& contact,
                  bool open) noexcept {
    TouchPoint sample{};
    if (!place.inClientCoordinates(contact, sample) && !(contact.state == TOUCH_UP && open)) {
        return false;
    }
    noteGrownTrack(scratch.grownTracks, place.window, contactKeyOf(contact));
    try {
        ContactTrack& track = client.tracks[contactKeyOf(contact)];
        if ((contact.state & TOUCH_DOWN) != 0) {
            track.clear();  // keeps the storage
        }
        track.push_back(sample);
        return true;
    } catch (...) {
        ++scratch.droppedRecords;
        return false;
    }
}

void forgetStrokesOf(ClientEntries& clients, std::uint32_t device) noexcept {
    for (auto& entry : clients.gesture) {
        GestureClient& client = entry.second;
        eraseDevice(client.tracks, device);
        eraseDevice(client.openGestures, device);
    }
}

void noteGrownTrack(GrownTracks& grown, os::WindowHandle window, const ContactKey& stroke) noexcept {
    if (grown.everyTrack) {
        return;
    }
    try {
        grown.noted.push_back(GrownTrack{window, stroke});
    } catch (...) {
        grown.everyTrack = true;
    }
}

std::size_t trackGestureContact(ClientEntries& clients, ReportScratch& scratch, const TouchPoint& contact,
                                os::WindowHandle under) {
    const os::Point point{contact.x, contact.y};
    std::size_t took = 0;
    if (contact.state == TOUCH_UP) {
        for (auto& [window, client] : clients.gesture) {
            const bool open = strokeOpenIn(client, contactKeyOf(contact));
            if (window != under && !open) {
                continue;  // neither under the point nor holding its stroke
            }
            WindowPlace& place = scratch.windowRects.of(window);
            if ((open || liesOver(window, place.rect, under, point)) &&
                appendSample(scratch, client, place, contact, open)) {
                ++took;
            }
        }
        return took;
    }
    WindowPlace* place = nullptr;
    if (GestureClient* client = entryUnder(clients.gesture, scratch.windowRects, under, point, place)) {
        took = appendSample(scratch, *client, *place, contact, false) ? 1 : 0;
    }
    return took;
}
