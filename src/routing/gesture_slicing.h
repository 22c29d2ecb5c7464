// Turning the tracks of gesture windows into gesture events.
#pragma once

#include "core/touch_manager.h"
#include "qxtouch.h"
#include "routing/stroke_classifier.h"

#include <cstddef>
#include <cstdint>

// Classifies every track that ended with an up or holds 26 samples or more,
// queues its begin, update or end events, empties it, and marks its window
// for a QXM_GESTUREDATA. Runs once after every report; takes the manager's
// lock once.
void classifyGestures(CQXTouchManager& manager);
