// Narrow and wide strings through the ANSI code page (Windows-1252 on the
// simulated desktop), and lower-casing.
#include "support/qx_string.h"
#include "test_support.h"

#include <string>

namespace {

using qxtest::DesktopTest;
using Narrow = TQXString<char>;
using Wide = TQXString<wchar_t>;

using StringConversionTest = DesktopTest;

// A conversion that starts from nothing has no characters to measure, so both directions are
// checked for a plain empty result.
TEST_F(StringConversionTest, EmptyStaysEmptyBothWays) {
    EXPECT_EQ(toWide(Narrow()), L"");
    EXPECT_EQ(toNarrow(Wide()), "");
}

TEST_F(StringConversionTest, AsciiDevicePathSurvivesTheRoundTrip) {
    // The doubled backslashes are C++ escapes, so the path itself starts with two backslashes, a
    // question mark and one more backslash. All of its characters are ASCII, which Windows-1252
    // and UTF-16 number alike, so the trip back must give the same bytes.
    const Narrow path = "\\\\?\\HID#VID_0EEF&PID_0001&MI_00#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    const Wide wide = toWide(path);
    EXPECT_EQ(wide, L"\\\\?\\HID#VID_0EEF&PID_0001&MI_00#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    EXPECT_EQ(toNarrow(wide), path);
}

TEST_F(StringConversionTest, CodePageLetterSurvivesTheRoundTrip) {
    // e with acute accent: 0xE9 in Windows-1252, U+00E9 in UTF-16.
    EXPECT_EQ(toWide(Narrow("caf\xE9")), L"caf\u00E9");
    // The hex escape takes in as many hex digits as follow it, so it has to stay at the end of its
    // literal: a letter from a to f after it would become part of the number.
    EXPECT_EQ(toNarrow(Wide(L"caf\u00E9")), "caf\xE9");
}

TEST_F(StringConversionTest, CharacterTheCodePageLacksBecomesTheDefaultCharacter) {
    EXPECT_EQ(toNarrow(Wide(L"a\u4E2Db")), "a?b");
}

TEST_F(StringConversionTest, TextAfterAnEmbeddedZeroIsConvertedToo) {
    // The length 5 is given because construction from a bare character pointer would stop at the
    // zero and leave just "ab". The expected strings below need their lengths for the same reason.
    const Wide wide = toWide(Narrow(std::string("ab\0cd", 5)));
    EXPECT_EQ(wide, std::wstring(L"ab\0cd", 5));
    EXPECT_EQ(toNarrow(wide), std::string("ab\0cd", 5));
}

// A refused conversion, on the size query (skip 0) or on the conversion
// itself (skip 1), gives an empty string.
struct RefusedCase {
    sim::Fault fault;
    // Calls that still succeed before the refusal.
    unsigned skip;
};
void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << (c.fault == sim::Fault::multiByteToWideChar ? "multiByteToWideChar" : "wideCharToMultiByte")
         << " after " << c.skip << " calls";
}

class RefusedConversionTest : public DesktopTest, public ::testing::WithParamInterface<RefusedCase> {};

// The source text is not empty, so an empty result can come only from the refusal.
TEST_P(RefusedConversionTest, GivesAnEmptyString) {
    // One call is refused after the skipped ones. With skip 1 the size query succeeds and the
    // second call fails, when the length of the result is already known; that length must not show
    // up as a string of leftover characters.
    desktop.arm(GetParam().fault, 1, GetParam().skip);
    if (GetParam().fault == sim::Fault::multiByteToWideChar) {
        EXPECT_EQ(toWide(Narrow("HID#VID_0596")), L"");
    } else {
        EXPECT_EQ(toNarrow(Wide(L"HID#VID_0596")), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, RefusedConversionTest,
                         ::testing::Values(RefusedCase{sim::Fault::multiByteToWideChar, 0},
                                           RefusedCase{sim::Fault::multiByteToWideChar, 1},
                                           RefusedCase{sim::Fault::wideCharToMultiByte, 0},
                                           RefusedCase{sim::Fault::wideCharToMultiByte, 1}),
                         [](const ::testing::TestParamInfo<RefusedCase>& tested) {
                             // The two halves combine into four different names, from
                             // ToWideSizeQuery to ToNarrowConversion. Names within a suite have to
                             // be unique and free of spaces and punctuation.
                             return std::string(tested.param.fault == sim::Fault::multiByteToWideChar ? "ToWide"
                                                                                                   : "ToNarrow") +
                                    (tested.param.skip == 0 ? "SizeQuery" : "Conversion");
                         });

// The old text is longer than the new one, so a conversion that overwrote characters without
// shortening the string would leave a visible tail.
TEST_F(StringConversionTest, ConvertingIntoAnExistingStringReplacesItsContents) {
    Wide wide(L"a longer text that was there before");
    Wide& wideResult = convert(Narrow("DISPLAY1"), wide);
    // Addresses are compared, because equal contents would also pass if convert returned some
    // other string.
    EXPECT_EQ(&wideResult, &wide);
    EXPECT_EQ(wide, L"DISPLAY1");

    Narrow narrow("a longer text that was there before");
    Narrow& narrowResult = convert(Wide(L"DISPLAY2"), narrow);
    EXPECT_EQ(&narrowResult, &narrow);
    EXPECT_EQ(narrow, "DISPLAY2");

    // Even a refused conversion leaves nothing of the old text.
    desktop.arm(sim::Fault::multiByteToWideChar);
    // The target still holds DISPLAY1 from the step above, so an empty result shows that the
    // failure cleared it.
    EXPECT_EQ(convert(Narrow("DISPLAY3"), wide), L"");
    desktop.arm(sim::Fault::wideCharToMultiByte);
    EXPECT_EQ(convert(Wide(L"DISPLAY4"), narrow), "");
}

TEST_F(StringConversionTest, NullPointerMakesAnEmptyString) {
    // The cast picks the constructor that takes a character pointer. The standard string gives no
    // such guarantee for a null pointer.
    EXPECT_EQ(Narrow(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(Wide(static_cast<const wchar_t*>(nullptr)), L"");
}

struct LowerCase {
    const char* name;
    const wchar_t* text;
    const wchar_t* lower;
};

class MakeLowerTest : public ::testing::TestWithParam<LowerCase> {};

// The text is changed in place and the same object is returned, which the address comparison
// checks. Digits, separators and braces must come through unchanged, since device paths are full
// of them.
TEST_P(MakeLowerTest, FoldsAsciiLettersOnly) {
    Wide text(GetParam().text);
    Wide& result = makeLower(text);
    EXPECT_EQ(&result, &text);
    EXPECT_EQ(text, GetParam().lower);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MakeLowerTest,
    ::testing::Values(
        LowerCase{"Empty", L"", L""},
        LowerCase{"UpperCaseLetters", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ", L"abcdefghijklmnopqrstuvwxyz"},
        LowerCase{"LowerCaseLetters", L"abcdefghijklmnopqrstuvwxyz", L"abcdefghijklmnopqrstuvwxyz"},
        LowerCase{"DigitsAndPathCharacters", L"0123456789#&\\{}", L"0123456789#&\\{}"},
        LowerCase{"DevicePath",
                  L"\\\\?\\HID#VID_0EEF&PID_0001#7&1A2B3C4D&0&0000#{4D1E55B2-F16F-11CF-88CB-001111000030}",
                  L"\\\\?\\hid#vid_0eef&pid_0001#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"},
        LowerCase{"MonitorName", L"\\\\.\\DISPLAY1", L"\\\\.\\display1"}),
    [](const ::testing::TestParamInfo<LowerCase>& tested) { return std::string(tested.param.name); });

}  // namespace
