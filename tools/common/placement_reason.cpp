#include "common/placement_reason.h"

#include "common/printed_text.h"
#include "devices/digitizer_family.h"
#include "devices/display_mapping.h"

namespace tools {

namespace {

// Where the chosen monitor is, as the library recorded it: the placement
// rule names a point, and the monitor nearest it is taken when none holds it.
std::string whichMonitor(const DigitizerInfo& info, bool second) {
    std::string text = second ? "second screen" : "first screen";
    if (info.monitorName.empty()) {
        return text + ", but no monitor was found";
    }
    return text + " (the monitor at " + std::to_string(info.monitorRect.left) + ", " +
           std::to_string(info.monitorRect.top) + ")";
}

}  // namespace

std::string placementReason(const DigitizerInfo& info) {
    const DigitizerFamilyTraits* traits = traitsOf(info.family);
    if (traits == nullptr) {
        return "not placed: another vendor";
    }
    // The family's own rule, asked again: the device and the registry are
    // as they were when the library placed the digitizer.
    const bool second = traits->onSecondScreen(info);
    std::string rule;
    switch (info.family) {
        case Family0596: rule = "vendor " + hexId(info.vendorId) + " product " + hexId(info.productId); break;
        case Family0EEF:
            if (second) {
                TQXString<wchar_t> value;
                mapDigitizerToDisplay(TQXString<char>(info.deviceName), &value);
                rule = "registry value \"" + utf8FromWide(value) + "\" names this device";
            } else {
                rule = "no registry value names this device";
            }
            break;
        case FamilyNone: return "not placed: another vendor";
    }
    return rule + ": " + whichMonitor(info, second);
}

}  // namespace tools
