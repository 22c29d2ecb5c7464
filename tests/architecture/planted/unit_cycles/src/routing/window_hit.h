// Two units that include each other: the hit test's header takes the
// rectangles' header, whose source takes the hit test's.
#pragma once

#include "routing/window_rects.h"
