/*
 * Turns lists of contacts into the bytes of raw touch reports. encodeReport picks one of two
 * encoders by layout: one makes a report that grows with its contacts, the other a fixed 62-byte
 * report whose slot shape depends on the report id. In both, a negative count means the number of
 * contacts given, while any other count is written as it is, so a report can claim more or fewer
 * contacts than it carries.
 */
#include "platform/sim/scenario/reports.h"

#include <cstdio>
#include <stdexcept>

namespace scenario {
namespace {

// The 10, 6 and 4 in the 0596 rows equal the slot counts in layout0596, so change them together.
const std::vector<LayoutInfo> layouts = {
    {Layout::report0EEF, "0EEF", 4095, 127, 255},
    {Layout::report0596Id16, "0596-16", 0x8000, 10, 255},
    {Layout::report0596Id19, "0596-19", 0x8000, 6, 255},
    {Layout::report0596Id22, "0596-22", 0x10000, 4, 255},
};

// Offsets are in bytes from the start of a slot. In each layout slotSize times slots is 60 (6 *
// 10, 10 * 6, 15 * 4), which fills bytes 1 to 60 between the report id and the count at byte 61.
struct Layout0596 {
    std::uint8_t id;
    std::size_t slotSize;
    std::size_t slots;
    std::uint8_t liftedStatus;
    std::size_t yAt;
};

Layout0596 layout0596(std::uint8_t reportId) {
    switch (reportId) {
        case 16: return {16, 6, 10, 4, 4};
        case 19: return {19, 10, 6, 4, 4};
        case 22: return {22, 15, 4, 2, 6};
        default: return {reportId, 6, 10, 4, 4};  // an id the library ignores, laid out as 16
    }
}

// Low byte first: 0x1234 is stored as 34 12. The caller makes sure that at + 1 is inside the
// buffer.
void put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

const LayoutInfo& layoutInfo(Layout layout) {
    for (const LayoutInfo& info : layouts) {
        if (info.layout == layout) return info;
    }
    throw std::invalid_argument("unknown layout");
}

const std::vector<Layout>& allLayouts() {
    static const std::vector<Layout> all = {Layout::report0EEF, Layout::report0596Id16, Layout::report0596Id19,
                                            Layout::report0596Id22};
    return all;
}

Bytes encodeReport0EEF(const std::vector<Contact>& contacts, int count) {
    // Two header bytes, then ten per contact: two contacts make 22 bytes, with the second slot at
    // 12. The last four bytes of a slot stay zero.
    Bytes bytes(2 + 10 * contacts.size(), 0);
    bytes[0] = 0x01;
    bytes[1] = static_cast<std::uint8_t>(count >= 0 ? count : static_cast<int>(contacts.size()));
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const std::size_t slot = 2 + 10 * i;
        bytes[slot] = contacts[i].touching ? 0x01 : 0x00;
        bytes[slot + 1] = contacts[i].number;
        put16(bytes, slot + 2, contacts[i].rawX);
        put16(bytes, slot + 4, contacts[i].rawY);
    }
    return bytes;
}

Bytes encodeReport0596(std::uint8_t reportId, const std::vector<Contact>& contacts, int count) {
    const Layout0596 layout = layout0596(reportId);
    // One contact too many would start its slot at byte 61, on top of the count.
    if (contacts.size() > layout.slots) throw std::invalid_argument("more contacts than the report has slots");
    Bytes bytes(62, 0);
    bytes[0] = reportId;
    bytes[61] = static_cast<std::uint8_t>(count >= 0 ? count : static_cast<int>(contacts.size()));
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const std::size_t slot = 1 + layout.slotSize * i;
        bytes[slot] = contacts[i].touching ? 0x01 : layout.liftedStatus;
        bytes[slot + 1] = contacts[i].number;
        put16(bytes, slot + 2, contacts[i].rawX);
        // X is at offset 2 in every layout, but Y moves: for id 22 it is at 6, leaving bytes 4 and
        // 5 zero.
        put16(bytes, slot + layout.yAt, contacts[i].rawY);
    }
    return bytes;
}

Bytes encodeReport(Layout layout, const std::vector<Contact>& contacts, int count) {
    switch (layout) {
        case Layout::report0EEF: return encodeReport0EEF(contacts, count);
        case Layout::report0596Id16: return encodeReport0596(16, contacts, count);
        case Layout::report0596Id19: return encodeReport0596(19, contacts, count);
        case Layout::report0596Id22: return encodeReport0596(22, contacts, count);
    }
    throw std::invalid_argument("unknown layout");
}

std::string hexOf(const Bytes& bytes) {
    std::string text;
    // Room for a space, two hex digits and the terminator.
    char digits[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof(digits), i == 0 ? "%02x" : " %02x", bytes[i]);
        text += digits;
    }
    return text;
}

}  // namespace scenario
