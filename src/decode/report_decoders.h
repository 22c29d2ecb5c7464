// The entry points of the two digitizer report families. Each takes the
// bytes of one HID report (report id first, `size` bytes as the system gave
// them) and runs the whole pipeline for it: contacts, routing, gesture
// tracks, classification and notifications.
#pragma once

#include "core/touch_manager.h"

#include <cstdint>

void decodeReport0596(CQXTouchManager& manager, os::DeviceHandle device, const std::uint8_t* report,
                      std::uint32_t size);
void decodeReport0EEF(CQXTouchManager& manager, os::DeviceHandle device, const std::uint8_t* report,
                      std::uint32_t size);
