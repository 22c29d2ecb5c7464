// The published digitizer list (devices/digitizer_list.h) copied out to
// callers under the manager's lock, as qxTouchGetDigitizerCount and
// qxTouchGetDigitizers declare it in qxtouch.h.
#pragma once

#include "core/touch_manager.h"
#include "qxtouch.h"

#include <cstdint>

std::uint32_t digitizerCount(CQXTouchManager& manager) noexcept;
// Copies up to maximum entries with the stride digitizers[0].size (80 to
// 4096 bytes); the count of digitizers, or QXTOUCH_REFUSED for a call it
// refuses.
std::uint32_t copyDigitizers(CQXTouchManager& manager, QXDigitizerInfo* digitizers, std::uint32_t maximum) noexcept;
