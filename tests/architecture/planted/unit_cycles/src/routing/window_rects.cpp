#include "routing/window_rects.h"

#include "routing/window_hit.h"
