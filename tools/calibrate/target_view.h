// How the calibration's window is painted. On Windows a thin layer paints
// the scene with GDI (win32_target_view.cpp); on the simulated desktop
// nothing is painted and the session's scenes are what tests read.
#pragma once

#include "calibration_sequence.h"
#include "platform/os.h"

#include <memory>

namespace calibrate {

class CQXTargetView {
public:
    virtual ~CQXTargetView() = default;
    // The window is made and covers the monitor: bring it to the front.
    virtual void shown(os::WindowHandle window) = 0;
    // The scene changed: paint it anew.
    virtual void update(os::WindowHandle window, const CalibrationScene& scene) = 0;
    // A message for the window; true when the view handled it (its
    // painting), with `result` to return.
    virtual bool handle(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam,
                        os::LResult& result) = 0;
};

// The view of this build's platform.
std::unique_ptr<CQXTargetView> makeTargetView();

}  // namespace calibrate
