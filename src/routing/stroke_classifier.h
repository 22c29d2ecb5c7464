// Classifying one stroke: the gesture code of a track of samples, and its
// speed. Pure: nothing here knows the client tables or calls the platform.
#pragma once

#include "clients/client_entries.h"

#include <cstddef>
#include <cstdint>

// How the samples of a diagonal lie against the chord from the first sample
// to the last.
struct ChordCount {
    std::size_t below = 0;
    std::size_t onOrAbove = 0;
};

// Which of the two ratios of the distances was held against 7; only a
// stroke that moved more than 10 pixels on both axes has one.
enum class RatioTest {
    none,
    verticalOverHorizontal,  // ady / adx, when ady >= adx
    horizontalOverVertical,  // adx / ady, when ady < adx
};

// Which distance the speed was divided from.
enum class SpeedBasis {
    horizontal,     // adx: a horizontal stroke, or an in-place one
    vertical,       // ady
    both,           // adx + ady: a diagonal
    leftUntouched,  // an in-place stroke that strayed: value as the caller set it
};

#ifdef QXTOUCH_TOOL_SERVICES

// The steps of one classification, for a reader that wants to see why a
// stroke got its code. The samples themselves are the caller's track. Filled
// by the classifier as it goes, so it cannot disagree with the result. Only
// the tools' build of the core (QXTOUCH_TOOL_SERVICES) keeps it.
struct StrokeReasoning {
    std::int64_t dx = 0;  // first minus last: positive when moved left
    std::int64_t dy = 0;  // first minus last: positive when moved up
    RatioTest ratioTest = RatioTest::none;
    double ratio = 0.0;
    bool ratioAboveSeven = false;
    bool diagonal = false;
    ChordCount chord;  // diagonals only
    // In place: the first sample farther than 10 pixels from the first on
    // either axis, or the track's size when none strayed.
    std::size_t strayedAt = 0;
    std::uint32_t duration = 0;  // milliseconds, modulo 2^32
    SpeedBasis speedBasis = SpeedBasis::horizontal;
    double distance = 0.0;  // the numerator of the speed
    float speed = 0.0f;     // what was stored in the value, unless left untouched
};

#endif

// The code (GESTURE_IN_PLACE ... GESTURE_DOWN_LEFT) of a non-empty track,
// from the movement between its first and last sample. Sets `value` to the
// speed in client pixels per millisecond, except for an in-place stroke that
// wandered more than 10 pixels away, where it is left as it was (callers
// start it at 0.0). A track whose first and last samples share a tick has
// speed 0.0. An empty track is in place and leaves `value` as it was.
// `reasoning`, when given, receives the steps that led there; the DLL's
// build has no way to ask.
#ifdef QXTOUCH_TOOL_SERVICES
std::int32_t classifyStroke(const ContactTrack& track, float& value, StrokeReasoning* reasoning = nullptr);
#else
std::int32_t classifyStroke(const ContactTrack& track, float& value);
#endif

// The diagonal code (6 ... 13) of a track that moved more than 10 pixels on
// both axes: by its direction, and by whether most of its samples lie below
// the chord from its first to its last sample. Exactly one of `up` and
// `down` is set. A track whose ends share their x has no chord to lie below.
// `count`, when given, receives how the samples lie.
std::int32_t classifyDiagonal(const ContactTrack& track, bool up, bool down, bool right, ChordCount* count = nullptr);
