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

}  // namespace

void digitizerToScreen(std::uint32_t fullScale, std::uint32_t rawX, std::uint32_t rawY, const ScreenPlacement& info,
                       TouchPoint& point) {
    const auto scale = static_cast<float>(fullScale);
    const os::Rect& r = info.monitorRect;
    // Unsigned differences: the rectangle comes from the display driver, and
    // a wrap must not be undefined behaviour.
    const auto width = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.right) - static_cast<std::uint32_t>(r.left));
    const auto height = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.bottom) - static_cast<std::uint32_t>(r.top));
    const std::int32_t dx = offsetAlong(width, rawX, scale);
    const std::int32_t dy = offsetAlong(height, rawY, scale);
    const auto plus = [](std::int32_t edge, std::int32_t d) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(edge) + static_cast<std::uint32_t>(d));
    };
    const auto minus = [](std::int32_t edge, std::int32_t d) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(edge) - static_cast<std::uint32_t>(d));
    };
    // No orientation exchanges the axes: the panel turns with the display,
    // so only the direction along each axis changes.
    switch (info.orientation) {
        case 0:
            point.x = plus(r.left, dx);
            point.y = plus(r.top, dy);
            break;
        case 1:
            point.x = plus(r.left, dx);
            point.y = minus(r.bottom, dy);
            break;
        case 2:
            point.x = minus(r.right, dx);
            point.y = minus(r.bottom, dy);
            break;
        case 3:
            point.x = minus(r.right, dx);
            point.y = plus(r.top, dy);
            break;
        default:
            break;
    }
}
