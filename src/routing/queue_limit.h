// How far a client window's queue may grow. A window that never fetches (a
// hung application, one that counted once and forgot) would otherwise take
// every record of every report until the process runs out of memory.
//
// Past the limit only records that continue a contact or a gesture are
// refused: a down or a begin still queued keeps the promise that its up or
// end follows, so a client that catches up sees whole strokes with a gap in
// the middle rather than contacts that never end. Twice the limit is the
// hard bound.
#pragma once

#include "qxtouch.h"

#include <cstddef>

constexpr std::size_t queueLimit = QXTOUCH_QUEUE_LIMIT;

// Whether a queue holding `queued` records takes `count` more, of the kind
// that only continues (a move, an update) or of the kind that opens or
// closes (a down, an up, a begin, an end).
constexpr bool queueTakes(std::size_t queued, std::size_t count, bool continuing) noexcept {
    return queued + count <= (continuing ? queueLimit : 2 * queueLimit);
}
