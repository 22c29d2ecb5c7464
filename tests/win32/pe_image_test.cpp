// The export and import tables of qxtouch.dll, read from the file itself.
#include "pe_image.h"

#include "win32_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <windows.h>

namespace {

// Reads the whole file into memory and returns an empty vector when it cannot be opened or comes
// back short. An empty file looks the same, so SetUp() treats both as a missing DLL.
std::vector<std::uint8_t> readBesideProgram(const wchar_t* fileName) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring file(path, length);
    // Adding 1 keeps the separator: for C:\t\a.exe the last one is at index 4 and the first 5
    // characters, C:\t\, remain. Without a separator, npos + 1 wraps to 0 and the bare file name
    // is left.
    file = file.substr(0, file.find_last_of(L"\\/") + 1) + fileName;
    std::vector<std::uint8_t> bytes;
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return bytes;
    const DWORD size = GetFileSize(handle, nullptr);
    bytes.resize(size);
    DWORD read = 0;
    if (size == INVALID_FILE_SIZE || !ReadFile(handle, bytes.data(), size, &read, nullptr) || read != size)
        bytes.clear();
    CloseHandle(handle);
    return bytes;
}

std::string lower(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 0x7F can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Windows itself provides these; the MinGW runtime DLLs (libstdc++-6,
// libgcc_s_*, libwinpthread-1) are not on an application's machine.
bool isSystemDll(const std::string& name) {
    const std::string n = lower(name);
    static const char* const system[] = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "msvcrt.dll"};
    // rfind with position 0 can match only at the start, so this is a prefix test:
    // api-ms-win-crt-heap-l1-1-0.dll passes.
    return std::find(std::begin(system), std::end(system), n) != std::end(system) || n.rfind("api-ms-win-", 0) == 0;
}

class DllFile : public testing::Test {
protected:
    void SetUp() override {
        bytes = readBesideProgram(L"qxtouch.dll");
        ASSERT_FALSE(bytes.empty()) << "qxtouch.dll is not beside the test program";
        std::string error;
        ASSERT_TRUE(qxtest::readPeImage(bytes, image, error)) << error;
    }
    std::vector<std::uint8_t> bytes;
    qxtest::PeImage image;
};

#if !defined(_WIN64)
TEST_F(DllFile, IsA32BitDll) {
    EXPECT_EQ(image.machine, 0x014C);  // IMAGE_FILE_MACHINE_I386
    EXPECT_FALSE(image.pe32Plus);
    EXPECT_NE(image.characteristics & 0x2000, 0);  // IMAGE_FILE_DLL
}
#else
TEST_F(DllFile, IsA64BitDll) {
    EXPECT_EQ(image.machine, 0x8664);  // IMAGE_FILE_MACHINE_AMD64
    EXPECT_TRUE(image.pe32Plus);
    EXPECT_NE(image.characteristics & 0x2000, 0);  // IMAGE_FILE_DLL
}
#endif

TEST_F(DllFile, HeaderNamesVistaAsTheOldestSystem) {
    // Its imports need Vista: AcquireSRWLockExclusive, GetTickCount64.
    EXPECT_EQ(image.osVersion.major, 6);
    EXPECT_EQ(image.osVersion.minor, 0);
    EXPECT_EQ(image.subsystemVersion.major, 6);
    EXPECT_EQ(image.subsystemVersion.minor, 0);
}

TEST_F(DllFile, ImageVersionIsTheLibrarys) {
    EXPECT_EQ(image.imageVersion.major, 0);
    EXPECT_EQ(image.imageVersion.minor, 14);
}

TEST_F(DllFile, ExportsExactlyTheLibrarysFunctionsByNameAndOrdinal) {
    const auto& expected = qxtest::exportTable;
    EXPECT_EQ(image.exportName, "qxtouch.dll");
    EXPECT_EQ(image.ordinalBase, 1u);
    // Must be an ASSERT: the loop indexes 13 entries and would run past the end of a shorter
    // vector.
    ASSERT_EQ(image.exports.size(), 13u);
    for (std::size_t i = 0; i < 13; ++i) {
        const qxtest::PeExport& actual = image.exports[i];
        // Compares slot by slot, so order counts too: with base 1, slot 5 has to be ordinal 6,
        // qxTouchDefTouchProc.
        EXPECT_EQ(actual.ordinal, expected[i].ordinal);
        EXPECT_EQ(actual.name, expected[i].name) << "ordinal " << expected[i].ordinal;
        EXPECT_NE(actual.rva, 0u) << expected[i].name;
        EXPECT_FALSE(actual.forwarded) << expected[i].name;
    }
}

TEST_F(DllFile, ImportsOnlySystemDlls) {
    EXPECT_FALSE(image.imports.empty());
    for (const std::string& dll : image.imports) EXPECT_TRUE(isSystemDll(dll)) << dll;
    for (const std::string& dll : image.delayedImports) EXPECT_TRUE(isSystemDll(dll)) << dll;
    // Compares in lower case because the spelling in an import table may vary, as in KERNEL32.dll.
    const auto imports = [&](const char* name) {
        return std::any_of(image.imports.begin(), image.imports.end(),
                           [&](const std::string& dll) { return lower(dll) == name; });
    };
    EXPECT_TRUE(imports("kernel32.dll"));
    EXPECT_TRUE(imports("user32.dll"));
}

TEST_F(DllFile, ShipsWithoutDebuggingSectionsAndNamesItsDebugFile) {
    const auto has = [&](const char* name) {
        return std::find(image.sections.begin(), image.sections.end(), name) != image.sections.end();
    };
    for (const std::string& section : image.sections) EXPECT_NE(section.rfind(".debug", 0), 0u) << section;
    // The name has 14 characters but a section header's name field holds 8 bytes, so this also
    // fails if the reader delivers a cut name.
    EXPECT_TRUE(has(".gnu_debuglink"));
    EXPECT_TRUE(has(".text"));
    EXPECT_TRUE(has(".edata"));
    EXPECT_TRUE(has(".rsrc"));
}

TEST_F(DllFile, TruncatedCopiesAreRejected) {
    std::uint32_t peOffset = 0;
    // The 4 bytes at 0x3C of the DOS header give the offset of the PE signature. SetUp() has
    // already parsed the file, so they are there to copy.
    std::memcpy(&peOffset, bytes.data() + 0x3C, 4);
    // The cuts leave nothing, the two bytes of the DOS signature, the DOS header alone, and
    // everything up to the optional header: 4 bytes of PE signature plus 20 of file header. With
    // the signature at 0x80 the last length is 152.
    for (std::size_t length : {std::size_t{0}, std::size_t{2}, std::size_t{0x40}, std::size_t{peOffset} + 24}) {
        const std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        qxtest::PeImage partial;
        std::string error;
        EXPECT_FALSE(qxtest::readPeImage(truncated, partial, error)) << "length " << length;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
