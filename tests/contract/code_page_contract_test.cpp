// Conversions between the ANSI code page (Windows-1252 on the machines the
// library meets) and UTF-16.
#include "contract_fixture.h"

#include <string>
#include <vector>

namespace {

using contract::ContractTest;

// Checks the two conversions of the seam against each other and against fixed counts. The table
// pairs each text as Windows-1252 bytes with the same text in UTF-16; its rows go out and back,
// first with a null target to ask for the length, then into a buffer of that length. The other
// tests cover the terminator, a target that is too small and a character the code page lacks. The
// expected counts hold where cpAcp is Windows-1252.
std::wstring wide(std::u16string_view units) { return std::wstring(units.begin(), units.end()); }

struct RoundTrip {
    const char* what;
    std::string narrow;
    std::u16string utf16;
};

const RoundTrip roundTrips[] = {
    {"plain ASCII", "\\\\?\\HID#VID_0EEF&PID_0001#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
     u"\\\\?\\HID#VID_0EEF&PID_0001#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"},
    {"e acute", "caf\xE9", u"caf\u00E9"},
    {"euro sign from the 0x80 row", "\x80 5", u"\u20AC 5"},
};

using CodePageTest = ContractTest;

TEST_F(CodePageTest, TextSurvivesTheWayThereAndBack) {
    for (const RoundTrip& c : roundTrips) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.narrow.size());
        const std::wstring expectedWide = wide(c.utf16);

        // One byte becomes one UTF-16 unit in these rows, so the length asked for equals n: 4 for
        // "caf\xE9". With an explicit length no terminator is counted.
        ASSERT_EQ(os::multiByteToWideChar(os::cpAcp, 0, c.narrow.data(), n, nullptr, 0), n);
        std::wstring converted(static_cast<std::size_t>(n), L'\0');
        ASSERT_EQ(os::multiByteToWideChar(os::cpAcp, 0, c.narrow.data(), n, &converted[0], n), n);
        EXPECT_EQ(converted, expectedWide);

        ASSERT_EQ(os::wideCharToMultiByte(os::cpAcp, 0, converted.data(), n, nullptr, 0, nullptr, nullptr), n);
        std::string back(static_cast<std::size_t>(n), '\0');
        ASSERT_EQ(os::wideCharToMultiByte(os::cpAcp, 0, converted.data(), n, &back[0], n, nullptr, nullptr), n);
        EXPECT_EQ(back, c.narrow);
    }
}

TEST_F(CodePageTest, LengthMinusOneCountsTheTerminator) {
    // A length of -1 reads up to the null and converts it too: four characters and the terminator
    // make 5.
    EXPECT_EQ(os::multiByteToWideChar(os::cpAcp, 0, "caf\xE9", -1, nullptr, 0), 5);
    EXPECT_EQ(os::wideCharToMultiByte(os::cpAcp, 0, L"caf\u00E9", -1, nullptr, 0, nullptr, nullptr), 5);

    wchar_t target[8];
    ASSERT_EQ(os::multiByteToWideChar(os::cpAcp, 0, "hid", -1, target, 8), 4);
    EXPECT_EQ(std::wstring(target), L"hid");
}

TEST_F(CodePageTest, TooSmallTargetFailsWithInsufficientBuffer) {
    wchar_t wideTarget[3];
    os::setLastError(0);
    // Nine characters cannot fit in three, and the result is 0, not a partial count. 122 is
    // ERROR_INSUFFICIENT_BUFFER; clearing the last error beforehand shows that this call set it.
    EXPECT_EQ(os::multiByteToWideChar(os::cpAcp, 0, "digitizer", 9, wideTarget, 3), 0);
    EXPECT_EQ(os::getLastError(), 122u);

    char narrowTarget[3];
    os::setLastError(0);
    EXPECT_EQ(os::wideCharToMultiByte(os::cpAcp, 0, L"digitizer", 9, narrowTarget, 3, nullptr, nullptr), 0);
    EXPECT_EQ(os::getLastError(), 122u);
}

TEST_F(CodePageTest, CharacterTheCodePageLacksBecomesTheDefaultCharacter) {
    const std::wstring text = wide(u"a\u4E2Db");
    char target[3] = {};
    int usedDefault = 0;
    // U+4E2D has no Windows-1252 byte. A null default character selects the system's own, and one
    // byte replaces one unit, so the count stays 3.
    ASSERT_EQ(os::wideCharToMultiByte(os::cpAcp, 0, text.data(), 3, target, 3, nullptr, &usedDefault), 3);
    EXPECT_EQ(std::string(target, 3), "a?b");
    EXPECT_EQ(usedDefault, 1);

    ASSERT_EQ(os::wideCharToMultiByte(os::cpAcp, 0, text.data(), 3, target, 3, "*", &usedDefault), 3);
    EXPECT_EQ(std::string(target, 3), "a*b");

    // The flag was 1 after the first conversion, so 0 here proves it is written even when nothing
    // is replaced.
    ASSERT_EQ(os::wideCharToMultiByte(os::cpAcp, 0, L"abc", 3, target, 3, nullptr, &usedDefault), 3);
    EXPECT_EQ(usedDefault, 0);
}

}  // namespace
