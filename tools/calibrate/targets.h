// Where the targets are on a monitor, and the library's monitor transform
// taken both ways, so that a target's pixel becomes the normalised
// coordinate the library must produce for it.
#pragma once

#include "platform/os.h"
#include "transform/screen_transform.h"

#include <vector>

namespace calibrate {

// Four corners inset by a tenth of the monitor and its centre (5), or the
// three-by-three grid of those rows and columns (9); in the order a person
// taps them, in the pixels the process sees (monitorRect).
std::vector<os::Point> targetPoints(const os::Rect& monitor, int count);
// The last target, which the new calibration is tried on: a place none of
// the others takes.
os::Point confirmationPoint(const os::Rect& monitor);

// The normalised coordinate (0 to 1) that the library's transform puts on
// the middle of `pixel` for a digitizer on `placement`: the transform turned
// round, orientation included.
void normalisedOfPixel(const ScreenPlacement& placement, os::Point pixel, double& x, double& y);
// The transform itself, in double precision and unrounded: the pixel
// position of a normalised coordinate.
void pixelOfNormalised(const ScreenPlacement& placement, double x, double y, double& px, double& py);

}  // namespace calibrate
