// The calibration fit against panels distorted in known ways: taps at the
// targets through each distortion, then the fit must put every tap back on
// its target; with noise on the taps, within the noise; and inputs that say
// nothing about both axes refused.
#include "calibration_fit.h"

#include "targets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using calibrate::CalibrationFit;
using calibrate::CalibrationPair;

// How a panel misreports: raw = D(intended), D affine, in normalised units.
struct Distortion {
    const char* name;
    // Two rows of three: raw x = m[0]*x + m[1]*y + m[2] and raw y = m[3]*x + m[4]*y + m[5], as
    // fitThrough applies them. The last number of each row is a shift in screen widths or heights,
    // so the "offset" entry moves x by 0.02 * 1920 = 38.4 px and y by -0.015 * 1080 = -16.2 px.
    double m[6];
};

const double pi = 3.14159265358979323846;

std::vector<Distortion> distortions() {
    const double small = 2.0 * pi / 180.0;  // a panel turned 2 degrees
    // The mirrors and the quarter turn carry a shift of 1 so that 0..1 maps back onto 0..1:
    // "mirror x" gives raw x = 1 - x, and "rotation 90" gives raw x = 1 - y, raw y = x.
    return {
        {"identity", {1, 0, 0, 0, 1, 0}},
        {"offset", {1, 0, 0.02, 0, 1, -0.015}},
        {"scale", {0.9, 0, 0.05, 0, 1.08, -0.04}},
        {"mirror x", {-1, 0, 1, 0, 1, 0}},
        {"mirror y", {1, 0, 0, 0, -1, 1}},
        {"swap", {0, 1, 0, 1, 0, 0}},
        {"rotation 90", {0, -1, 1, 1, 0, 0}},
        {"small rotation", {std::cos(small), -std::sin(small), 0.02, std::sin(small), std::cos(small), -0.01}},
        {"shear", {1, 0.05, -0.02, 0.03, 1, -0.01}},
    };
}

// A deterministic spread in [-1, 1].
class CQXNoise {
public:
    double next() {
        // The product wraps modulo 2^64, which unsigned arithmetic defines. Dropping the low 11
        // bits leaves 53, as many as a double holds exactly, so the quotient lies in [0, 1) and
        // the result in [-1, 1).
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
    }

private:
    // A fixed seed, and fitThrough makes a new generator on each call, so every distortion gets
    // the same sequence and a failure repeats exactly.
    std::uint64_t state_ = 0x5eed;
};

constexpr os::Rect monitor{0, 0, 1920, 1080};

struct Outcome {
    CalibrationFit fit;
    // Measured with the noise-free taps even when the fit was made from noisy ones, so it shows
    // how far the noise bent the matrix and not the noise itself.
    double worstPixels = 0.0;  // noise-free taps put back by the fit
};

// Taps at every target through `d`, each off by up to `noisePixels` on each
// axis; the fit, and how far it puts the noise-free taps from their targets.
Outcome fitThrough(const Distortion& d, int points, double noisePixels) {
    const ScreenPlacement placement{monitor, 0};
    const double width = 1920.0;
    const double height = 1080.0;
    CQXNoise noise;
    std::vector<CalibrationPair> pairs;
    std::vector<CalibrationPair> exact;
    for (const os::Point& target : calibrate::targetPoints(monitor, points)) {
        CalibrationPair pair;
        calibrate::normalisedOfPixel(placement, target, pair.intendedX, pair.intendedY);
        pair.rawX = d.m[0] * pair.intendedX + d.m[1] * pair.intendedY + d.m[2];
        pair.rawY = d.m[3] * pair.intendedX + d.m[4] * pair.intendedY + d.m[5];
        // Copied before the noise goes on: `exact` judges the matrix, `pairs` makes it.
        exact.push_back(pair);
        // Pixels become normalised units by the raw axis they are added to. Where a distortion
        // swaps the axes this matters: 2 px on raw y is 2/1080, which the exact inverse of "swap"
        // carries to x as 2/1080 * 1920 = 3.56 px.
        pair.rawX += noisePixels * noise.next() / width;
        pair.rawY += noisePixels * noise.next() / height;
        pairs.push_back(pair);
    }
    Outcome outcome;
    outcome.fit = calibrate::fitCalibration(pairs, width, height);
    for (const CalibrationPair& p : exact) {
        double x = 0.0;
        double y = 0.0;
        calibrate::applyCalibration(outcome.fit.matrix, p.rawX, p.rawY, x, y);
        // Each axis is scaled by its own size before the distance is taken, since one normalised
        // unit is 1920 px across but 1080 px down.
        outcome.worstPixels =
            std::fmax(outcome.worstPixels, std::hypot((x - p.intendedX) * width, (y - p.intendedY) * height));
    }
    return outcome;
}

TEST(CalibrationFit, RecoversEachDistortionWithoutNoiseWithinHalfAPixel) {
    for (const int points : {5, 9}) {
        for (const Distortion& d : distortions()) {
            const Outcome outcome = fitThrough(d, points, 0.0);
            ASSERT_TRUE(outcome.fit.fitted) << d.name << ": " << outcome.fit.refusal;
            EXPECT_LE(outcome.worstPixels, 0.5) << d.name << ", " << points << " points";
            std::printf("%-15s %d points: noise-free max error %.2e px\n", d.name, points, outcome.worstPixels);
        }
    }
}

TEST(CalibrationFit, TapsOffByTwoPixelsLeaveAResidualOfTwoPixelsAtMost) {
    for (const int points : {5, 9}) {
        for (const Distortion& d : distortions()) {
            const Outcome outcome = fitThrough(d, points, 2.0);
            ASSERT_TRUE(outcome.fit.fitted) << d.name << ": " << outcome.fit.refusal;
            // Bounds the RMS over the taps and not the worst one; the worst target is only printed
            // below.
            EXPECT_LE(outcome.fit.rmsPixels, 2.0) << d.name << ", " << points << " points";
            EXPECT_EQ(outcome.fit.residualPixels.size(), static_cast<std::size_t>(points));
            std::printf("%-15s %d points: +-2 px noise, RMS residual %.3f px, worst target %.3f px\n", d.name, points,
                        outcome.fit.rmsPixels, outcome.worstPixels);
        }
    }
}

TEST(CalibrationFit, RefusesTapsThatSayNothingOfBothAxes) {
    // The raw position comes first, then the intended one, in the order of CalibrationPair's
    // members.
    const auto pair = [](double rawX, double rawY, double x, double y) { return CalibrationPair{rawX, rawY, x, y}; };
    struct Case {
        const char* name;
        std::vector<CalibrationPair> pairs;
        const char* refusal;
    };
    // The refusal expected is the narrowest that applies. Taps at two places also lie on one line,
    // yet the text about places is wanted. In "all in one place" one tap is 0.0001 * 1920 = 0.19
    // px away, which must not count as a second place.
    const std::vector<Case> cases = {
        {"no taps", {}, "3 taps at least are needed, got 0"},
        {"two taps", {pair(0.1, 0.1, 0.1, 0.1), pair(0.9, 0.9, 0.9, 0.9)}, "3 taps at least are needed, got 2"},
        {"all in one place",
         {pair(0.5, 0.5, 0.1, 0.1), pair(0.5, 0.5, 0.9, 0.1), pair(0.5001, 0.5, 0.9, 0.9), pair(0.5, 0.5, 0.1, 0.9)},
         "all taps landed in one place: the panel does not follow the finger"},
        {"two places",
         {pair(0.1, 0.1, 0.1, 0.1), pair(0.9, 0.9, 0.9, 0.1), pair(0.1, 0.1, 0.9, 0.9), pair(0.9, 0.9, 0.1, 0.9)},
         "the taps landed at fewer than 3 distinct places"},
        {"one line",
         {pair(0.1, 0.1, 0.1, 0.1), pair(0.9, 0.9, 0.9, 0.1), pair(0.5, 0.5, 0.5, 0.5), pair(0.3, 0.3, 0.1, 0.9)},
         "the taps lie on one line: the panel does not report both axes"},
        {"one axis only",
         {pair(0.1, 0.5, 0.1, 0.1), pair(0.9, 0.5, 0.9, 0.1), pair(0.9, 0.5, 0.9, 0.9), pair(0.1, 0.5, 0.1, 0.9),
          pair(0.5, 0.5, 0.5, 0.5)},
         "the taps lie on one line: the panel does not report both axes"},
    };
    for (const Case& c : cases) {
        const CalibrationFit fit = calibrate::fitCalibration(c.pairs, 1920.0, 1080.0);
        EXPECT_FALSE(fit.fitted) << c.name;
        EXPECT_EQ(fit.refusal, c.refusal) << c.name;
    }
}

// The target's pixel goes back through the transform of each orientation to
// the middle of that pixel.
TEST(CalibrationTargets, PixelsTakenBackThroughEveryOrientation) {
    struct Case {
        std::int32_t orientation;
        double x;
        double y;
    };
    const os::Rect rect{1920, -200, 3200, 824};  // 1280 x 1024 left of nothing, above the origin
    const os::Point pixel{1920 + 128, -200 + 256};
    // The pixel is 128 and 256 from the rectangle's corner, its middle 128.5 and 256.5. A flipped
    // axis counts from the far edge: 1280 - 128.5 = 1151.5 and 1024 - 256.5 = 767.5. Orientation 1
    // flips y, 3 flips x, 2 flips both; none of them swaps the axes.
    for (const Case& c : {Case{0, 128.5 / 1280, 256.5 / 1024}, Case{1, 128.5 / 1280, 767.5 / 1024},
                          Case{2, 1151.5 / 1280, 767.5 / 1024}, Case{3, 1151.5 / 1280, 256.5 / 1024}}) {
        const ScreenPlacement placement{rect, c.orientation};
        double x = 0.0;
        double y = 0.0;
        calibrate::normalisedOfPixel(placement, pixel, x, y);
        EXPECT_DOUBLE_EQ(x, c.x) << c.orientation;
        EXPECT_DOUBLE_EQ(y, c.y) << c.orientation;
        double px = 0.0;
        double py = 0.0;
        calibrate::pixelOfNormalised(placement, x, y, px, py);
        // The way back ends at the pixel's middle, here 2048.5 and 56.5, so a caller that wants
        // the pixel has to round down.
        EXPECT_DOUBLE_EQ(px, pixel.x + 0.5) << c.orientation;
        EXPECT_DOUBLE_EQ(py, pixel.y + 0.5) << c.orientation;
    }
}

}  // namespace
