/*
 * Places the targets at fixed fractions of the monitor and converts between pixels and normalised
 * coordinates. The two conversions mirror the same axes for an orientation and must change
 * together: 1 turns y round, 2 both, 3 x, and other values neither. A pixel taken there and back
 * gives its middle, half a pixel beyond its own number.
 */
#include "targets.h"

#include <cmath>

namespace calibrate {

namespace {

// The fraction is taken of the length, so a negative origin keeps the inset: from -1920 to 0, a
// tenth gives -1728.
std::int32_t along(std::int32_t low, std::int32_t high, double fraction) {
    return low + static_cast<std::int32_t>(std::floor(static_cast<double>(high - low) * fraction));
}

}  // namespace

std::vector<os::Point> targetPoints(const os::Rect& m, int count) {
    const std::int32_t left = along(m.left, m.right, 0.1);
    const std::int32_t middleX = along(m.left, m.right, 0.5);
    const std::int32_t right = along(m.left, m.right, 0.9);
    const std::int32_t top = along(m.top, m.bottom, 0.1);
    const std::int32_t middleY = along(m.top, m.bottom, 0.5);
    const std::int32_t bottom = along(m.top, m.bottom, 0.9);
    if (count == 9) {
        return {{left, top},      {middleX, top}, {right, top},      {left, middleY}, {middleX, middleY},
                {right, middleY}, {left, bottom}, {middleX, bottom}, {right, bottom}};
    }
    // Any count other than 9 gets these five, clockwise from the top left, then the centre.
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {middleX, middleY}};
}

// 0.3 and 0.7 lie between the 0.1, 0.5 and 0.9 of the other targets.
os::Point confirmationPoint(const os::Rect& m) { return {along(m.left, m.right, 0.3), along(m.top, m.bottom, 0.7)}; }

void normalisedOfPixel(const ScreenPlacement& placement, os::Point pixel, double& x, double& y) {
    const os::Rect& r = placement.monitorRect;
    // The rectangle must not be empty, as both lengths are divisors.
    const double width = static_cast<double>(r.right) - r.left;
    const double height = static_cast<double>(r.bottom) - r.top;
    // The transform truncates: the pixel holds the fractions from its near
    // edge to its far one, and the middle is what a tap aims at.
    const double fromLeft = (pixel.x - r.left + 0.5) / width;
    // The complement of the distance from the left: for pixel 192 of 0 to 1920, 192.5 and 1727.5
    // over 1920, which add up to 1.
    const double fromRight = (r.right - pixel.x - 0.5) / width;
    const double fromTop = (pixel.y - r.top + 0.5) / height;
    const double fromBottom = (r.bottom - pixel.y - 0.5) / height;
    switch (placement.orientation) {
        case 1: x = fromLeft, y = fromBottom; break;
        case 2: x = fromRight, y = fromBottom; break;
        case 3: x = fromRight, y = fromTop; break;
        default: x = fromLeft, y = fromTop; break;
    }
}

void pixelOfNormalised(const ScreenPlacement& placement, double x, double y, double& px, double& py) {
    const os::Rect& r = placement.monitorRect;
    const double width = static_cast<double>(r.right) - r.left;
    const double height = static_cast<double>(r.bottom) - r.top;
    const bool mirrorX = placement.orientation == 2 || placement.orientation == 3;
    const bool mirrorY = placement.orientation == 1 || placement.orientation == 2;
    // Mirrored, x counts back from the far edge: 1727.5/1920 gives 192.5 again.
    px = mirrorX ? r.right - x * width : r.left + x * width;
    py = mirrorY ? r.bottom - y * height : r.top + y * height;
}

}  // namespace calibrate
