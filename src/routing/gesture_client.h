// A window registered for gestures: its open gestures, queued events and the
// sample tracks of the contacts over it.
#pragma once

#include "platform/os.h"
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

// A track that took a sample in the report in hand. Only such a track can
// have ended or reached a slice's length since the last classification, so
// only these are classified. Ordered by window, then stroke: the order of
// the gesture windows and of their tracks.
struct GrownTrack {
    os::WindowHandle window;
    ContactKey stroke;

    friend bool operator<(const GrownTrack& a, const GrownTrack& b) noexcept {
        return a.window != b.window ? a.window < b.window : a.stroke < b.stroke;
    }
    friend bool operator==(const GrownTrack& a, const GrownTrack& b) noexcept {
        return a.window == b.window && a.stroke == b.stroke;
    }
};

// Filled while the report's contacts are tracked and emptied, storage kept,
// when they are classified; a track may stand in it more than once. A note
// that cannot be stored for lack of memory costs no sample: the pass then
// looks at every track, as if each had grown.
struct GrownTracks {
    std::vector<GrownTrack> noted;
    bool everyTrack = false;
};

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
