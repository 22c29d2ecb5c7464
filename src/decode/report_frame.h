// A hybrid report frame: a panel with more fingers down than one report
// holds sends a first report with the count of all of them, then reports
// with count 0 that carry the rest, slot by slot.
#pragma once

#include <cstdint>

struct ReportFrame {
    // Contacts the frame announced that no report of it has carried yet.
    std::uint32_t contactsToCome = 0;
    bool operator==(const ReportFrame& other) const { return contactsToCome == other.contactsToCome; }
    bool operator!=(const ReportFrame& other) const { return !(*this == other); }
};
