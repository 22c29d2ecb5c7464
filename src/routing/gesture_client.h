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

struct GestureClient {
    std::set<std::int32_t> openGestures;  // ids with a begin queued and no end yet
    TQXFifo<GestureEvent> queue;          // oldest first; no length limit
    // By contact id. A classified track is emptied rather than erased, so
    // that the contact's next samples reuse its storage; an empty track
    // holds nothing to classify.
    std::map<std::int32_t, ContactTrack> tracks;

    void clear() noexcept {
        openGestures.clear();
        queue.clear();
        tracks.clear();
    }
};
