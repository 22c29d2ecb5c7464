#include "transform/screen_transform.h"

#include <cmath>

namespace {

// The fraction is rounded to single precision before it is spread over the
// extent, and the product truncated: positions must come out the same on
// every build, so each step's precision is fixed.
std::int32_t offsetAlong(std::int32_t extent, std::uint32_t raw, float fullScale) {
    const auto fraction = static_cast<float>(static_cast<double>(raw) / static_cast<double>(fullScale));
    const double product = static_cast<double>(extent) * static_cast<double>(fraction);
    // Beyond what 32 bits hold (a raw value far above a tiny full scale) the
    // truncation itself would be undefined; such a point lies off every
    // screen either way.
    if (!(std::fabs(product) < 2147483648.0)) {
        return product < 0 ? INT32_MIN : INT32_MAX;
    }
    return static_cast<std::int32_t>(product);
}

// The calibrated fraction, held to the panel: NaN (a full scale of 0) to
// the near edge.
double heldToPanel(double fraction) {
    if (!(fraction > 0.0)) {
        return 0.0;
    }
    return fraction > 1.0 ? 1.0 : fraction;
}

// The same steps as offsetAlong from a fraction already formed in double
// precision: rounded to single precision, spread, truncated. It lies in
// 0 ... 1, so the product fits 32 bits.
std::int32_t offsetAt(std::int32_t extent, double fraction) {
    const auto single = static_cast<float>(fraction);
    return static_cast<std::int32_t>(static_cast<double>(extent) * static_cast<double>(single));
}

// A point on the panel lies on its monitor: the full scale itself, and raw
// 0 on a mirrored axis, would otherwise give the first pixel past the far
// edge, which belongs to the next monitor or to none. Where the rectangle
// holds no pixel there is nothing to hold to.
std::int32_t heldToMonitor(std::int32_t at, std::int32_t nearEdge, std::int32_t farEdge) {
    if (farEdge <= nearEdge) {
        return at;
    }
    return at < nearEdge ? nearEdge : at >= farEdge ? farEdge - 1 : at;
}

bool onMonitor(std::int32_t at, std::int32_t nearEdge, std::int32_t farEdge) { return at >= nearEdge && at < farEdge; }

}  // namespace

bool digitizerToScreen(std::uint32_t fullScale, std::uint32_t rawX, std::uint32_t rawY, const ScreenPlacement& info,
                       TouchPoint& point) noexcept {
    const auto scale = static_cast<float>(fullScale);
    const os::Rect& r = info.monitorRect;
    // Unsigned differences: the rectangle comes from the display driver, and
    // a wrap must not be undefined behaviour.
    const auto width = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.right) - static_cast<std::uint32_t>(r.left));
    const auto height = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.bottom) - static_cast<std::uint32_t>(r.top));
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    if (!info.calibrated) {
        dx = offsetAlong(width, rawX, scale);
        dy = offsetAlong(height, rawY, scale);
    } else {
        // Divided by the same single-precision full scale as above, so that
        // the identity gives the uncalibrated positions.
        const double x = static_cast<double>(rawX) / static_cast<double>(scale);
        const double y = static_cast<double>(rawY) / static_cast<double>(scale);
        const double* m = info.calibration;
        dx = offsetAt(width, heldToPanel(m[0] * x + m[1] * y + m[2]));
        dy = offsetAt(height, heldToPanel(m[3] * x + m[4] * y + m[5]));
    }
    const auto plus = [](std::int32_t edge, std::int32_t d) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(edge) + static_cast<std::uint32_t>(d));
    };
    const auto minus = [](std::int32_t edge, std::int32_t d) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(edge) - static_cast<std::uint32_t>(d));
    };
    std::int32_t x = 0;
    std::int32_t y = 0;
    // No orientation exchanges the axes: the panel turns with the display,
    // so only the direction along each axis changes.
    switch (info.orientation) {
        case 0:
            x = plus(r.left, dx);
            y = plus(r.top, dy);
            break;
        case 1:
            x = plus(r.left, dx);
            y = minus(r.bottom, dy);
            break;
        case 2:
            x = minus(r.right, dx);
            y = minus(r.bottom, dy);
            break;
        case 3:
            x = minus(r.right, dx);
            y = plus(r.top, dy);
            break;
        default: return false;
    }
    const bool heldX = info.calibrated || rawX <= fullScale;
    const bool heldY = info.calibrated || rawY <= fullScale;
    point.x = heldX ? heldToMonitor(x, r.left, r.right) : x;
    point.y = heldY ? heldToMonitor(y, r.top, r.bottom) : y;
    return (!heldX && !onMonitor(point.x, r.left, r.right)) || (!heldY && !onMonitor(point.y, r.top, r.bottom));
}
