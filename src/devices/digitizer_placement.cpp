#include "devices/digitizer_placement.h"

#include "devices/display_mapping.h"

#include <utility>

namespace {

// The monitor row of digitizers placed on the second screen: the first row
// below a primary monitor 1080 pixels high.
constexpr std::int32_t secondScreenY = 1080;

}  // namespace

ScreenChoice chooseScreen(const DigitizerFamilyTraits& traits, const DigitizerInfo& info) {
    ScreenChoice choice;
    switch (traits.secondScreen) {
        case SecondScreenRule::product: choice.second = info.productId == traits.secondScreenProduct; break;
        case SecondScreenRule::namedByPenSettings: {
            PenMapping mapping = readPenMapping(TQXString<char>(info.deviceName));
            choice.second = mapping.named;
            choice.value = std::move(mapping.value);
            choice.namedMonitor = std::move(mapping.monitor);
            // The row at y 1080 was made for one layout, the second monitor
            // below a primary 1080 pixels high; the settings know the monitor
            // the user put the panel on, wherever it lies.
            choice.monitor = monitorNamed(choice.namedMonitor);
            if (choice.monitor != os::nullMonitor) {
                choice.monitorIsOnTheRow =
                    choice.monitor == os::monitorFromPoint(os::Point{0, secondScreenY}, os::monitorDefaultToNearest);
            }
            break;
        }
    }
    return choice;
}

void placeOnMonitor(DigitizerInfo& info) {
    // Digitizers of other vendors are known, so that their reports are
    // recognised and ignored, but placed on no monitor.
    if (const DigitizerFamilyTraits* traits = traitsOf(info.family)) {
        // The result is not looked at: the transform works with the zeros of
        // whatever could not be filled.
        const ScreenChoice choice = chooseScreen(*traits, info);
        if (choice.monitor != os::nullMonitor) {
            fillMonitorFields(choice.monitor, info);
            info.placementSource = PlacementSource::penSettings;
        } else {
            mapToMonitor(choice.second ? secondScreenY : 0, info);
            info.placementSource = PlacementSource::familyRule;
        }
    }
}
