#include "routing/stroke_classifier.h"

#include "qxtouch.h"

#include <algorithm>

namespace {

// Pixels of net movement that still count as none on an axis: finger jitter.
constexpr std::int64_t stillRange = 10;
// How many times the longer axis must outrun the shorter for the stroke to
// count as straight along it.
constexpr double dominance = 7.0;

std::int64_t magnitude(std::int64_t value) noexcept { return value < 0 ? -value : value; }

// Distances are differences of 32-bit coordinates, below 2^32 in magnitude,
// so the product of two of them fits 64 unsigned bits, though not 64 signed.
std::uint64_t unsignedMagnitude(std::int64_t value) noexcept { return static_cast<std::uint64_t>(magnitude(value)); }

// The chord's y at the sample's x, taken relative to the first sample and
// truncated toward zero, against the sample's own y. The product and the
// quotient are formed as sign and magnitude, which no coordinates can
// overflow; where 32-bit arithmetic would not overflow the answer is the same.
bool liesBelowChord(const TouchPoint& sample, const TouchPoint& first, const TouchPoint& last) noexcept {
    const std::int64_t across = std::int64_t{sample.x} - first.x;
    const std::int64_t rise = std::int64_t{first.y} - last.y;
    const std::int64_t run = std::int64_t{first.x} - last.x;  // never 0 here
    const std::uint64_t quotient = unsignedMagnitude(across) * unsignedMagnitude(rise) / unsignedMagnitude(run);
    const bool negative = ((across < 0) != (rise < 0)) != (run < 0);
    // The sample lies within 2^32 of the first sample's y, so a chord offset
    // beyond 2^33 decides by its sign alone, and clamping it there keeps the
    // comparison in signed 64 bits.
    constexpr std::uint64_t reach = std::uint64_t{1} << 33;
    const auto offset = static_cast<std::int64_t>(std::min(quotient, reach));
    return std::int64_t{sample.y} - first.y > (negative ? -offset : offset);
}

// Samples that share a tick (an end event whose slice is the up sample
// alone, or a burst within one millisecond) have no duration to divide by;
// a client would otherwise be handed infinity, or NaN for no movement.
float speedOver(double distance, std::uint32_t duration) noexcept {
    if (duration == 0) {
        return 0.0f;
    }
    return static_cast<float>(distance / static_cast<double>(duration));
}

// Where a classification writes down its steps. The rules below are written
// once, against these notes: the tools' build takes them into the caller's
// StrokeReasoning when it asked for one, and the DLL's build has only the
// notes that keep nothing, so it compiles to the decisions alone.
#ifdef QXTOUCH_TOOL_SERVICES
class CQXStrokeSteps {
public:
    explicit CQXStrokeSteps(StrokeReasoning* reasoning) noexcept : reasoning_(reasoning) {}

    void empty() noexcept {
        if (reasoning_ != nullptr) {
            *reasoning_ = StrokeReasoning{};
            reasoning_->speedBasis = SpeedBasis::leftUntouched;
        }
    }
    void moved(std::int64_t dx, std::int64_t dy, std::uint32_t duration) noexcept {
        if (reasoning_ != nullptr) {
            *reasoning_ = StrokeReasoning{};
            reasoning_->dx = dx;
            reasoning_->dy = dy;
            reasoning_->duration = duration;
        }
    }
    void ratio(bool tall, double ratio, bool dominant) noexcept {
        if (reasoning_ != nullptr) {
            reasoning_->ratioTest = tall ? RatioTest::verticalOverHorizontal : RatioTest::horizontalOverVertical;
            reasoning_->ratio = ratio;
            reasoning_->ratioAboveSeven = dominant;
        }
    }
    // Where the diagonal's chord count goes, or null.
    ChordCount* diagonal() noexcept {
        if (reasoning_ == nullptr) {
            return nullptr;
        }
        reasoning_->diagonal = true;
        return &reasoning_->chord;
    }
    void speed(SpeedBasis basis, std::int64_t distance, float value) noexcept {
        if (reasoning_ != nullptr) {
            reasoning_->speedBasis = basis;
            reasoning_->distance = static_cast<double>(distance);
            reasoning_->speed = value;
        }
    }
    void strayedAt(std::size_t index) noexcept {
        if (reasoning_ != nullptr) {
            reasoning_->strayedAt = index;
        }
    }
    void leftUntouched(float value) noexcept {
        if (reasoning_ != nullptr) {
            reasoning_->speedBasis = SpeedBasis::leftUntouched;
            reasoning_->speed = value;
        }
    }

private:
    StrokeReasoning* const reasoning_;
};
#else
class CQXStrokeSteps {
public:
    void empty() noexcept {}
    void moved(std::int64_t, std::int64_t, std::uint32_t) noexcept {}
    void ratio(bool, double, bool) noexcept {}
    ChordCount* diagonal() noexcept { return nullptr; }
    void speed(SpeedBasis, std::int64_t, float) noexcept {}
    void strayedAt(std::size_t) noexcept {}
    void leftUntouched(float) noexcept {}
};
#endif

void storeSpeed(float& value, SpeedBasis basis, std::int64_t distance, std::uint32_t duration,
                CQXStrokeSteps& steps) noexcept {
    value = speedOver(static_cast<double>(distance), duration);
    steps.speed(basis, distance, value);
}

std::int32_t classify(const ContactTrack& track, float& value, CQXStrokeSteps steps) {
    if (track.empty()) {
        steps.empty();
        return GESTURE_IN_PLACE;
    }
    const TouchPoint& first = track.front();
    const TouchPoint& last = track.back();
    const std::int64_t dx = std::int64_t{first.x} - last.x;
    const std::int64_t dy = std::int64_t{first.y} - last.y;
    const std::int64_t adx = magnitude(dx);
    const std::int64_t ady = magnitude(dy);
    const std::uint32_t duration = last.tick - first.tick;  // wraps with the tick counter
    steps.moved(dx, dy, duration);

    const bool horizontal = adx > stillRange;
    bool left = horizontal && dx > 0;
    bool right = horizontal && dx < 0;
    const bool vertical = ady > stillRange;
    const bool up = vertical && dy > 0;
    const bool down = vertical && dy < 0;

    if (vertical) {
        if (horizontal) {
            const bool tall = ady >= adx;
            const double ratio = tall ? static_cast<double>(ady) / static_cast<double>(adx)
                                      : static_cast<double>(adx) / static_cast<double>(ady);
            const bool dominant = ratio > dominance;
            steps.ratio(tall, ratio, dominant);
            if (dominant && tall) {
                left = false;
                right = false;
            } else if (dominant) {
                storeSpeed(value, SpeedBasis::horizontal, adx, duration, steps);
                return right ? GESTURE_RIGHT : GESTURE_LEFT;
            }
        }
        if (left || right) {
            const std::int32_t code = classifyDiagonal(track, up, down, right, steps.diagonal());
            storeSpeed(value, SpeedBasis::both, adx + ady, duration, steps);
            return code;
        }
        storeSpeed(value, SpeedBasis::vertical, ady, duration, steps);
        return up ? GESTURE_UP : GESTURE_DOWN;
    }
    if (horizontal) {
        storeSpeed(value, SpeedBasis::horizontal, adx, duration, steps);
        return right ? GESTURE_RIGHT : GESTURE_LEFT;
    }

    // A stroke that went somewhere and came back is no tap: it keeps no speed.
    const auto strayed = std::find_if(track.begin(), track.end(), [&first](const TouchPoint& sample) {
        return magnitude(std::int64_t{first.x} - sample.x) > stillRange ||
               magnitude(std::int64_t{first.y} - sample.y) > stillRange;
    });
    steps.strayedAt(static_cast<std::size_t>(strayed - track.begin()));
    if (strayed != track.end()) {
        steps.leftUntouched(value);
        return GESTURE_IN_PLACE;
    }
    storeSpeed(value, SpeedBasis::horizontal, adx, duration, steps);
    return GESTURE_IN_PLACE;
}

}  // namespace

#ifdef QXTOUCH_TOOL_SERVICES
std::int32_t classifyStroke(const ContactTrack& track, float& value, StrokeReasoning* reasoning) {
    return classify(track, value, CQXStrokeSteps(reasoning));
}
#else
std::int32_t classifyStroke(const ContactTrack& track, float& value) {
    return classify(track, value, CQXStrokeSteps());
}
#endif

std::int32_t classifyDiagonal(const ContactTrack& track, bool up, bool down, bool right, ChordCount* count) {
    ChordCount tally;
    if (!track.empty()) {
        const TouchPoint& first = track.front();
        const TouchPoint& last = track.back();
        if (first.x == last.x) {
            tally.onOrAbove = track.size();
        } else {
            for (const TouchPoint& sample : track) {
                if (liesBelowChord(sample, first, last)) {
                    ++tally.below;
                } else {
                    ++tally.onOrAbove;
                }
            }
        }
    }
    if (count != nullptr) {
        *count = tally;
    }
    // A tie is not mostly below.
    const bool mostlyBelow = tally.below > tally.onOrAbove;
    static_cast<void>(down);  // exactly one of up and down is set: up alone decides
    if (up) {
        if (right) {
            return mostlyBelow ? GESTURE_UP_RIGHT_BELOW : GESTURE_UP_RIGHT;
        }
        return mostlyBelow ? GESTURE_UP_LEFT_BELOW : GESTURE_UP_LEFT;
    }
    if (right) {
        return mostlyBelow ? GESTURE_DOWN_RIGHT_BELOW : GESTURE_DOWN_RIGHT;
    }
    return mostlyBelow ? GESTURE_DOWN_LEFT_BELOW : GESTURE_DOWN_LEFT;
}
