/*
 * Converts between UTF-8 and wide strings, one code point at a time in both directions. Each
 * function picks its handling of surrogate pairs by the size of wchar_t, so the same code serves
 * two-byte and four-byte wide characters. Neither reports an error: input it rejects leaves U+FFFD
 * in the result and the conversion goes on.
 */
#include "recording/utf8_conversion.h"

#include <cstddef>
#include <cstdint>

namespace recording {

// JSON text is UTF-8; the desktop's wide strings hold code points on the
// host (a 32-bit wchar_t) and UTF-16 on Windows, where a character beyond
// U+FFFF takes two units. The parser has checked the UTF-8 already, so a bad
// sequence can only come from elsewhere and becomes U+FFFD.
std::wstring wideFromUtf8(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The leading bits give the sequence length: 0xE2 starts three bytes. A continuation byte
        // such as 0x82 cannot start one and gives 0.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        std::uint32_t code = length == 1   ? lead
                             : length == 2 ? lead & 0x1Fu
                             : length == 3 ? lead & 0x0Fu
                                           : lead & 0x07u;
        // The length test keeps the loop below from reading past the end when the text stops
        // inside a sequence.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next >> 6) == 0x2;
            // Each further byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
            code = (code << 6) | (next & 0x3Fu);
        }
        if (!valid) {
            wide.push_back(static_cast<wchar_t>(0xFFFD));
            // Skips only the lead byte, so that a good character right after it survives: E2 41
            // gives U+FFFD and then "A".
            ++i;
            continue;
        }
        // U+1F600 less 0x10000 is 0xF600, which splits into D83D and DE00.
        if (sizeof(wchar_t) == 2 && code > 0xFFFF) {
            wide.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(code));
        }
        i += length;
    }
    return wide;
}

std::string utf8FromWide(const std::wstring& wide) {
    std::string text;
    text.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        auto code = static_cast<std::uint32_t>(wide[i]);
        if (sizeof(wchar_t) == 2 && code >= 0xD800 && code <= 0xDBFF && i + 1 < wide.size()) {
            const auto low = static_cast<std::uint32_t>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                // The low half is used up here; without this step it would be read again as an
                // unpaired one.
                ++i;
            }
        }
        // Comes after the joining, so a surrogate still found here has no partner, or stands in a
        // four-byte wchar_t, where pairs are not joined.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
        if (code < 0x80) {
            text.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            text.push_back(static_cast<char>(0xC0 | (code >> 6)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            // The bits are split from the top, 4, 6 and 6: 0x20AC gives E2 82 AC.
            text.push_back(static_cast<char>(0xE0 | (code >> 12)));
            text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | (code >> 18)));
            text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return text;
}

}  // namespace recording
