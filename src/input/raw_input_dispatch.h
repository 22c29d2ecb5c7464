// Hands the reports of one RAWINPUT block to the decoder of their digitizer.
#pragma once

#include "api/touch_manager.h"

#include <cstddef>
#include <cstdint>

using ReportDecoder = void (*)(CQXTouchManager& manager, os::DeviceHandle device, const std::uint8_t* report,
                               std::uint32_t size);

// The decoder of each family; FamilyNone has none.
struct ReportDecoders {
    ReportDecoder family0596;
    ReportDecoder family0EEF;
};

// `block` holds `filled` bytes of a RAWINPUT as read. Every report of a
// batched block goes to the decoder in order, each as its own pass; only
// reports that lie wholly inside the bytes read are handed on.
void dispatchRawInput(CQXTouchManager& manager, const std::uint8_t* block, std::size_t filled,
                      const ReportDecoders& decoders);

// Which decoders the input window uses; tests put recording ones in place
// before they start the input thread. Null restores the library's own.
void useReportDecoders(const ReportDecoders* decoders);
const ReportDecoders& activeReportDecoders();
