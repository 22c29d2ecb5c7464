#include "input/raw_input_dispatch.h"

#include "families/family.h"
#include "input/device_upkeep.h"
#include "pipeline/report_observer.h"
#include "pipeline/report_pipeline.h"

#include <cstring>

void dispatchRawInput(InputState& input, const std::uint8_t* block, std::size_t filled) {
    if (filled < sizeof(os::RawInputHeader)) {
        return;
    }
    os::RawInputHeader header;
    std::memcpy(&header, block, sizeof(header));
    if (header.type != os::rimTypeHid) {
        return;
    }
    DigitizerInfo* const entry = ensureDigitizerKnown(input, header.device);
    if (entry == nullptr) {
        tellReportObserver(
            [&](CQXReportObserver& observer) { observer.undecoded(header.device, UndecodedReport::unknownDevice, 0); });
        return;
    }
    const RawHidReports reports = wholeReports(block, filled);
    if (reports.count == 0) {
        return;
    }
    const DigitizerFamilyTraits* traits = traitsOf(entry->family);
    if (traits == nullptr) {
        // A touch screen of another vendor: known, but not ours to decode.
        tellReportObserver([&](CQXReportObserver& observer) {
            observer.undecoded(header.device, UndecodedReport::otherVendor, entry->vendorId);
        });
        return;
    }
    // Nothing below adds a device to the table or takes one out, so the entry
    // found above serves every report of the block: a configuration change
    // places the digitizers again in their entries.
    const ReportSource source{header.device, *traits, *entry, entry->activeContacts, entry->frame};
    // The clock is read once as the block's first report is decoded: for
    // the configuration (one written a second ago or more is in force from
    // this report on) and as that report's own first reading.
    const std::uint32_t arrival = os::getTickCount();
    followConfigurationChange(input, arrival);
    const std::uint8_t* report = reports.first;
    for (std::size_t i = 0; i < reports.count; ++i, report += reports.size) {
        runReport(input.delivery(), source, report, reports.size, i == 0 ? &arrival : nullptr);
    }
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
