// File services of the seam on the real system, for the tools that write
// recordings. The library itself writes no file, and the DLL is built
// without them.
#include "platform/os.h"
#include "platform/win32/win32_handles.h"

namespace os {

using win32::fromNative;
using win32::toNative;

// Passes file calls straight to Win32, converting handles with fromNative and toNative and keeping
// no state between calls. The caller owns an opened handle and gives it back through closeHandle.
// Errors stay in the thread's last error, and a failed open hands on what Windows returned,
// INVALID_HANDLE_VALUE, through fromNative instead of a null handle.
KernelHandle createFileA(const char* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                         const void* securityAttributes, std::uint32_t creationDisposition,
                         std::uint32_t flagsAndAttributes, KernelHandle templateFile) {
    return fromNative<KernelHandle>(CreateFileA(
        fileName, desiredAccess, shareMode, static_cast<LPSECURITY_ATTRIBUTES>(const_cast<void*>(securityAttributes)),
        creationDisposition, flagsAndAttributes, toNative(templateFile)));
}

KernelHandle createFileW(const wchar_t* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                         const void* securityAttributes, std::uint32_t creationDisposition,
                         std::uint32_t flagsAndAttributes, KernelHandle templateFile) {
    // The const_cast is needed because Win32 declares the security attributes as a pointer to
    // non-const.
    return fromNative<KernelHandle>(CreateFileW(
        fileName, desiredAccess, shareMode, static_cast<LPSECURITY_ATTRIBUTES>(const_cast<void*>(securityAttributes)),
        creationDisposition, flagsAndAttributes, toNative(templateFile)));
}

// Win32 allows bytesWritten to be null only when overlapped is given.
bool writeFile(KernelHandle file, const void* buffer, std::uint32_t bytesToWrite, std::uint32_t* bytesWritten,
               void* overlapped) {
    return WriteFile(toNative(file), buffer, bytesToWrite, reinterpret_cast<LPDWORD>(bytesWritten),
                     static_cast<LPOVERLAPPED>(overlapped)) != FALSE;
}

bool flushFileBuffers(KernelHandle file) { return FlushFileBuffers(toNative(file)) != FALSE; }

}  // namespace os
