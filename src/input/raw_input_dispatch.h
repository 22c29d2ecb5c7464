// Hands the reports of one RAWINPUT block to the pipeline, with the entry
// and the family row of their digitizer.
#pragma once

#include "input/input_state.h"

#include <cstddef>
#include <cstdint>

// `block` holds `filled` bytes of a RAWINPUT as read. The device is looked
// up once for the block; every report of a batched block then goes to the
// pipeline in order, each as its own pass, with the digitizer's entry and
// family row; only reports that lie wholly inside the bytes read are handed
// on.
void dispatchRawInput(InputState& input, const std::uint8_t* block, std::size_t filled);

// The reports of a RIM_TYPEHID block of `filled` bytes (its header already
// checked) that lie wholly inside those bytes: `count` reports of `size`
// bytes each from `first`, none when RAWHID is cut off or says 0 bytes.
struct RawHidReports {
    const std::uint8_t* first = nullptr;
    std::uint32_t size = 0;
    std::size_t count = 0;
};
RawHidReports wholeReports(const std::uint8_t* block, std::size_t filled);
