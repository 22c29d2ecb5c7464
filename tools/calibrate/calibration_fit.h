// The affine calibration of a touch panel from taps at known targets: a
// least-squares fit of the map the library applies to a digitizer's
// normalised coordinates before its monitor transform, x' = a x + b y + c,
// y' = d x + e y + f.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace calibrate {

// One tap: where the panel said it was (raw / full scale, 0 to 1 on each
// axis) and where the library must put it to land on the target (the
// target's pixel taken back through the monitor transform, also 0 to 1).
struct CalibrationPair {
    double rawX = 0.0;
    double rawY = 0.0;
    double intendedX = 0.0;
    double intendedY = 0.0;
};

struct CalibrationFit {
    bool fitted = false;
    std::string refusal;                                         // why there is no fit, when fitted is false
    std::array<double, 6> matrix{1.0, 0.0, 0.0, 0.0, 1.0, 0.0};  // a b c d e f
    // Per pair, in its order: how far the fitted map puts the tap from its
    // target, in pixels of the monitor; and the root mean square of those.
    std::vector<double> residualPixels;
    double rmsPixels = 0.0;
};

// The normalised axes span `width` and `height` pixels of the monitor, for
// the residuals. Refuses fewer than three taps, taps all in one place, taps
// at fewer than three distinct places and taps on one line: none of them
// says how the panel lies over both axes.
CalibrationFit fitCalibration(const std::vector<CalibrationPair>& pairs, double width, double height);

// The map applied to one normalised point.
void applyCalibration(const std::array<double, 6>& m, double x, double y, double& outX, double& outY);

}  // namespace calibrate
