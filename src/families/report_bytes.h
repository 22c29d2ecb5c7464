// The families' reports hold their 16-bit values little-endian.
#pragma once

#include <cstdint>

inline std::uint32_t read16(const std::uint8_t* at) { return at[0] + 256u * at[1]; }
