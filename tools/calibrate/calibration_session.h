// The calibration's window on a thread of its own: full screen on the
// panel's monitor, registered for the raw input of touch screens as the
// library's input window is, each report of the chosen panel decoded by the
// library's own parser and contact rule, and each finished tap handed to
// the sequence; Escape (or a close) cancels. In preview it takes no input
// and shows the target screens one after another.
#pragma once

#include "calibration_sequence.h"
#include "devices/digitizer_info.h"
#include "target_view.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace calibrate {

// The window's class, for tests that look for it.
extern const wchar_t calibrationWindowClass[];

constexpr std::uint32_t wmKeyDown = 0x0100;
constexpr std::uint32_t vkEscape = 0x1B;
// Ends the loop; posted by requestStop.
constexpr std::uint32_t QXC_STOPCALIBRATION = os::wmUser + 0x91;
// Preview: the next target screen; posted by the timer of the command.
constexpr std::uint32_t QXC_NEXTSCREEN = os::wmUser + 0x92;

class CQXCalibrationSession {
public:
    // A calibration of the panel `device`, placed as `placement` says.
    CQXCalibrationSession(os::DeviceHandle device, const DigitizerInfo& placement, int count);
    // The target screens on `placement`'s monitor, no panel.
    CQXCalibrationSession(const ScreenPlacement& placement, int count);
    ~CQXCalibrationSession();
    CQXCalibrationSession(const CQXCalibrationSession&) = delete;
    CQXCalibrationSession& operator=(const CQXCalibrationSession&) = delete;

    // Before start: called on the session's thread with each scene as the
    // window takes it (the preview says what it shows).
    void onShown(std::function<void(const CalibrationScene&)> shown) { shown_ = std::move(shown); }
    bool start();
    void requestStop();
    // Preview: the next screen, or the end after the last.
    void nextScreen();
    bool waitForEnd(std::uint32_t milliseconds);

    // After the end (or under the lock of these copies while it runs).
    SequencePhase phase() const;
    CalibrationScene scene() const;
    CQXCalibrationSequence sequence() const;
    std::size_t screensShown() const { return screensShown_.load(); }
    const std::string& failure() const noexcept { return failure_; }
    // The window while it exists, for tests that post keys to it.
    os::WindowHandle window() const noexcept { return window_.load(); }

private:
    static std::uint32_t threadEntry(void* parameter);
    static os::LResult windowProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam);
    void run();
    void handleInput(os::LParam lParam);
    void decodeReport(const std::uint8_t* bytes, std::uint32_t size);
    void contactMoved(double x, double y, std::int32_t state);
    void showScene();
    bool finished() const;

    bool preview_;
    os::DeviceHandle device_{};
    DigitizerInfo info_;
    int count_;
    std::unique_ptr<CQXTargetView> view_;
    std::function<void(const CalibrationScene&)> shown_;
    mutable std::mutex mutex_;
    CQXCalibrationSequence sequence_;
    CalibrationScene previewScene_;
    std::size_t previewIndex_ = 0;
    std::atomic<std::size_t> screensShown_{0};
    os::KernelHandle thread_{};
    std::atomic<os::WindowHandle> window_{os::nullWindow};
    std::atomic<bool> stopRequested_{false};
    bool stopping_ = false;  // session thread only
    std::string failure_;

    // The one contact followed (the first down; others are ignored until it
    // is lifted), session thread only.
    ReportFrame frame_;
    ActiveContacts active_;
    std::int32_t followed_ = 0;
    double downX_ = 0.0;
    double downY_ = 0.0;
    double sumX_ = 0.0;
    double sumY_ = 0.0;
    std::size_t samples_ = 0;
    double spread_ = 0.0;
};

}  // namespace calibrate
