// The file a capture writes, through the seam's file services: every line
// the writer flushes is handed to the system at once (it survives the
// program's crash), and makeDurable() has the system put what it holds on
// the disk (it survives a power loss).
#pragma once

#include "platform/os.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace capture {

class CQXRecordingFile {
public:
    // Creates the file `path` (UTF-8, opened by its UTF-16 name, so that any
    // name the file system holds can be given). Without `overwrite` it is only made when no file of
    // that name exists, in one step with the check, so that an existing file
    // is never touched; with it, a file of that name is replaced. Null on
    // failure, with the system's error in `error` (errorFileExists for a
    // name that exists).
    static std::unique_ptr<CQXRecordingFile> create(const std::string& path, bool overwrite, std::uint32_t& error);
    ~CQXRecordingFile();
    CQXRecordingFile(const CQXRecordingFile&) = delete;
    CQXRecordingFile& operator=(const CQXRecordingFile&) = delete;

    // Whatever is flushed is written to the file; a write that fails sets
    // the stream's badbit.
    std::ostream& stream() noexcept { return stream_; }
    // Writes what the stream still holds and has the system put the file on
    // the disk. A failure sets the stream's badbit too. What the system took
    // before is made durable even after a write failed.
    bool makeDurable();

private:
    class CQXBuffer : public std::streambuf {
    public:
        explicit CQXBuffer(os::KernelHandle file);
        bool writeOut();

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        os::KernelHandle file_;
        std::vector<char> bytes_;
    };

    explicit CQXRecordingFile(os::KernelHandle file);

    os::KernelHandle file_;
    CQXBuffer buffer_;
    std::ostream stream_;
};

}  // namespace capture
