/*
 * Writes and removes a panel's calibration entry in the registry and builds the key names and the
 * matrix text it uses. writeEntry and removeEntry open their own key and close it again, and both
 * reach an entry by the name entryName makes. Results are Win32 error codes for the caller to
 * explain.
 */
#include "calibration_store.h"

#include "devices/configuration.h"
#include "scenario/registry_data.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace calibrate {

namespace {

// DELETE, which RegDeleteTreeW needs on the parent beside reading it.
constexpr std::uint32_t deleteAccess = 0x00010000u;

os::RegistryKey rootOf(bool machine) { return machine ? os::hkeyLocalMachine : os::hkeyCurrentUser; }

std::int32_t setString(os::RegistryKey key, const wchar_t* name, const std::wstring& text) {
    const std::vector<std::uint8_t> data = scenario::registryStringData(text);
    return os::regSetValueExW(key, name, os::regSz, data.data(), static_cast<std::uint32_t>(data.size()));
}

std::int32_t setNumber(os::RegistryKey key, const wchar_t* name, std::uint32_t number) {
    const std::vector<std::uint8_t> data = scenario::registryDwordData(number);
    return os::regSetValueExW(key, name, os::regDword, data.data(), static_cast<std::uint32_t>(data.size()));
}

}  // namespace

std::wstring rootName(bool machine) { return machine ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER"; }

std::wstring entryName(const std::wstring& match) {
    std::wstring name = match;
    for (wchar_t& c : name) {
        // "HID\A" becomes "HID#A"; left in, the backslash would start a subkey.
        if (c == L'\\') c = L'#';
    }
    return name;
}

std::wstring entryPath(const std::wstring& match) {
    return std::wstring(configurationEntriesKey) + L"\\" + entryName(match);
}

std::string matrixText(const std::array<double, 6>& matrix) {
    // The program never sets a locale: printf's is the C locale's.
    std::string text;
    for (const double value : matrix) {
        // Nine digits with sign, point and exponent take at most 16 characters, so 32 is ample.
        char number[32];
        // What the fit leaves of a zero (1e-16 and the like) is a zero;
        // -0 too.
        std::snprintf(number, sizeof number, "%.9g", std::fabs(value) < 1e-12 ? 0.0 : value);
        // The identity matrix comes out as "1 0 0 0 1 0", with no space at either end.
        if (!text.empty()) text += ' ';
        text += number;
    }
    return text;
}

std::int32_t writeEntry(bool machine, const CalibrationEntry& entry) {
    os::RegistryKey key{};
    const std::wstring path = entryPath(entry.match);
    // Opens the key if it exists, so calibrating again with the same Match replaces the values in
    // place.
    std::int32_t result = os::regCreateKeyExW(rootOf(machine), path.c_str(), os::keyWrite | os::keyWow64_32Key, &key);
    if (result != static_cast<std::int32_t>(os::errorSuccess)) {
        return result;
    }
    const std::wstring matrix = [&] {
        const std::string text = matrixText(entry.matrix);
        // The text is plain ASCII, so widening it character by character is exact.
        return std::wstring(text.begin(), text.end());
    }();
    result = setString(key, L"Match", entry.match);
    // The first value that fails stops the rest, and its error is returned; values already set
    // stay.
    if (result == static_cast<std::int32_t>(os::errorSuccess)) result = setString(key, L"Monitor", entry.monitorName);
    if (result == static_cast<std::int32_t>(os::errorSuccess))
        result = setNumber(key, L"Orientation", entry.orientation);
    if (result == static_cast<std::int32_t>(os::errorSuccess)) result = setString(key, L"Calibration", matrix);
    os::regCloseKey(key);
    return result;
}

std::int32_t removeEntry(bool machine, const std::wstring& name) {
    os::RegistryKey parent{};
    std::int32_t result = os::regOpenKeyExW(rootOf(machine), configurationEntriesKey, 0,
                                            os::keyRead | os::keyWrite | deleteAccess | os::keyWow64_32Key, &parent);
    if (result != static_cast<std::int32_t>(os::errorSuccess)) {
        return result;
    }
    // Takes the entry's key with its values and any subkeys.
    result = os::regDeleteTreeW(parent, name.c_str());
    os::regCloseKey(parent);
    return result;
}

}  // namespace calibrate
