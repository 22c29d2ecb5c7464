// Reports of vendor 0x0596 digitizers: 62 bytes (64 on some panels, whose
// last two bytes the library does not use), three report ids that differ in
// slot size, slot count, which status means lifted, where y lies and the
// full scale; the contact count is byte 61.
#include "families/family.h"
#include "families/report_bytes.h"
#include "qxtouch.h"

namespace {

constexpr std::uint32_t reportSize = 62;
constexpr std::uint32_t countAt = 61;
constexpr std::uint32_t slotsFrom = 1;

struct Layout {
    std::uint8_t reportId;
    std::uint32_t slotSize;
    std::uint32_t slots;  // the slots the report holds
    bool slotsCounted;    // id 19: the count says how many of them are filled
    std::uint8_t liftedStatus;
    std::uint32_t yAt;
    std::uint32_t fullScale;
};

const Layout layouts[] = {
    {16, 6, 10, false, 4, 4, 0x8000},
    {19, 10, 6, true, 4, 4, 0x8000},
    {22, 15, 4, false, 2, 6, 0x10000},
};

}  // namespace

ReportFrame parseReport0596(const std::uint8_t* report, std::uint32_t size, ReportFrame frame, ReportSlots& out) {
    out.fullScale = 0;
    out.count = 0;
    out.empty = EmptyReport::notEmpty;
    // The count is byte 61: a shorter report has none.
    if (size < reportSize) {
        out.empty = EmptyReport::noWholeSlot;
        return frame;
    }
    const Layout* layout = nullptr;
    for (const Layout& candidate : layouts) {
        if (candidate.reportId == report[0]) {
            layout = &candidate;
        }
    }
    if (layout == nullptr) {
        out.empty = EmptyReport::reportId;
        return frame;
    }
    out.fullScale = layout->fullScale;
    const std::uint8_t count = report[countAt];
    std::uint32_t slots = 0;
    ReportFrame next;
    if (count != 0) {
        // A count beyond the report's slots opens a hybrid frame: the
        // reports with count 0 that follow carry the rest.
        slots = layout->slotsCounted && count < layout->slots ? count : layout->slots;
        next.contactsToCome = count > slots ? count - slots : 0;
    } else {
        slots = frame.contactsToCome < layout->slots ? frame.contactsToCome : layout->slots;
        next.contactsToCome = frame.contactsToCome - slots;
    }
    for (std::uint32_t i = 0; i < slots; ++i) {
        const std::uint8_t* slot = report + slotsFrom + layout->slotSize * i;
        const std::uint8_t status = slot[0];
        if (status == 0) {
            continue;
        }
        out.slots[out.count++] =
            ContactSlot{slot[1], status == layout->liftedStatus, read16(slot + 2), read16(slot + layout->yAt)};
    }
    if (out.count == 0) {
        out.empty = slots == 0 ? EmptyReport::zeroCount : EmptyReport::everySlotEmpty;
    }
    return next;
}

namespace {

constexpr DigitizerFamilyTraits buildRow() {
    DigitizerFamilyTraits row;
    row.family = Family0596;
    row.name = "0596";
    row.publicCode = DIGITIZER_FAMILY_0596;
    row.vendorId = 0x0596;
    row.parse = &parseReport0596;
    // The second screen's panel is a product of its own.
    row.secondScreen = SecondScreenRule::product;
    row.secondScreenProduct = 0x0504;
    // Placed by its product id alone, so the ids are the whole reason.
    row.onFirstScreenWords = "vendor {vendor} product {product}";
    row.onSecondScreenWords = "vendor {vendor} product {product}";
    return row;
}

}  // namespace

constexpr DigitizerFamilyTraits family0596 = buildRow();
