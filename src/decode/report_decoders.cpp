#include "decode/report_decoders.h"

// The report layouts are decoded by the next stage of the pipeline; until it
// lands, reports reach these entry points and are dropped.

void decodeReport0596(CQXTouchManager&, os::DeviceHandle, const std::uint8_t*, std::uint32_t) {}

void decodeReport0EEF(CQXTouchManager&, os::DeviceHandle, const std::uint8_t*, std::uint32_t) {}
