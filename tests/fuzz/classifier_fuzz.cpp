// libFuzzer target: the stroke classifier on any track. The first byte picks
// the diagonal's direction; every 12 bytes after it are one sample (x, y,
// tick, little-endian), so lengths, coordinates and ticks are all arbitrary.
// The classification with and without reasoning must agree with each other
// and with the reasoning's steps.
#include "routing/stroke_classifier.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>

namespace {

// Traps, so that libFuzzer keeps the input, after naming the line that failed.
void check(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    __builtin_trap();
}

std::uint32_t read32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Stays in the value when the classifier leaves it untouched: no speed is negative.
constexpr float untouched = -1.0f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    ++data;
    --size;

    ContactTrack track;
    for (; size >= 12; data += 12, size -= 12) {
        TouchPoint point{};
        point.x = static_cast<std::int32_t>(read32(data));
        point.y = static_cast<std::int32_t>(read32(data + 4));
        point.tick = read32(data + 8);
        point.contactId = 1;
        point.state = TOUCH_MOVE;
        track.push_back(point);
    }

    float plain = untouched;
    const std::int32_t code = classifyStroke(track, plain);
    check(code >= GESTURE_IN_PLACE && code <= GESTURE_DOWN_LEFT);
    check(plain == untouched || (std::isfinite(plain) && plain >= 0.0f));

    float reasoned = untouched;
    StrokeReasoning reasoning;
    check(classifyStroke(track, reasoned, &reasoning) == code);
    check(std::memcmp(&plain, &reasoned, sizeof plain) == 0);

    if (track.empty()) {
        check(code == GESTURE_IN_PLACE);
        check(plain == untouched);
        return 0;
    }
    const TouchPoint& first = track.front();
    const TouchPoint& last = track.back();
    check(reasoning.dx == std::int64_t{first.x} - std::int64_t{last.x});
    check(reasoning.dy == std::int64_t{first.y} - std::int64_t{last.y});
    check(reasoning.duration == last.tick - first.tick);
    check(reasoning.diagonal == (code >= GESTURE_UP_RIGHT));
    check((reasoning.speedBasis == SpeedBasis::leftUntouched) == (plain == untouched));
    const double adx = std::fabs(static_cast<double>(reasoning.dx));
    const double ady = std::fabs(static_cast<double>(reasoning.dy));
    if (reasoning.speedBasis != SpeedBasis::leftUntouched) {
        check(reasoning.speed == plain);
        // Pixels per millisecond over the distance the code's axis names.
        switch (reasoning.speedBasis) {
        case SpeedBasis::horizontal:
            check(code == GESTURE_IN_PLACE || code == GESTURE_LEFT || code == GESTURE_RIGHT);
            check(reasoning.distance == adx);
            break;
        case SpeedBasis::vertical:
            check(code == GESTURE_UP || code == GESTURE_DOWN);
            check(reasoning.distance == ady);
            break;
        case SpeedBasis::both:
            check(reasoning.distance == adx + ady);
            break;
        case SpeedBasis::leftUntouched:
            break;
        }
        if (reasoning.duration == 0) {
            check(plain == 0.0f);
        } else {
            check(plain == static_cast<float>(reasoning.distance / static_cast<double>(reasoning.duration)));
        }
    } else {
        check(code == GESTURE_IN_PLACE);
        check(reasoning.strayedAt < track.size());
    }
    if (code == GESTURE_IN_PLACE) check(reasoning.strayedAt <= track.size());
    check((reasoning.speedBasis == SpeedBasis::both) == reasoning.diagonal);
    if (reasoning.diagonal) {
        check(reasoning.chord.below + reasoning.chord.onOrAbove <= track.size());
        check(reasoning.ratioTest != RatioTest::none);
    }
    if (reasoning.ratioTest != RatioTest::none) {
        check(std::isfinite(reasoning.ratio) && reasoning.ratio >= 1.0);
        check(reasoning.ratioAboveSeven == (reasoning.ratio > 7.0));
    }

    // The diagonal classifier on its own, whatever the track: exactly one of
    // up and down, either way across.
    const bool up = (flags & 1) != 0;
    const bool right = (flags & 2) != 0;
    ChordCount count;
    const std::int32_t diagonal = classifyDiagonal(track, up, !up, right, &count);
    check(diagonal >= GESTURE_UP_RIGHT && diagonal <= GESTURE_DOWN_LEFT);
    check(count.below + count.onOrAbove <= track.size());
    check(classifyDiagonal(track, up, !up, right) == diagonal);
    return 0;
}
