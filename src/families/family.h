// What a report family is to the library: one row per family, each defined
// in the family's own file beside its layout and its parser
// (families/family_0596.cpp, families/family_0eef.cpp), and listed in
// families/family_table.cpp. Also what a parser hands on: the contact slots
// of one report that are to be decoded, in report order, with the full-scale
// value of their raw coordinates. Parsers only read bytes and call nothing:
// the one state they need, the digitizer's hybrid frame, goes in and its next
// value comes out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The family of a digitizer, which selects its row.
enum DigitizerFamily : std::int32_t {
    FamilyNone = 0,  // touch screens of other vendors: their reports are ignored
    Family0596 = 1,  // vendor 0x0596
    Family0EEF = 2,  // vendor 0x0EEF
};

// A hybrid report frame: a panel with more fingers down than one report
// holds sends a first report with the count of all of them, then reports
// with count 0 that carry the rest, slot by slot.
struct ReportFrame {
    // Contacts the frame announced that no report of it has carried yet.
    std::uint32_t contactsToCome = 0;
    bool operator==(const ReportFrame& other) const { return contactsToCome == other.contactsToCome; }
    bool operator!=(const ReportFrame& other) const { return !(*this == other); }
};

struct ContactSlot {
    std::int32_t contactNumber;  // as in the report; the contact id is one more
    bool lifted;
    std::uint32_t rawX;
    std::uint32_t rawY;
};

// Why a report yields no slots, for the tools that say so; a parser sets it
// with the slots, so that the answer is the parser's own.
enum class EmptyReport : std::uint8_t {
    notEmpty,        // at least one slot
    noWholeSlot,     // too short for its family's layout, or for one slot
    reportId,        // a report id the family does not decode
    zeroCount,       // count 0, and no frame with contacts still to come
    negativeCount,   // a signed count below 0
    everySlotEmpty,  // slots read, each with the status of no contact
};

struct ReportSlots {
    // A family-2 count is a signed byte: at most 127 slots, and a follow-up
    // report reads no more than its frame still has to come.
    static constexpr std::size_t capacity = 127;

    std::uint32_t fullScale = 0;
    std::size_t count = 0;
    EmptyReport empty = EmptyReport::notEmpty;  // when count is 0
    // Only the first `count` are written and read. The rest are left as
    // they are: every report makes one of these, and clearing two kilobytes
    // for the one or ten slots a report holds would cost more than decoding
    // them.
    std::array<ContactSlot, capacity> slots;
};

// Reads one report (report id first, `size` bytes as the system gave them)
// into `out` and returns the frame the device is in after it.
using ReportParser = ReportFrame (*)(const std::uint8_t* report, std::uint32_t size, ReportFrame frame,
                                     ReportSlots& out);

// Which of the two screens a family's digitizer covers: the first (the
// monitor row at y 0) unless its rule puts it on the second (the row at
// y 1080). Rules are data, applied where digitizers are placed
// (devices/digitizer_placement.h).
enum class SecondScreenRule {
    product,             // the family ships the second screen's panel as a product of its own
    namedByPenSettings,  // the system's pen and touch settings name the device
};

// A family's row. Each family file builds its row field by field, one
// named field to a line, so that a row reads without this definition beside
// it.
struct DigitizerFamilyTraits {
    // The library's own value for the family, which selects this row.
    DigitizerFamily family = FamilyNone;
    // The family as the tools print it: "0596".
    const char* name = nullptr;
    // The family as callers see it in a digitizer's entry (DIGITIZER_FAMILY_...).
    std::uint32_t publicCode = 0;
    // The USB vendor whose digitizers are of the family.
    std::uint32_t vendorId = 0;
    // Reads the family's reports into slots.
    ReportParser parse = nullptr;
    // How a digitizer of the family is found to cover the second screen.
    SecondScreenRule secondScreen = SecondScreenRule::product;
    std::uint32_t secondScreenProduct = 0;  // for SecondScreenRule::product
    // Why a digitizer of the family is on the screen it is on, in words, for
    // the tools: {vendor} and {product} stand for the digitizer's ids,
    // {value} for the pen settings' value that named it.
    const char* onFirstScreenWords = nullptr;
    const char* onSecondScreenWords = nullptr;
};

// The row of a family; null for FamilyNone and any other value.
const DigitizerFamilyTraits* traitsOf(DigitizerFamily family);
// The row of a vendor's family; null for every other vendor.
const DigitizerFamilyTraits* traitsOfVendor(std::uint32_t vendorId);

// Family 0x0596: report ids 16, 19 and 22, at least 62 bytes, the count in
// byte 61. Empty slots (status 0) are left out. A report of another id, or
// shorter than 62 bytes, leaves the frame as it is.
extern const DigitizerFamilyTraits family0596;
ReportFrame parseReport0596(const std::uint8_t* report, std::uint32_t size, ReportFrame frame, ReportSlots& out);
// Family 0x0EEF: a signed contact count at offset 1 and 10-byte slots from
// offset 2; or, in a report of 6 bytes, the single contact of the older
// single-touch generation (report id 4), which takes no part in frames. A
// report too short for one slot leaves the frame as it is.
extern const DigitizerFamilyTraits family0EEF;
ReportFrame parseReport0EEF(const std::uint8_t* report, std::uint32_t size, ReportFrame frame, ReportSlots& out);
