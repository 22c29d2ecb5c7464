#include "common/printed_text.h"

#include "recording/recording.h"
#include "support/qx_string.h"

#include <cstdio>

namespace tools {

std::string utf8FromAnsi(const std::string& text) {
    // The library's own conversion, through the system: the ANSI code page
    // is the machine's (Windows-1252 on the simulated desktop), and a byte
    // reads as the system reads it in its own calls.
    return recording::utf8FromWide(toWide(text));
}

std::string hexId(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

}  // namespace tools
