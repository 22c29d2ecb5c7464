#include "platform/os.h"
#include "support/qx_string.h"

#include <climits>
#include <cwctype>

namespace {

// Lengths beyond int cannot be passed to the conversion services; such text
// is treated as text the system refuses.
bool fitsInt(std::size_t length) { return length <= static_cast<std::size_t>(INT_MAX); }

}  // namespace

TQXString<wchar_t>& convert(const TQXString<char>& source, TQXString<wchar_t>& target) {
    target.clear();
    if (source.empty() || !fitsInt(source.size())) {
        return target;
    }
    const int sourceLength = static_cast<int>(source.size());
    const int needed = os::multiByteToWideChar(os::cpAcp, 0, source.data(), sourceLength, nullptr, 0);
    if (needed <= 0) {
        return target;
    }
    target.resize(static_cast<std::size_t>(needed));
    const int written = os::multiByteToWideChar(os::cpAcp, 0, source.data(), sourceLength, &target[0], needed);
    target.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return target;
}

TQXString<char>& convert(const TQXString<wchar_t>& source, TQXString<char>& target) {
    target.clear();
    if (source.empty() || !fitsInt(source.size())) {
        return target;
    }
    const int sourceLength = static_cast<int>(source.size());
    const int needed =
        os::wideCharToMultiByte(os::cpAcp, 0, source.data(), sourceLength, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return target;
    }
    target.resize(static_cast<std::size_t>(needed));
    const int written = os::wideCharToMultiByte(os::cpAcp, 0, source.data(), sourceLength, &target[0], needed,
                                                nullptr, nullptr);
    target.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return target;
}

TQXString<wchar_t> toWide(const TQXString<char>& source) {
    TQXString<wchar_t> result;
    convert(source, result);
    return result;
}

TQXString<char> toNarrow(const TQXString<wchar_t>& source) {
    TQXString<char> result;
    convert(source, result);
    return result;
}

TQXString<wchar_t>& makeLower(TQXString<wchar_t>& text) {
    // The wide ctype facet of the global C++ locale, without the locale
    // machinery, which would be most of the DLL. The DLL carries its own C++
    // runtime, whose global locale nothing but the DLL could change, so it is
    // always the classic one; and the classic facet's tolower is the C
    // runtime's towlower, both in MinGW's runtime and, for a process that
    // keeps the "C" locale, in glibc's.
    for (auto& c : text) {
        c = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
    }
    return text;
}

TQXString<wchar_t> registryText(const unsigned char* data, std::size_t bytes) {
    TQXString<wchar_t> text;
    for (std::size_t at = 0; at + 1 < bytes; at += 2) {
        const auto unit = static_cast<wchar_t>(data[at] | (data[at + 1] << 8));
        if (unit == L'\0') {
            break;
        }
        text += unit;
    }
    return text;
}
