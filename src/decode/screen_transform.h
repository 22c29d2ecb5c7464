// Raw digitizer coordinates to virtual-screen pixels on the digitizer's
// monitor.
#pragma once

#include "devices/digitizer_info.h"
#include "qxtouch.h"

#include <cstdint>

// Spreads 0 ... fullScale over the monitor rectangle, mirrored by the
// display orientation; writes only point.x and point.y, and nothing for an
// orientation outside 0 to 3. Not clamped: raw values beyond the full scale
// land beyond the monitor.
void digitizerToScreen(std::uint32_t fullScale, std::uint32_t rawX, std::uint32_t rawY, const DigitizerInfo& info,
                       TouchPoint& point);
