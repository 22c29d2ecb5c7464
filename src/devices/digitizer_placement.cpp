#include "devices/digitizer_placement.h"

#include "devices/monitor_queries.h"
#include "devices/pen_settings.h"

#include <algorithm>
#include <iterator>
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

os::MonitorHandle configuredMonitor(const DigitizerSettings& settings, const ConfiguredMonitor** chosen,
                                    std::vector<std::wstring>* problems) {
    for (const ConfiguredMonitor& monitor : settings.monitors) {
        const os::MonitorHandle found = monitorNamed(TQXString<wchar_t>(monitor.name));
        if (found != os::nullMonitor) {
            if (chosen != nullptr) {
                *chosen = &monitor;
            }
            return found;
        }
        if (problems != nullptr) {
            problems->push_back(missingMonitorProblem(monitor));
        }
    }
    return os::nullMonitor;
}

void placeOnMonitor(DigitizerInfo& info, const Configuration& configuration, std::vector<std::wstring>* problems) {
    // Digitizers of other vendors are known, so that their reports are
    // recognised and ignored, but placed on no monitor.
    const DigitizerFamilyTraits* traits = traitsOf(info.family);
    if (traits == nullptr) {
        return;
    }
    const DigitizerSettings settings = settingsFor(configuration, info.deviceName);
    if (problems != nullptr) {
        problems->insert(problems->end(), settings.problems.begin(), settings.problems.end());
    }
    // The results of the fills are not looked at: the transform works with
    // the zeros of whatever could not be filled.
    const os::MonitorHandle configured = configuredMonitor(settings, nullptr, problems);
    if (configured != os::nullMonitor) {
        fillMonitorFields(configured, info);
        info.placementSource = PlacementSource::configuration;
    } else {
        const ScreenChoice choice = chooseScreen(*traits, info);
        if (choice.monitor != os::nullMonitor) {
            fillMonitorFields(choice.monitor, info);
            info.placementSource = PlacementSource::penSettings;
        } else {
            mapToMonitor(choice.second ? secondScreenY : 0, info);
            info.placementSource = PlacementSource::familyRule;
        }
    }
    info.orientationConfigured = settings.orientationGiven;
    if (settings.orientationGiven) {
        info.orientation = settings.orientation;
    }
    info.calibrated = settings.calibrated;
    std::copy(std::begin(settings.calibration), std::end(settings.calibration), std::begin(info.calibration));
}
