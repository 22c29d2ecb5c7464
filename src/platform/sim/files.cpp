// Files of the simulated desktop: the host's own, so that what a tool writes
// on the simulated desktop is a file that other programs read. Only what
// the seam's users ask for is taken: a file opened for writing, made new or
// made afresh.
#include "platform/sim/state.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sim::detail {
namespace {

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
        case EDQUOT: return os::errorDiskFull;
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
os::KernelHandle createHostFile(const char* fileName, std::uint32_t desiredAccess, std::uint32_t creationDisposition) {
    using namespace os;
    if (fileName == nullptr || desiredAccess != genericWrite ||
        (creationDisposition != createNew && creationDisposition != createAlways)) {
        setLastError(errorInvalidParameter);
        return invalidHandleValue;
    }
    // One step that fails when the name exists, whatever it names: nothing
    // can come between a check and the creation.
    int descriptor = ::open(fileName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool existed = descriptor < 0 && errno == EEXIST && creationDisposition == createAlways;
    if (existed) descriptor = ::open(fileName, O_WRONLY | O_TRUNC | O_CLOEXEC);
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
    // The host's names are UTF-8: a wide name is the same name there.
    const SysString name = utf8FromUtf16(fileName);
    return createHostFile(name.c_str(), desiredAccess, creationDisposition);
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
        const ssize_t wrote = ::write(descriptor, static_cast<const char*>(buffer) + done, bytesToWrite - done);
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
    if (::fsync(descriptor) != 0) {
        setLastError(errorOf(errno));
        return false;
    }
    return true;
}

}  // namespace os
