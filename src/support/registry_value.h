// One registry value read through the platform seam, as the registry asks
// to be read: its size first, then its data into a buffer of that size, up
// to a size the caller gives, so that a corrupt or hostile value cannot
// take the process's memory.
#pragma once

#include "platform/os.h"

#include <cstdint>
#include <vector>

// One value as the registry holds it; present false when the key has no
// value of that name.
struct StoredValue {
    bool present = false;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    // Not 0 for data that was not read: its size as the registry gave it,
    // more than the reader would take, or one it no longer had when the data
    // was asked for.
    std::uint32_t unreadBytes = 0;
    bool operator==(const StoredValue& other) const {
        return present == other.present && type == other.type && data == other.data && unreadBytes == other.unreadBytes;
    }
};

// The value `name` of the open `key` (an empty name is the key's default
// value), its data when it holds at most `largest` bytes. One that changed
// between the two calls is not read again here: its reader, which reads
// again later or goes on without it, decides.
StoredValue readRegistryValue(os::RegistryKey key, const wchar_t* name, std::uint32_t largest);
