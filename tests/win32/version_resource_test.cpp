// The version resource of qxtouch.dll, read back as Explorer and installers
// read it: GetFileVersionInfoW and VerQueryValueW on the file beside the
// program.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

namespace {

// Builds the path only and does not look for the file; a missing DLL shows up in SetUp() as a
// resource size of 0.
std::wstring besideProgram(const wchar_t* fileName) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring program(path, length);
    return program.substr(0, program.find_last_of(L"\\/") + 1) + fileName;
}

// Loads the version resource into block for each test. VerQueryValueW hands out pointers into that
// buffer, so block must stay alive and unresized while a test uses such a pointer.
class VersionResource : public testing::Test {
protected:
    void SetUp() override {
        const std::wstring dll = besideProgram(L"qxtouch.dll");
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(dll.c_str(), &ignored);
        ASSERT_NE(size, 0u) << "qxtouch.dll has no version resource, error " << GetLastError();
        block.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(dll.c_str(), 0, size, block.data()));
    }

    // The string of that name in the one language the resource has.
    std::wstring text(const wchar_t* name) {
        // The table's key is language and code page in hexadecimal: 0409 is US English and 04b0 is
        // 1200, UTF-16. It has to agree with the pair the Translation test expects.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        // A missing string becomes a visible value that equals none of the expected ones, so the
        // comparison fails and prints it.
        if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || value == nullptr) return L"(none)";
        const wchar_t* characters = static_cast<const wchar_t*>(value);
        // The length counts the terminating NUL, when there is one.
        std::wstring result(characters, length);
        // For 0.14 stored with its terminator the length is 5, and 4 characters remain. Without
        // this the comparison with the expected text would fail on the extra NUL.
        if (!result.empty() && result.back() == L'\0') result.pop_back();
        return result;
    }

    std::vector<unsigned char> block;
};

TEST_F(VersionResource, FixedPartSaysVersion0_14OfADll) {
    void* value = nullptr;
    UINT length = 0;
    // The path of a single backslash names the root block, the fixed part. The call and the length
    // are ASSERTs because the structure is read through the pointer below.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The high word is the major and the low word the minor number: 0x0000000E is 0 and 14.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x0000000Eu);  // 0.14
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);  // .0.0
    EXPECT_EQ(fixed->dwProductVersionMS, 0x0000000Eu);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);
    // The mask tells which flag bits are valid; none of those may be set, such as the debug or
    // prerelease flag.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
    EXPECT_EQ(fixed->dwFileOS, 0x00040004u);  // VOS_NT_WINDOWS32
    EXPECT_EQ(fixed->dwFileType, 2u);         // VFT_DLL
}

TEST_F(VersionResource, HasOneTranslationUsEnglishInUtf16) {
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    // One translation is a pair of WORDs, 4 bytes; a second language would make it 8.
    ASSERT_EQ(length, 4u);
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);
}

struct VersionString {
    const wchar_t* name;
    const wchar_t* value;
};

// Each row is looked up by text() and must match exactly, so a version change has to be made here
// and in the fixed part's test.
const VersionString versionStrings[] = {
    {L"FileVersion", L"0.14"},
    {L"ProductVersion", L"0.14"},
    {L"ProductName", L"qxtouch"},
    {L"OriginalFilename", L"qxtouch.dll"},
    {L"InternalName", L"qxtouch"},
    {L"CompanyName", L"the qxtouch developers"},
    {L"FileDescription", L"qxtouch: multi-touch input and stroke gestures from USB HID touch screens"},
    {L"LegalCopyright", L"Copyright (c) 2026 the qxtouch developers. MIT License."},
};

TEST_F(VersionResource, StringsNameTheLibraryItsVersionAndLicence) {
    // EXPECT rather than ASSERT lets one run report every string that differs.
    for (const VersionString& expected : versionStrings) {
        const std::wstring actual = text(expected.name);
        EXPECT_EQ(actual, expected.value) << std::string(expected.name, expected.name + wcslen(expected.name));
    }
}

}  // namespace
