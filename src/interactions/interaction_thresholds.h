// The limits that tell a tap from a touch that lingered or wandered, a
// double tap from two taps, and a hold from a touch that was let go.
#pragma once

#include <cstdint>

// Milliseconds and screen pixels, each 1 to 60,000. A contact keeps the
// thresholds in force at its down, so that a change never turns a touch
// already under way into something else halfway.
struct InteractionThresholds {
    std::uint32_t tapMs = 250;        // most time from a tap's down to its up
    std::uint32_t strayPx = 10;       // most distance, in x and in y, a contact keeps from its down
    std::uint32_t doubleTapMs = 400;  // most time from a tap's up to the next tap's down
    std::uint32_t doubleTapPx = 20;   // most distance, in x and in y, between the two downs
    std::uint32_t holdMs = 800;       // time down, alone and in place, before a hold
};
