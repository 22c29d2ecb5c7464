// What a report parser hands on: the contact slots of one report that are
// to be decoded, in report order, with the full-scale value of their raw
// coordinates. Parsers only read bytes and call nothing: the one state they
// need, the digitizer's hybrid frame, goes in and its next value comes out.
#pragma once

#include "decode/report_frame.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct ContactSlot {
    std::int32_t contactNumber;  // as in the report; the contact id is one more
    bool lifted;
    std::uint32_t rawX;
    std::uint32_t rawY;
};

struct ReportSlots {
    // A family-2 count is a signed byte: at most 127 slots, and a follow-up
    // report reads no more than its frame still has to come.
    static constexpr std::size_t capacity = 127;

    std::uint32_t fullScale = 0;
    std::size_t count = 0;
    std::array<ContactSlot, capacity> slots{};
};

// Family 0x0596: report ids 16, 19 and 22, at least 62 bytes, the count in
// byte 61. Empty slots (status 0) are left out. A report of another id, or
// shorter than 62 bytes, leaves the frame as it is.
ReportFrame parseReport0596(const std::uint8_t* report, std::uint32_t size, ReportFrame frame, ReportSlots& out);
// Family 0x0EEF: a signed contact count at offset 1 and 10-byte slots from
// offset 2; or, in a report of 6 bytes, the single contact of the older
// single-touch generation (report id 4), which takes no part in frames.
ReportFrame parseReport0EEF(const std::uint8_t* report, std::uint32_t size, ReportFrame frame, ReportSlots& out);
