/*
 * Builds digitizer reports byte by byte from contacts, and holds the table of layout limits.
 * encodeReport picks the encoder for a layout: encode0EEF, encode0596 or encodeSingleTouch, each
 * of which starts from a zeroed buffer and fills in only the fields it knows. encodeFrame and
 * encodeTap are built on encodeReport, and encodeFrame splits its contacts by the slot counts of
 * the table. A new layout needs a row in the table, an entry in allLayouts and a case in
 * encodeReport.
 */
#include "scenario/reports.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace scenario {
namespace {

const std::vector<LayoutInfo> layouts = {
    {Layout::report0EEF, "0EEF", 4095, 127, 255},
    {Layout::report0596Id16, "0596-16", 0x8000, 10, 255},
    {Layout::report0596Id19, "0596-19", 0x8000, 6, 255},
    {Layout::report0596Id22, "0596-22", 0x10000, 4, 255},
    {Layout::panel0596Id16, "0596-16-panel", 0x8000, 10, 255},
    {Layout::panel0596Id19, "0596-19-panel", 0x8000, 6, 255},
    {Layout::panel0EEFId6, "0EEF-6-panel", 4095, 5, 255},
    {Layout::panel0EEFId4, "0EEF-4-panel", 32767, 1, 31},
};

// Offsets for one report id; yAt counts from the start of a slot, while x is at offset 2 in all of
// them. The slots of each id end just before the count at byte 61: 1 + 6 * 10, 1 + 10 * 6 and 1 +
// 15 * 4 are all 61.
struct Layout0596 {
    std::uint8_t id;
    std::size_t slotSize;
    std::size_t slots;
    std::uint8_t liftedStatus;
    std::size_t yAt;
    std::size_t size;
    std::uint8_t touchingStatus;
};

Layout0596 layout0596(std::uint8_t reportId) {
    switch (reportId) {
        case 16: return {16, 6, 10, 4, 4, 62, 1};
        case 19: return {19, 10, 6, 4, 4, 62, 1};
        case 22: return {22, 15, 4, 2, 6, 62, 1};
        default: return {reportId, 6, 10, 4, 4, 62, 1};  // an id the library ignores, laid out as 16
    }
}

// The panels' slot status: tip, in range and confidence bits, where lifted
// keeps only confidence.
constexpr std::uint8_t panelTouching = 0x07;

// Low byte first: 0x1234 is stored as 34 12. The caller must make sure that at + 1 lies inside the
// buffer, as nothing is checked here.
void put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

// The reference points into the constant table, so callers may keep it.
const LayoutInfo& layoutInfo(Layout layout) {
    for (const LayoutInfo& info : layouts) {
        if (info.layout == layout) return info;
    }
    throw std::invalid_argument("unknown layout");
}

const std::vector<Layout>& allLayouts() {
    static const std::vector<Layout> all = {Layout::report0EEF,     Layout::report0596Id16, Layout::report0596Id19,
                                            Layout::report0596Id22, Layout::panel0596Id16,  Layout::panel0596Id19,
                                            Layout::panel0EEFId6,   Layout::panel0EEFId4};
    return all;
}

namespace {

// A negative count means the number of contacts; 0 is a real count, which encodeFrame uses for
// continuation reports. size must cover 2 + 10 * contacts.size() bytes, which each caller sees to.
// Of a slot's ten bytes the last four stay zero.
Bytes encode0EEF(std::uint8_t reportId, std::size_t size, const std::vector<Contact>& contacts, int count) {
    Bytes bytes(size, 0);
    bytes[0] = reportId;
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

Bytes encode0596(const Layout0596& layout, const std::vector<Contact>& contacts, int count) {
    // One contact too many would overwrite the count at byte 61 or run past the buffer.
    if (contacts.size() > layout.slots) throw std::invalid_argument("more contacts than the report has slots");
    Bytes bytes(layout.size, 0);
    bytes[0] = layout.id;
    bytes[61] = static_cast<std::uint8_t>(count >= 0 ? count : static_cast<int>(contacts.size()));
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        // In report 22 the second contact starts at 1 + 15 = 16, with its number at 17, x at 18
        // and y at 22. Slots without a contact stay zero, which differs from the lifted status.
        const std::size_t slot = 1 + layout.slotSize * i;
        bytes[slot] = contacts[i].touching ? layout.touchingStatus : layout.liftedStatus;
        bytes[slot + 1] = contacts[i].number;
        put16(bytes, slot + 2, contacts[i].rawX);
        put16(bytes, slot + layout.yAt, contacts[i].rawY);
    }
    return bytes;
}

// A panel shares the slot geometry and lifted status of its report id and differs in length and
// touching status. size must be at least 62 to hold the count byte; at 64 the last two bytes stay
// zero.
Layout0596 panelLayout(std::uint8_t reportId, std::size_t size) {
    Layout0596 layout = layout0596(reportId);
    layout.size = size;
    layout.touchingStatus = panelTouching;
    return layout;
}

}  // namespace

Bytes encodeReport0EEF(const std::vector<Contact>& contacts, int count) {
    // No contacts give a report of 2 bytes, two contacts one of 22.
    return encode0EEF(0x01, 2 + 10 * contacts.size(), contacts, count);
}

Bytes encodeReport0596(std::uint8_t reportId, const std::vector<Contact>& contacts, int count) {
    return encode0596(layout0596(reportId), contacts, count);
}

Bytes encodeSingleTouch(std::uint8_t reportId, std::uint8_t flags, std::uint16_t rawX, std::uint16_t rawY) {
    Bytes bytes(6, 0);
    bytes[0] = reportId;
    bytes[1] = flags;
    put16(bytes, 2, rawX);
    put16(bytes, 4, rawY);
    return bytes;
}

Bytes encodeReport(Layout layout, const std::vector<Contact>& contacts, int count) {
    switch (layout) {
        case Layout::report0EEF: return encodeReport0EEF(contacts, count);
        case Layout::report0596Id16: return encodeReport0596(16, contacts, count);
        case Layout::report0596Id19: return encodeReport0596(19, contacts, count);
        case Layout::report0596Id22: return encodeReport0596(22, contacts, count);
        case Layout::panel0596Id16: return encode0596(panelLayout(16, 62), contacts, count);
        case Layout::panel0596Id19: return encode0596(panelLayout(19, 64), contacts, count);
        case Layout::panel0EEFId6:
            // encode0EEF does not check this itself: a sixth slot would start at byte 52 and its y
            // would end at 57, beyond the 56 bytes.
            if (contacts.size() > 5) throw std::invalid_argument("more contacts than the report has slots");
            return encode0EEF(6, 56, contacts, count);
        case Layout::panel0EEFId4: {
            if (contacts.size() != 1) throw std::invalid_argument("a single-touch report holds one contact");
            const Contact& c = contacts.front();
            if (c.number > 31) throw std::invalid_argument("the contact number has five bits");
            // The shift binds tighter than the bit-or: number 3 gives 0x8F touching and 0x8C
            // lifted. The limit of 31 keeps the number clear of bit 7. The count argument has no
            // effect on this layout.
            const auto flags = static_cast<std::uint8_t>((c.touching ? 0x83 : 0x80) | c.number << 2);
            return encodeSingleTouch(4, flags, c.rawX, c.rawY);
        }
    }
    throw std::invalid_argument("unknown layout");
}

std::vector<Bytes> encodeFrame(Layout layout, const std::vector<Contact>& contacts) {
    const std::size_t slots = layoutInfo(layout).slots;
    std::vector<Bytes> reports;
    if (layout == Layout::panel0EEFId4) {
        for (const Contact& c : contacts) reports.push_back(encodeReport(layout, {c}));
        return reports;
    }
    std::size_t first = 0;
    // The body runs at least once, so an empty contact list still gives one report with count 0,
    // whereas the single-touch branch above gives none.
    do {
        const std::size_t last = std::min(contacts.size(), first + slots);
        const std::vector<Contact> part(contacts.begin() + static_cast<std::ptrdiff_t>(first),
                                        contacts.begin() + static_cast<std::ptrdiff_t>(last));
        // Seven contacts on report 19 become a report with count 7 holding six, then one with
        // count 0 holding the last. The 0 has to be passed explicitly, since the default would
        // write the part's own size.
        reports.push_back(encodeReport(layout, part, first == 0 ? static_cast<int>(contacts.size()) : 0));
        first = last;
    } while (first < contacts.size());
    return reports;
}

std::string hexOf(const Bytes& bytes) {
    std::string text;
    // Room for exactly a space, two digits and the terminator.
    char digits[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof(digits), i == 0 ? "%02x" : " %02x", bytes[i]);
        text += digits;
    }
    return text;
}

std::uint16_t rawOf(const RawPixels& table, std::int32_t pixel) {
    // If a pixel is listed twice, the first entry wins.
    for (const RawPixel& entry : table) {
        if (entry.pixel == pixel) return entry.raw;
    }
    throw std::out_of_range("no raw value written for pixel " + std::to_string(pixel));
}

std::vector<Bytes> encodeTap(Layout layout, std::uint8_t number, std::uint16_t rawX, std::uint16_t rawY) {
    return {encodeReport(layout, {{number, true, rawX, rawY}}), encodeReport(layout, {{number, false, rawX, rawY}})};
}

}  // namespace scenario
