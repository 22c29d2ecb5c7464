#include "devices/digitizer_report.h"

#include "devices/configuration_rules.h"
#include "devices/rect_text.h"
#include "platform/os.h"
#include "support/qx_string.h"

#include <string>

namespace {

// std::to_string is used rather than a stream: a stream follows the global
// locale, which an application may have set to one with digit grouping.

std::string digitizerSummaryLine(std::size_t count) {
    return "Found " + std::to_string(static_cast<std::uint32_t>(count)) + " digitizers.\n";
}

bool isEmpty(const os::Rect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// What placed the digitizer, where it is not the family's rule alone: the
// configuration, the monitor the pen settings name away from the second
// screen's row, or the family's rule after a configuration that applies
// gave no monitor that was found, or after the pen settings named one that
// was not. A line of a digitizer that nothing but its family's rule placed
// stays as it has always been written.
std::string sourceText(const DigitizerInfo& info) {
    const PlacementReason& reason = info.placementReason;
    switch (info.placementSource) {
        case PlacementSource::configuration: return " by configuration";
        case PlacementSource::penSettings: return reason.penSettingsMonitorOnTheRow ? "" : " by pen settings";
        case PlacementSource::familyRule: break;
    }
    if (!reason.penSettingsMonitor.empty() && !reason.penSettingsMonitorFound) {
        // In the code page the line is written in, as the monitor's name is.
        return " by family rule, pen settings monitor not found: " +
               std::string(toNarrow(TQXString<wchar_t>(reason.penSettingsMonitor)));
    }
    return reason.matchedEntries.empty() ? "" : " by family rule";
}

std::string digitizerLine(std::int32_t number, const DigitizerInfo& info) {
    std::string line = std::to_string(number);
    line += ". vendor: " + std::to_string(info.vendorId);
    line += ", product: " + std::to_string(info.productId);
    line += ", monitor: " + info.monitorName + rectText(info.monitorRect);
    line += sourceText(info);
    // The mode is named only where the rectangle used is not the mode's (a
    // scaled display, a DPI-unaware process), so that whoever reads these
    // lines sees why contacts land where they do; every other line stays
    // as it has always been written.
    if (!isEmpty(info.modeRect)) {
        line += ", mode: " + rectText(info.modeRect);
    }
    line += ", orientation: " + std::to_string(info.orientation);
    if (info.orientationConfigured) {
        line += " by configuration";
    }
    if (info.calibrated) {
        line += ", calibration: " + calibrationText(info.calibration);
    }
    line += info.isPrimary ? " primary\n" : "\n";
    return line;
}

}  // namespace

void reportDigitizers(const DeviceTable& table) {
    try {
        os::outputDebugStringA(digitizerSummaryLine(table.size()).c_str());
        std::int32_t number = 0;
        for (const auto& entry : table) {
            os::outputDebugStringA(digitizerLine(++number, entry.second).c_str());
        }
    } catch (...) {
        // Out of memory for a line: the report is only a diagnostic.
    }
}
