// The decisions of a calibration, free of windows and input: the targets
// one after another, which taps count, the fit, the confirming tap and the
// result; and the scene the window shows at each step.
#pragma once

#include "calibration_fit.h"
#include "platform/os.h"
#include "transform/screen_transform.h"

#include <string>
#include <vector>

namespace calibrate {

// A contact from its down to its up, in normalised raw coordinates.
struct Tap {
    double rawX = 0.0;  // where the contact was, averaged from down to up
    double rawY = 0.0;
    // How far the contact strayed from where it came down, in pixels of the
    // monitor.
    double spreadPixels = 0.0;
};

// A tap counts when the finger stayed within this many pixels from its down
// to its up: one that slid says nothing about where it was meant to be.
constexpr double steadyPixels = 8.0;

// What the window shows: a target (or none), where the new calibration puts
// the confirming tap (once made), and a line or two of instruction.
struct CalibrationScene {
    bool hasTarget = false;
    os::Point target{0, 0};
    int number = 0;  // of the target, from 1; 0 for the confirming one
    int count = 0;
    bool hasMark = false;
    os::Point mark{0, 0};
    std::wstring instruction;
    std::wstring detail;
};

enum class SequencePhase { targets, confirming, done, cancelled, refused };

class CQXCalibrationSequence {
public:
    // `placement` as the library places the panel (in the pixels the
    // process sees), `count` 5 or 9 targets.
    CQXCalibrationSequence(const ScreenPlacement& placement, int count);

    SequencePhase phase() const noexcept { return phase_; }
    const std::vector<os::Point>& targets() const noexcept { return targets_; }
    const CalibrationScene& scene() const noexcept { return scene_; }
    // After the targets: the fit, its refusal, or the residuals.
    const CalibrationFit& fit() const noexcept { return fit_; }
    const std::vector<Tap>& taps() const noexcept { return taps_; }
    // The confirming tap, where the new calibration put it, in pixels.
    double confirmX() const noexcept { return confirmX_; }
    double confirmY() const noexcept { return confirmY_; }

    // A tap ended; false when it was not steady (the target stays).
    bool tap(const Tap& tap);
    void cancel();

private:
    void showTarget(const std::wstring& detail);

    ScreenPlacement placement_;
    std::vector<os::Point> targets_;
    std::vector<Tap> taps_;
    CalibrationFit fit_;
    CalibrationScene scene_;
    SequencePhase phase_ = SequencePhase::targets;
    double confirmX_ = 0.0;
    double confirmY_ = 0.0;
};

// Preview: the scene of target `index` (0-based; targets().size() is the
// confirming one), as the calibration shows it.
CalibrationScene previewScene(const ScreenPlacement& placement, int count, std::size_t index);

}  // namespace calibrate
