// Files of the simulated desktop: the host's own, so that what a tool writes
// on the simulated desktop is a file that other programs read. Only what
// the seam's users ask for is taken: a file opened for writing, made new or
// made afresh. On a Windows host the files go through the C runtime's
// descriptors, opened in binary mode, so that the bytes written are the
// bytes on the disk there too.
#include "platform/sim/state.h"

#include <cerrno>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace sim::detail {
namespace {

#ifdef _WIN32
// Narrow names are the host's narrow names (its ANSI code page), wide names
// its UTF-16 ones: both reach the file that another program of the host
// opens by the same name.
constexpr int makeNewFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT;
constexpr int truncateFlags = _O_WRONLY | _O_TRUNC | _O_BINARY | _O_NOINHERIT;
int openHostFile(const char* name, int flags) { return ::_open(name, flags, _S_IREAD | _S_IWRITE); }
int openHostFile(const wchar_t* name, int flags) { return ::_wopen(name, flags, _S_IREAD | _S_IWRITE); }
int writeHostFile(int descriptor, const char* bytes, std::uint32_t count) { return ::_write(descriptor, bytes, count); }
int syncHostFile(int descriptor) { return ::_commit(descriptor); }
#else
constexpr int makeNewFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
constexpr int truncateFlags = O_WRONLY | O_TRUNC | O_CLOEXEC;
int openHostFile(const char* name, int flags) { return ::open(name, flags, 0666); }
ssize_t writeHostFile(int descriptor, const char* bytes, std::uint32_t count) {
    return ::write(descriptor, bytes, count);
}
int syncHostFile(int descriptor) { return ::fsync(descriptor); }
#endif

// The Win32 error a host failure stands for.
std::uint32_t errorOf(int error) {
    switch (error) {
        case EEXIST: return os::errorFileExists;
        case ENOENT:
        case ENOTDIR: return os::errorPathNotFound;
        // CreateFileA refuses a directory, as it refuses a file it may not
        // write, with ERROR_ACCESS_DENIED.
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return os::errorAccessDenied;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return os::errorDiskFull;
        case EBADF: return os::errorInvalidHandle;
        default: return errorGenFailure;
    }
}

// The descriptor of a file handle for a write or a flush, or -1 with the
// last error set: an unknown handle, or the armed fault of that service.
int descriptorFor(os::KernelHandle file, Fault fault, std::uint32_t faultError) {
    State& s = state();
    Lock lock(s.mutex);
    const auto found = s.files.find(os::handleValue(file));
    if (found == s.files.end()) {
        os::setLastError(os::errorInvalidHandle);
        return -1;
    }
    if (failNowLocked(s, fault)) {
        os::setLastError(faultError);
        return -1;
    }
    return found->second;
}

// The one way a simulated file is made, by its host name.
template <class Char>
os::KernelHandle createHostFile(const Char* fileName, std::uint32_t desiredAccess, std::uint32_t creationDisposition) {
    using namespace os;
    if (fileName == nullptr || desiredAccess != genericWrite ||
        (creationDisposition != createNew && creationDisposition != createAlways)) {
        setLastError(errorInvalidParameter);
        return invalidHandleValue;
    }
    // One step that fails when the name exists, whatever it names: nothing
    // can come between a check and the creation.
    int descriptor = openHostFile(fileName, makeNewFlags);
    const bool existed = descriptor < 0 && errno == EEXIST && creationDisposition == createAlways;
    if (existed) descriptor = openHostFile(fileName, truncateFlags);
    if (descriptor < 0) {
        setLastError(errorOf(errno));
        return invalidHandleValue;
    }
    State& s = state();
    Lock lock(s.mutex);
    const std::uint32_t handle = newKernelValueLocked(s);
    s.files[handle] = descriptor;
    // CREATE_ALWAYS says that it replaced a file, and succeeds.
    setLastError(existed ? errorAlreadyExists : errorSuccess);
    return KernelHandle{handle};
}

}  // namespace

void closeHostFile(int descriptor) {
#ifdef _WIN32
    ::_close(descriptor);
#else
    ::close(descriptor);
#endif
}

}  // namespace sim::detail

namespace os {

using namespace sim::detail;
using sim::Fault;
using sim::Service;

KernelHandle createFileA(const char* fileName, std::uint32_t desiredAccess, std::uint32_t, const void*,
                         std::uint32_t creationDisposition, std::uint32_t, KernelHandle) {
    return createHostFile(fileName, desiredAccess, creationDisposition);
}

KernelHandle createFileW(const wchar_t* fileName, std::uint32_t desiredAccess, std::uint32_t, const void*,
                         std::uint32_t creationDisposition, std::uint32_t, KernelHandle) {
    if (fileName == nullptr) {
        setLastError(errorInvalidParameter);
        return invalidHandleValue;
    }
#ifdef _WIN32
    return createHostFile(fileName, desiredAccess, creationDisposition);
#else
    // The host's names are UTF-8: a wide name is the same name there.
    const SysString name = utf8FromUtf16(fileName);
    return createHostFile(name.c_str(), desiredAccess, creationDisposition);
#endif
}

bool writeFile(KernelHandle file, const void* buffer, std::uint32_t bytesToWrite, std::uint32_t* bytesWritten, void*) {
    countCall(Service::writeFile);
    if (bytesWritten != nullptr) *bytesWritten = 0;
    const int descriptor = descriptorFor(file, Fault::writeFile, errorDiskFull);
    if (descriptor < 0) return false;
    if (buffer == nullptr && bytesToWrite != 0) {
        setLastError(errorInvalidParameter);
        return false;
    }
    // A disk file takes everything or fails, as WriteFile on one does.
    std::uint32_t done = 0;
    while (done < bytesToWrite) {
        const auto wrote = writeHostFile(descriptor, static_cast<const char*>(buffer) + done, bytesToWrite - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (bytesWritten != nullptr) *bytesWritten = done;
            setLastError(wrote < 0 ? errorOf(errno) : errorDiskFull);
            return false;
        }
        done += static_cast<std::uint32_t>(wrote);
    }
    if (bytesWritten != nullptr) *bytesWritten = done;
    return true;
}

bool flushFileBuffers(KernelHandle file) {
    countCall(Service::flushFileBuffers);
    const int descriptor = descriptorFor(file, Fault::flushFileBuffers, errorIoDevice);
    if (descriptor < 0) return false;
    if (syncHostFile(descriptor) != 0) {
        setLastError(errorOf(errno));
        return false;
    }
    return true;
}

}  // namespace os
