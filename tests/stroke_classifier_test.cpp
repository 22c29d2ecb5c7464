// The classifier on its own: strokes written as lists of samples, their
// codes, speeds and the reasoning reported for them.
#include "routing/stroke_classifier.h"

#include "qxtouch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The distance between these two limits is 4294967295, which does not fit in 32 signed bits. Cases
// that use both ends therefore fail if a difference is taken in the coordinates' own type.
constexpr std::int32_t minCoordinate = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t maxCoordinate = std::numeric_limits<std::int32_t>::max();

// The parts of a touch point that differ between the samples of a test stroke; trackOf fills in
// the rest.
struct Sample {
    std::int32_t x;
    std::int32_t y;
    std::uint32_t tick;
};

// A down, moves and an up, as a track holds them.
ContactTrack trackOf(const std::vector<Sample>& samples) {
    ContactTrack track;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The test for the last sample comes first, so a list with a single sample becomes a lone
        // TOUCH_UP and not a TOUCH_DOWN. With three samples the states are down, move, up.
        const std::int32_t state = i + 1 == samples.size() ? TOUCH_UP : i == 0 ? TOUCH_DOWN : TOUCH_MOVE;
        track.push_back(TouchPoint{samples[i].x, samples[i].y, 0x10001u, 1, state, samples[i].tick});
    }
    return track;
}

// Gives the exact bit pattern of a float. A comparison with == could not tell 0.0 from -0.0, and
// reading the float through an integer pointer would be undefined behaviour, hence the copy.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct StrokeCase {
    const char* name;
    std::vector<Sample> samples;
    std::int32_t code;
    // Compared for exact equality, so it has to be the float that the division yields. Across the
    // full range the distance 4294967295 has no float of its own and rounds to 4294967296.0f; 40
    // pixels in 2147483648 ms give the tiny value in the Durations cases.
    float speed;
};

// Shared by the suites of this file: it works for any case type with a name member. The name is
// used as it stands, so it must be unique in its suite and consist of letters, digits and
// underscores.
template <typename Case>
std::string nameOf(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// Without this, a failing test would print the raw bytes of the case, vectors and pointers
// included.
void PrintTo(const StrokeCase& c, std::ostream* out) { *out << c.name; }

class ClassifyStrokeTest : public ::testing::TestWithParam<StrokeCase> {};

// A straight stroke is measured along its main axis and a diagonal by the sum of both axes. Up
// covers 40 pixels in 20 ms, which is 2.0; DownThenRight covers 50 + 50 pixels in 40 ms, which is
// 2.5.
TEST_P(ClassifyStrokeTest, GivesCodeAndSpeed) {
    const StrokeCase& c = GetParam();
    // The strokes that stray and come back expect 0.0 because classifyStroke does not write to
    // value for them, so this starting value is part of their expectation.
    float value = 0.0f;
    EXPECT_EQ(classifyStroke(trackOf(c.samples), value), c.code);
    EXPECT_EQ(value, c.speed);
    // Guards the strokes whose samples share one tick, where dividing by the duration would give
    // infinity or NaN.
    EXPECT_TRUE(std::isfinite(value));
}

// Every code once. The diagonals that bow below their chord leave it along
// one axis and then turn; the others follow it.
INSTANTIATE_TEST_SUITE_P(
    EveryCode, ClassifyStrokeTest,
    ::testing::Values(
        StrokeCase{"InPlace", {{100, 100, 1000}, {104, 98, 1005}, {105, 103, 1010}}, 1, 0.5f},
        StrokeCase{"Up", {{100, 100, 1000}, {101, 80, 1010}, {100, 60, 1020}}, 2, 2.0f},
        StrokeCase{"Down", {{100, 100, 1000}, {100, 140, 1020}}, 3, 2.0f},
        StrokeCase{"Right", {{100, 100, 1000}, {120, 101, 1010}, {140, 100, 1020}}, 4, 2.0f},
        StrokeCase{"Left", {{140, 100, 1000}, {100, 100, 1020}}, 5, 2.0f},
        StrokeCase{"UpRightAlongChord",
                   {{0, 100, 1000}, {10, 90, 1010}, {20, 80, 1020}, {30, 70, 1030}, {40, 60, 1040}, {50, 50, 1050}},
                   6,
                   2.0f},
        StrokeCase{"UpLeftAlongChord",
                   {{50, 100, 1000}, {40, 90, 1010}, {30, 80, 1020}, {20, 70, 1030}, {10, 60, 1040}, {0, 50, 1050}},
                   7,
                   2.0f},
        StrokeCase{"DownThenRight",
                   {{0, 0, 1000}, {0, 25, 1010}, {0, 50, 1020}, {25, 50, 1030}, {50, 50, 1040}},
                   8,
                   2.5f},
        StrokeCase{"DownThenLeft",
                   {{50, 0, 1000}, {50, 25, 1010}, {50, 50, 1020}, {25, 50, 1030}, {0, 50, 1040}},
                   9,
                   2.5f},
        StrokeCase{"RightThenUp",
                   {{0, 50, 1000}, {25, 50, 1010}, {50, 50, 1020}, {50, 25, 1030}, {50, 0, 1040}},
                   10,
                   2.5f},
        StrokeCase{"DownRightAlongChord",
                   {{0, 0, 1000}, {10, 10, 1010}, {20, 20, 1020}, {30, 30, 1030}, {40, 40, 1040}, {50, 50, 1050}},
                   11,
                   2.0f},
        StrokeCase{"LeftThenUp",
                   {{50, 50, 1000}, {25, 50, 1010}, {0, 50, 1020}, {0, 25, 1030}, {0, 0, 1040}},
                   12,
                   2.5f},
        StrokeCase{"DownLeftAlongChord",
                   {{50, 0, 1000}, {40, 10, 1010}, {30, 20, 1020}, {20, 30, 1030}, {10, 40, 1040}, {0, 50, 1050}},
                   13,
                   2.0f}),
    nameOf<StrokeCase>);

// The thresholds are strict: 10 pixels are no movement, a ratio of exactly 7
// is not enough. Every stroke takes 8 ms, so the speeds are exact in binary.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, ClassifyStrokeTest,
    ::testing::Values(
        StrokeCase{"Right10IsInPlace", {{500, 500, 1000}, {510, 500, 1008}}, 1, 1.25f},
        StrokeCase{"Right11", {{500, 500, 1000}, {511, 500, 1008}}, 4, 1.375f},
        StrokeCase{"Left11", {{500, 500, 1000}, {489, 500, 1008}}, 5, 1.375f},
        StrokeCase{"Down10IsInPlace", {{500, 500, 1000}, {500, 510, 1008}}, 1, 0.0f},
        StrokeCase{"Down11", {{500, 500, 1000}, {500, 511, 1008}}, 3, 1.375f},
        StrokeCase{"Up11", {{500, 500, 1000}, {500, 489, 1008}}, 2, 1.375f},
        StrokeCase{"Right78Down11", {{500, 500, 1000}, {578, 511, 1008}}, 4, 9.75f},
        StrokeCase{"Left78Up11", {{500, 500, 1000}, {422, 489, 1008}}, 5, 9.75f},
        StrokeCase{"Right77Down11IsDiagonal", {{500, 500, 1000}, {577, 511, 1008}}, 11, 11.0f},
        StrokeCase{"Left77Up11IsDiagonal", {{500, 500, 1000}, {423, 489, 1008}}, 7, 11.0f},
        StrokeCase{"Down78Right11", {{500, 500, 1000}, {511, 578, 1008}}, 3, 9.75f},
        StrokeCase{"Up77Left11IsDiagonal", {{500, 500, 1000}, {489, 423, 1008}}, 7, 11.0f},
        StrokeCase{"Right10Up40", {{500, 500, 1000}, {510, 460, 1008}}, 2, 5.0f},
        StrokeCase{"Left10Down40", {{500, 500, 1000}, {490, 540, 1008}}, 3, 5.0f},
        StrokeCase{"Right11Up40IsDiagonal", {{500, 500, 1000}, {511, 460, 1008}}, 6, 6.375f},
        StrokeCase{"Right11Down11IsDiagonal", {{500, 500, 1000}, {511, 511, 1008}}, 11, 2.75f},
        StrokeCase{"Right40Down10", {{500, 500, 1000}, {540, 510, 1008}}, 4, 5.0f}),
    nameOf<StrokeCase>);

// An in-place stroke's speed is its horizontal distance over its duration,
// as long as no sample went farther than 10 pixels from the first.
INSTANTIATE_TEST_SUITE_P(
    InPlace, ClassifyStrokeTest,
    ::testing::Values(
        StrokeCase{"TapUsesHorizontalDistanceOnly", {{200, 300, 1000}, {201, 304, 1002}, {202, 308, 1004}}, 1, 0.5f},
        StrokeCase{"ReachesExactly10AndComesBack", {{100, 100, 1000}, {110, 90, 1008}, {104, 100, 1016}}, 1, 0.25f},
        StrokeCase{"StraysDownAndComesBack", {{100, 100, 1000}, {100, 115, 1010}, {102, 100, 1020}}, 1, 0.0f},
        StrokeCase{"StraysLeftAndComesBack", {{100, 100, 1000}, {89, 100, 1010}, {100, 100, 1020}}, 1, 0.0f}),
    nameOf<StrokeCase>);

// Durations: samples on one tick give 0.0, never infinity or NaN; the tick
// count wraps, and a duration is unsigned.
INSTANTIATE_TEST_SUITE_P(
    Durations, ClassifyStrokeTest,
    ::testing::Values(
        StrokeCase{"UpSampleAlone", {{50, 60, 7000}}, 1, 0.0f},
        StrokeCase{"InPlaceOnOneTick", {{50, 60, 7000}, {50, 60, 7000}}, 1, 0.0f},
        StrokeCase{"RightOnOneTick", {{0, 0, 7000}, {40, 0, 7000}}, 4, 0.0f},
        StrokeCase{"DiagonalOnOneTick", {{0, 0, 7000}, {40, 40, 7000}}, 11, 0.0f},
        StrokeCase{"TickWrapsAround", {{0, 0, 0xFFFFFFF6u}, {20, 0, 0xFFFFFFFFu}, {40, 0, 0x0000000Au}}, 4, 2.0f},
        StrokeCase{"DurationAboveTwoToThe31", {{0, 0, 0x00000000u}, {40, 0, 0x80000000u}}, 4,
                   1.86264514923095703125e-08f}),
    nameOf<StrokeCase>);

// Coordinates anywhere in 32 bits: distances, ratios and the chord test
// stay exact (this suite runs under the undefined-behaviour sanitizer too).
INSTANTIATE_TEST_SUITE_P(
    HugeCoordinates, ClassifyStrokeTest,
    ::testing::Values(
        StrokeCase{"RightAcrossTheRange", {{minCoordinate, 0, 1000}, {maxCoordinate, 0, 1001}}, 4, 4294967296.0f},
        StrokeCase{"LeftAcrossTheRange", {{maxCoordinate, 0, 1000}, {minCoordinate, 0, 1001}}, 5, 4294967296.0f},
        StrokeCase{"UpAcrossTheRange", {{0, maxCoordinate, 1000}, {0, minCoordinate, 1001}}, 2, 4294967296.0f},
        StrokeCase{"DownThenRightAcrossTheRange",
                   {{minCoordinate, minCoordinate, 1000},
                    {minCoordinate, 0, 1001},
                    {minCoordinate, maxCoordinate, 1002},
                    {0, maxCoordinate, 1003},
                    {maxCoordinate, maxCoordinate, 1004}},
                   8,
                   2147483648.0f},
        StrokeCase{"InPlaceStraysAcrossTheRange",
                   {{0, 0, 1000}, {minCoordinate, maxCoordinate, 1001}, {5, 5, 1002}},
                   1,
                   0.0f}),
    nameOf<StrokeCase>);

TEST(ClassifyStroke, SpeedIsASingleFloat) {
    float value = 0.0f;
    ASSERT_EQ(classifyStroke(trackOf({{100, 100, 1000}, {140, 100, 1020}}), value), 4);
    // 40 pixels in 20 ms is 2.0, whose single-precision pattern is 0x40000000.
    EXPECT_EQ(bitsOf(value), 0x40000000u);
}

TEST(ClassifyStroke, OneTickGivesPositiveZero) {
    // Starts away from zero, so the test notices if the function writes nothing. The bit
    // comparison below also rules out a negative zero, which would pass an ordinary comparison.
    float value = 1.0f;
    ASSERT_EQ(classifyStroke(trackOf({{50, 60, 7000}}), value), 1);
    EXPECT_EQ(bitsOf(value), 0x00000000u);
}

TEST(ClassifyStroke, StrayedInPlaceStrokeLeavesValueAsItWas) {
    // The middle sample lies 15 pixels below the first, beyond the limit of 10, though the stroke
    // ends 2 pixels from its start and still counts as in place. The odd value 9.5 makes any write
    // to it visible.
    float value = 9.5f;
    EXPECT_EQ(classifyStroke(trackOf({{100, 100, 1000}, {100, 115, 1010}, {102, 100, 1020}}), value), 1);
    EXPECT_EQ(value, 9.5f);
}

// ------------------------------------------------------------ the chord
struct ChordCase {
    const char* name;
    std::vector<Sample> samples;
    // The direction is handed to classifyDiagonal by the case and not worked out from the samples,
    // so it has to agree with the first and last of them. Right is the same.
    bool up;
    bool right;
    // Samples whose y is greater than the chord's at the same x, since y grows downwards. The
    // chord runs from the first sample to the last, and both ends are counted as lying on it.
    std::size_t below;
    std::size_t onOrAbove;
    // The code for a bow below the chord needs more samples below than on or above: 3 against 2
    // gives it, 2 against 2 does not.
    std::int32_t code;
};

void PrintTo(const ChordCase& c, std::ostream* out) { *out << c.name; }

class ClassifyDiagonalTest : public ::testing::TestWithParam<ChordCase> {};

// In DownThenRight the chord is y = x. The samples (0, 25), (0, 50) and (25, 50) lie below it and
// the two ends lie on it, so the counts are 3 and 2 and the code is 8.
TEST_P(ClassifyDiagonalTest, CountsSamplesAgainstChord) {
    const ChordCase& c = GetParam();
    ChordCount count;
    // The second flag is the opposite of the first, so exactly one vertical direction is set in a
    // call.
    EXPECT_EQ(classifyDiagonal(trackOf(c.samples), c.up, !c.up, c.right, &count), c.code);
    EXPECT_EQ(count.below, c.below);
    EXPECT_EQ(count.onOrAbove, c.onOrAbove);
}

// Several cases repeat their middle sample three times to outvote the two ends. In the truncation
// cases the chord's offset at x 10 is -20 * 10 / 30 = -6.67, cut to -6, which puts the chord at
// 24: y 24 is on it and y 25 is below. The steep chords multiply 4294967295 by itself, nearly 2 to
// the 64. The vertical chord has a run of 0, by which nothing may be divided.
INSTANTIATE_TEST_SUITE_P(
    Chords, ClassifyDiagonalTest,
    ::testing::Values(
        ChordCase{"StraightDownRightOnChord",
                  {{0, 0, 1}, {10, 10, 2}, {20, 20, 3}, {30, 30, 4}, {40, 40, 5}, {50, 50, 6}},
                  false, true, 0, 6, 11},
        ChordCase{"DownThenRight", {{0, 0, 1}, {0, 25, 2}, {0, 50, 3}, {25, 50, 4}, {50, 50, 5}}, false, true, 3,
                  2, 8},
        ChordCase{"RightThenDownBowsUp", {{0, 0, 1}, {25, 0, 2}, {50, 0, 3}, {50, 25, 4}, {50, 50, 5}}, false,
                  true, 0, 5, 11},
        ChordCase{"TieIsNotMostlyBelow", {{0, 0, 1}, {0, 25, 2}, {0, 40, 3}, {50, 50, 4}}, false, true, 2, 2, 11},
        // The chord's y at x 10 is 23.3; truncated toward zero it is 24, so
        // a sample at y 24 is on it (flooring would put it below).
        ChordCase{"ChordTruncatesTowardZero", {{0, 30, 1}, {10, 24, 2}, {10, 24, 3}, {10, 24, 4}, {30, 10, 5}},
                  true, true, 0, 5, 6},
        ChordCase{"OnePixelBelowTruncatedChord", {{0, 30, 1}, {10, 25, 2}, {10, 25, 3}, {10, 25, 4}, {30, 10, 5}},
                  true, true, 3, 2, 10},
        // Chords whose products need more than 63 bits.
        ChordCase{"SteepChordFarBelow",
                  {{minCoordinate, maxCoordinate, 1},
                   {maxCoordinate, minCoordinate, 2},
                   {maxCoordinate, minCoordinate, 3},
                   {maxCoordinate, minCoordinate, 4},
                   {minCoordinate + 11, minCoordinate, 5}},
                  true, true, 3, 2, 10},
        ChordCase{"SteepChordFarAbove",
                  {{minCoordinate, minCoordinate, 1},
                   {maxCoordinate, maxCoordinate, 2},
                   {maxCoordinate, maxCoordinate, 3},
                   {maxCoordinate, maxCoordinate, 4},
                   {minCoordinate + 11, maxCoordinate, 5}},
                  false, true, 0, 5, 11},
        ChordCase{"ChordOfOnePixelRun",
                  {{minCoordinate, maxCoordinate, 1},
                   {maxCoordinate, minCoordinate, 2},
                   {maxCoordinate, minCoordinate, 3},
                   {maxCoordinate, minCoordinate, 4},
                   {minCoordinate + 1, minCoordinate, 5}},
                  true, true, 3, 2, 10},
        // Never asked for by classifyStroke; without a chord nothing is below.
        ChordCase{"VerticalChord", {{0, 0, 1}, {40, 20, 2}, {0, 50, 3}}, false, true, 0, 3, 11}),
    nameOf<ChordCase>);

// ------------------------------------------------------------ reasoning
struct ReasoningCase {
    const char* name;
    std::vector<Sample> samples;
    // What value holds before the call. It matters where the speed is left untouched, as in
    // Strayed, which expects its 9.5 back.
    float valueBefore;
    // First sample minus last, so the sign is opposite to the movement: going right from 500 to
    // 577 gives -77.
    std::int64_t dx;
    // Also first minus last. As y grows downwards, a positive value means an upward stroke: 500 -
    // 422 = 78.
    std::int64_t dy;
    // Which axis is divided by which; the longer one goes on top, and equal lengths, as in
    // DownThenRight, count as vertical over horizontal. It is none when an axis did not move more
    // than 10 pixels.
    RatioTest ratioTest;
    // Stays 0.0 when no ratio was tested.
    double ratio;
    // The comparison is strict: 77 / 11 is exactly 7 and gives false, 78 / 11 is about 7.09 and
    // gives true.
    bool ratioAboveSeven;
    bool diagonal;
    // Both chord counts stay 0 unless the stroke is diagonal, because no chord is examined
    // otherwise.
    std::size_t below;
    std::size_t onOrAbove;
    // For an in-place stroke, the index of the sample that went too far, or the number of samples
    // if none did: Tap has three samples and reports 3, Strayed reports 1. Other strokes leave it
    // at 0.
    std::size_t strayedAt;
    // Last tick minus first in unsigned arithmetic, so a wrapped counter still works: 0x0000000A -
    // 0xFFFFFFF6 is 20.
    std::uint32_t duration;
    SpeedBasis speedBasis;
    // With both axes as the basis this is their sum and not the straight-line length: 77 + 11 =
    // 88.
    double distance;
    // The same number that value holds after the call, including the untouched one.
    float speed;
};

void PrintTo(const ReasoningCase& c, std::ostream* out) { *out << c.name; }

class StrokeReasoningTest : public ::testing::TestWithParam<ReasoningCase> {};

// The stroke is classified twice, without and with a StrokeReasoning. Asking for the reasoning
// must change neither the code nor the value, so the first run serves as the expectation for the
// second.
TEST_P(StrokeReasoningTest, ReportsTheSteps) {
    const ReasoningCase& c = GetParam();
    const ContactTrack track = trackOf(c.samples);
    float plainValue = c.valueBefore;
    const std::int32_t plainCode = classifyStroke(track, plainValue);
    // Reset to the same start as plainValue; otherwise a stroke that leaves its value untouched
    // could not be compared between the two runs.
    float value = c.valueBefore;
    StrokeReasoning why;
    EXPECT_EQ(classifyStroke(track, value, &why), plainCode);
    EXPECT_EQ(value, plainValue);
    EXPECT_EQ(why.dx, c.dx);
    EXPECT_EQ(why.dy, c.dy);
    EXPECT_EQ(why.ratioTest, c.ratioTest);
    // 78 / 11 has no exact binary form, so the ratio is allowed a few units in the last place. The
    // distances and speeds here are exact and are compared as such.
    EXPECT_DOUBLE_EQ(why.ratio, c.ratio);
    EXPECT_EQ(why.ratioAboveSeven, c.ratioAboveSeven);
    EXPECT_EQ(why.diagonal, c.diagonal);
    EXPECT_EQ(why.chord.below, c.below);
    EXPECT_EQ(why.chord.onOrAbove, c.onOrAbove);
    EXPECT_EQ(why.strayedAt, c.strayedAt);
    EXPECT_EQ(why.duration, c.duration);
    EXPECT_EQ(why.speedBasis, c.speedBasis);
    EXPECT_EQ(why.distance, c.distance);
    EXPECT_EQ(why.speed, c.speed);
}

// The initialisers follow the order of the fields in ReasoningCase, and many neighbours are plain
// numbers that convert silently, so a field moved or inserted there has to be moved or inserted in
// each case here too.
INSTANTIATE_TEST_SUITE_P(
    Steps, StrokeReasoningTest,
    ::testing::Values(
        ReasoningCase{"RatioOfExactly7", {{500, 500, 1000}, {577, 511, 1008}}, 0.0f, -77, -11,
                      RatioTest::horizontalOverVertical, 7.0, false, true, 0, 2, 0, 8, SpeedBasis::both, 88.0,
                      11.0f},
        ReasoningCase{"RatioAbove7", {{500, 500, 1000}, {578, 511, 1008}}, 0.0f, -78, -11,
                      RatioTest::horizontalOverVertical, 78.0 / 11.0, true, false, 0, 0, 0, 8,
                      SpeedBasis::horizontal, 78.0, 9.75f},
        ReasoningCase{"TallRatio", {{500, 500, 1000}, {511, 422, 1008}}, 0.0f, -11, 78,
                      RatioTest::verticalOverHorizontal, 78.0 / 11.0, true, false, 0, 0, 0, 8, SpeedBasis::vertical,
                      78.0, 9.75f},
        ReasoningCase{"OneAxisHasNoRatio", {{100, 100, 1000}, {140, 100, 1020}}, 0.0f, -40, 0, RatioTest::none, 0.0,
                      false, false, 0, 0, 0, 20, SpeedBasis::horizontal, 40.0, 2.0f},
        ReasoningCase{"DownThenRight", {{0, 0, 1000}, {0, 25, 1010}, {0, 50, 1020}, {25, 50, 1030}, {50, 50, 1040}},
                      0.0f, -50, -50, RatioTest::verticalOverHorizontal, 1.0, false, true, 3, 2, 0, 40,
                      SpeedBasis::both, 100.0, 2.5f},
        ReasoningCase{"Tap", {{200, 300, 1000}, {201, 304, 1002}, {202, 308, 1004}}, 0.0f, -2, -8, RatioTest::none,
                      0.0, false, false, 0, 0, 3, 4, SpeedBasis::horizontal, 2.0, 0.5f},
        ReasoningCase{"Strayed", {{100, 100, 1000}, {100, 115, 1010}, {102, 100, 1020}}, 9.5f, -2, 0,
                      RatioTest::none, 0.0, false, false, 0, 0, 1, 20, SpeedBasis::leftUntouched, 0.0, 9.5f},
        ReasoningCase{"OneTick", {{0, 0, 7000}, {40, 0, 7000}}, 0.0f, -40, 0, RatioTest::none, 0.0, false, false, 0,
                      0, 0, 0, SpeedBasis::horizontal, 40.0, 0.0f},
        ReasoningCase{"Wrapped", {{0, 0, 0xFFFFFFF6u}, {40, 0, 0x0000000Au}}, 0.0f, -40, 0, RatioTest::none, 0.0,
                      false, false, 0, 0, 0, 20, SpeedBasis::horizontal, 40.0, 2.0f}),
    nameOf<ReasoningCase>);

}  // namespace
