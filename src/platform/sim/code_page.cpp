// The ANSI code page of the simulated desktop: Windows-1252, default
// character '?', and the conversions between it and UTF-16.
#include "platform/sim/state.h"

#include <cstring>
#include <cwchar>

namespace sim::detail {
namespace {

// 0x80-0x9F of Windows-1252. The five bytes the code page leaves undefined
// map to the C1 control of the same value, as Windows maps them.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t wideFromAnsi(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return windows1252High[byte - 0x80];
    return byte;
}

// The code page's byte for a UTF-16 unit, or -1 when it has none.
int ansiFromWide(std::uint32_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<int>(unit);
    for (int i = 0; i < 32; ++i) {
        if (windows1252High[i] == unit) return 0x80 + i;
    }
    return -1;
}

bool ansiCodePage(std::uint32_t codePage) { return codePage == os::cpAcp || codePage == 1252; }

void appendUtf8(SysString& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

SysString utf8FromUtf16(const wchar_t* text) {
    SysString out;
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
        auto unit = static_cast<std::uint32_t>(*p);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            auto next = static_cast<std::uint32_t>(p[1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++p;
                continue;
            }
            unit = 0xFFFD;
        } else if ((unit >= 0xDC00 && unit <= 0xDFFF) || unit > 0x10FFFF) {
            unit = 0xFFFD;
        }
        appendUtf8(out, unit);
    }
    return out;
}

SysString utf8FromAnsi(const char* text) {
    SysString out;
    for (const char* p = text; *p != '\0'; ++p) appendUtf8(out, wideFromAnsi(static_cast<unsigned char>(*p)));
    return out;
}

}  // namespace sim::detail

namespace os {

using namespace sim::detail;
using sim::Fault;

int multiByteToWideChar(std::uint32_t codePage, std::uint32_t, const char* source, int sourceLength,
                        wchar_t* target, int targetLength) {
    if (!ansiCodePage(codePage) || source == nullptr || sourceLength == 0 || sourceLength < -1 ||
        targetLength < 0 || (target == nullptr && targetLength != 0)) {
        setLastError(errorInvalidParameter);
        return 0;
    }
    {
        State& s = state();
        Lock lock(s.mutex);
        if (failNowLocked(s, Fault::multiByteToWideChar)) {
            setLastError(errorNoUnicodeTranslation);
            return 0;
        }
    }
    // -1: the text up to and including its terminator.
    std::size_t length = sourceLength == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceLength);
    if (length > 0x7FFFFFFF) {
        setLastError(errorInvalidParameter);
        return 0;
    }
    int needed = static_cast<int>(length);  // one UTF-16 unit per byte
    if (targetLength == 0) return needed;
    if (targetLength < needed) {
        setLastError(errorInsufficientBuffer);
        return 0;
    }
    for (std::size_t i = 0; i < length; ++i) {
        target[i] = static_cast<wchar_t>(wideFromAnsi(static_cast<unsigned char>(source[i])));
    }
    return needed;
}

int wideCharToMultiByte(std::uint32_t codePage, std::uint32_t, const wchar_t* source, int sourceLength, char* target,
                        int targetLength, const char* defaultChar, int* usedDefaultChar) {
    if (!ansiCodePage(codePage) || source == nullptr || sourceLength == 0 || sourceLength < -1 ||
        targetLength < 0 || (target == nullptr && targetLength != 0)) {
        setLastError(errorInvalidParameter);
        return 0;
    }
    {
        State& s = state();
        Lock lock(s.mutex);
        if (failNowLocked(s, Fault::wideCharToMultiByte)) {
            setLastError(errorNoUnicodeTranslation);
            return 0;
        }
    }
    std::size_t length = sourceLength == -1 ? std::wcslen(source) + 1 : static_cast<std::size_t>(sourceLength);
    if (length > 0x7FFFFFFF) {
        setLastError(errorInvalidParameter);
        return 0;
    }
    // Windows-1252 is a single-byte code page: one byte per UTF-16 unit, and
    // a unit it lacks becomes the default character. (Windows would first try
    // a look-alike "best fit" character for some; the simulation has none.)
    const char fallback = defaultChar != nullptr ? defaultChar[0] : '?';
    int needed = static_cast<int>(length);
    bool usedDefault = false;
    if (targetLength != 0 && targetLength < needed) {
        setLastError(errorInsufficientBuffer);
        return 0;
    }
    for (std::size_t i = 0; i < length; ++i) {
        int byte = ansiFromWide(static_cast<std::uint32_t>(source[i]));
        if (byte < 0) usedDefault = true;
        if (targetLength != 0) target[i] = byte < 0 ? fallback : static_cast<char>(byte);
    }
    if (usedDefaultChar != nullptr) *usedDefaultChar = usedDefault ? 1 : 0;
    return needed;
}

}  // namespace os
