// Reports of vendor 0x0596 digitizers: 62 bytes, three report ids that
// differ in slot size, slot count, which status means lifted, where y lies
// and the full scale; the contact count is the last byte.
#include "decode/contact_slots.h"
#include "decode/report_decoders.h"
#include "decode/report_runner.h"
#include "devices/digitizer_enumeration.h"

namespace {

constexpr std::uint32_t reportSize = 62;
constexpr std::uint32_t countAt = 61;
constexpr std::uint32_t slotsFrom = 1;
// The firmware numbers at most six contacts; higher numbers in a slot are
// leftovers and mean nothing.
constexpr std::uint8_t contactNumbers = 6;

struct Layout {
    std::uint8_t reportId;
    std::uint32_t slotSize;
    std::uint32_t slots;  // read when the count is not 0; for id 19, at most this many
    bool slotsCounted;    // id 19: the count says how many slots are filled
    std::uint8_t liftedStatus;
    std::uint32_t yAt;
    std::uint32_t fullScale;
};

const Layout layouts[] = {
    {16, 6, 10, false, 4, 4, 0x8000},
    {19, 10, 6, true, 4, 4, 0x8000},
    {22, 15, 4, false, 2, 6, 0x10000},
};

std::uint32_t read16(const std::uint8_t* at) { return at[0] + 256u * at[1]; }

}  // namespace

void parseReport0596(const std::uint8_t* report, std::uint32_t size, ReportSlots& out) {
    out.fullScale = 0;
    out.count = 0;
    // The count is the last byte: a shorter report has none.
    if (size < reportSize) {
        return;
    }
    const Layout* layout = nullptr;
    for (const Layout& candidate : layouts) {
        if (candidate.reportId == report[0]) {
            layout = &candidate;
        }
    }
    if (layout == nullptr) {
        return;
    }
    out.fullScale = layout->fullScale;
    const std::uint8_t count = report[countAt];
    if (count == 0) {
        return;
    }
    const std::uint32_t slots = layout->slotsCounted && count < layout->slots ? count : layout->slots;
    for (std::uint32_t i = 0; i < slots; ++i) {
        const std::uint8_t* slot = report + slotsFrom + layout->slotSize * i;
        const std::uint8_t status = slot[0];
        if (status == 0 || slot[1] >= contactNumbers) {
            continue;
        }
        out.slots[out.count++] =
            ContactSlot{slot[1], status == layout->liftedStatus, read16(slot + 2), read16(slot + layout->yAt)};
    }
}

void decodeReport0596(CQXTouchManager& manager, os::DeviceHandle device, const std::uint8_t* report,
                      std::uint32_t size) {
    ReportSlots slots;
    parseReport0596(report, size, slots);
    if (!ensureDigitizerKnown(manager, device)) {
        os::outputDebugStringA("QXTOUCH - digitizer not found!\n");
    }
    runReport(manager, device, slots);
}
