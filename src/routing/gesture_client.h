// A window registered for gestures: its open gestures, queued events and the
// sample tracks of the contacts over it.
#pragma once

#include "qxtouch.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

// Samples of one contact, oldest first, in the window's client coordinates.
using ContactTrack = std::vector<TouchPoint>;

struct GestureClient {
    std::set<std::int32_t> openGestures;            // ids with a begin queued and no end yet
    std::deque<GestureEvent> queue;                 // oldest first; no length limit
    std::map<std::int32_t, ContactTrack> tracks;    // by contact id

    void clear() noexcept {
        openGestures.clear();
        queue.clear();
        tracks.clear();
    }
};
