// A window registered for touches.
#pragma once

#include "qxtouch.h"

#include <deque>

struct TouchClient {
    std::deque<TouchPoint> queue;  // oldest first; no length limit

    // Empty again without allocating, so that re-registering cannot fail
    // halfway.
    void clear() noexcept { queue.clear(); }
};
