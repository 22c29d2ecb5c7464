// Classifying one stroke: the gesture code of a track of samples, and its
// speed. Pure: nothing here knows the manager or calls the platform.
#pragma once

#include "routing/gesture_client.h"

#include <cstdint>

// The code (GESTURE_IN_PLACE ... GESTURE_DOWN_LEFT) of a non-empty track,
// from the movement between its first and last sample. Sets `value` to the
// speed in client pixels per millisecond, except for an in-place stroke that
// wandered more than 10 pixels away, where it is left as it was (callers
// start it at 0.0). A track whose first and last samples share a tick has
// speed 0.0.
std::int32_t classifyStroke(const ContactTrack& track, float& value);

// The diagonal code (6 ... 13) of a track that moved more than 10 pixels on
// both axes: by its direction, and by whether most of its samples lie below
// the chord from its first to its last sample. Exactly one of `up` and
// `down` is set.
std::int32_t classifyDiagonal(const ContactTrack& track, bool up, bool down, bool right);
