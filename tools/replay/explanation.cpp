/*
 * Turns the classifier's recorded reasoning for one slice into JSON: the samples, the figures of
 * each step and a sentence that puts them into words. explainSlice fills the object and calls why
 * for the sentence; both use movement and the name helpers, so figures and prose describe the
 * stroke alike. The decisions are read from the slice's reasoning and code, not taken again, so
 * the text follows what the classifier did. Nothing here keeps state between calls.
 */
#include "explanation.h"

#include "record_names.h"

#include <cstdio>
#include <string>

namespace replay {

namespace {

// Gives an empty string for `none`, which both callers rule out before they ask for a name.
const char* ratioTestName(RatioTest test) {
    switch (test) {
        case RatioTest::none: return "";
        case RatioTest::verticalOverHorizontal: return "|dy|/|dx|";
        case RatioTest::horizontalOverVertical: return "|dx|/|dy|";
    }
    return "";
}

const char* speedBasisName(SpeedBasis basis) {
    switch (basis) {
        case SpeedBasis::horizontal: return "|dx|";
        case SpeedBasis::vertical: return "|dy|";
        case SpeedBasis::both: return "|dx|+|dy|";
        case SpeedBasis::leftUntouched: return "none";
    }
    return "";
}

// Four significant digits, for the sentence only; the JSON fields keep the unrounded values. A
// ratio of 7.0001 reads "7" here and can still be called above 7, because that verdict comes from
// the stored flag.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// Widened to 64 bits so that the lowest 32-bit value can be negated: -2147483648 gives 2147483648.
std::int64_t magnitude(std::int64_t value) { return value < 0 ? -value : value; }

// Read off the code the classifier chose, not worked out again from the counts.
bool mostlyBelow(std::int32_t code) {
    return code == GESTURE_DOWN_RIGHT_BELOW || code == GESTURE_DOWN_LEFT_BELOW || code == GESTURE_UP_RIGHT_BELOW ||
           code == GESTURE_UP_LEFT_BELOW;
}

// "moved right 40 and down 12": dx and dy are first minus last.
std::string movement(const StrokeReasoning& r) {
    // Equal end points say nothing about the path between them, hence "ended where it began" and
    // not that the stroke stood still.
    if (r.dx == 0 && r.dy == 0) {
        return "ended where it began";
    }
    std::string text = "moved";
    if (r.dx != 0) {
        text += (r.dx < 0 ? " right " : " left ") + std::to_string(magnitude(r.dx));
    }
    if (r.dy != 0) {
        // The "and" appears only after a horizontal part: dx 0 with dy 12 gives "moved up 12".
        text += (r.dx != 0 ? " and" : "") + std::string(r.dy < 0 ? " down " : " up ") + std::to_string(magnitude(r.dy));
    }
    return text;
}

// The steps in a sentence, for a reader of the raw lines.
std::string why(const ObservedSlice& slice) {
    const StrokeReasoning& r = slice.reasoning;
    std::string text = std::string(gestureCodeName(slice.code)) + ": " + movement(r);
    if (r.ratioTest != RatioTest::none) {
        text += std::string("; ") + ratioTestName(r.ratioTest) + " = " + number(r.ratio) +
                (r.ratioAboveSeven ? " is above 7, so the stroke counts as straight"
                                   : " is not above 7, so the stroke is a diagonal");
    }
    // At most one of these clauses is added. A stroke that the ratio found straight gets none,
    // since the ratio clause has already said so.
    if (r.diagonal) {
        text += "; " + std::to_string(r.chord.below) + " of " + std::to_string(r.chord.below + r.chord.onOrAbove) +
                " samples lie below the chord from the first to the last, " + std::to_string(r.chord.onOrAbove) +
                " on or above it: " + (mostlyBelow(slice.code) ? "mostly below" : "not mostly below");
    } else if (slice.code == GESTURE_IN_PLACE) {
        // An index at or past the number of samples means that none strayed: with 5 samples, 2
        // names a sample and 5 does not.
        text += r.strayedAt < slice.samples.size() ? "; in place, but sample " + std::to_string(r.strayedAt) +
                                                         " strayed from the first, so the speed is left at 0"
                                                   : "; in place: no sample strayed from the first";
    } else if (r.ratioTest == RatioTest::none) {
        text += "; the other axis moved too little to count";
    }
    // The speed is the stored one, printed beside its inputs: a distance of 120 over 60 ms with a
    // stored speed of 2 reads "120 / 60 ms = 2".
    if (r.speedBasis != SpeedBasis::leftUntouched) {
        text += "; speed " + std::string(speedBasisName(r.speedBasis)) + " " + number(r.distance) + " / " +
                std::to_string(r.duration) + " ms = " + number(static_cast<double>(r.speed));
        if (r.duration == 0) {
            text += " (no duration to divide by)";
        }
    }
    return text;
}

}  // namespace

nlohmann::ordered_json explainSlice(const ObservedSlice& slice, const GestureEvent& event) {
    using nlohmann::ordered_json;
    const StrokeReasoning& r = slice.reasoning;
    ordered_json explain;
    ordered_json samples = ordered_json::array();
    for (const TouchPoint& sample : slice.samples) {
        samples.push_back(ordered_json::array({sample.x, sample.y, sample.tick, sample.state}));
    }
    explain["samples"] = std::move(samples);
    explain["dx"] = r.dx;
    explain["dy"] = r.dy;
    // First minus last reads backwards (a stroke to the right has a negative
    // dx), so the line says which way the stroke went next to the numbers.
    explain["direction"] = "dx and dy are the first sample minus the last; the stroke " + movement(r);
    if (r.ratioTest != RatioTest::none) {
        explain["ratio"] =
            ordered_json{{"test", ratioTestName(r.ratioTest)}, {"value", r.ratio}, {"aboveSeven", r.ratioAboveSeven}};
    } else {
        // A step that did not apply keeps its key with null, so every explanation has the same
        // keys in the same order.
        explain["ratio"] = nullptr;
    }
    if (r.diagonal) {
        explain["chord"] = ordered_json{
            {"below", r.chord.below}, {"onOrAbove", r.chord.onOrAbove}, {"mostlyBelow", mostlyBelow(slice.code)}};
    } else {
        explain["chord"] = nullptr;
    }
    // The same precedence as in the sentence, where a diagonal is described by its chord first.
    if (slice.code == GESTURE_IN_PLACE && !r.diagonal) {
        explain["strayedAt"] = r.strayedAt;
    } else {
        explain["strayedAt"] = nullptr;
    }
    explain["duration"] = r.duration;
    explain["speed"] = ordered_json{
        {"basis", speedBasisName(r.speedBasis)}, {"distance", r.distance}, {"value", static_cast<double>(r.speed)}};
    // A stroke that ended before its first event queues its begin with 0.0:
    // the speed belongs to the end.
    const bool ended = !slice.samples.empty() && (slice.samples.back().state & TOUCH_UP) != 0;
    // False only for the begin event of a slice that has ended; the end event of that slice, or a
    // begin while the contact is still down, gives true.
    explain["carriesSpeed"] = !(ended && event.phase == GESTURE_BEGIN);
    explain["why"] = why(slice);
    return explain;
}

}  // namespace replay
