// Decoders of the two digitizer report families. Each takes the bytes of one
// HID report (report id first) and runs the whole pipeline for it.
#pragma once

#include "api/touch_manager.h"

#include <cstdint>

void decodeReport0596(CQXTouchManager& manager, os::DeviceHandle device, const std::uint8_t* report,
                      std::uint32_t size);
void decodeReport0EEF(CQXTouchManager& manager, os::DeviceHandle device, const std::uint8_t* report,
                      std::uint32_t size);
