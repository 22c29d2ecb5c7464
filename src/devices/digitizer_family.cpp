#include "devices/digitizer_family.h"

#include "decode/report_decoders.h"
#include "devices/display_mapping.h"
#include "support/qx_string.h"

#include <iterator>

namespace {

constexpr std::uint32_t product0504 = 0x0504;

// The monitor row of digitizers placed on the second screen: the first row
// below a primary monitor 1080 pixels high.
constexpr std::int32_t secondScreenY = 1080;

// Which of a vendor-0x0EEF panel's monitors it covers is known only to the
// system's pen and touch settings.
bool namedByPenSettings(const DigitizerInfo& info) {
    return mapDigitizerToDisplay(TQXString<char>(info.deviceName));
}

// Vendor 0x0596 ships the second screen's panel as its own product.
bool isProduct0504(const DigitizerInfo& info) { return info.productId == product0504; }

const DigitizerFamilyTraits families[] = {
    {Family0596, 0x0596, &decodeReport0596, &isProduct0504},
    {Family0EEF, 0x0EEF, &decodeReport0EEF, &namedByPenSettings},
};

}  // namespace

const DigitizerFamilyTraits* traitsOf(DigitizerFamily family) {
    for (const auto& traits : families) {
        if (traits.family == family) {
            return &traits;
        }
    }
    return nullptr;
}

void placeOnMonitor(DigitizerInfo& info) {
    // Digitizers of other vendors are known, so that their reports are
    // recognised and ignored, but placed on no monitor.
    if (const DigitizerFamilyTraits* traits = traitsOf(info.family)) {
        // The result is not looked at: the transform works with the zeros of
        // whatever could not be filled.
        mapToMonitor(traits->onSecondScreen(info) ? secondScreenY : 0, info);
    }
}

const DigitizerFamilyTraits* traitsOfVendor(std::uint32_t vendorId) {
    for (const auto& traits : families) {
        if (traits.vendorId == vendorId) {
            return &traits;
        }
    }
    return nullptr;
}
