// A window registered for gestures: its open gestures, queued events and the
// sample tracks of the contacts over it.
#pragma once

#include "qxtouch.h"
#include "support/fifo.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

// Samples of one contact, oldest first, in the window's client coordinates.
using ContactTrack = std::vector<TouchPoint>;

// Which stroke a sample belongs to. A contact id is unique only among the
// contacts of one digitizer, so two touch screens over one window each have
// a contact 1 of their own. Ordered by device handle (its unsigned value),
// then contact id: the order in which a window's tracks are classified.
struct ContactKey {
    std::uint32_t device;  // TouchPoint::device
    std::int32_t contactId;

    friend bool operator<(const ContactKey& a, const ContactKey& b) noexcept {
        return a.device != b.device ? a.device < b.device : a.contactId < b.contactId;
    }
    friend bool operator==(const ContactKey& a, const ContactKey& b) noexcept {
        return a.device == b.device && a.contactId == b.contactId;
    }
    friend bool operator!=(const ContactKey& a, const ContactKey& b) noexcept { return !(a == b); }
};

inline ContactKey contactKeyOf(const TouchPoint& contact) noexcept {
    return ContactKey{contact.device, contact.contactId};
}

struct GestureClient {
    std::set<ContactKey> openGestures;  // contacts with a begin queued and no end yet
    TQXFifo<GestureEvent> queue;        // oldest first; bounded as routing/queue_limit.h says
    // A classified track is emptied rather than erased, so that the
    // contact's next samples reuse its storage; an empty track holds nothing
    // to classify.
    std::map<ContactKey, ContactTrack> tracks;

    void clear() noexcept {
        openGestures.clear();
        queue.clear();
        tracks.clear();
    }
};
