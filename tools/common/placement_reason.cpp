#include "common/placement_reason.h"

#include "common/printed_text.h"
#include "devices/configuration_state.h"
#include "devices/digitizer_placement.h"
#include "families/family.h"

#include <cstddef>
#include <utility>

namespace tools {

namespace {

// Where the chosen monitor is, as the library recorded it, after the words
// for it: the placement rule names a point, and the monitor nearest it is
// taken when none holds it; the pen settings may give a monitor by name.
std::string whichMonitor(const DigitizerInfo& info, std::string text) {
    if (info.monitorName.empty()) {
        return text + ", but no monitor was found";
    }
    return text + " (the monitor at " + std::to_string(info.monitorRect.left) + ", " +
           std::to_string(info.monitorRect.top) + ")";
}

// The row's words with the digitizer's own values in their places; what is
// put in is not read again.
std::string filledIn(const char* words, const DigitizerInfo& info, const TQXString<wchar_t>& value) {
    const std::pair<std::string, std::string> fields[] = {
        {"{vendor}", hexId(info.vendorId)},
        {"{product}", hexId(info.productId)},
        {"{value}", utf8FromWide(value)},
    };
    std::string text = words;
    for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at)) {
        std::size_t next = at + 1;
        for (const auto& [field, filled] : fields) {
            if (text.compare(at, field.size(), field) == 0) {
                text.replace(at, field.size(), filled);
                next = at + filled.size();
                break;
            }
        }
        at = next;
    }
    return text;
}

// What the library's configuration set besides the monitor, after the
// monitor's words.
std::string configuredRest(const DigitizerInfo& info) {
    std::string text;
    if (info.orientationConfigured) {
        text += "; orientation " + std::to_string(info.orientation) + " from the configuration";
    }
    if (info.calibrated) {
        text += "; calibration " + calibrationText(info.calibration) + " from the configuration";
    }
    return text;
}

std::string familyReason(const DigitizerFamilyTraits& traits, const DigitizerInfo& info) {
    // The family's own rule, asked again: the device, the registry and the
    // monitors are as they were when the library placed the digitizer.
    const ScreenChoice choice = chooseScreen(traits, info);
    const char* words = choice.second ? traits.onSecondScreenWords : traits.onFirstScreenWords;
    std::string text = filledIn(words, info, choice.value);
    // The rows' words speak of two screens; a monitor that the pen settings
    // give is said as such where it is not the one at the second screen's
    // row anyway.
    if (choice.monitor != os::nullMonitor && !choice.monitorIsOnTheRow) {
        return text + ": " +
               whichMonitor(info, info.monitorName.empty() ? "the monitor it gives"
                                                           : "the monitor it gives, " + info.monitorName);
    }
    if (choice.monitor == os::nullMonitor && !choice.namedMonitor.empty()) {
        text += ", but the monitor it gives, \"" + utf8FromWide(choice.namedMonitor) + "\", was not found";
    }
    return text + ": " + whichMonitor(info, choice.second ? "second screen" : "first screen");
}

}  // namespace

std::string placementReason(const DigitizerInfo& info) {
    const DigitizerFamilyTraits* traits = traitsOf(info.family);
    if (traits == nullptr) {
        return "not placed: another vendor";
    }
    if (info.placementSource == PlacementSource::configuration) {
        // The entry that gave the monitor, read again as the library read it.
        const DigitizerSettings settings = settingsFor(readConfigurationEntries(), info.deviceName);
        const ConfiguredMonitor* chosen = nullptr;
        configuredMonitor(settings, &chosen, nullptr);
        const std::string key = chosen != nullptr ? " " + utf8FromWide(TQXString<wchar_t>(chosen->key)) : "";
        return whichMonitor(info, "configuration" + key + " gives the monitor " + utf8FromAnsi(info.monitorName)) +
               configuredRest(info);
    }
    return familyReason(*traits, info) + configuredRest(info);
}

}  // namespace tools
