// What a report parser hands on: the contact slots of one report that are
// to be decoded, in report order, with the full-scale value of their raw
// coordinates. Parsers only read bytes; they keep no state and call nothing.
#pragma once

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
    // A family-2 count is a signed byte: at most 127 slots.
    static constexpr std::size_t capacity = 127;

    std::uint32_t fullScale = 0;
    std::size_t count = 0;
    std::array<ContactSlot, capacity> slots{};
};

// Family 0x0596: report ids 16, 19 and 22, 62 bytes. Slots that are empty or
// carry a contact number above 5 are left out.
void parseReport0596(const std::uint8_t* report, std::uint32_t size, ReportSlots& out);
// Family 0x0EEF: a signed contact count at offset 1 and 10-byte slots from
// offset 2.
void parseReport0EEF(const std::uint8_t* report, std::uint32_t size, ReportSlots& out);
