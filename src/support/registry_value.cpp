/*
 * Reports a registry query's outcome in one StoredValue: absent, read, or present with only its
 * type and size.
 */
#include "support/registry_value.h"

StoredValue readRegistryValue(os::RegistryKey key, const wchar_t* name, std::uint32_t largest) {
    StoredValue value;
    std::uint32_t type = os::regNone;
    std::uint32_t bytes = 0;
    // Any failure here, not just a missing name, reads as absent.
    if (os::regQueryValueExW(key, name, &type, nullptr, &bytes) != static_cast<std::int32_t>(os::errorSuccess)) {
        return value;
    }
    value.present = true;
    value.type = type;
    if (bytes > largest) {
        value.unreadBytes = bytes;
        return value;
    }
    value.data.resize(bytes);
    std::uint32_t read = bytes;
    // An empty value needs no second call, and its unreadBytes stays 0.
    if (bytes != 0 && (os::regQueryValueExW(key, name, &type, value.data.data(), &read) !=
                           static_cast<std::int32_t>(os::errorSuccess) ||
                       read > bytes)) {
        value.unreadBytes = bytes;
        value.data.clear();
        return value;
    }
    value.type = type;
    // A value that shrank between the calls, say from 8 bytes to 4, loses the zeroed tail.
    value.data.resize(read);
    return value;
}
