/*
 * Stores a desktop and the input of its digitizers as text, one JSON object to a line: first a
 * header describing the desktop, then lines that are each a report, an arrival or a removal.
 * Reader and writer send the header through checkDesktop and later lines through followLine, so
 * what one refuses the other refuses too. Both carry a map from digitizer id to whether it is
 * plugged in, which makes the order of lines matter. The reader takes the header in its
 * constructor, and next() then hands out one line per call until the end or the first failure.
 * Faults are thrown as CQXRecordingError with the line number and the path of the field.
 */
#include "recording/recording.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <streambuf>
#include <utility>

namespace recording {
namespace {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;
using OrderedJson = nlohmann::ordered_json;

// headerLine writes this and desktopFrom compares against it, so a changed value makes recordings
// written before unreadable.
const char* const formatName = "qxtouch-recording";

// The noreturn matters to callers: required() dereferences its pointer straight after the null
// check that calls this.
[[noreturn]] void fail(std::size_t line, const std::string& field, const std::string& message) {
    throw CQXRecordingError(line, field, message);
}

std::string describe(std::size_t line, const std::string& field, const std::string& message) {
    std::string text = "line " + std::to_string(line) + ": ";
    if (!field.empty()) text += field + ": ";
    return text + message;
}

// Returns the text quoted and escaped as a JSON string. The replace handler puts a replacement
// character where the text is not valid UTF-8; the default handler would throw a different
// exception in the middle of building an error message.
std::string jsonString(const std::string& text) {
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Returns 0 to 15, or -1 for a character that is no hex digit; the caller has to test for that
// before combining digits.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Report bytes and registry data: hex digits two per byte, either case, no
// separators.
Bytes bytesFromHex(const std::string& hex, std::size_t line, const std::string& field) {
    // Comes before the loop because the loop reads hex[i + 1] for each even i. An empty string
    // passes and gives no bytes.
    if (hex.size() % 2 != 0) fail(line, field, "odd number of hex digits");
    Bytes bytes(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            // The offset points at the first bad character of the pair: "0g" is reported at offset
            // 1, "g0" at offset 0.
            fail(line, field, "not a hex digit at offset " + std::to_string(high < 0 ? i : i + 1));
        }
        // "a5" becomes 10 * 16 + 5 = 165.
        bytes[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

// Appends and does not clear, so that write() can place the digits in the middle of the line it is
// building.
void appendHex(std::string& text, const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    for (const std::uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
}

// The width is a minimum: 0x45E with width 4 gives "0x045E", while a larger value takes as many
// digits as it needs. The longest result is "0x" and eight digits, which fits the buffer and is
// also the longest string numberOf accepts.
std::string hexNumber(std::uint32_t value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", width, value);
    return text;
}

// ------------------------------------------------------------ registry types
struct RegistryTypeName {
    std::uint32_t type;
    const char* name;
};

// Searched in both directions: by name when a recording is read, by number when one is written. A
// type that is not listed travels as a plain number.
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

// Decides which member of a RecordedRegistryValue is in use, text or bytes. Reading and writing
// both ask here, so a type added to this test changes how its data is stored in the file;
// REG_MULTI_SZ, for instance, is kept as hex.
bool holdsText(std::uint32_t type) { return type == os::regSz || type == os::regExpandSz; }

// Value names are compared as the registry compares them, without regard
// to case; the letters of the names that matter here are ASCII.
std::wstring foldedName(const std::wstring& name) {
    std::wstring folded = name;
    for (wchar_t& c : folded) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return folded;
}

// -------------------------------------------------------- reading JSON fields
// One JSON object of the recording, its keys read by name. Every key it
// holds must be one the format knows: a misspelt optional key would
// otherwise pass unnoticed as its default.
class CQXObjectFields {
public:
    // The check for unknown keys happens here, before a field is read. A key that a caller starts
    // to read must therefore also be added to its list of known keys, or recordings that use it
    // are refused.
    CQXObjectFields(const Json& object, std::size_t line, std::string path, std::initializer_list<const char*> known)
        : object_(object), line_(line), path_(std::move(path)) {
        if (!object.is_object()) fail(line_, path_, "must be an object");
        for (const auto& item : object.items()) {
            const bool listed =
                std::any_of(known.begin(), known.end(), [&item](const char* key) { return item.key() == key; });
            if (!listed) fail(line_, field(item.key()), "unknown key");
        }
    }

    // Builds the path shown in errors: "rect" under "windows[2]" becomes "windows[2].rect". The
    // top-level object has an empty path and gives the bare key.
    std::string field(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
    std::size_t line() const { return line_; }

    // Null means the key is absent. A key present with the JSON value null yields a non-null
    // pointer, so the typed getters report a wrong type instead of using their fallback.
    const Json* find(const char* key) const {
        const auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }
    const Json& required(const char* key) const {
        const Json* value = find(key);
        if (value == nullptr) fail(line_, field(key), "missing");
        return *value;
    }

    // With needed set, a missing key throws and the fallback is not used.
    std::string string(const char* key, const std::string& fallback, bool needed = false) const {
        const Json* value = needed ? &required(key) : find(key);
        if (value == nullptr) return fallback;
        if (!value->is_string()) fail(line_, field(key), "must be a string");
        return value->get<std::string>();
    }

    bool boolean(const char* key, bool fallback) const {
        const Json* value = find(key);
        if (value == nullptr) return fallback;
        if (!value->is_boolean()) fail(line_, field(key), "must be true or false");
        return value->get<bool>();
    }

    // An unsigned JSON number, or a string of "0x" and one to eight hex
    // digits, up to `most`.
    std::uint32_t number(const char* key, std::uint32_t fallback, std::uint32_t most) const {
        const Json* value = find(key);
        if (value == nullptr) return fallback;
        return numberOf(*value, field(key), most);
    }

    // Kept apart from number() so that registryValueFrom can pass a value it has already looked
    // up. Negative numbers and fractions are not unsigned JSON numbers and end in the last branch.
    std::uint32_t numberOf(const Json& value, const std::string& name, std::uint32_t most) const {
        std::uint64_t parsed = 0;
        if (value.is_number_unsigned()) {
            parsed = value.get<std::uint64_t>();
        } else if (value.is_string()) {
            const auto& text = value.get_ref<const std::string&>();
            // Ten characters are "0x" and eight digits, so a hex string that passes here fits in
            // 32 bits.
            const bool prefixed =
                text.size() > 2 && text.size() <= 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
            const char* digits = text.data() + 2;
            const char* end = text.data() + text.size();
            // The prefix is skipped by hand because from_chars does not accept "0x" in base 16. It
            // also stops quietly at the first character it cannot use, so "0x12zz" is caught by
            // comparing stop with end.
            const auto [stop, error] = prefixed ? std::from_chars(digits, end, parsed, 16)
                                                : std::from_chars_result{digits, std::errc::invalid_argument};
            if (error != std::errc{} || stop != end) fail(line_, name, "must be a number or a \"0x\" hex string");
        } else {
            fail(line_, name, "must be a number or a \"0x\" hex string");
        }
        // Checked on the 64-bit value, before the narrowing below and the casts to 16 bits in
        // digitizerFrom: with a limit of 0xFFFF, "0x10000" is 65536 and is refused, where a cast
        // would have made it 0.
        if (parsed > most) fail(line_, name, "out of range: at most " + std::to_string(most));
        return static_cast<std::uint32_t>(parsed);
    }

    // An absent optional rectangle comes back as all zeros, which is also the value headerLine
    // leaves out when writing. The order of the edges is left, top, right, bottom.
    os::Rect rect(const char* key, bool needed) const {
        const Json* value = needed ? &required(key) : find(key);
        if (value == nullptr) return os::Rect{0, 0, 0, 0};
        const auto fitsInt32 = [](const Json& edge) {
            // Unsigned values are tested first because is_number_integer is true for them as well,
            // and one beyond the signed 64-bit range would come out negative from the conversion
            // below.
            if (edge.is_number_unsigned()) return edge.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max();
            if (!edge.is_number_integer()) return false;
            const auto v = edge.get<std::int64_t>();
            return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
        };
        const bool fourIntegers =
            value->is_array() && value->size() == 4 && std::all_of(value->begin(), value->end(), fitsInt32);
        if (!fourIntegers) fail(line_, field(key), "must be [left, top, right, bottom], 32-bit integers");
        // Reached once all four elements are known to fit, so the cast to 32 bits loses nothing.
        const auto edge = [value](std::size_t i) { return static_cast<std::int32_t>((*value)[i].get<std::int64_t>()); };
        return os::Rect{edge(0), edge(1), edge(2), edge(3)};
    }

    // Returns null for an absent optional array. With needed set the result is never null, which
    // lets desktopFrom dereference it directly.
    const Json* array(const char* key, bool needed) const {
        const Json* value = needed ? &required(key) : find(key);
        if (value != nullptr && !value->is_array()) fail(line_, field(key), "must be an array");
        return value;
    }

private:
    const Json& object_;
    std::size_t line_;
    std::string path_;
};

// Gives "windows[2]" for the list "windows" and index 2. Reading and checkDesktop both use it, so
// a fault found in either place is reported under the same path.
std::string indexed(const char* list, std::size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

// Passing a member as its own fallback keeps the default of RecordedMonitor when the key is
// absent. An empty device name gets through here and is refused later by checkDesktop.
RecordedMonitor monitorFrom(const Json& value, std::size_t line, const std::string& path) {
    const CQXObjectFields f(value, line, path, {"device", "rect", "primary", "orientation", "reportsOrientation"});
    RecordedMonitor m;
    m.device = wideFromUtf8(f.string("device", "", true));
    m.rect = f.rect("rect", true);
    m.primary = f.boolean("primary", m.primary);
    m.orientation = f.number("orientation", m.orientation, 0xFFFFFFFFu);
    m.reportsOrientation = f.boolean("reportsOrientation", m.reportsOrientation);
    return m;
}

// Serves the digitizers of the header and also a described arrival, where the path is "arrival".
// An empty id is left for checkDesktop or followLine to refuse.
RecordedDigitizer digitizerFrom(const Json& value, std::size_t line, const std::string& path) {
    const CQXObjectFields f(value, line, path,
                            {"id", "type", "usagePage", "usage", "vendor", "product", "version", "path"});
    RecordedDigitizer d;
    d.id = f.string("id", "", true);
    d.type = f.number("type", d.type, 0xFFFFFFFFu);
    d.usagePage = static_cast<std::uint16_t>(f.number("usagePage", d.usagePage, 0xFFFF));
    d.usage = static_cast<std::uint16_t>(f.number("usage", d.usage, 0xFFFF));
    d.vendor = f.number("vendor", d.vendor, 0xFFFFFFFFu);
    d.product = f.number("product", d.product, 0xFFFFFFFFu);
    d.version = f.number("version", d.version, 0xFFFFFFFFu);
    d.path = f.string("path", d.path);
    return d;
}

RecordedRegistryValue registryValueFrom(const Json& value, std::size_t line, const std::string& path) {
    const CQXObjectFields f(value, line, path, {"name", "type", "data"});
    RecordedRegistryValue r;
    r.name = wideFromUtf8(f.string("name", "", true));
    // The type is settled before the data is read, since it decides whether the data is text or
    // hex. Without this key the default of RecordedRegistryValue stands.
    if (const Json* type = f.find("type")) {
        // Names are matched exactly, including case. A string that is not in the table is refused,
        // so "0x4" does not work as a type here although numberOf would accept it; a plain 4 does.
        const auto named =
            std::find_if(std::begin(registryTypeNames), std::end(registryTypeNames),
                         [type](const RegistryTypeName& t) { return type->is_string() && *type == t.name; });
        if (named != std::end(registryTypeNames)) {
            r.type = named->type;
        } else if (type->is_number_unsigned()) {
            r.type = f.numberOf(*type, f.field("type"), 0xFFFFFFFFu);
        } else {
            fail(line, f.field("type"), "must be a type name such as \"REG_SZ\", or a number");
        }
    }
    // Absent data is the same as an empty string: empty text or no bytes.
    const std::string data = f.string("data", "");
    if (holdsText(r.type)) {
        r.text = wideFromUtf8(data);
    } else {
        r.bytes = bytesFromHex(data, line, f.field("data"));
    }
    return r;
}

RecordedWindow windowFrom(const Json& value, std::size_t line, const std::string& path) {
    const CQXObjectFields f(value, line, path,
                            {"name", "rect", "client", "style", "parent", "visible", "touches", "gestures"});
    RecordedWindow w;
    w.name = f.string("name", "", true);
    w.rect = f.rect("rect", true);
    w.client = f.rect("client", false);
    w.style = f.number("style", w.style, 0xFFFFFFFFu);
    // A missing key and an explicit null both leave the parent empty, meaning none. headerLine
    // writes the null form.
    if (const Json* parent = f.find("parent"); parent != nullptr && !parent->is_null()) {
        if (!parent->is_string()) fail(line, f.field("parent"), "must be a window's name or null");
        w.parent = parent->get<std::string>();
    }
    w.visible = f.boolean("visible", w.visible);
    w.touches = f.boolean("touches", w.touches);
    w.gestures = f.boolean("gestures", w.gestures);
    return w;
}

// ------------------------------------------------ what a desktop must satisfy
void checkRect(const os::Rect& r, std::size_t line, const std::string& field) {
    // The order of the checks matters: once right is known not to be less than left, the width
    // below cannot be negative. Empty rectangles, with right equal to left, are accepted.
    if (r.right < r.left) fail(line, field, "right is less than left");
    if (r.bottom < r.top) fail(line, field, "bottom is less than top");
    // Widths are LONGs wherever a rectangle is handed on (a client
    // rectangle, a hit test's clamp): a larger one would come back wrapped.
    constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    // The subtraction is done in 64 bits because the width of two valid edges may not fit in 32:
    // left -2147483648 and right 0 give 2147483648, one more than allowed.
    if (std::int64_t{r.right} - r.left > most) fail(line, field, "width out of range: at most 2147483647");
    if (std::int64_t{r.bottom} - r.top > most) fail(line, field, "height out of range: at most 2147483647");
}

// Holds the rules that span several entries, which the functions reading a single entry cannot
// see. It throws at the first fault, so reaching the end means that device names, digitizer ids,
// value names and window names are unique within their lists.
void checkDesktop(const RecordedDesktop& desktop, std::size_t line) {
    std::set<std::wstring> devices;
    for (std::size_t i = 0; i < desktop.monitors.size(); ++i) {
        const RecordedMonitor& m = desktop.monitors[i];
        const std::string at = indexed("monitors", i);
        if (m.device.empty()) fail(line, at + ".device", "must not be empty");
        checkRect(m.rect, line, at + ".rect");
        // Device names are compared exactly, unlike the registry value names below, which are
        // folded first.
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
        // "Curve" and "curve" count as the same name here. An empty value name is allowed, but
        // just once.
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
        // The name is added after the parent has been looked up, so a window that names itself as
        // parent is refused as having an unknown one.
        if (!names.insert(w.name).second) fail(line, at + ".name", "duplicate name " + jsonString(w.name));
    }
}

// Digitizers listed in the header start as plugged in. A repeated id would be dropped silently by
// emplace; checkDesktop is what reports it.
DigitizerPresence presenceOf(const RecordedDesktop& desktop) {
    DigitizerPresence presence;
    for (const RecordedDigitizer& d : desktop.digitizers) presence.emplace(d.id, true);
    return presence;
}

// Checks a line after the first against the digitizers described so far and
// keeps their presence up to date. A report of a digitizer that is unplugged
// is taken: the system can hand out input that was queued before the
// removal after it.
void followLine(DigitizerPresence& digitizers, const RecordedReport& line, std::size_t number) {
    // Names the key that holds the digitizer's id in this kind of line, so that an error points at
    // something present in the file.
    const char* const field = line.kind == RecordedKind::report    ? "digitizer"
                              : line.kind == RecordedKind::arrival ? "arrival"
                                                                   : "removal";
    const auto known = digitizers.find(line.digitizer);
    // An arrival comes in two forms. One with a description introduces a new digitizer; one with
    // just an id, handled further down, brings back a digitizer that was removed.
    if (line.kind == RecordedKind::arrival && line.arrived) {
        if (line.arrived->id.empty()) fail(number, "arrival.id", "must not be empty");
        // The id must be new even if the earlier digitizer is unplugged at the moment: after a
        // removal of "pen", the line has to say "arrival":"pen" and not describe it again.
        if (known != digitizers.end()) fail(number, "arrival.id", "duplicate id " + jsonString(line.digitizer));
        digitizers.emplace(line.digitizer, true);
        return;
    }
    // Must stay ahead of the branches below, which dereference the iterator.
    if (known == digitizers.end()) fail(number, field, "unknown digitizer " + jsonString(line.digitizer));
    if (line.kind == RecordedKind::arrival) {
        if (known->second) fail(number, field, "digitizer " + jsonString(line.digitizer) + " is plugged in already");
        known->second = true;
    } else if (line.kind == RecordedKind::removal) {
        if (!known->second) fail(number, field, "digitizer " + jsonString(line.digitizer) + " is not plugged in");
        // The entry is marked and not erased, so that later reports and a later arrival of the
        // same id still find it.
        known->second = false;
    }
}

RecordedDesktop desktopFrom(const Json& header, std::size_t line) {
    if (!header.is_object()) fail(line, "", "not a qxtouch recording");
    const auto format = header.find("format");
    // Checked before the keys and the version, so that a JSON object of some other kind is
    // reported as no recording and not as one with an unknown key.
    if (format == header.end() || *format != formatName) fail(line, "format", "not a qxtouch recording");
    const CQXObjectFields f(header, line, "", {"format", "version", "monitors", "digitizers", "penMapping", "windows"});
    const Json& version = f.required("version");
    // A separate test because the comparison below is numeric: a version written with a fraction
    // part of zero, such as 1.0 against 1, would compare equal.
    if (!version.is_number_integer()) fail(line, "version", "must be an integer");
    if (version != recordingVersion) {
        fail(line, "version",
             "unknown version " + version.dump() + " (this reader knows version " + std::to_string(recordingVersion) +
                 ")");
    }
    RecordedDesktop desktop;
    // The array must be present but may be empty; the same holds for the digitizers. The two lists
    // after them may be left out altogether.
    const Json& monitors = *f.array("monitors", true);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        desktop.monitors.push_back(monitorFrom(monitors[i], line, indexed("monitors", i)));
    }
    const Json& digitizers = *f.array("digitizers", true);
    for (std::size_t i = 0; i < digitizers.size(); ++i) {
        desktop.digitizers.push_back(digitizerFrom(digitizers[i], line, indexed("digitizers", i)));
    }
    if (const Json* values = f.array("penMapping", false)) {
        for (std::size_t i = 0; i < values->size(); ++i) {
            desktop.penMapping.push_back(registryValueFrom((*values)[i], line, indexed("penMapping", i)));
        }
    }
    if (const Json* windows = f.array("windows", false)) {
        for (std::size_t i = 0; i < windows->size(); ++i) {
            desktop.windows.push_back(windowFrom((*windows)[i], line, indexed("windows", i)));
        }
    }
    // Runs once the lists are complete, as duplicates and parents can be judged only against the
    // other entries.
    checkDesktop(desktop, line);
    return desktop;
}

// ---------------------------------------------------------- writing the desktop
OrderedJson rectJson(const os::Rect& r) { return OrderedJson::array({r.left, r.top, r.right, r.bottom}); }

// Used for the header and for described arrivals, so both read back through digitizerFrom. The hex
// strings are accepted there by numberOf.
OrderedJson digitizerJson(const RecordedDigitizer& d) {
    OrderedJson digitizer;
    digitizer["id"] = d.id;
    digitizer["type"] = d.type;
    digitizer["usagePage"] = d.usagePage;
    digitizer["usage"] = d.usage;
    digitizer["vendor"] = hexNumber(d.vendor, 4);
    digitizer["product"] = hexNumber(d.product, 4);
    digitizer["version"] = hexNumber(d.version, 4);
    digitizer["path"] = d.path;
    return digitizer;
}

std::string headerLine(const RecordedDesktop& desktop) {
    // An ordered object keeps its keys as inserted, so the line begins with the format and
    // version; the plain Json type would sort them by name. The result has to stay a single line,
    // because the reader parses line by line.
    OrderedJson header;
    header["format"] = formatName;
    header["version"] = recordingVersion;
    header["monitors"] = OrderedJson::array();
    for (const RecordedMonitor& m : desktop.monitors) {
        OrderedJson monitor;
        monitor["device"] = utf8FromWide(m.device);
        monitor["rect"] = rectJson(m.rect);
        monitor["primary"] = m.primary;
        monitor["orientation"] = m.orientation;
        monitor["reportsOrientation"] = m.reportsOrientation;
        header["monitors"].push_back(monitor);
    }
    header["digitizers"] = OrderedJson::array();
    for (const RecordedDigitizer& d : desktop.digitizers) header["digitizers"].push_back(digitizerJson(d));
    // Left out when empty, which the reader takes as an empty list.
    if (!desktop.penMapping.empty()) header["penMapping"] = OrderedJson::array();
    for (const RecordedRegistryValue& r : desktop.penMapping) {
        OrderedJson value;
        value["name"] = utf8FromWide(r.name);
        // registryValueFrom accepts both forms, so a type without a name in the table survives
        // being written and read again.
        if (const char* name = registryTypeName(r.type)) {
            value["type"] = name;
        } else {
            value["type"] = r.type;
        }
        if (holdsText(r.type)) {
            value["data"] = utf8FromWide(r.text);
        } else {
            std::string hex;
            appendHex(hex, r.bytes);
            value["data"] = hex;
        }
        header["penMapping"].push_back(value);
    }
    if (!desktop.windows.empty()) header["windows"] = OrderedJson::array();
    for (const RecordedWindow& w : desktop.windows) {
        OrderedJson window;
        window["name"] = w.name;
        window["rect"] = rectJson(w.rect);
        const os::Rect& c = w.client;
        // A client rectangle of all zeros is what the reader fills in for a missing one, so
        // nothing is lost by omitting it.
        if (c.left != 0 || c.top != 0 || c.right != 0 || c.bottom != 0) window["client"] = rectJson(c);
        window["style"] = hexNumber(w.style, 8);
        window["parent"] = w.parent.empty() ? OrderedJson(nullptr) : OrderedJson(w.parent);
        window["visible"] = w.visible;
        window["touches"] = w.touches;
        window["gestures"] = w.gestures;
        header["windows"].push_back(window);
    }
    // Text that is not UTF-8 (a path in another code page) is written with
    // replacement characters rather than refused.
    return header.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace

// ------------------------------------------------------------- text encodings
// JSON text is UTF-8; the desktop's wide strings hold code points on the
// host (a 32-bit wchar_t) and UTF-16 on Windows, where a character beyond
// U+FFFF takes two units. The parser has checked the UTF-8 already, so a bad
// sequence can only come from elsewhere and becomes U+FFFD.
std::wstring wideFromUtf8(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the length of the sequence: 0xC3 shifted right by 5
        // is 6, so two bytes. A length of 0 marks a byte that cannot start a sequence, such as a
        // stray continuation byte.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        std::uint32_t code = length == 1   ? lead
                             : length == 2 ? lead & 0x1Fu
                             : length == 3 ? lead & 0x0Fu
                                           : lead & 0x07u;
        // Establishes that the whole sequence lies within the text before the loop reads its later
        // bytes.
        bool valid = length != 0 && i + length <= text.size();
        // Each continuation byte must start with the bits 10 and adds six bits. For C3 A9 the lead
        // leaves 3, and 3 * 64 + 0x29 gives 0xE9.
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next >> 6) == 0x2;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (!valid) {
            wide.push_back(static_cast<wchar_t>(0xFFFD));
            // Only one byte is skipped, so decoding picks up again at the next possible start. A
            // text cut off after E2 82 therefore gives two replacement characters.
            ++i;
            continue;
        }
        if (sizeof(wchar_t) == 2 && code > 0xFFFF) {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits are 0x3D and its lower ten 0x200,
            // which gives the units D83D and DE00.
            wide.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(code));
        }
        i += length;
    }
    return wide;
}

std::string utf8FromWide(const std::wstring& wide) {
    std::string text;
    text.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        auto code = static_cast<std::uint32_t>(wide[i]);
        // Surrogates are joined only where wchar_t has 16 bits. The test on i + 1 keeps a high
        // surrogate at the very end from reading past the string; it is replaced below.
        if (sizeof(wchar_t) == 2 && code >= 0xD800 && code <= 0xDBFF && i + 1 < wide.size()) {
            const auto low = static_cast<std::uint32_t>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The reverse of the split in wideFromUtf8: D83D and DE00 give 0x10000 + 0xF400 +
                // 0x200 = 0x1F600. The index then moves past the second unit.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // Catches surrogates left without a partner and values beyond Unicode, neither of which
        // has a UTF-8 form.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
        if (code < 0x80) {
            text.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            text.push_back(static_cast<char>(0xC0 | (code >> 6)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            // U+20AC takes this branch and becomes E2 82 AC: the top four bits, then six, then
            // six.
            text.push_back(static_cast<char>(0xE0 | (code >> 12)));
            text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | (code >> 18)));
            text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return text;
}

// Returns null for a type without a name, so the result has to be tested before use. The names
// have static storage and need no freeing.
const char* registryTypeName(std::uint32_t type) {
    const auto named = std::find_if(std::begin(registryTypeNames), std::end(registryTypeNames),
                                    [type](const RegistryTypeName& t) { return t.type == type; });
    return named != std::end(registryTypeNames) ? named->name : nullptr;
}

// The base class is initialised before the members, so describe() still sees the field's text
// before it is moved into field_. The bare message is kept as well, without the line and field in
// front.
CQXRecordingError::CQXRecordingError(std::size_t line, std::string field, const std::string& message)
    : std::runtime_error(describe(line, field, message)), line_(line), field_(std::move(field)), message_(message) {}

// A type of its own lets a caller tell a recording that breaks off in its last line from one that
// is malformed, while a handler for CQXRecordingError still catches both.
CQXRecordingCutOff::CQXRecordingCutOff(std::size_t line)
    : CQXRecordingError(line, "", "truncated: the last line ends without a newline and is not complete JSON") {}

// --------------------------------------------------------------------- reader
namespace {

// What the parser found wrong, without its exception's prefix ("[json.
// exception.parse_error.101] parse error at line 1, column 7: ") and without
// the bytes it last read, which may be anything the file holds.
std::string parserReason(const Json::parse_error& error) {
    std::string reason = error.what();
    const std::size_t column = reason.find(", column ");
    // The search for ": " begins at the column, since the position part ends there. If the
    // library's text has no such part, nothing is cut from the front.
    const std::size_t start = column == std::string::npos ? std::string::npos : reason.find(": ", column);
    if (start != std::string::npos) reason.erase(0, start + 2);
    const std::size_t lastRead = reason.find("; last read: ");
    if (lastRead != std::string::npos) reason.erase(lastRead);
    return reason;
}

// Consulted only after the header has failed to parse, to give a more helpful message; it does not
// decide whether a file is accepted.
bool looksLikeUtf16(const char* text, std::size_t length) {
    if (length >= 2) {
        const auto first = static_cast<unsigned char>(text[0]);
        const auto second = static_cast<unsigned char>(text[1]);
        if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) return true;
    }
    // A '{' with a NUL byte beside it: ASCII text in 16-bit units.
    return length >= 2 && ((text[0] == '{' && text[1] == '\0') || (text[0] == '\0' && text[1] == '{'));
}

}  // namespace

// Reads and checks the header at once, so a constructed reader always has its desktop. The stream
// is held by reference and must outlive the reader.
CQXRecordingReader::CQXRecordingReader(std::istream& in) : in_(in) {
    if (!nextLine()) {
        fail(line_ == 0 ? 1 : line_, "",
             line_ == 0 ? "not a qxtouch recording: the file is empty"
                        : "not a qxtouch recording: the file holds only blank lines");
    }
    Json header;
    try {
        header = Json::parse(buffer_.data(), buffer_.data() + length_);
    } catch (const Json::parse_error& error) {
        // Tested before the other explanations: a header without a newline that does not parse is
        // taken as cut off. One that is complete JSON is accepted without its newline.
        if (!lastHadNewline_) throw CQXRecordingCutOff(line_);
        if (looksLikeUtf16(buffer_.data(), length_)) {
            fail(line_, "", "not a qxtouch recording: UTF-16 text (a recording is UTF-8)");
        }
        fail(line_, "",
             "not a qxtouch recording: not JSON (error at byte " + std::to_string(error.byte) + ": " +
                 parserReason(error) + ")");
    } catch (const Json::out_of_range&) {
        // Well-formed JSON with a number beyond what the parser can hold.
        fail(line_, "", "a number too large to read");
    }
    desktop_ = desktopFrom(header, line_);
    digitizers_ = presenceOf(desktop_);
}

// Puts the next line that is not blank into buffer_ and its size into length_, or returns false at
// the end. Blank lines are skipped but counted, so line numbers match what an editor shows.
bool CQXRecordingReader::nextLine() {
    // The previous line ran up to the end of the stream, so there is nothing after it.
    if (!lastHadNewline_) return false;
    // Room for one character more than a line may hold, and the terminator
    // getline adds, so that a line too long is seen as such.
    if (buffer_.size() != maxRecordingLine + 2) buffer_.resize(maxRecordingLine + 2);
    for (;;) {
        in_.getline(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        const auto count = static_cast<std::size_t>(in_.gcount());
        // Asked first because reaching the end with nothing read sets the fail state too.
        // Characters without a newline still form a line; their missing newline is what later
        // separates a cut-off line from a malformed one.
        if (in_.eof()) {
            lastHadNewline_ = false;
            if (count == 0) return false;
            length_ = count;
        } else if (in_.fail()) {
            // getline also fails when the buffer is full, and the count tells the cases apart. If
            // the limit were 10, the buffer would have 12 places and a longer line would stop at
            // 11 characters: 11 + 1 is not below 12, so the length check below refuses it. A
            // smaller count means the stream itself failed.
            if (count + 1 < buffer_.size()) fail(line_ + 1, "", "the file cannot be read");
            length_ = count;
        } else {
            length_ = count - 1;  // the newline is counted, not stored
        }
        if (length_ > maxRecordingLine) {
            // line_ is raised only after these checks, hence the + 1 to name the line being read.
            fail(line_ + 1, "", "line longer than " + std::to_string(maxRecordingLine) + " bytes");
        }
        ++line_;
        if (length_ > 0 && buffer_[length_ - 1] == '\r') --length_;  // a file that went through Windows
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        // An empty line counts as blank, as all_of is true for no characters.
        if (!std::all_of(buffer_.data(), buffer_.data() + length_, blank)) return true;
        if (!lastHadNewline_) return false;
    }
}

// Returns nothing at the end of the recording. It also returns nothing on each call after one that
// threw, since later lines would be judged against a plug state that may be wrong.
std::optional<RecordedReport> CQXRecordingReader::next() {
    if (spent_) return std::nullopt;
    // Whatever goes wrong below, no later line is read.
    spent_ = true;
    if (!nextLine()) return std::nullopt;
    Json line;
    try {
        line = Json::parse(buffer_.data(), buffer_.data() + length_);
    } catch (const Json::parse_error& error) {
        // Only a line that does not parse counts as cut off; a last line that is complete JSON is
        // returned even without a newline.
        if (!lastHadNewline_) throw CQXRecordingCutOff(line_);
        fail(line_, "", "not JSON (error at byte " + std::to_string(error.byte) + ")");
    } catch (const Json::out_of_range&) {
        fail(line_, "", "a number too large to read");
    }
    const CQXObjectFields f(line, line_, "", {"tick", "digitizer", "report", "arrival", "removal"});
    RecordedReport report;
    const Json& tick = f.required("tick");
    if (!tick.is_number_unsigned() || tick.get<std::uint64_t>() > 0xFFFFFFFFu) {
        fail(line_, "tick", "must be an unsigned 32-bit integer");
    }
    report.tick = tick.get<std::uint32_t>();
    const Json* arrival = f.find("arrival");
    const Json* removal = f.find("removal");
    // The line's kind follows from which keys it has. An arrival or removal names its digitizer
    // itself, so a separate "digitizer" or "report" key beside it is refused.
    if (arrival != nullptr || removal != nullptr) {
        const char* const key = arrival != nullptr ? "arrival" : "removal";
        if ((arrival != nullptr && removal != nullptr) || f.find("digitizer") != nullptr ||
            f.find("report") != nullptr) {
            fail(line_, key, "a line is a report, an arrival or a removal, never two of them");
        }
        report.kind = arrival != nullptr ? RecordedKind::arrival : RecordedKind::removal;
        // An object describes a new digitizer. Any other value goes to the branch below, which
        // requires a string holding a known id.
        if (arrival != nullptr && arrival->is_object()) {
            report.arrived = digitizerFrom(*arrival, line_, "arrival");
            report.digitizer = report.arrived->id;
        } else {
            report.digitizer = f.string(key, "", true);
        }
    } else {
        // Both keys are required here, but the report may be an empty string and then has no
        // bytes.
        report.digitizer = f.string("digitizer", "", true);
        report.bytes = bytesFromHex(f.string("report", "", true), line_, "report");
    }
    followLine(digitizers_, report, line_);
    // Reached only when the line has passed every check, which allows the next call to read on.
    spent_ = false;
    return report;
}

// --------------------------------------------------------------------- writer
CQXRecordingWriter::CQXRecordingWriter(std::ostream& out, const RecordedDesktop& desktop, bool flushEachLine)
    : out_(out), digitizers_(presenceOf(desktop)), flushEachLine_(flushEachLine) {
    // Throws before anything is written, so a desktop that breaks the rules leaves the stream
    // untouched.
    checkDesktop(desktop, line_);
    out_ << headerLine(desktop) << '\n';
    // With this option a recording holds its lines up to the last one written even if the program
    // stops abruptly, at the price of a flush per line.
    if (flushEachLine_) out_.flush();
}

void CQXRecordingWriter::write(const RecordedReport& report) {
    ++line_;
    // The file holds the id once, inside the description, and the reader takes the line's
    // digitizer from there. Two different ids could not be read back as they were given.
    if (report.arrived && report.arrived->id != report.digitizer) {
        fail(line_, "arrival.id", "differs from the line's digitizer " + jsonString(report.digitizer));
    }
    // Precedes all output, so a report that is refused puts no partial line in the recording.
    followLine(digitizers_, report, line_);
    // The buffer is a member so that its memory can serve line after line. The text is assembled
    // directly, for example {"tick":5,"digitizer":"pen","report":"01ff"}, which avoids building a
    // JSON object for each report.
    buffer_.clear();
    buffer_ += "{\"tick\":";
    buffer_ += std::to_string(report.tick);
    switch (report.kind) {
        case RecordedKind::report:
            buffer_ += ",\"digitizer\":";
            buffer_ += jsonString(report.digitizer);
            buffer_ += ",\"report\":\"";
            appendHex(buffer_, report.bytes);
            buffer_ += "\"}\n";
            break;
        case RecordedKind::arrival:
            buffer_ += ",\"arrival\":";
            // Mirrors the two forms next() accepts: the description as an object for a new
            // digitizer, the id as a string for one that returns.
            buffer_ += report.arrived
                           ? digitizerJson(*report.arrived).dump(-1, ' ', false, Json::error_handler_t::replace)
                           : jsonString(report.digitizer);
            buffer_ += "}\n";
            break;
        case RecordedKind::removal:
            buffer_ += ",\"removal\":";
            buffer_ += jsonString(report.digitizer);
            buffer_ += "}\n";
            break;
    }
    // The line goes out in one piece with its newline, the mark by which the reader knows that it
    // is complete.
    out_ << buffer_;
    if (flushEachLine_) out_.flush();
}

}  // namespace recording
