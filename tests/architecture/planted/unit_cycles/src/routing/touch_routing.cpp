// Takes units of both circles and is on neither.
#include "routing/window_hit.h"
#include "support/fifo.h"
