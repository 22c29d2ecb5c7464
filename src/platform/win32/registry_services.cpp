// The registry reads of the seam on the real system.
#include "platform/os.h"
#include "platform/win32/win32_handles.h"

namespace os {

using win32::fromNative;
using win32::toNative;

// Forwards registry reads to Win32, converting keys with fromNative and toNative. Results come
// back as the status code itself, 0 for success, and not through the last error. The size and type
// pointers are cast to DWORD pointers, which this assertion permits.
static_assert(sizeof(DWORD) == sizeof(std::uint32_t), "registry sizes and types are 32-bit DWORDs");

std::int32_t regOpenKeyExW(RegistryKey key, const wchar_t* subKey, std::uint32_t options, std::uint32_t access,
                           RegistryKey* result) {
    // Starts as null so that a failed open gives the caller a null key and not an undefined one.
    // An opened key must be closed with regCloseKey.
    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExW(toNative(key), subKey, options, access, &opened);
    if (result != nullptr) *result = fromNative<RegistryKey>(opened);
    return status;
}

std::int32_t regQueryInfoKeyW(RegistryKey key, std::uint32_t* subKeys, std::uint32_t* values,
                              std::uint32_t* maxValueNameLength) {
    // The longest name is counted in characters without its terminator, so a buffer for
    // regEnumValueW needs one more.
    return RegQueryInfoKeyW(toNative(key), nullptr, nullptr, nullptr, reinterpret_cast<LPDWORD>(subKeys), nullptr,
                            nullptr, reinterpret_cast<LPDWORD>(values), reinterpret_cast<LPDWORD>(maxValueNameLength),
                            nullptr, nullptr, nullptr);
}

// Callers count index up from 0 until ERROR_NO_MORE_ITEMS. nameLength goes in as the buffer size
// in characters and comes out as the length without the terminator, so it must be reset before the
// next call; dataLength is in bytes.
std::int32_t regEnumValueW(RegistryKey key, std::uint32_t index, wchar_t* name, std::uint32_t* nameLength,
                           std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataLength) {
    return RegEnumValueW(toNative(key), index, name, reinterpret_cast<LPDWORD>(nameLength), nullptr,
                         reinterpret_cast<LPDWORD>(type), data, reinterpret_cast<LPDWORD>(dataLength));
}

std::int32_t regEnumKeyExW(RegistryKey key, std::uint32_t index, wchar_t* name, std::uint32_t* nameLength) {
    return RegEnumKeyExW(toNative(key), index, name, reinterpret_cast<LPDWORD>(nameLength), nullptr, nullptr, nullptr,
                         nullptr);
}

// With data null, dataLength receives the size needed in bytes. Stored strings may lack a
// terminator, so callers must not rely on one.
std::int32_t regQueryValueExW(RegistryKey key, const wchar_t* valueName, std::uint32_t* type, std::uint8_t* data,
                              std::uint32_t* dataLength) {
    return RegQueryValueExW(toNative(key), valueName, nullptr, reinterpret_cast<LPDWORD>(type), data,
                            reinterpret_cast<LPDWORD>(dataLength));
}

std::int32_t regCloseKey(RegistryKey key) { return RegCloseKey(toNative(key)); }

}  // namespace os
