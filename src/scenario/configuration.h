// The library's own configuration written on the simulated desktop's
// registry, where Windows keeps it for a 32-bit program: under
// HKEY_CURRENT_USER\Software\qxtouch\Digitizers, and for the machine under
// HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\qxtouch\Digitizers.
#pragma once

#include "platform/sim/desktop.h"

#include <cstdint>
#include <optional>
#include <string>

namespace scenario {

// One entry; the fields left empty are not written.
struct ConfigurationSpec {
    std::wstring entry;  // the key's name
    std::wstring match;
    std::optional<std::wstring> monitor = std::nullopt;
    std::optional<std::uint32_t> orientation = std::nullopt;
    std::optional<std::wstring> calibration = std::nullopt;
};

// The path of an entry's key as the desktop's registry stores it.
std::wstring configurationKey(os::RegistryKey root, const std::wstring& entry);
void writeConfiguration(os::RegistryKey root, const ConfigurationSpec& spec);
void removeConfiguration(os::RegistryKey root, const std::wstring& entry);

}  // namespace scenario
