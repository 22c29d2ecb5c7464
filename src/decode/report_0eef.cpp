// Reports of vendor 0x0EEF digitizers: byte 1 is a signed contact count,
// 10-byte slots follow from byte 2 (tip, contact number, raw x, raw y, four
// bytes the library does not use). The report id is not looked at: the
// devices send every report in this layout.
#include "decode/contact_slots.h"
#include "decode/report_decoders.h"
#include "decode/report_runner.h"

namespace {

constexpr std::uint32_t fullScale0EEF = 0xFFF;
constexpr std::uint32_t slotsFrom = 2;
constexpr std::uint32_t slotSize = 10;

std::uint32_t read16(const std::uint8_t* at) { return at[0] + 256u * at[1]; }

}  // namespace

void parseReport0EEF(const std::uint8_t* report, std::uint32_t size, ReportSlots& out) {
    out.fullScale = fullScale0EEF;
    out.count = 0;
    if (size < slotsFrom) {
        return;
    }
    // Counts of 128 and more are negative and yield nothing.
    const auto count = static_cast<std::int8_t>(report[1]);
    if (count <= 0) {
        return;
    }
    // A report cut short by the device keeps only its whole slots.
    const std::uint32_t whole = (size - slotsFrom) / slotSize;
    const std::uint32_t slots = static_cast<std::uint32_t>(count) < whole ? static_cast<std::uint32_t>(count) : whole;
    for (std::uint32_t i = 0; i < slots; ++i) {
        const std::uint8_t* slot = report + slotsFrom + slotSize * i;
        out.slots[out.count++] = ContactSlot{slot[1], slot[0] == 0, read16(slot + 2), read16(slot + 4)};
    }
}

void decodeReport0EEF(CQXTouchManager& manager, os::DeviceHandle device, const std::uint8_t* report,
                      std::uint32_t size) {
    ReportSlots slots;
    parseReport0EEF(report, size, slots);
    runReport(manager, device, slots);
}
