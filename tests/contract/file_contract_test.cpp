// Files as the tools write them: a new file that never replaces one of the
// same name, a file made afresh, and what is written read back by others.
#include "contract_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using contract::ContractTest;

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

os::KernelHandle create(const std::string& path, std::uint32_t disposition) {
    return os::createFileA(path.c_str(), os::genericWrite, os::fileShareRead, nullptr, disposition,
                           os::fileAttributeNormal, os::nullHandle);
}

bool writeText(os::KernelHandle file, const std::string& text) {
    std::uint32_t written = 0;
    return os::writeFile(file, text.data(), static_cast<std::uint32_t>(text.size()), &written, nullptr) &&
           written == text.size();
}

using FileTest = ContractTest;

TEST_F(FileTest, CreateNewNeverTouchesAFileOfTheSameName) {
    const std::string path = contract::scratchFilePath("create-new.txt");
    std::remove(path.c_str());

    const os::KernelHandle file = create(path, os::createNew);
    ASSERT_NE(file, os::invalidHandleValue) << os::getLastError();
    EXPECT_TRUE(writeText(file, "kept\n"));
    EXPECT_TRUE(os::flushFileBuffers(file));
    // Written is written: another reader sees it while the file is open.
    EXPECT_EQ(contentsOf(path), "kept\n");
    EXPECT_TRUE(os::closeHandle(file));

    os::setLastError(0);
    EXPECT_EQ(create(path, os::createNew), os::invalidHandleValue);
    EXPECT_EQ(os::getLastError(), os::errorFileExists);
    EXPECT_EQ(contentsOf(path), "kept\n");

    const os::KernelHandle again = create(path, os::createAlways);
    ASSERT_NE(again, os::invalidHandleValue) << os::getLastError();
    EXPECT_EQ(os::getLastError(), os::errorAlreadyExists);
    EXPECT_EQ(contentsOf(path), "");
    EXPECT_TRUE(writeText(again, "new\n"));
    EXPECT_TRUE(os::closeHandle(again));
    EXPECT_EQ(contentsOf(path), "new\n");
    std::remove(path.c_str());
}

TEST_F(FileTest, CreateInAFolderThatDoesNotExistFails) {
    const std::string path = contract::scratchFilePath("no-such-folder") + "/file.txt";
    os::setLastError(0);
    EXPECT_EQ(create(path, os::createNew), os::invalidHandleValue);
    EXPECT_EQ(os::getLastError(), os::errorPathNotFound);
    os::setLastError(0);
    EXPECT_EQ(create(path, os::createAlways), os::invalidHandleValue);
    EXPECT_EQ(os::getLastError(), os::errorPathNotFound);
}

// A wide name reaches a name that no ANSI code page holds, and never the
// look-alike that a best-fit narrowing would make of it.
TEST_F(FileTest, AWideNameIsTheNameItSpells) {
    const std::string folder = contract::scratchFilePath("");
    const std::wstring wideFolder(folder.begin(), folder.end());  // the scratch folder's name is ASCII
    // U+FF46 U+FF49 U+FF4C U+FF45: a full-width "file", which Windows-1252
    // lacks and best-fit narrows to "file".
    const std::wstring wideName = wideFolder + L"\xFF46\xFF49\xFF4C\xFF45.txt";
    const std::filesystem::path name =
        std::filesystem::u8path(folder + "\xEF\xBD\x86\xEF\xBD\x89\xEF\xBD\x8C\xEF\xBD\x85.txt");
    const std::filesystem::path lookAlike = std::filesystem::u8path(folder + "file.txt");
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    {
        std::ofstream other(lookAlike, std::ios::binary);
        other << "other\n";
    }

    const os::KernelHandle file = os::createFileW(wideName.c_str(), os::genericWrite, os::fileShareRead, nullptr,
                                                  os::createAlways, os::fileAttributeNormal, os::nullHandle);
    ASSERT_NE(file, os::invalidHandleValue) << os::getLastError();
    EXPECT_TRUE(writeText(file, "wide\n"));
    EXPECT_TRUE(os::closeHandle(file));

    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "wide\n");
    in.close();
    std::ifstream otherIn(lookAlike, std::ios::binary);
    std::ostringstream otherText;
    otherText << otherIn.rdbuf();
    EXPECT_EQ(otherText.str(), "other\n");
    otherIn.close();

    os::setLastError(0);
    EXPECT_EQ(os::createFileW(wideName.c_str(), os::genericWrite, os::fileShareRead, nullptr, os::createNew,
                              os::fileAttributeNormal, os::nullHandle),
              os::invalidHandleValue);
    EXPECT_EQ(os::getLastError(), os::errorFileExists);
    std::filesystem::remove(name, ignored);
    std::filesystem::remove(lookAlike, ignored);
}

}  // namespace
