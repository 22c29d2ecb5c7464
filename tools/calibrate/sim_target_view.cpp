// The simulated desktop paints nothing: the scene is the session's.
#include "target_view.h"

namespace calibrate {

namespace {

class CQXUnpaintedView : public CQXTargetView {
public:
    void shown(os::WindowHandle) override {}
    void update(os::WindowHandle, const CalibrationScene&) override {}
    bool handle(os::WindowHandle, std::uint32_t, os::WParam, os::LParam, os::LResult&) override { return false; }
};

}  // namespace

std::unique_ptr<CQXTargetView> makeTargetView() { return std::make_unique<CQXUnpaintedView>(); }

}  // namespace calibrate
