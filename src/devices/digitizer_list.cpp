#include "devices/digitizer_list.h"

#include "families/family.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

std::uint32_t familyCode(DigitizerFamily family) {
    const DigitizerFamilyTraits* traits = traitsOf(family);
    if (traits == nullptr) {
        return DIGITIZER_FAMILY_NONE;
    }
    return traits->publicCode;
}

std::uint32_t sourceCode(PlacementSource source) {
    switch (source) {
        case PlacementSource::penSettings: return PLACED_BY_PEN_SETTINGS;
        case PlacementSource::configuration: return PLACED_BY_CONFIGURATION;
        case PlacementSource::familyRule: break;
    }
    return PLACED_BY_FAMILY_RULE;
}

}  // namespace

QXDigitizerInfo describeDigitizer(os::DeviceHandle device, const DigitizerInfo& info) {
    QXDigitizerInfo entry;
    // Every byte defined, the name's tail included: the entry is copied out
    // to callers whole.
    std::memset(&entry, 0, sizeof(entry));
    entry.size = sizeof(entry);
    entry.device = os::handleValue(device);
    entry.vendorId = info.vendorId;
    entry.productId = info.productId;
    entry.family = familyCode(info.family);
    // Monitor device names are at most 31 characters (CCHDEVICENAME with its
    // terminator); a longer one is cut rather than left unterminated.
    const std::size_t chars = std::min<std::size_t>(info.monitorName.size(), sizeof(entry.monitorName) - 1);
    std::memcpy(entry.monitorName, info.monitorName.data(), chars);
    entry.left = info.monitorRect.left;
    entry.top = info.monitorRect.top;
    entry.right = info.monitorRect.right;
    entry.bottom = info.monitorRect.bottom;
    entry.orientation = static_cast<std::uint32_t>(info.orientation);
    entry.placementSource = sourceCode(info.placementSource);
    entry.calibrated = info.calibrated ? 1u : 0u;
    return entry;
}

std::vector<QXDigitizerInfo> describeDigitizers(const DeviceTable& table) {
    std::vector<QXDigitizerInfo> list;
    list.reserve(table.size());
    for (const auto& [device, info] : table) {
        list.push_back(describeDigitizer(device, info));
    }
    return list;
}
