#include "recording_file.h"

#include "recording/recording.h"

namespace capture {

namespace {

// Room for a few report lines; a line longer than this goes out in pieces.
constexpr std::size_t bufferSize = 4096;

}  // namespace

std::unique_ptr<CQXRecordingFile> CQXRecordingFile::create(const std::string& path, bool overwrite,
                                                           std::uint32_t& error) {
    // Others may read the recording while it grows (a look at how far it
    // got), but not write to it.
    const std::wstring name = recording::wideFromUtf8(path);
    const os::KernelHandle file =
        os::createFileW(name.c_str(), os::genericWrite, os::fileShareRead, nullptr,
                        overwrite ? os::createAlways : os::createNew, os::fileAttributeNormal, os::nullHandle);
    if (file == os::invalidHandleValue) {
        error = os::getLastError();
        return nullptr;
    }
    error = os::errorSuccess;
    return std::unique_ptr<CQXRecordingFile>(new CQXRecordingFile(file));
}

CQXRecordingFile::CQXRecordingFile(os::KernelHandle file) : file_(file), buffer_(file), stream_(&buffer_) {}

CQXRecordingFile::~CQXRecordingFile() {
    buffer_.writeOut();
    os::closeHandle(file_);
}

bool CQXRecordingFile::makeDurable() {
    const bool written = buffer_.writeOut();
    if (!os::flushFileBuffers(file_) || !written) {
        stream_.setstate(std::ios::badbit);
        return false;
    }
    return true;
}

CQXRecordingFile::CQXBuffer::CQXBuffer(os::KernelHandle file) : file_(file), bytes_(bufferSize) {
    setp(bytes_.data(), bytes_.data() + bytes_.size());
}

bool CQXRecordingFile::CQXBuffer::writeOut() {
    const char* next = pbase();
    auto left = static_cast<std::uint32_t>(pptr() - pbase());
    bool good = true;
    while (left > 0 && good) {
        std::uint32_t written = 0;
        good = os::writeFile(file_, next, left, &written, nullptr) && written > 0;
        written = written > left ? left : written;
        next += written;
        left -= written;
    }
    // What could not be written is dropped: the stream reports the failure,
    // and a later line must not be written after a hole.
    setp(bytes_.data(), bytes_.data() + bytes_.size());
    return good;
}

CQXRecordingFile::CQXBuffer::int_type CQXRecordingFile::CQXBuffer::overflow(int_type c) {
    if (!writeOut()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int CQXRecordingFile::CQXBuffer::sync() { return writeOut() ? 0 : -1; }

}  // namespace capture
