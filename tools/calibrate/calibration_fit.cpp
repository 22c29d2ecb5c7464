#include "calibration_fit.h"

#include <cmath>
#include <cstddef>

namespace calibrate {

namespace {

// Taps closer than this (in normalised units, about a fiftieth of a pixel on
// the widest displays) are one place.
constexpr double samePlace = 1e-5;
// A spread below this (a few pixels on any display) is a finger that did
// not move between targets: the panel does not follow it.
constexpr double onePlace = 2e-3;
// The smaller spread of the taps across their main direction, relative to
// the larger, below which they lie on one line.
constexpr double oneLine = 1e-3;

// det of a 3 x 3 matrix in row order.
double det3(const double m[9]) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Cramer's rule: the normal equations of these fits are small and, once the
// degenerate cases are refused, well conditioned.
void solve3(const double m[9], double d, const double rhs[3], double out[3]) {
    for (int column = 0; column < 3; ++column) {
        double replaced[9];
        for (int i = 0; i < 9; ++i) replaced[i] = m[i];
        for (int row = 0; row < 3; ++row) replaced[row * 3 + column] = rhs[row];
        out[column] = det3(replaced) / d;
    }
}

}  // namespace

void applyCalibration(const std::array<double, 6>& m, double x, double y, double& outX, double& outY) {
    outX = m[0] * x + m[1] * y + m[2];
    outY = m[3] * x + m[4] * y + m[5];
}

CalibrationFit fitCalibration(const std::vector<CalibrationPair>& pairs, double width, double height) {
    CalibrationFit fit;
    const std::size_t n = pairs.size();
    if (n < 3) {
        fit.refusal = "3 taps at least are needed, got " + std::to_string(n);
        return fit;
    }
    double meanX = 0.0;
    double meanY = 0.0;
    for (const CalibrationPair& p : pairs) {
        meanX += p.rawX;
        meanY += p.rawY;
    }
    meanX /= static_cast<double>(n);
    meanY /= static_cast<double>(n);
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    double farthest = 0.0;
    for (const CalibrationPair& p : pairs) {
        const double dx = p.rawX - meanX;
        const double dy = p.rawY - meanY;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
        farthest = std::fmax(farthest, std::hypot(dx, dy));
    }
    if (farthest < onePlace) {
        fit.refusal = "all taps landed in one place: the panel does not follow the finger";
        return fit;
    }
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < n && distinct < 3; ++i) {
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j) {
            seen = std::hypot(pairs[i].rawX - pairs[j].rawX, pairs[i].rawY - pairs[j].rawY) < samePlace;
        }
        if (!seen) ++distinct;
    }
    if (distinct < 3) {
        fit.refusal = "the taps landed at fewer than 3 distinct places";
        return fit;
    }
    // The spreads along the two main directions of the taps: the
    // eigenvalues of their covariance.
    const double half = 0.5 * (sxx + syy);
    const double root = std::sqrt(0.25 * (sxx - syy) * (sxx - syy) + sxy * sxy);
    const double larger = half + root;
    const double smaller = half - root;
    if (!(smaller > oneLine * oneLine * larger)) {
        fit.refusal = "the taps lie on one line: the panel does not report both axes";
        return fit;
    }

    // Normal equations: sum of [x y 1]^T [x y 1], and of [x y 1]^T times
    // each intended coordinate.
    double normal[9] = {};
    double rhsX[3] = {};
    double rhsY[3] = {};
    for (const CalibrationPair& p : pairs) {
        const double v[3] = {p.rawX, p.rawY, 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) normal[r * 3 + c] += v[r] * v[c];
            rhsX[r] += v[r] * p.intendedX;
            rhsY[r] += v[r] * p.intendedY;
        }
    }
    const double d = det3(normal);
    double rowX[3];
    double rowY[3];
    solve3(normal, d, rhsX, rowX);
    solve3(normal, d, rhsY, rowY);
    fit.matrix = {rowX[0], rowX[1], rowX[2], rowY[0], rowY[1], rowY[2]};
    // The library refuses a map that folds the plane; taps that ask for one
    // (a target order the panel cannot have produced) are refused here.
    const double jacobian = fit.matrix[0] * fit.matrix[4] - fit.matrix[1] * fit.matrix[3];
    if (!(std::fabs(jacobian) >= 1e-9) || !std::isfinite(jacobian)) {
        fit.refusal = "the taps give no invertible calibration";
        return fit;
    }
    double sum = 0.0;
    for (const CalibrationPair& p : pairs) {
        double x = 0.0;
        double y = 0.0;
        applyCalibration(fit.matrix, p.rawX, p.rawY, x, y);
        const double residual = std::hypot((x - p.intendedX) * width, (y - p.intendedY) * height);
        fit.residualPixels.push_back(residual);
        sum += residual * residual;
    }
    fit.rmsPixels = std::sqrt(sum / static_cast<double>(n));
    fit.fitted = true;
    return fit;
}

}  // namespace calibrate
