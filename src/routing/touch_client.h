// A window registered for touches.
#pragma once

#include "qxtouch.h"
#include "support/fifo.h"

struct TouchClient {
    TQXFifo<TouchPoint> queue;  // oldest first; bounded as routing/queue_limit.h says

    // Empty again in a way that cannot fail, so that re-registering cannot
    // fail halfway.
    void clear() noexcept { queue.clear(); }
};
