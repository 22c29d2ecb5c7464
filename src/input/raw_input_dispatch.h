// Hands the reports of one RAWINPUT block to the pipeline, with the family
// of their digitizer.
#pragma once

#include "core/touch_manager.h"
#include "families/family.h"

#include <cstddef>
#include <cstdint>

// `block` holds `filled` bytes of a RAWINPUT as read. Every report of a
// batched block goes to the pipeline in order, each as its own pass, with
// the digitizer's family; only reports that lie wholly inside the bytes read
// are handed on.
void dispatchRawInput(CQXTouchManager& manager, const std::uint8_t* block, std::size_t filled);

// One report of a digitizer of `family` (report id first, `size` bytes) into
// the pipeline. A family that looks its device up first says so when the
// device is still not found, and its report runs all the same, with the
// fresh entry the table then makes for the handle. `arrival` as runReport
// takes it.
void decodeReport(CQXTouchManager& manager, os::DeviceHandle device, const DigitizerFamilyTraits& family,
                  const std::uint8_t* report, std::uint32_t size, const std::uint32_t* arrival = nullptr);

// The reports of a RIM_TYPEHID block of `filled` bytes (its header already
// checked) that lie wholly inside those bytes: `count` reports of `size`
// bytes each from `first`, none when RAWHID is cut off or says 0 bytes.
struct RawHidReports {
    const std::uint8_t* first = nullptr;
    std::uint32_t size = 0;
    std::size_t count = 0;
};
RawHidReports wholeReports(const std::uint8_t* block, std::size_t filled);
