// The registry writes of the seam on the real system, for the tools.
#include "platform/os.h"
#include "platform/win32/win32_handles.h"

namespace os {

using win32::fromNative;
using win32::toNative;

// The outcome is the returned status code, with 0 for success; the last error is not used.
std::int32_t regCreateKeyExW(RegistryKey key, const wchar_t* subKey, std::uint32_t access, RegistryKey* result) {
    HKEY created = nullptr;
    const LONG status =
        RegCreateKeyExW(toNative(key), subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &created, nullptr);
    // Written on failure too, so the status alone tells whether result holds an open key.
    if (result != nullptr) *result = fromNative<RegistryKey>(created);
    return status;
}

// dataLength counts bytes: a three-letter REG_SZ with its terminator is 8.
std::int32_t regSetValueExW(RegistryKey key, const wchar_t* valueName, std::uint32_t type, const std::uint8_t* data,
                            std::uint32_t dataLength) {
    return RegSetValueExW(toNative(key), valueName, 0, type, data, dataLength);
}

// A null subKey empties the key itself.
std::int32_t regDeleteTreeW(RegistryKey key, const wchar_t* subKey) { return RegDeleteTreeW(toNative(key), subKey); }

}  // namespace os
