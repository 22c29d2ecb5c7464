// The library's string type for narrow (ANSI code page) and wide (UTF-16)
// text, with conversions between them and case folding for comparisons.
#pragma once

#include <cstddef>
#include <string>

template <typename CharT, typename Traits = std::char_traits<CharT>, typename Alloc = std::allocator<CharT>>
class TQXString : public std::basic_string<CharT, Traits, Alloc> {
public:
    using Base = std::basic_string<CharT, Traits, Alloc>;

    TQXString() = default;
    // Win32 fills plain character buffers; a null pointer is an empty name.
    TQXString(const CharT* text) : Base(text != nullptr ? Base(text) : Base()) {}  // NOLINT: implicit by design
    TQXString(const Base& text) : Base(text) {}                                 // NOLINT: implicit by design
    TQXString(const TQXString&) = default;
    TQXString(TQXString&&) noexcept = default;
    TQXString& operator=(const TQXString&) = default;
    TQXString& operator=(TQXString&&) noexcept = default;
    virtual ~TQXString() = default;
};

// Conversions through the system's ANSI code page. Text the system cannot
// convert gives an empty string; nothing is reported.
TQXString<wchar_t> toWide(const TQXString<char>& source);
TQXString<char> toNarrow(const TQXString<wchar_t>& source);
// The same, replacing the whole contents of an existing string; returns it.
TQXString<wchar_t>& convert(const TQXString<char>& source, TQXString<wchar_t>& target);
TQXString<char>& convert(const TQXString<wchar_t>& source, TQXString<char>& target);

// REG_SZ data as the registry stores it (UTF-16LE, which need not end with
// its terminator): the text up to its first terminator.
TQXString<wchar_t> registryText(const unsigned char* data, std::size_t bytes);

// Lower-cases in place as the wide ctype facet of the classic locale does:
// with the C runtime's towlower.
TQXString<wchar_t>& makeLower(TQXString<wchar_t>& text);
