#include "common/placement_reason.h"

#include "common/configuration_text.h"
#include "common/printed_text.h"
#include "devices/configuration_rules.h"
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
std::string filledIn(const char* words, const DigitizerInfo& info, const std::wstring& value) {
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
    const PlacementReason& reason = info.placementReason;
    const char* words = reason.secondScreen ? traits.onSecondScreenWords : traits.onFirstScreenWords;
    std::string text = filledIn(words, info, reason.penSettingsValue);
    // The rows' words speak of two screens; a monitor that the pen settings
    // give is said as such where it is not the one at the second screen's
    // row anyway.
    if (reason.penSettingsMonitorFound && !reason.penSettingsMonitorOnTheRow) {
        return text + ": " +
               whichMonitor(info, info.monitorName.empty() ? "the monitor it gives"
                                                           : "the monitor it gives, " + info.monitorName);
    }
    if (!reason.penSettingsMonitorFound && !reason.penSettingsMonitor.empty()) {
        text += ", but the monitor it gives, \"" + utf8FromWide(reason.penSettingsMonitor) + "\", was not found";
    }
    return text + ": " + whichMonitor(info, reason.secondScreen ? "second screen" : "first screen");
}

}  // namespace

std::string placementReason(const DigitizerInfo& info) {
    const DigitizerFamilyTraits* traits = traitsOf(info.family);
    if (traits == nullptr) {
        return "not placed: another vendor";
    }
    if (info.placementSource == PlacementSource::configuration) {
        const std::wstring& entry = info.placementReason.monitor.key;
        const std::string key = entry.empty() ? "" : " " + utf8FromWide(entry);
        return whichMonitor(info, "configuration" + key + " gives the monitor " + utf8FromAnsi(info.monitorName)) +
               configuredRest(info);
    }
    return familyReason(*traits, info) + configuredRest(info);
}

std::string placementReason(const DigitizerInfo& info, const Configuration& configuration) {
    // A digitizer of no family is placed by nothing, the configuration
    // included.
    const std::string configured = traitsOf(info.family) != nullptr ? configurationWords(info, configuration) : "";
    return placementReason(info) + (configured.empty() ? "" : "; " + configured);
}

}  // namespace tools
