/*
 * Turns the text of a recording into records, one line at a time. The constructor takes the first
 * line that is not blank as the desktop; each call of next() takes one further line as a report,
 * an arrival or a removal. Both draw on nextLine(), which leaves the line in buffer_ and length_
 * and keeps line_ and lastHadNewline_ for the error messages. Report lines in the plain layout are
 * cut straight from the buffer, and others go through parseLine() and the converters below.
 * digitizers_ starts from the desktop and is handed on with each record, so the order of lines
 * matters.
 */
#include "recording/recording_reader.h"

#include "recording/object_fields.h"
#include "recording/recording_rules.h"
#include "recording/utf8_conversion.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace recording {

using namespace detail;

namespace {

// Each optional key is read with the new record's own member as its fallback, so an absent key
// leaves the default that the record type sets. `path`, such as "monitors[0]", is put before the
// key in error messages.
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

// Serves both the desktop's list and the object form of an arrival line; only "id" has to be
// there.
RecordedDigitizer digitizerFrom(const Json& value, std::size_t line, const std::string& path) {
    const CQXObjectFields f(value, line, path,
                            {"id", "type", "usagePage", "usage", "vendor", "product", "version", "path"});
    RecordedDigitizer d;
    d.id = f.string("id", "", true);
    d.type = f.number("type", d.type, 0xFFFFFFFFu);
    // The bound makes the narrowing cast lossless: 0x10000 is refused as out of range instead of
    // wrapping to 0.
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
    // The type has to be settled before "data", because it decides how that text is read. Without
    // the key, the record's default type decides.
    if (const Json* type = f.find("type")) {
        // A name, or a number written as every other number of the format
        // may be: a "0x" string is a number, not a misspelt name.
        const std::string* text = type->is_string() ? &type->get_ref<const std::string&>() : nullptr;
        // Setting bit 0x20 turns 'X' into 'x', so both spellings pass. A bare "0x" passes here too
        // and is then refused by numberOf(), which wants at least one digit.
        const bool hex = text != nullptr && text->size() > 1 && (*text)[0] == '0' && ((*text)[1] | 0x20) == 'x';
        std::uint32_t named = 0;
        if (text != nullptr && registryTypeNamed(*text, named)) {
            r.type = named;
        } else if (type->is_number_unsigned() || hex) {
            r.type = f.numberOf(*type, f.field("type"), 0xFFFFFFFFu);
        } else {
            fail(line, f.field("type"), "must be a type name such as \"REG_SZ\", or a number");
        }
    }
    const std::string data = f.string("data", "");
    // Absent data reads as "", which gives empty text or no bytes and is not an error.
    if (holdsText(r.type)) {
        r.text = wideFromUtf8(data);
    } else {
        r.bytes = bytesFromHex(data, line, f.field("data"));
    }
    return r;
}

RecordedRegistryKey registryKeyFrom(const Json& value, std::size_t line, const std::string& path) {
    const CQXObjectFields f(value, line, path, {"root", "key", "values"});
    RecordedRegistryKey k;
    if (!registryRootNamed(f.string("root", "", true), k.root)) {
        fail(line, f.field("root"), "must be \"HKEY_CURRENT_USER\" or \"HKEY_LOCAL_MACHINE\"");
    }
    k.path = wideFromUtf8(f.string("key", "", true));
    if (const Json* values = f.array("values", false)) {
        // Refused before any is read, so that a long list costs nothing.
        if (values->size() > maxConfigurationValuesPerKey) {
            fail(line, f.field("values"), "more than " + std::to_string(maxConfigurationValuesPerKey) + " values");
        }
        for (std::size_t i = 0; i < values->size(); ++i) {
            // The index is added to this key's own path, so an error deep inside reads like
            // "configuration[1].values[0].type".
            k.values.push_back(registryValueFrom((*values)[i], line, f.field(indexed("values", i))));
        }
    }
    return k;
}

RecordedWindow windowFrom(const Json& value, std::size_t line, const std::string& path) {
    const CQXObjectFields f(value, line, path,
                            {"name", "rect", "client", "style", "parent", "visible", "touches", "gestures"});
    RecordedWindow w;
    w.name = f.string("name", "", true);
    w.rect = f.rect("rect", true);
    w.client = f.rect("client", false);
    w.style = f.number("style", w.style, 0xFFFFFFFFu);
    // An absent parent and an explicit null mean the same: w.parent stays as constructed. Whether
    // a window of that name exists is not looked at here.
    if (const Json* parent = f.find("parent"); parent != nullptr && !parent->is_null()) {
        if (!parent->is_string()) fail(line, f.field("parent"), "must be a window's name or null");
        w.parent = parent->get<std::string>();
    }
    w.visible = f.boolean("visible", w.visible);
    w.touches = f.boolean("touches", w.touches);
    w.gestures = f.boolean("gestures", w.gestures);
    return w;
}

RecordedDesktop desktopFrom(const Json& header, std::size_t line, const std::optional<std::string>& duplicate) {
    if (!header.is_object()) fail(line, "", "not a qxtouch recording");
    const auto format = header.find("format");
    // The format is checked before duplicates and unknown keys, so that JSON of some other kind is
    // called "not a qxtouch recording" and not blamed for its keys.
    if (format == header.end() || *format != formatName) fail(line, "format", "not a qxtouch recording");
    if (duplicate) fail(line, *duplicate, "duplicate key");
    const CQXObjectFields f(header, line, "",
                            {"format", "version", "monitors", "digitizers", "penMapping", "configuration", "windows"});
    const Json& version = f.required("version");
    // The comparison below goes by numeric value, so a float such as 1.0 would equal the integer
    // 1; this check keeps floats out.
    if (!version.is_number_integer()) fail(line, "version", "must be an integer");
    if (version != recordingVersion) {
        fail(line, "version",
             "unknown version " + version.dump() + " (this reader knows version " + std::to_string(recordingVersion) +
                 ")");
    }
    RecordedDesktop desktop;
    // With `true`, array() refuses a missing key, so the pointer is not null here. The optional
    // lists below may be null and are tested first.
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
    if (const Json* keys = f.array("configuration", false)) {
        if (keys->size() > maxConfigurationKeys) {
            fail(line, "configuration", "more than " + std::to_string(maxConfigurationKeys) + " keys");
        }
        for (std::size_t i = 0; i < keys->size(); ++i) {
            desktop.configuration.push_back(registryKeyFrom((*keys)[i], line, indexed("configuration", i)));
        }
    }
    if (const Json* windows = f.array("windows", false)) {
        for (std::size_t i = 0; i < windows->size(); ++i) {
            desktop.windows.push_back(windowFrom((*windows)[i], line, indexed("windows", i)));
        }
    }
    // Comes last because it is given the desktop as a whole, with all its lists filled.
    checkDesktop(desktop, line);
    return desktop;
}

// What the parser found wrong, without its exception's prefix ("[json.
// exception.parse_error.101] parse error at line 1, column 7: ") and without
// the bytes it last read, which may be anything the file holds.
std::string parserReason(const Json::parse_error& error) {
    std::string reason = error.what();
    const std::size_t column = reason.find(", column ");
    const std::size_t start = column == std::string::npos ? std::string::npos : reason.find(": ", column);
    if (start != std::string::npos) reason.erase(0, start + 2);
    const std::size_t lastRead = reason.find("; last read: ");
    if (lastRead != std::string::npos) reason.erase(lastRead);
    return reason;
}

// Where and why the parser stopped, as every line that is not JSON is told.
std::string notJson(const Json::parse_error& error) {
    return "not JSON (error at byte " + std::to_string(error.byte) + ": " + parserReason(error) + ")";
}

// Asked only once parsing has failed, so it chooses the message and does not decide whether a file
// is accepted. The casts matter where char is signed: there a 0xFF byte would compare as -1.
bool looksLikeUtf16(const char* text, std::size_t length) {
    if (length >= 2) {
        const auto first = static_cast<unsigned char>(text[0]);
        const auto second = static_cast<unsigned char>(text[1]);
        if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) return true;
    }
    // A '{' with a NUL byte beside it: ASCII text in 16-bit units.
    return length >= 2 && ((text[0] == '{' && text[1] == '\0') || (text[0] == '\0' && text[1] == '{'));
}

// `text` starts with `prefix`; `at` moves past it.
bool skip(const char* text, std::size_t length, std::size_t& at, std::string_view prefix) {
    // `at` must not exceed `length`, or the unsigned subtraction would wrap. On a mismatch `at`
    // stays where it was.
    if (length - at < prefix.size() || std::string_view(text + at, prefix.size()) != prefix) return false;
    at += prefix.size();
    return true;
}

// A JSON string without escapes, all printable ASCII, up to its closing
// quote; `at` moves past the quote.
bool plainString(const char* text, std::size_t length, std::size_t& at, std::string_view& value) {
    const std::size_t start = at;
    for (; at < length; ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '"') {
            value = std::string_view(text + start, at - start);
            ++at;
            return true;
        }
        // Refusing the backslash is what makes the first quote found the closing one. The unsigned
        // cast puts the bytes of UTF-8 sequences above 0x7F, so they are refused too.
        if (c < 0x20 || c >= 0x7F || c == '\\') return false;
    }
    return false;
}

// A report line laid out exactly as the writer writes it,
// {"tick":N,"digitizer":"ID","report":"HEX"}, with a tick of at most 32
// bits and an id of printable ASCII without escapes: nearly every line of a
// recording, read without building a JSON tree. False for any other line,
// which the JSON parser then reads and judges; for these lines both give the
// same tick, id and hex text.
bool plainReportLine(const char* text, std::size_t length, std::uint32_t& tick, std::string_view& digitizer,
                     std::string_view& hex) {
    std::size_t at = 0;
    if (!skip(text, length, at, "{\"tick\":")) return false;
    const std::size_t digits = at;
    std::uint64_t value = 0;
    // Ten digits reach at most 9999999999, which 64 bits hold easily. An eleventh digit stays
    // unread, and the skip() for the digitizer then fails on it.
    while (at < length && text[at] >= '0' && text[at] <= '9' && at - digits < 10) {
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        ++at;
    }
    // No digits, a leading zero (no JSON number), more than ten of them or
    // more than 32 bits: the parser says what is wrong.
    if (at == digits || (text[digits] == '0' && at - digits > 1) || value > 0xFFFFFFFFu) return false;
    if (!skip(text, length, at, ",\"digitizer\":\"") || !plainString(text, length, at, digitizer)) return false;
    if (!skip(text, length, at, ",\"report\":\"") || !plainString(text, length, at, hex)) return false;
    // Even a trailing space makes this false and sends the line to the parser. By then the two
    // views may already be set, so a caller must not use them after false.
    if (!skip(text, length, at, "}") || at != length) return false;
    tick = static_cast<std::uint32_t>(value);
    return true;
}

}  // namespace

CQXRecordingReader::CQXRecordingReader(std::istream& in) : in_(in) {
    if (!nextLine()) {
        fail(line_ == 0 ? 1 : line_, "",
             line_ == 0 ? "not a qxtouch recording: the file is empty"
                        : "not a qxtouch recording: the file holds only blank lines");
    }
    Json header;
    std::optional<std::string> duplicate;
    try {
        header = parseLine(buffer_.data(), buffer_.data() + length_, duplicate);
    } catch (const Json::parse_error& error) {
        // Only a line that fails to parse counts as cut off; a complete last line without its
        // newline is accepted.
        if (!lastHadNewline_) throw CQXRecordingCutOff(line_);
        if (looksLikeUtf16(buffer_.data(), length_)) {
            fail(line_, "", "not a qxtouch recording: UTF-16 text (a recording is UTF-8)");
        }
        fail(line_, "", "not a qxtouch recording: " + notJson(error));
    } catch (const Json::out_of_range&) {
        // Well-formed JSON with a number beyond what the parser can hold.
        fail(line_, "", "a number too large to read");
    }
    desktop_ = desktopFrom(header, line_, duplicate);
    // The starting state for followLine(), which next() calls for each record.
    digitizers_ = presenceOf(desktop_);
}

// On true, the line is the first length_ characters of buffer_, without its line ending. Blank
// lines are passed over but still counted in line_, so that errors name the line an editor shows.
bool CQXRecordingReader::nextLine() {
    if (!lastHadNewline_) return false;
    // Room for one character more than a line may hold, and the terminator
    // getline adds, so that a line too long is seen as such.
    if (buffer_.size() != maxRecordingLine + 2) buffer_.resize(maxRecordingLine + 2);
    for (;;) {
        in_.getline(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        const auto count = static_cast<std::size_t>(in_.gcount());
        // The end of the file must be tested before fail(): a getline that finds nothing left sets
        // both flags. A count above 0 here is a last line without a newline.
        if (in_.eof()) {
            lastHadNewline_ = false;
            if (count == 0) return false;
            length_ = count;
        } else if (in_.fail()) {
            // getline also fails when the buffer fills up, with count one below its size; that
            // line goes on to the length check. A smaller count means that reading itself broke
            // down. line_ is not yet advanced, hence the + 1.
            if (count + 1 < buffer_.size()) fail(line_ + 1, "", "the file cannot be read");
            length_ = count;
        } else {
            length_ = count - 1;  // the newline is counted, not stored
        }
        // Measured before the '\r' is dropped, so that byte counts towards the limit.
        if (length_ > maxRecordingLine) {
            fail(line_ + 1, "", "line longer than " + std::to_string(maxRecordingLine) + " bytes");
        }
        ++line_;
        if (length_ > 0 && buffer_[length_ - 1] == '\r') --length_;  // a file that went through Windows
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        if (!std::all_of(buffer_.data(), buffer_.data() + length_, blank)) return true;
        // Blanks after the last newline are the ordinary end of the file, not a line cut off.
        if (!lastHadNewline_) return false;
    }
}

std::optional<RecordedReport> CQXRecordingReader::next() {
    if (spent_) return std::nullopt;
    // Whatever goes wrong below, no later line is read.
    spent_ = true;
    if (!nextLine()) return std::nullopt;
    std::string_view digitizer;
    std::string_view hex;
    std::uint32_t plainTick = 0;
    if (plainReportLine(buffer_.data(), length_, plainTick, digitizer, hex)) {
        // The id is copied out of buffer_, which the next call overwrites.
        RecordedReport report(plainTick, std::string(digitizer), bytesFromHex(hex, line_, "report"));
        // spent_ is cleared only after this returns, so a record refused here ends the reading as
        // a malformed line does.
        followLine(digitizers_, report, line_);
        spent_ = false;
        return report;
    }
    Json line;
    std::optional<std::string> duplicate;
    try {
        line = parseLine(buffer_.data(), buffer_.data() + length_, duplicate);
    } catch (const Json::parse_error& error) {
        if (!lastHadNewline_) throw CQXRecordingCutOff(line_);
        fail(line_, "", notJson(error));
    } catch (const Json::out_of_range&) {
        fail(line_, "", "a number too large to read");
    }
    if (duplicate) fail(line_, *duplicate, "duplicate key");
    const CQXObjectFields f(line, line_, "", {"tick", "digitizer", "report", "arrival", "removal"});
    RecordedReport report;
    const Json& tick = f.required("tick");
    // Stricter than f.number(): a "0x" string is refused here, as are -1 and 5.0.
    if (!tick.is_number_unsigned() || tick.get<std::uint64_t>() > 0xFFFFFFFFu) {
        fail(line_, "tick", "must be an unsigned 32-bit integer");
    }
    report.tick = tick.get<std::uint32_t>();
    const Json* arrival = f.find("arrival");
    const Json* removal = f.find("removal");
    if (arrival != nullptr || removal != nullptr) {
        const char* const key = arrival != nullptr ? "arrival" : "removal";
        // Presence alone counts, whatever the value: "removal" beside a null "report" is refused.
        // With both event keys present, "arrival" is the field named.
        if ((arrival != nullptr && removal != nullptr) || f.find("digitizer") != nullptr ||
            f.find("report") != nullptr) {
            fail(line_, key, "a line is a report, an arrival or a removal, never two of them");
        }
        report.kind = arrival != nullptr ? RecordedKind::arrival : RecordedKind::removal;
        // An arrival is either an object describing the digitizer, whose id is then also the
        // record's, or just an id string. Anything else fails in f.string(), as does an object
        // given for a removal.
        if (arrival != nullptr && arrival->is_object()) {
            report.arrived = digitizerFrom(*arrival, line_, "arrival");
            report.digitizer = report.arrived->id;
        } else {
            report.digitizer = f.string(key, "", true);
        }
    } else {
        report.digitizer = f.string("digitizer", "", true);
        report.bytes = bytesFromHex(f.string("report", "", true), line_, "report");
    }
    followLine(digitizers_, report, line_);
    spent_ = false;
    return report;
}

}  // namespace recording
