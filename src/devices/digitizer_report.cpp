#include "devices/digitizer_report.h"

#include "platform/os.h"

#include <string>

namespace {

// std::to_string is used rather than a stream: a stream follows the global
// locale, which an application may have set to one with digit grouping.

std::string digitizerSummaryLine(std::size_t count) {
    return "Found " + std::to_string(static_cast<std::uint32_t>(count)) + " digitizers.\n";
}

std::string digitizerLine(std::int32_t number, const DigitizerInfo& info) {
    std::string line = std::to_string(number);
    line += ". vendor: " + std::to_string(info.vendorId);
    line += ", product: " + std::to_string(info.productId);
    line += ", monitor: " + info.monitorName;
    line += "(" + std::to_string(info.monitorRect.left);
    line += "," + std::to_string(info.monitorRect.top);
    line += "," + std::to_string(info.monitorRect.right);
    line += "," + std::to_string(info.monitorRect.bottom);
    line += "), orientation: " + std::to_string(info.orientation);
    line += info.isPrimary ? " primary\n" : "\n";
    return line;
}

}  // namespace

void reportDigitizers(const CQXTouchManager& manager) {
    try {
        os::outputDebugStringA(digitizerSummaryLine(manager.deviceTable.size()).c_str());
        std::int32_t number = 0;
        for (const auto& entry : manager.deviceTable) {
            os::outputDebugStringA(digitizerLine(++number, entry.second).c_str());
        }
    } catch (...) {
        // Out of memory for a line: the report is only a diagnostic.
    }
}
