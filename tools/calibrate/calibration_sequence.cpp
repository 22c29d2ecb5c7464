/*
 * Turns steady taps on a row of crosses into a fitted calibration, then tries it with one more
 * tap. The number of taps kept so far is also the index of the cross on show, so storing a tap is
 * what moves the sequence on. The tap that fills the last target runs the fit, which leads either
 * to the confirming cross or to a refusal. The preview builds its scenes with the same helper.
 */
#include "calibration_sequence.h"

#include "targets.h"

#include <cmath>
#include <cstdio>

namespace calibrate {

namespace {

const wchar_t tapWords[] = L"Touch the centre of the cross and lift the finger without sliding it. Escape cancels.";
const wchar_t confirmWords[] =
    L"Touch this last cross to try the new calibration: the ring shows where it puts the touch. Escape cancels.";

std::wstring pixelsText(double value) {
    wchar_t text[32];
    std::swprintf(text, sizeof text / sizeof text[0], L"%.1f", value);
    return text;
}

// Target `index` of `targets` (0-based; targets.size() is the confirming
// one) with its instruction, as both the calibration and the preview show
// it.
CalibrationScene targetScene(const std::vector<os::Point>& targets, const os::Rect& monitor, std::size_t index) {
    CalibrationScene scene;
    scene.hasTarget = true;
    scene.count = static_cast<int>(targets.size());
    if (index < targets.size()) {
        scene.target = targets[index];
        scene.number = static_cast<int>(index) + 1;
        scene.instruction =
            L"Target " + std::to_wstring(scene.number) + L" of " + std::to_wstring(scene.count) + L". " + tapWords;
    } else {
        scene.target = confirmationPoint(monitor);
        scene.instruction = confirmWords;
    }
    return scene;
}

double width(const ScreenPlacement& p) { return static_cast<double>(p.monitorRect.right) - p.monitorRect.left; }
double height(const ScreenPlacement& p) { return static_cast<double>(p.monitorRect.bottom) - p.monitorRect.top; }

}  // namespace

CQXCalibrationSequence::CQXCalibrationSequence(const ScreenPlacement& placement, int count)
    : placement_(placement), targets_(targetPoints(placement.monitorRect, count)) {
    showTarget(L"");
}

void CQXCalibrationSequence::showTarget(const std::wstring& detail) {
    scene_ = targetScene(targets_, placement_.monitorRect, taps_.size());
    scene_.detail = detail;
}

bool CQXCalibrationSequence::tap(const Tap& tap) {
    if (phase_ != SequencePhase::targets && phase_ != SequencePhase::confirming) {
        return false;
    }
    // Written as a negated <= so that a NaN spread is refused too; exactly 8.0 pixels still
    // counts. Nothing is stored on a refusal, so the same cross stays up, with the reason as its
    // detail.
    if (!(tap.spreadPixels <= steadyPixels)) {
        showTarget(L"The finger slid " + pixelsText(tap.spreadPixels) + L" pixels: touch the target again.");
        return false;
    }
    if (phase_ == SequencePhase::confirming) {
        double x = 0.0;
        double y = 0.0;
        applyCalibration(fit_.matrix, tap.rawX, tap.rawY, x, y);
        pixelOfNormalised(placement_, x, y, confirmX_, confirmY_);
        scene_.hasMark = true;
        // Floor, not truncation, finds the pixel holding the point on monitors left of or above
        // the origin too: -0.5 lies in pixel -1, where a plain cast would say 0.
        scene_.mark = os::Point{static_cast<std::int32_t>(std::floor(confirmX_)),
                                static_cast<std::int32_t>(std::floor(confirmY_))};
        phase_ = SequencePhase::done;
        return true;
    }
    taps_.push_back(tap);
    // With 5 targets, the second tap kept makes the size 2, so showTarget puts up targets_[2] as
    // Target 3 of 5.
    if (taps_.size() < targets_.size()) {
        showTarget(L"");
        return true;
    }
    std::vector<CalibrationPair> pairs;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        CalibrationPair pair;
        pair.rawX = taps_[i].rawX;
        pair.rawY = taps_[i].rawY;
        normalisedOfPixel(placement_, targets_[i], pair.intendedX, pair.intendedY);
        pairs.push_back(pair);
    }
    fit_ = fitCalibration(pairs, width(placement_), height(placement_));
    // The tap itself counted, so the answer is true; the refusal shows in phase() and
    // fit().refusal. The scene stays that of the last target.
    if (!fit_.fitted) {
        phase_ = SequencePhase::refused;
        return true;
    }
    phase_ = SequencePhase::confirming;
    showTarget(L"Residual error " + pixelsText(fit_.rmsPixels) + L" pixels (root mean square).");
    return true;
}

// A sequence that is done or refused keeps that phase, so a late Escape cannot turn a result into
// a cancellation.
void CQXCalibrationSequence::cancel() {
    if (phase_ == SequencePhase::targets || phase_ == SequencePhase::confirming) {
        phase_ = SequencePhase::cancelled;
    }
}

CalibrationScene previewScene(const ScreenPlacement& placement, int count, std::size_t index) {
    CalibrationScene scene = targetScene(targetPoints(placement.monitorRect, count), placement.monitorRect, index);
    scene.detail = L"Preview: a key shows the next target.";
    return scene;
}

}  // namespace calibrate
