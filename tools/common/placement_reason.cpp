#include "common/placement_reason.h"

#include "common/printed_text.h"
#include "devices/digitizer_placement.h"
#include "families/family.h"

#include <cstddef>
#include <utility>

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

}  // namespace

std::string placementReason(const DigitizerInfo& info) {
    const DigitizerFamilyTraits* traits = traitsOf(info.family);
    if (traits == nullptr) {
        return "not placed: another vendor";
    }
    // The family's own rule, asked again: the device and the registry are
    // as they were when the library placed the digitizer.
    TQXString<wchar_t> value;
    const bool second = coversSecondScreen(*traits, info, &value);
    const char* words = second ? traits->onSecondScreenWords : traits->onFirstScreenWords;
    return filledIn(words, info, value) + ": " + whichMonitor(info, second);
}

}  // namespace tools
