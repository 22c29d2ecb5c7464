// A line of debugger output put together in a fixed buffer, for lines that
// may be due while memory is short. Text beyond its room is cut off.
#pragma once

#include <cstddef>
#include <cstdint>

class CQXFixedLine {
public:
    CQXFixedLine& add(const char* part) noexcept {
        for (; *part != '\0'; ++part) put(*part);
        return *this;
    }
    // Eight hexadecimal digits in upper case, as handles are shown.
    CQXFixedLine& addHex(std::uint32_t value) noexcept {
        for (int shift = 28; shift >= 0; shift -= 4) put("0123456789ABCDEF"[(value >> shift) & 0xFu]);
        return *this;
    }
    CQXFixedLine& addDecimal(std::uint32_t value) noexcept {
        char digits[10] = {};
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count != 0) put(digits[--count]);
        return *this;
    }
    const char* text() const noexcept { return buffer; }

private:
    void put(char c) noexcept {
        if (length + 1 < sizeof(buffer)) {
            buffer[length++] = c;
            buffer[length] = '\0';
        }
    }

    char buffer[128] = {};
    std::size_t length = 0;
};
