#include "recording/recording_rules.h"

#include "recording/recording_error.h"
#include "recording/utf8_conversion.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>
#include <vector>

namespace recording {

using namespace detail;

namespace {

struct RegistryTypeName {
    std::uint32_t type;
    const char* name;
};

const RegistryTypeName registryTypeNames[] = {
    {0, "REG_NONE"},
    {1, "REG_SZ"},
    {2, "REG_EXPAND_SZ"},
    {3, "REG_BINARY"},
    {4, "REG_DWORD"},
    {5, "REG_DWORD_BIG_ENDIAN"},
    {6, "REG_LINK"},
    {7, "REG_MULTI_SZ"},
    {8, "REG_RESOURCE_LIST"},
    {9, "REG_FULL_RESOURCE_DESCRIPTOR"},
    {10, "REG_RESOURCE_REQUIREMENTS_LIST"},
    {11, "REG_QWORD"},
};

// Registry value names and monitor device names are compared as the system
// compares them, without regard to case: two names that differ only so are
// one. The letters folded are those the simulated desktop folds, ASCII and
// Latin-1, which covers every name that matters here.
std::wstring foldedName(const std::wstring& name) {
    std::wstring folded = name;
    for (wchar_t& c : folded) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c = static_cast<wchar_t>(c + 0x20);
    }
    return folded;
}

// A monitor's device name is a fixed field of 32 UTF-16 units, its
// terminator among them.
constexpr std::size_t longestDeviceName = 31;

std::size_t utf16Length(const std::wstring& text) {
    std::size_t units = text.size();
#if WCHAR_MAX > 0xFFFF
    // A character beyond U+FFFF takes two UTF-16 units; where wchar_t is
    // UTF-16 already (Windows) it is two wchar_t.
    for (const wchar_t c : text) units += static_cast<std::uint32_t>(c) > 0xFFFF ? 1 : 0;
#endif
    return units;
}

template <class Text>
bool holdsNul(const Text& text) {
    return text.find(typename Text::value_type{}) != Text::npos;
}

void checkRect(const os::Rect& r, std::size_t line, const std::string& field) {
    if (r.right < r.left) fail(line, field, "right is less than left");
    if (r.bottom < r.top) fail(line, field, "bottom is less than top");
    // Widths are LONGs wherever a rectangle is handed on (a client
    // rectangle, a hit test's clamp): a larger one would come back wrapped.
    constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    if (std::int64_t{r.right} - r.left > most) fail(line, field, "width out of range: at most 2147483647");
    if (std::int64_t{r.bottom} - r.top > most) fail(line, field, "height out of range: at most 2147483647");
}

// The client area is given relative to the window's top-left corner and lies
// within the window, as the system's always does; all zeros is the default,
// the whole window.
void checkClient(const RecordedWindow& w, std::size_t line, const std::string& field) {
    const os::Rect& c = w.client;
    if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) return;
    const std::int32_t width = w.rect.right - w.rect.left;
    const std::int32_t height = w.rect.bottom - w.rect.top;
    if (c.left < 0 || c.top < 0 || c.right > width || c.bottom > height) {
        fail(line, field,
             "not inside the window: at most [0, 0, " + std::to_string(width) + ", " + std::to_string(height) +
                 "], relative to its top-left corner");
    }
}

// The ids a USB or Bluetooth device gives are 16-bit, and so is the
// version; the system hands them on in 32-bit fields.
void checkDigitizer(const RecordedDigitizer& d, std::size_t line, const std::string& at) {
    constexpr std::uint32_t most = 0xFFFF;
    const std::string tooLarge = "out of range: at most " + std::to_string(most);
    if (d.vendor > most) fail(line, at + ".vendor", tooLarge);
    if (d.product > most) fail(line, at + ".product", tooLarge);
    if (d.version > most) fail(line, at + ".version", tooLarge);
    // The library takes the path as a C string, which would end at the NUL.
    if (holdsNul(d.path)) fail(line, at + ".path", "must not hold a NUL character");
}

// Registry value names are unique in their key, without regard to case.
void checkValueNames(const std::vector<RecordedRegistryValue>& values, std::size_t line, const std::string& at) {
    std::set<std::wstring> names;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const RecordedRegistryValue& r = values[i];
        if (!names.insert(foldedName(r.name)).second) {
            fail(line, at + "[" + std::to_string(i) + "].name", "duplicate name " + jsonString(utf8FromWide(r.name)));
        }
    }
}

// A key path below Software\qxtouch: key names joined by single
// backslashes, each as long as the registry allows; empty for that key.
void checkKeyPath(const std::wstring& path, std::size_t line, const std::string& field) {
    if (holdsNul(path)) fail(line, field, "must not hold a NUL character");
    if (path.empty()) return;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(path.find(L'\\', start), path.size());
        if (end == start) fail(line, field, "an empty key name (a backslash at an end, or two in a row)");
        if (utf16Length(path.substr(start, end - start)) > maxRegistryKeyName) {
            fail(line, field, "a key name longer than " + std::to_string(maxRegistryKeyName) + " characters");
        }
        if (end == path.size()) return;
        start = end + 1;
    }
}

void checkConfiguration(const std::vector<RecordedRegistryKey>& configuration, std::size_t line) {
    if (configuration.size() > maxConfigurationKeys) {
        fail(line, "configuration", "more than " + std::to_string(maxConfigurationKeys) + " keys");
    }
    std::set<std::pair<std::uint32_t, std::wstring>> keys;
    std::size_t values = 0;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < configuration.size(); ++i) {
        const RecordedRegistryKey& k = configuration[i];
        const std::string at = indexed("configuration", i);
        if (registryRootName(k.root) == nullptr) {
            fail(line, at + ".root", "must be \"HKEY_CURRENT_USER\" or \"HKEY_LOCAL_MACHINE\"");
        }
        checkKeyPath(k.path, line, at + ".key");
        if (!keys.emplace(static_cast<std::uint32_t>(k.root), foldedName(k.path)).second) {
            fail(line, at + ".key", "duplicate registry key " + jsonString(utf8FromWide(k.path)));
        }
        if (k.values.size() > maxConfigurationValuesPerKey) {
            fail(line, at + ".values", "more than " + std::to_string(maxConfigurationValuesPerKey) + " values");
        }
        for (std::size_t j = 0; j < k.values.size(); ++j) {
            const RecordedRegistryValue& v = k.values[j];
            const std::string value = at + ".values[" + std::to_string(j) + "]";
            // A value is set by a C string of its name.
            if (holdsNul(v.name)) fail(line, value + ".name", "must not hold a NUL character");
            if (registryDataSize(v) > maxConfigurationData) {
                fail(line, value + ".data",
                     "longer than " + std::to_string(maxConfigurationData) + " bytes as the registry stores it");
            }
        }
        checkValueNames(k.values, line, at + ".values");
        values += k.values.size();
        if (values > maxConfigurationValues) {
            fail(line, at + ".values",
                 "more than " + std::to_string(maxConfigurationValues) + " values in the configuration");
        }
        bytes += configurationBytes(k);
        if (bytes > maxConfigurationBytes) {
            fail(line, at,
                 "the configuration takes more than " + std::to_string(maxConfigurationBytes) +
                     " bytes of key paths, value names and data");
        }
    }
}

}  // namespace

std::size_t registryDataSize(const RecordedRegistryValue& value) {
    return detail::holdsText(value.type) ? 2 * (utf16Length(value.text) + 1) : value.bytes.size();
}

std::size_t configurationBytes(const RecordedRegistryKey& key) {
    std::size_t bytes = 2 * utf16Length(key.path);
    for (const RecordedRegistryValue& v : key.values) bytes += 2 * utf16Length(v.name) + registryDataSize(v);
    return bytes;
}

const char* registryTypeName(std::uint32_t type) {
    const auto named = std::find_if(std::begin(registryTypeNames), std::end(registryTypeNames),
                                    [type](const RegistryTypeName& t) { return t.type == type; });
    return named != std::end(registryTypeNames) ? named->name : nullptr;
}

namespace detail {

[[noreturn]] void fail(std::size_t line, const std::string& field, const std::string& message) {
    throw CQXRecordingError(line, field, message);
}

std::string jsonString(const std::string& text) {
    using Json = nlohmann::json;
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string indexed(const char* list, std::size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

bool holdsText(std::uint32_t type) { return type == os::regSz || type == os::regExpandSz; }

const char* registryRootName(os::RegistryKey root) {
    if (root == os::hkeyCurrentUser) return "HKEY_CURRENT_USER";
    if (root == os::hkeyLocalMachine) return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

bool registryRootNamed(const std::string& name, os::RegistryKey& root) {
    for (const os::RegistryKey known : {os::hkeyCurrentUser, os::hkeyLocalMachine}) {
        if (name == registryRootName(known)) {
            root = known;
            return true;
        }
    }
    return false;
}

bool registryTypeNamed(const std::string& name, std::uint32_t& type) {
    const auto named = std::find_if(std::begin(registryTypeNames), std::end(registryTypeNames),
                                    [&name](const RegistryTypeName& t) { return name == t.name; });
    if (named == std::end(registryTypeNames)) return false;
    type = named->type;
    return true;
}

void checkDesktop(const RecordedDesktop& desktop, std::size_t line) {
    std::set<std::wstring> devices;
    for (std::size_t i = 0; i < desktop.monitors.size(); ++i) {
        const RecordedMonitor& m = desktop.monitors[i];
        const std::string at = indexed("monitors", i);
        if (m.device.empty()) fail(line, at + ".device", "must not be empty");
        // The system's name would end at the NUL, or be cut to its field.
        if (holdsNul(m.device)) fail(line, at + ".device", "must not hold a NUL character");
        if (utf16Length(m.device) > longestDeviceName) {
            fail(line, at + ".device",
                 "longer than " + std::to_string(longestDeviceName) + " characters (the system's field holds " +
                     std::to_string(longestDeviceName) + " and a terminator)");
        }
        checkRect(m.rect, line, at + ".rect");
        // DMDO_DEFAULT, DMDO_90, DMDO_180, DMDO_270.
        if (m.orientation > 3) fail(line, at + ".orientation", "out of range: at most 3");
        if (!devices.insert(foldedName(m.device)).second)
            fail(line, at + ".device", "duplicate device " + jsonString(utf8FromWide(m.device)));
    }
    std::set<std::string> ids;
    for (std::size_t i = 0; i < desktop.digitizers.size(); ++i) {
        const std::string& id = desktop.digitizers[i].id;
        const std::string at = indexed("digitizers", i);
        if (id.empty()) fail(line, at + ".id", "must not be empty");
        if (!ids.insert(id).second) fail(line, at + ".id", "duplicate id " + jsonString(id));
        checkDigitizer(desktop.digitizers[i], line, at);
    }
    checkValueNames(desktop.penMapping, line, "penMapping");
    checkConfiguration(desktop.configuration, line);
    std::set<std::string> names;
    for (std::size_t i = 0; i < desktop.windows.size(); ++i) {
        const RecordedWindow& w = desktop.windows[i];
        const std::string at = indexed("windows", i);
        if (w.name.empty()) fail(line, at + ".name", "must not be empty");
        checkRect(w.rect, line, at + ".rect");
        checkRect(w.client, line, at + ".client");
        checkClient(w, line, at + ".client");
        // A parent must exist when its child is made: it is listed earlier.
        if (!w.parent.empty() && names.count(w.parent) == 0) {
            fail(line, at + ".parent",
                 "unknown parent " + jsonString(w.parent) + " (a parent is listed before its children)");
        }
        if (!names.insert(w.name).second) fail(line, at + ".name", "duplicate name " + jsonString(w.name));
    }
}

DigitizerPresence presenceOf(const RecordedDesktop& desktop) {
    DigitizerPresence presence;
    for (const RecordedDigitizer& d : desktop.digitizers) presence.emplace(d.id, true);
    return presence;
}

void followLine(DigitizerPresence& digitizers, const RecordedReport& line, std::size_t number) {
    const char* const field = line.kind == RecordedKind::report    ? "digitizer"
                              : line.kind == RecordedKind::arrival ? "arrival"
                                                                   : "removal";
    const auto known = digitizers.find(line.digitizer);
    if (line.kind == RecordedKind::arrival && line.arrived) {
        if (line.arrived->id.empty()) fail(number, "arrival.id", "must not be empty");
        if (known != digitizers.end()) fail(number, "arrival.id", "duplicate id " + jsonString(line.digitizer));
        checkDigitizer(*line.arrived, number, "arrival");
        digitizers.emplace(line.digitizer, true);
        return;
    }
    if (known == digitizers.end()) fail(number, field, "unknown digitizer " + jsonString(line.digitizer));
    if (line.kind == RecordedKind::arrival) {
        if (known->second) fail(number, field, "digitizer " + jsonString(line.digitizer) + " is plugged in already");
        known->second = true;
    } else if (line.kind == RecordedKind::removal) {
        if (!known->second) fail(number, field, "digitizer " + jsonString(line.digitizer) + " is not plugged in");
        known->second = false;
    }
}

}  // namespace detail
}  // namespace recording
