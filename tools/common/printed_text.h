// Text as the tools print it: UTF-8 from the library's wide and ANSI
// strings, and hexadecimal ids.
#pragma once

#include "recording/recording.h"

#include <cstdint>
#include <string>

namespace tools {

// The recording format's own conversion: what the tools print of a name is
// what a recording holds of it.
using recording::utf8FromWide;
// The library's narrow strings are in the system's ANSI code page; they are
// converted as the system converts them (Windows-1252 on the simulated
// desktop). Text the system cannot convert gives "", as the library's own
// conversions do.
std::string utf8FromAnsi(const std::string& text);
// "0x0596": four upper-case digits at least.
std::string hexId(std::uint32_t value);

}  // namespace tools
