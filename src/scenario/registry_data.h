// Registry data as the system stores it, for tests that write or compare a
// value's bytes themselves: on the simulated desktop and, header only, in
// the seam's contract tests on the real registry too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scenario {

// A REG_SZ value's data: the text in UTF-16LE with its terminator, as
// RegSetValueExW stores it and RegEnumValueW hands it back.
inline std::vector<std::uint8_t> registryStringData(const std::wstring& text) {
    std::vector<std::uint8_t> bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// A REG_DWORD value's data: the number little-endian, as the system stores
// it on every machine Windows runs on.
inline std::vector<std::uint8_t> registryDwordData(std::uint32_t number) {
    return {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
            static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
}

}  // namespace scenario
