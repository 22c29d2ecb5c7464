#include "recording/recording_rules.h"

#include "recording/recording_error.h"
#include "recording/utf8_conversion.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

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

// Value names are compared as the registry compares them, without regard
// to case; the letters of the names that matter here are ASCII.
std::wstring foldedName(const std::wstring& name) {
    std::wstring folded = name;
    for (wchar_t& c : folded) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return folded;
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

}  // namespace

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
        checkRect(m.rect, line, at + ".rect");
        if (!devices.insert(m.device).second)
            fail(line, at + ".device", "duplicate device " + jsonString(utf8FromWide(m.device)));
    }
    std::set<std::string> ids;
    for (std::size_t i = 0; i < desktop.digitizers.size(); ++i) {
        const std::string& id = desktop.digitizers[i].id;
        const std::string at = indexed("digitizers", i) + ".id";
        if (id.empty()) fail(line, at, "must not be empty");
        if (!ids.insert(id).second) fail(line, at, "duplicate id " + jsonString(id));
    }
    std::set<std::wstring> values;
    for (std::size_t i = 0; i < desktop.penMapping.size(); ++i) {
        const RecordedRegistryValue& r = desktop.penMapping[i];
        if (!values.insert(foldedName(r.name)).second) {
            fail(line, indexed("penMapping", i) + ".name", "duplicate name " + jsonString(utf8FromWide(r.name)));
        }
    }
    std::set<std::string> names;
    for (std::size_t i = 0; i < desktop.windows.size(); ++i) {
        const RecordedWindow& w = desktop.windows[i];
        const std::string at = indexed("windows", i);
        if (w.name.empty()) fail(line, at + ".name", "must not be empty");
        checkRect(w.rect, line, at + ".rect");
        checkRect(w.client, line, at + ".client");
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
