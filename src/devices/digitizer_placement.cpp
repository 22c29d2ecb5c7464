#include "devices/digitizer_placement.h"

#include "devices/configuration_rules.h"
#include "devices/monitor_queries.h"
#include "devices/pen_settings.h"
#include "platform/os.h"
#include "support/qx_string.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The monitor row of digitizers placed on the second screen: the first row
// below a primary monitor 1080 pixels high.
constexpr std::int32_t secondScreenY = 1080;

// Asks the family's rule, reading the pen settings and the monitors where
// the rule says to, and records what it found in `reason`. The monitor the
// pen settings name, which the digitizer goes on in place of the row's;
// nullMonitor when none is named or none has the name.
os::MonitorHandle chooseScreen(const DigitizerFamilyTraits& traits, const DigitizerInfo& info,
                               PlacementReason& reason) {
    switch (traits.secondScreen) {
        case SecondScreenRule::product: reason.secondScreen = info.productId == traits.secondScreenProduct; break;
        case SecondScreenRule::namedByPenSettings: {
            PenMapping mapping = readPenMapping(TQXString<char>(info.deviceName));
            reason.secondScreen = mapping.named;
            // The row at y 1080 was made for one layout, the second monitor
            // below a primary 1080 pixels high; the settings know the monitor
            // the user put the panel on, wherever it lies.
            const os::MonitorHandle named = monitorNamed(mapping.monitor);
            reason.penSettingsValue = std::move(mapping.value);
            reason.penSettingsMonitor = std::move(mapping.monitor);
            reason.penSettingsMonitorFound = named != os::nullMonitor;
            reason.penSettingsMonitorOnTheRow =
                reason.penSettingsMonitorFound &&
                named == os::monitorFromPoint(os::Point{0, secondScreenY}, os::monitorDefaultToNearest);
            return named;
        }
    }
    return os::nullMonitor;
}

// The first of the configured monitors that exists, recorded with its entry
// in `reason`, each one before it that does not passed over; nullMonitor
// when none does.
os::MonitorHandle configuredMonitor(const DigitizerSettings& settings, PlacementReason& reason) {
    for (const ConfiguredMonitor& monitor : settings.monitors) {
        const os::MonitorHandle found = monitorNamed(TQXString<wchar_t>(monitor.name));
        if (found != os::nullMonitor) {
            reason.monitor = monitor;
            return found;
        }
        reason.ignored.push_back(missingMonitor(monitor));
    }
    return os::nullMonitor;
}

}  // namespace

void placeOnMonitor(DigitizerInfo& info, const Configuration& configuration, std::vector<std::wstring>* problems) {
    // Digitizers of other vendors are known, so that their reports are
    // recognised and ignored, but placed on no monitor.
    const DigitizerFamilyTraits* traits = traitsOf(info.family);
    if (traits == nullptr) {
        return;
    }
    DigitizerSettings settings = settingsFor(configuration, info.deviceName);
    PlacementReason reason;
    reason.matchedEntries = std::move(settings.matchedEntries);
    reason.ignored = std::move(settings.ignored);
    // The results of the fills are not looked at: the transform works with
    // the zeros of whatever could not be filled.
    const os::MonitorHandle configured = configuredMonitor(settings, reason);
    if (configured != os::nullMonitor) {
        fillMonitorFields(configured, info);
        info.placementSource = PlacementSource::configuration;
    } else {
        const os::MonitorHandle named = chooseScreen(*traits, info, reason);
        if (named != os::nullMonitor) {
            fillMonitorFields(named, info);
            info.placementSource = PlacementSource::penSettings;
        } else {
            mapToMonitor(reason.secondScreen ? secondScreenY : 0, info);
            info.placementSource = PlacementSource::familyRule;
        }
    }
    info.orientationConfigured = settings.orientationGiven;
    if (settings.orientationGiven) {
        info.orientation = settings.orientation;
    }
    reason.orientationKey = std::move(settings.orientationKey);
    info.calibrated = settings.calibrated;
    std::copy(std::begin(settings.calibration), std::end(settings.calibration), std::begin(info.calibration));
    reason.calibrationKey = std::move(settings.calibrationKey);
    if (problems != nullptr) {
        for (const IgnoredValue& value : reason.ignored) {
            problems->push_back(ignoredValueLine(value));
        }
    }
    info.placementReason = std::move(reason);
}
