#include "devices/digitizer_placement.h"

#include "devices/display_mapping.h"

namespace {

// The monitor row of digitizers placed on the second screen: the first row
// below a primary monitor 1080 pixels high.
constexpr std::int32_t secondScreenY = 1080;

}  // namespace

bool coversSecondScreen(const DigitizerFamilyTraits& traits, const DigitizerInfo& info,
                        TQXString<wchar_t>* matchedValue) {
    switch (traits.secondScreen) {
        case SecondScreenRule::product: return info.productId == traits.secondScreenProduct;
        case SecondScreenRule::namedByPenSettings:
            return mapDigitizerToDisplay(TQXString<char>(info.deviceName), matchedValue);
    }
    return false;
}

void placeOnMonitor(DigitizerInfo& info) {
    // Digitizers of other vendors are known, so that their reports are
    // recognised and ignored, but placed on no monitor.
    if (const DigitizerFamilyTraits* traits = traitsOf(info.family)) {
        // The result is not looked at: the transform works with the zeros of
        // whatever could not be filled.
        mapToMonitor(coversSecondScreen(*traits, info) ? secondScreenY : 0, info);
    }
}
