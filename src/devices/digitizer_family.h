// What makes a digitizer family: its vendor, its report decoder and where
// its digitizers are placed. One row per family, read by the enumeration and
// by the raw-input dispatcher alike.
#pragma once

#include "devices/digitizer_info.h"
#include "platform/os.h"

#include <cstdint>

class CQXTouchManager;

// The HID collection of a touch screen: usage page Digitizer, usage Touch Screen.
constexpr std::uint16_t usagePageDigitizer = 0x0D;
constexpr std::uint16_t usageTouchScreen = 0x04;

// Decodes one report (report id first, `size` bytes) and runs the whole
// pipeline for it.
using ReportDecoder = void (*)(CQXTouchManager& manager, os::DeviceHandle device, const std::uint8_t* report,
                               std::uint32_t size);

struct DigitizerFamilyTraits {
    DigitizerFamily family;
    std::uint32_t vendorId;
    ReportDecoder decode;
    // True for a digitizer of the family that covers the second screen (the
    // monitor row at y 1080) rather than the first.
    bool (*onSecondScreen)(const DigitizerInfo& info);
};

// The row of a family; null for FamilyNone and any other value.
const DigitizerFamilyTraits* traitsOf(DigitizerFamily family);
// The row of a vendor's family; null for every other vendor.
const DigitizerFamilyTraits* traitsOfVendor(std::uint32_t vendorId);

// Fills the monitor fields of a digitizer whose identity and family are
// set, by its family's rule. A digitizer of no family is placed on no
// monitor. The fields of a query that fails keep what they held: their
// initial values at enumeration, the digitizer's monitor before a display
// change.
void placeOnMonitor(DigitizerInfo& info);
