#include "input/raw_input_dispatch.h"

#include "devices/digitizer_enumeration.h"
#include "families/family.h"
#include "pipeline/report_observer.h"
#include "pipeline/report_pipeline.h"

#include <cstring>

void dispatchRawInput(CQXTouchManager& manager, const std::uint8_t* block, std::size_t filled) {
    if (filled < sizeof(os::RawInputHeader)) {
        return;
    }
    os::RawInputHeader header;
    std::memcpy(&header, block, sizeof(header));
    if (header.type != os::rimTypeHid) {
        return;
    }
    if (!ensureDigitizerKnown(manager, header.device)) {
        tellReportObserver([&](CQXReportObserver& observer) {
            observer.undecoded(header.device, UndecodedReport::unknownDevice, 0);
        });
        return;
    }
    const RawHidReports reports = wholeReports(block, filled);
    // The clock is read once as the block's first report is decoded: for
    // the configuration (one written a second ago or more is in force from
    // this report on) and as that report's own first reading.
    std::uint32_t arrival = 0;
    const std::uint8_t* report = reports.first;
    for (std::size_t i = 0; i < reports.count; ++i, report += reports.size) {
        // Decoding a report may re-enumerate; a device gone from the table
        // has no family any more.
        const auto entry = manager.deviceTable.find(header.device);
        if (entry == manager.deviceTable.end()) {
            return;
        }
        const DigitizerFamilyTraits* traits = traitsOf(entry->second.family);
        if (traits == nullptr) {
            // A touch screen of another vendor: known, but not ours to decode.
            tellReportObserver([&](CQXReportObserver& observer) {
                observer.undecoded(header.device, UndecodedReport::otherVendor, entry->second.vendorId);
            });
            return;
        }
        // Every report before the one in hand was decoded: a report that
        // is not ends the block.
        const bool first = i == 0;
        if (first) {
            arrival = os::getTickCount();
            followConfigurationChange(manager, arrival);
        }
        decodeReport(manager, header.device, *traits, report, reports.size, first ? &arrival : nullptr);
    }
}

void decodeReport(CQXTouchManager& manager, os::DeviceHandle device, const DigitizerFamilyTraits& family,
                  const std::uint8_t* report, std::uint32_t size, const std::uint32_t* arrival) {
    if (family.looksUpDevice && !ensureDigitizerKnown(manager, device)) {
        os::outputDebugStringA("QXTOUCH - digitizer not found!\n");
    }
    runReport(manager, device, family, report, size, arrival);
}

RawHidReports wholeReports(const std::uint8_t* block, std::size_t filled) {
    RawHidReports reports;
    if (filled < os::rawHidDataOffset) {
        return reports;
    }
    os::RawHid hid;
    std::memcpy(&hid, block + os::rawHidOffset, sizeof(hid));
    if (hid.sizeHid == 0) {
        return reports;
    }
    // Counted by division, so that dwCount x dwSizeHid cannot overflow.
    const std::size_t inside = (filled - os::rawHidDataOffset) / hid.sizeHid;
    reports.first = block + os::rawHidDataOffset;
    reports.size = hid.sizeHid;
    reports.count = hid.count < inside ? hid.count : inside;
    return reports;
}
