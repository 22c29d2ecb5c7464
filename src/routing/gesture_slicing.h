// Turning the tracks of gesture windows into gesture events.
#pragma once

#include "core/touch_manager.h"
#include "qxtouch.h"
#include "routing/stroke_classifier.h"

#include <cstddef>
#include <cstdint>

// Of the tracks noted in the manager's grownTracks (those that took a
// sample since the last pass: no other can have changed), or of all tracks
// when a note could not be stored, classifies every one that ended with an
// up or holds 26 samples or more, queues its begin, update or end events,
// empties it, and marks its window for a QXM_GESTUREDATA; then empties the
// notes. Runs once after every report, in the same hold of the manager's
// lock as the report's routing and tracking; the caller holds it.
void classifyGestures(CQXTouchManager& manager);
