// Reports of vendor 0x0EEF digitizers. The multi-touch panels: byte 1 is a
// signed contact count, 10-byte slots follow from byte 2 (tip, contact
// number, raw x, raw y, four bytes the library does not use); their report
// id is not looked at. The older single-touch generation sends 6-byte
// reports instead, which no multi-touch report can be: it needs 12 bytes for
// its first slot.
#include "families/family.h"
#include "families/report_bytes.h"
#include "qxtouch.h"

namespace {

constexpr std::uint32_t fullScale0EEF = 0xFFF;
constexpr std::uint32_t slotsFrom = 2;
constexpr std::uint32_t slotSize = 10;

// The single-touch generation: one contact per report, no count. Byte 1
// holds tip (bit 0), in range (bit 1), the contact number (bits 2 to 6) and
// confidence (bit 7); x and y follow. The same panels send their pen's
// reports (id 2) in the same size from a collection of their own.
constexpr std::uint32_t singleTouchSize = 6;
constexpr std::uint8_t singleTouchId = 4;
constexpr std::uint32_t fullScaleSingleTouch = 0x7FFF;

void parseSingleTouch(const std::uint8_t* report, ReportSlots& out) {
    if (report[0] != singleTouchId) {
        out.empty = EmptyReport::reportId;
        return;
    }
    out.fullScale = fullScaleSingleTouch;
    const std::uint8_t flags = report[1];
    out.slots[out.count++] =
        ContactSlot{(flags >> 2) & 0x1F, (flags & 0x01) == 0, read16(report + 2), read16(report + 4)};
}

}  // namespace

ReportFrame parseReport0EEF(const std::uint8_t* report, std::uint32_t size, ReportFrame frame, ReportSlots& out) {
    out.fullScale = fullScale0EEF;
    out.count = 0;
    out.empty = EmptyReport::notEmpty;
    if (size == singleTouchSize) {
        parseSingleTouch(report, out);
        return frame;
    }
    if (size < slotsFrom) {
        out.empty = EmptyReport::noWholeSlot;
        return frame;
    }
    const auto count = static_cast<std::int8_t>(report[1]);
    // A report too short for one slot is no report of the layout, whatever
    // its count says: the frame stays as it is, as a vendor-0x0596 report
    // too short for its layout leaves it.
    const std::uint32_t whole = (size - slotsFrom) / slotSize;
    if (whole == 0) {
        out.empty = count == 0 && frame.contactsToCome == 0 ? EmptyReport::zeroCount : EmptyReport::noWholeSlot;
        return frame;
    }
    // Counts of 128 and more are negative: they yield nothing and end the
    // frame.
    if (count < 0) {
        out.empty = EmptyReport::negativeCount;
        return ReportFrame{};
    }
    // A report cut short by the device keeps only its whole slots; a frame
    // counts the slots a report holds, whatever its length.
    const std::uint32_t wanted = count != 0 ? static_cast<std::uint32_t>(count) : frame.contactsToCome;
    const std::uint32_t slots = wanted < whole ? wanted : whole;
    for (std::uint32_t i = 0; i < slots; ++i) {
        const std::uint8_t* slot = report + slotsFrom + slotSize * i;
        out.slots[out.count++] = ContactSlot{slot[1], slot[0] == 0, read16(slot + 2), read16(slot + 4)};
    }
    if (slots == 0) {
        out.empty = EmptyReport::zeroCount;
    }
    return ReportFrame{wanted - slots};
}

namespace {

constexpr DigitizerFamilyTraits buildRow() {
    DigitizerFamilyTraits row;
    row.family = Family0EEF;
    row.name = "0EEF";
    row.publicCode = DIGITIZER_FAMILY_0EEF;
    row.vendorId = 0x0EEF;
    row.parse = &parseReport0EEF;
    // Which of the panel's monitors it covers is known only to the system's
    // pen and touch settings.
    row.secondScreen = SecondScreenRule::namedByPenSettings;
    row.secondScreenProduct = 0;
    // The pen settings' value, or that there is none, is the reason.
    row.onFirstScreenWords = "no registry value names this device";
    row.onSecondScreenWords = "registry value \"{value}\" names this device";
    return row;
}

}  // namespace

constexpr DigitizerFamilyTraits family0EEF = buildRow();
