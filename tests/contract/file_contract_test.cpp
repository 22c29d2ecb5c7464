// Files as the tools write them: a new file that never replaces one of the
// same name, a file made afresh, and what is written read back by others.
#include "contract_fixture.h"

#include <cstdio>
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

}  // namespace
