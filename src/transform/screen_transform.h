// Raw digitizer coordinates to virtual-screen pixels on the digitizer's
// monitor.
#pragma once

#include "platform/os.h"
#include "qxtouch.h"

#include <cstdint>

// Where a digitizer's raw range lands: the monitor it covers and how the
// display is turned. Each device entry holds one (devices/digitizer_info.h).
struct ScreenPlacement {
    os::Rect monitorRect{0, 0, 0, 0};  // right and bottom one past the last pixel
    std::int32_t orientation = 0;      // DMDO_DEFAULT, DMDO_90, DMDO_180, DMDO_270
    // The library's configuration gives a calibration: an affine map of the
    // normalised raw coordinates (raw / full scale), x' = a x + b y + c,
    // y' = d x + e y + f, with the six numbers a b c d e f in this order,
    // applied before the spread over the monitor.
    bool calibrated = false;
    double calibration[6] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
};

// Spreads 0 ... fullScale over the monitor rectangle, mirrored by the
// display orientation; writes only point.x and point.y, and nothing for an
// orientation outside 0 to 3. A point of the panel stays on its monitor:
// along each axis whose raw value is within 0 ... fullScale the result is
// held to left ... right - 1 (top ... bottom - 1), so that the panel's far
// edge, and raw 0 on a mirrored axis, give the monitor's last pixel rather
// than the first one past it. A raw value beyond the full scale is not held:
// it may land beyond the monitor. A calibrated placement maps the fractions
// first, in double precision, holds them to 0 ... 1 and the result to the
// monitor whatever the raw values: a point the calibration puts beyond the
// panel lands on the monitor's edge, as a finger at the panel's edge would.
// A rectangle with right <= left (bottom <= top) holds nothing on that axis.
//
// Returns true when a raw value beyond the full scale was not held and the
// point lies beyond the monitor on that axis: what the tools say of a touch
// that reached no window.
bool digitizerToScreen(std::uint32_t fullScale, std::uint32_t rawX, std::uint32_t rawY, const ScreenPlacement& info,
                       TouchPoint& point) noexcept;
