/*
 * Turns a desktop and the reports after it into text with one JSON object per line. The
 * constructor checks the desktop and writes it as the first line. Each write then checks its line
 * against the digitizer presence that the constructor set up, builds it in a buffer and sends it
 * out whole. Checks come before output, so a refused desktop or line puts nothing in the stream.
 * The line count goes into the errors.
 */
#include "recording/recording_writer.h"

#include "recording/recording_rules.h"
#include "recording/utf8_conversion.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace recording {

using namespace detail;

namespace {

using OrderedJson = nlohmann::ordered_json;

// Appends without clearing, so that write can add the digits straight into its line. The high half
// of a byte comes first: 0x3A gives "3a".
void appendHex(std::string& text, const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    for (const std::uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
}

// The width is a minimum, filled with zeros: 4 with width 4 gives "0x0004", while 0x12345 keeps
// its five digits. The longest result, "0x" and eight digits, fits the buffer with its terminator.
std::string hexNumber(std::uint32_t value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", width, value);
    return text;
}

OrderedJson rectJson(const os::Rect& r) { return OrderedJson::array({r.left, r.top, r.right, r.bottom}); }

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

OrderedJson registryValueJson(const RecordedRegistryValue& r) {
    OrderedJson value;
    value["name"] = utf8FromWide(r.name);
    // A type the format has no name for is written as a JSON number, so no type is lost.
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
    return value;
}

// The JSON type keeps keys in the order they are added, so the order of the statements here is the
// order in the file.
std::string headerLine(const RecordedDesktop& desktop) {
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
    if (!desktop.penMapping.empty()) header["penMapping"] = OrderedJson::array();
    for (const RecordedRegistryValue& r : desktop.penMapping) header["penMapping"].push_back(registryValueJson(r));
    // Left out when there is none, so that a recording of a desktop without
    // a configuration is what it was before the format recorded one.
    if (!desktop.configuration.empty()) header["configuration"] = OrderedJson::array();
    for (const RecordedRegistryKey& k : desktop.configuration) {
        OrderedJson key;
        key["root"] = registryRootName(k.root);
        key["key"] = utf8FromWide(k.path);
        key["values"] = OrderedJson::array();
        for (const RecordedRegistryValue& r : k.values) key["values"].push_back(registryValueJson(r));
        header["configuration"].push_back(key);
    }
    if (!desktop.windows.empty()) header["windows"] = OrderedJson::array();
    for (const RecordedWindow& w : desktop.windows) {
        OrderedJson window;
        window["name"] = w.name;
        window["rect"] = rectJson(w.rect);
        const os::Rect& c = w.client;
        // Four zeros stand for a client that fills the whole window, so the key is left out then.
        if (c.left != 0 || c.top != 0 || c.right != 0 || c.bottom != 0) window["client"] = rectJson(c);
        window["style"] = hexNumber(w.style, 8);
        // A top-level window gets an explicit null, not an empty string.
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

CQXRecordingWriter::CQXRecordingWriter(std::ostream& out, const RecordedDesktop& desktop, bool flushEachLine)
    : out_(out), digitizers_(presenceOf(desktop)), flushEachLine_(flushEachLine) {
    // Must stay ahead of the output: a desktop that fails here throws before the stream has
    // received anything. The line number is already 1, from its initializer.
    checkDesktop(desktop, line_);
    out_ << headerLine(desktop) << '\n';
    if (flushEachLine_) out_.flush();
}

void CQXRecordingWriter::write(const RecordedReport& report) {
    ++line_;
    // An arrival names its digitizer twice, in the line and in its description. Only the
    // description is written, so a differing id would lose the line's own.
    if (report.arrived && report.arrived->id != report.digitizer) {
        fail(line_, "arrival.id", "differs from the line's digitizer " + jsonString(report.digitizer));
    }
    // Throws or updates the presence before any text is built; the next line is checked against
    // the result.
    followLine(digitizers_, report, line_);
    // The buffer is a member so that its storage can be reused from line to line.
    buffer_.clear();
    buffer_ += "{\"tick\":";
    buffer_ += std::to_string(report.tick);
    switch (report.kind) {
        case RecordedKind::report:
            buffer_ += ",\"digitizer\":";
            buffer_ += jsonString(report.digitizer);
            buffer_ += ",\"report\":\"";
            // Hex digits need no escaping, so they go between the quotes as they are.
            appendHex(buffer_, report.bytes);
            buffer_ += "\"}\n";
            break;
        case RecordedKind::arrival:
            buffer_ += ",\"arrival\":";
            // The JSON type tells the two arrivals apart: an object describes a new digitizer, a
            // plain string names one described before. Replacement is asked for here too, since
            // dump by default throws on text that is not UTF-8.
            buffer_ += report.arrived
                           ? digitizerJson(*report.arrived).dump(-1, ' ', false, OrderedJson::error_handler_t::replace)
                           : jsonString(report.digitizer);
            buffer_ += "}\n";
            break;
        case RecordedKind::removal:
            buffer_ += ",\"removal\":";
            buffer_ += jsonString(report.digitizer);
            buffer_ += "}\n";
            break;
    }
    out_ << buffer_;
    if (flushEachLine_) out_.flush();
}

}  // namespace recording
