// What the library keeps for each registered window: its queue of touch
// records, or its gesture state (open gestures, queued events, the tracks of
// the contacts over it), and how far a queue may grow. The client tables
// (clients/client_tables.h) hold them; routing fills them for each report.
#pragma once

#include "platform/os.h"
#include "qxtouch.h"
#include "support/fifo.h"
#include "support/flat_map.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

// How far a client window's queue may grow. A window that never fetches (a
// hung application, one that counted once and forgot) would otherwise take
// every record of every report until the process runs out of memory.
//
// Past the limit only records that continue a contact or a gesture are
// refused: a down or a begin still queued keeps the promise that its up or
// end follows, so a client that catches up sees whole strokes with a gap in
// the middle rather than contacts that never end. Twice the limit is the
// hard bound.
constexpr std::size_t queueLimit = QXTOUCH_QUEUE_LIMIT;

// Whether a queue holding `queued` records takes `count` more, of the kind
// that only continues (a move, an update) or of the kind that opens or
// closes (a down, an up, a begin, an end).
constexpr bool queueTakes(std::size_t queued, std::size_t count, bool continuing) noexcept {
    return queued + count <= (continuing ? queueLimit : 2 * queueLimit);
}

struct TouchClient {
    TQXFifo<TouchPoint> queue;  // oldest first; bounded by queueLimit

    // Empty again in a way that cannot fail, so that re-registering cannot
    // fail halfway.
    void clear() noexcept { queue.clear(); }
};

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
    TQXFifo<GestureEvent> queue;        // oldest first; bounded by queueLimit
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

using TouchClientTable = TQXFlatMap<os::WindowHandle, TouchClient>;
using GestureClientTable = TQXFlatMap<os::WindowHandle, GestureClient>;

// Both tables, ordered by window handle (its unsigned value): a window is
// registered for touches exactly while it has an entry in `touch`, for
// gestures while it has one in `gesture`.
struct ClientEntries {
    TouchClientTable touch;
    GestureClientTable gesture;
};

// A table grows by moving its entries; a move that could throw would leave
// a registration half done.
static_assert(std::is_nothrow_move_constructible<TouchClient>::value, "entries move without throwing");
static_assert(std::is_nothrow_move_constructible<GestureClient>::value, "entries move without throwing");
