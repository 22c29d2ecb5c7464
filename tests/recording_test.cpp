// Touch recordings: what the writer puts in a file is what the reader gives
// back, the reader takes every spelling the format allows, and a bad file
// is refused with its line, its field and a message that says what is wrong.
#include "recording/recording.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace recording {

// Field by field, so that a failed comparison says which part differs.
bool operator==(const RecordedMonitor& a, const RecordedMonitor& b) {
    // std::tie builds a tuple of references on each side, so the two lists must name the same
    // members in the same order; a member left out here would differ without failing a round trip.
    // The rectangle is spelt out by its four edges and compared as part of the same tuple. The
    // operator sits in the namespace of the type so that argument-dependent lookup finds it from
    // inside std::vector and googletest.
    return std::tie(a.device, a.rect.left, a.rect.top, a.rect.right, a.rect.bottom, a.primary, a.orientation,
                    a.reportsOrientation) == std::tie(b.device, b.rect.left, b.rect.top, b.rect.right, b.rect.bottom,
                                                      b.primary, b.orientation, b.reportsOrientation);
}
bool operator==(const RecordedDigitizer& a, const RecordedDigitizer& b) {
    // The id, the numbers and the path are compared exactly, so ids that differ in case are
    // different digitizers here. RecordedReport's comparison also reaches this operator, through
    // its optional arrival.
    return std::tie(a.id, a.type, a.usagePage, a.usage, a.vendor, a.product, a.version, a.path) ==
           std::tie(b.id, b.type, b.usagePage, b.usage, b.vendor, b.product, b.version, b.path);
}
bool operator==(const RecordedRegistryValue& a, const RecordedRegistryValue& b) {
    // Both places for the data take part: text for string types and bytes for the rest. A reader
    // that put the right data in the wrong one of the two would therefore fail the comparison.
    return std::tie(a.name, a.type, a.text, a.bytes) == std::tie(b.name, b.type, b.text, b.bytes);
}
bool operator==(const RecordedRegistryKey& a, const RecordedRegistryKey& b) {
    // Comparing the values compares their count and order too, element by element through the
    // operator for registry values above.
    return std::tie(a.root, a.path, a.values) == std::tie(b.root, b.path, b.values);
}
bool operator==(const RecordedWindow& a, const RecordedWindow& b) {
    // The rectangles become tuples by value. That is why this comparison uses std::make_tuple
    // throughout: std::tie takes lvalue references and could not bind to the temporaries that
    // rectOf returns.
    const auto rectOf = [](const os::Rect& r) { return std::make_tuple(r.left, r.top, r.right, r.bottom); };
    return std::make_tuple(a.name, rectOf(a.rect), rectOf(a.client), a.style, a.parent, a.visible, a.touches,
                           a.gestures) == std::make_tuple(b.name, rectOf(b.rect), rectOf(b.client), b.style, b.parent,
                                                          b.visible, b.touches, b.gestures);
}
bool operator==(const RecordedReport& a, const RecordedReport& b) {
    // The arrival is an optional digitizer: two empty ones are equal, an empty one differs from a
    // filled one, and two filled ones are compared by the digitizer operator. An arrival by id
    // alone is thus told apart from one that carries a description.
    return std::tie(a.tick, a.digitizer, a.bytes, a.kind, a.arrived) ==
           std::tie(b.tick, b.digitizer, b.bytes, b.kind, b.arrived);
}

}  // namespace recording

namespace {

using recording::CQXRecordingError;
using recording::CQXRecordingReader;
using recording::CQXRecordingWriter;
using recording::RecordedDesktop;
using recording::RecordedReport;

// Every field away from its default, and text outside ASCII.
RecordedDesktop everyField() {
    // Several tests below copy this desktop and change one entry by its index, then expect that
    // index in the error. Reordering or removing entries changes what those tests check, so new
    // entries belong at the end of a list.
    RecordedDesktop d;
    // The second monitor lies left of and below the first, with a negative left edge: its width is
    // 0 - (-1280) = 1280 and its height 2104 - 1080 = 1024. Its orientation, 3, is the highest the
    // format takes, and its reportsOrientation is false because left out it would read back as
    // true.
    d.monitors = {
        {L"\\\\.\\DISPLAY1", os::Rect{0, 0, 1920, 1080}, true, 0, true},
        {L"\\\\.\\DISPLAY2", os::Rect{-1280, 1080, 0, 2104}, false, 3, false},
    };
    // The first two have paths with backslashes, which must survive JSON escaping. The third has
    // an empty path and zero for type, vendor, product and version, so that a zero type is seen to
    // come back as zero and not as the default, which is os::rimTypeHid.
    d.digitizers = {
        {"panel", 2, 0x0D, 0x04, 0x0596, 0x0504, 0x0100, "\\\\?\\HID#VID_0596&PID_0504#1"},
        {"pen", 2, 0x0D, 0x02, 0x0EEF, 0x7200, 0xABCD, "\\\\?\\HID#VID_0EEF&PID_7200#2"},
        {"mouse", 0, 0x01, 0x02, 0, 0, 0, ""},
    };
    // The data goes where its type says: the two string types fill text, the others fill bytes.
    // The REG_DWORD bytes are in stored order, lowest first, so 01 00 00 80 is 0x80000001 and a
    // byte swap would show. The last value has a type without a name in the format and no data.
    d.penMapping = {
        {L"20-\\\\?\\HID#VID_0EEF&PID_7200#2", os::regSz, L"\\\\.\\DISPLAY2 \u00e9\u4e2d", {}},
        {L"21-expand", os::regExpandSz, L"%SystemRoot%", {}},
        {L"dword", os::regDword, L"", {0x01, 0x00, 0x00, 0x80}},
        {L"odd type", 0x1234, L"", {}},
    };
    // The same path appears under both roots, which is allowed because a duplicate is a matter of
    // root and path together. The empty path names the base key itself, and an empty value name is
    // taken as well. The accented letter is there for the text conversion, and for the duplicate
    // test that spells it in upper case.
    d.configuration = {
        {os::hkeyCurrentUser, L"", {}},
        {os::hkeyCurrentUser,
         L"Digitizers\\caf\u00e9",
         {{L"Match", os::regSz, L"VID_0EEF", {}}, {L"Orientation", os::regDword, L"", {0x03, 0x00, 0x00, 0x00}}}},
        {os::hkeyLocalMachine, L"Digitizers\\caf\u00e9", {{L"", 0x1234, L"", {0xFF}}}},
    };
    // A client rectangle is relative to its window's top-left corner. "main" is 800 by 600 and its
    // client ends at 792, 592, inside it; "other" is 50 by 60 and its client fills it exactly, so
    // one more pixel would be refused. "button" names "main" as its parent, which works because
    // "main" is listed before it.
    d.windows = {
        {"main", os::Rect{100, 100, 900, 700}, os::Rect{8, 31, 792, 592}, 0x00CF0000, "", true, true, true},
        {"button", os::Rect{10, 10, 110, 40}, os::Rect{0, 0, 0, 0}, os::wsChild, "main", false, false, false},
        {"other", os::Rect{-50, -60, 0, 0}, os::Rect{0, 0, 50, 60}, 0, "", true, false, true},
    };
    return d;
}

// Writes a desktop and its reports to a string stream, then reads the same stream back and
// compares the parts one by one, so that a failure names the list that changed.
TEST(RecordingRoundTrip, WhatIsWrittenIsReadBack) {
    const RecordedDesktop desktop = everyField();
    // The ticks cover both ends of the unsigned 32-bit range and then fall back to 7, so neither
    // side may demand rising ticks. The data ranges from 62 bytes to none at all. Members left out
    // of these initialisers keep their defaults, which make the line a report and not an arrival
    // or a removal.
    const std::vector<RecordedReport> reports = {
        {0, "panel", std::vector<std::uint8_t>(62, 0xA5)},
        {1000, "pen", {0x01, 0x00}},
        {0xFFFFFFFFu, "mouse", {}},
        {7, "panel", {0x00, 0xFF, 0x10}},
    };
    std::stringstream file;
    {
        // The constructor writes the header line, so the desktop has to be complete before the
        // writer is made. The block ends the writer's life before the reader starts on the stream.
        CQXRecordingWriter writer(file, desktop);
        for (const RecordedReport& r : reports) writer.write(r);
    }
    // The constructor reads the header, so desktop() can be used at once, before the first call of
    // next().
    CQXRecordingReader reader(file);
    EXPECT_EQ(reader.desktop().version, 1);
    EXPECT_EQ(reader.desktop().monitors, desktop.monitors);
    EXPECT_EQ(reader.desktop().digitizers, desktop.digitizers);
    EXPECT_EQ(reader.desktop().penMapping, desktop.penMapping);
    EXPECT_EQ(reader.desktop().configuration, desktop.configuration);
    EXPECT_EQ(reader.desktop().windows, desktop.windows);
    std::vector<RecordedReport> read;
    std::vector<std::size_t> lines;
    // next() hands out one line as an optional and returns an empty one at the end of the file.
    // line() then tells where the line just returned stood, so it must be asked before the next
    // call.
    while (auto r = reader.next()) {
        read.push_back(*r);
        lines.push_back(reader.line());
    }
    EXPECT_EQ(read, reports);
    EXPECT_EQ(lines, (std::vector<std::size_t>{2, 3, 4, 5}));
    // Asking again after the end is allowed and gives an empty optional again.
    EXPECT_FALSE(reader.next().has_value());
}

// A line that says a digitizer was plugged in or unplugged.
RecordedReport deviceChange(std::uint32_t tick, recording::RecordedKind kind, std::string id,
                            std::optional<recording::RecordedDigitizer> arrived = std::nullopt) {
    // The report bytes stay empty, since a line that says a device came or went has none. For an
    // arrival, the optional decides the form: without a description the line names a digitizer the
    // recording knows already, with one it introduces a new digitizer whose id should match the id
    // given here.
    RecordedReport line;
    line.tick = tick;
    line.kind = kind;
    line.digitizer = std::move(id);
    line.arrived = std::move(arrived);
    return line;
}

// Follows the state of two digitizers through one file. "panel" starts plugged in because the
// header lists it, goes at tick 20 and returns by its id at tick 40; "second" is not in the header
// and must be described when it arrives at tick 30, after which reports may name it.
TEST(RecordingDeviceChanges, AreWrittenAsDocumentedAndReadBack) {
    RecordedDesktop d;
    d.digitizers = {{"panel", 2, 13, 4, 0x0EEF, 0x7200, 0x0100, "a"}};
    const recording::RecordedDigitizer second{"second", 2, 13, 4, 0x0596, 0x0504, 0x0200, "b\u00e9"};
    // The report at tick 25 comes from a digitizer that is unplugged by then. It has to be
    // accepted on both sides: a report needs a known digitizer, not one that is plugged in.
    const std::vector<RecordedReport> lines = {
        {10, "panel", {0x01}},
        deviceChange(20, recording::RecordedKind::removal, "panel"),
        {25, "panel", {0x02}},  // input queued before the removal, handed out after it
        deviceChange(30, recording::RecordedKind::arrival, "second", second),
        deviceChange(40, recording::RecordedKind::arrival, "panel"),
        {50, "second", {0x03}},
    };
    std::stringstream file;
    {
        CQXRecordingWriter writer(file, d);
        for (const RecordedReport& r : lines) writer.write(r);
    }
    const std::string text = file.str();
    // The text up to the first newline is the header, which other tests check, so the comparison
    // starts behind it. An arrival that carries a description is written as an object with the
    // keys of a header digitizer, an arrival without one as the bare id. Vendor, product and
    // version get four hex digits, and text outside ASCII is written as it is, not escaped.
    EXPECT_EQ(
        text.substr(text.find('\n') + 1),
        "{\"tick\":10,\"digitizer\":\"panel\",\"report\":\"01\"}\n"
        "{\"tick\":20,\"removal\":\"panel\"}\n"
        "{\"tick\":25,\"digitizer\":\"panel\",\"report\":\"02\"}\n"
        "{\"tick\":30,\"arrival\":{\"id\":\"second\",\"type\":2,\"usagePage\":13,\"usage\":4,\"vendor\":\"0x0596\","
        "\"product\":\"0x0504\",\"version\":\"0x0200\",\"path\":\"b\u00e9\"}}\n"
        "{\"tick\":40,\"arrival\":\"panel\"}\n"
        "{\"tick\":50,\"digitizer\":\"second\",\"report\":\"03\"}\n");
    // The same stream is read from its start: taking a copy with str() above did not move its read
    // position.
    CQXRecordingReader reader(file);
    std::vector<RecordedReport> read;
    while (auto r = reader.next()) read.push_back(*r);
    EXPECT_EQ(read, lines);
}

// The writer keeps track of what is plugged in, as the reader does, and throws before a line that
// contradicts it is written. One writer serves the whole test, so the calls depend on each other
// and their order matters.
TEST(RecordingDeviceChanges, WriterRefusesWhatTheReaderWould) {
    RecordedDesktop d;
    d.digitizers = {{"panel", 2, 13, 4, 0, 0, 0, ""}};
    std::ostringstream file;
    CQXRecordingWriter writer(file, d);
    // Gives the text of the error, or an empty string when the line was written, so that a refused
    // and an accepted line can be checked in the same way.
    const auto refusal = [&writer](const RecordedReport& line) {
        try {
            writer.write(line);
        } catch (const CQXRecordingError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(refusal(deviceChange(1, recording::RecordedKind::arrival, "panel")),
              "line 2: arrival: digitizer \"panel\" is plugged in already");
    EXPECT_EQ(refusal(deviceChange(1, recording::RecordedKind::removal, "other")),
              "line 3: removal: unknown digitizer \"other\"");
    // This removal is accepted, which also shows that the refused arrival above left "panel"
    // plugged in. It changes the state, and so the same call is refused the next time.
    EXPECT_EQ(refusal(deviceChange(1, recording::RecordedKind::removal, "panel")), "");
    EXPECT_EQ(refusal(deviceChange(1, recording::RecordedKind::removal, "panel")),
              "line 5: removal: digitizer \"panel\" is not plugged in");
}

TEST(RecordingWriter, WritesTheDocumentedLines) {
    // Fixes the exact text of a file: the order of the keys, the spelling of the numbers and what
    // is left out. The round trip cannot see a change in these, because the reader takes other
    // spellings and orders too.
    RecordedDesktop d;
    d.monitors = {{L"\\\\.\\DISPLAY1", os::Rect{0, 0, 1920, 1080}, true, 1, true}};
    d.digitizers = {{"panel", 2, 13, 4, 0x0596, 0x0500, 0x0100, "\\\\?\\HID#VID_0596&PID_0500#1"}};
    // The client rectangle is all zeros, its default, and therefore has no key in the expected
    // text. The empty parent is written as null.
    d.windows = {{"main", os::Rect{100, 100, 900, 700}, os::Rect{0, 0, 0, 0}, 0x00CF0000, "", true, true, false}};
    std::ostringstream file;
    CQXRecordingWriter writer(file, d);
    // Bytes become two lower-case hex digits each in their given order, with leading zeros kept:
    // 13 AB 00 0F is written as 13ab000f. The hex numbers in the header use upper-case digits
    // instead.
    writer.write({1040, "panel", {0x13, 0xAB, 0x00, 0x0F}});
    // These are raw strings, so a doubled backslash in them is a JSON escape and stands for one
    // backslash in the device name. The pen mapping and the configuration are empty and have no
    // key at all. The text is compared while the writer still exists, so a line has to be in the
    // stream when write returns.
    EXPECT_EQ(file.str(),
              R"({"format":"qxtouch-recording","version":1,)"
              R"("monitors":[{"device":"\\\\.\\DISPLAY1","rect":[0,0,1920,1080],"primary":true,"orientation":1,)"
              R"("reportsOrientation":true}],)"
              R"("digitizers":[{"id":"panel","type":2,"usagePage":13,"usage":4,"vendor":"0x0596","product":"0x0500",)"
              R"("version":"0x0100","path":"\\\\?\\HID#VID_0596&PID_0500#1"}],)"
              R"("windows":[{"name":"main","rect":[100,100,900,700],"style":"0x00CF0000","parent":null,"visible":true,)"
              R"("touches":true,"gestures":false}]})"
              "\n"
              R"({"tick":1040,"digitizer":"panel","report":"13ab000f"})"
              "\n");
}

// The configuration after the pen-mapping values, each key with its root,
// its path below Software\qxtouch and its values (an empty list too).
TEST(RecordingWriter, WritesTheConfigurationAsDocumented) {
    // No monitor, digitizer, pen mapping or window is set. The first two are still written as
    // empty arrays, because the reader reports them as missing otherwise; the other two are left
    // out.
    RecordedDesktop d;
    d.configuration = {
        {os::hkeyCurrentUser,
         L"Digitizers\\panel",
         {{L"Match", os::regSz, L"VID_0EEF&PID_7200", {}}, {L"Orientation", os::regDword, L"", {0x01, 0, 0, 0}}}},
        {os::hkeyLocalMachine, L"", {}},
    };
    std::ostringstream file;
    CQXRecordingWriter writer(file, d);
    // Nothing but the constructor has run, so the configuration is part of the header line. The
    // REG_DWORD holding 1 is written as its stored bytes, 01000000, and not as a number. The
    // second key shows that an empty list of values is written out, not dropped.
    EXPECT_EQ(file.str(), R"({"format":"qxtouch-recording","version":1,"monitors":[],"digitizers":[],"configuration":[)"
                          R"({"root":"HKEY_CURRENT_USER","key":"Digitizers\\panel","values":[)"
                          R"({"name":"Match","type":"REG_SZ","data":"VID_0EEF&PID_7200"},)"
                          R"({"name":"Orientation","type":"REG_DWORD","data":"01000000"}]},)"
                          R"({"root":"HKEY_LOCAL_MACHINE","key":"","values":[]}]})"
                          "\n");
}

// Ids are matched exactly, so "Panel" is not "panel".
TEST(RecordingWriter, RefusesAReportOfAnUnknownDigitizer) {
    RecordedDesktop d;
    d.digitizers = {{"panel", 2, 13, 4, 0, 0, 0, ""}};
    std::ostringstream file;
    CQXRecordingWriter writer(file, d);
    writer.write({1, "panel", {}});
    try {
        writer.write({2, "Panel", {}});
        // FAIL records the failure and returns from the test. Without it the test would pass if
        // the writer threw nothing.
        FAIL() << "written";
    } catch (const CQXRecordingError& e) {
        EXPECT_EQ(e.line(), 3u);
        EXPECT_EQ(e.field(), "digitizer");
        EXPECT_STREQ(e.what(), "line 3: digitizer: unknown digitizer \"Panel\"");
    }
}

TEST(RecordingWriter, RefusesADesktopTheReaderWouldRefuse) {
    RecordedDesktop d = everyField();
    // The window at index 1 is "button", whose parent was "main". The field of the error counts
    // from zero, hence windows[1].parent.
    d.windows[1].parent = "nowhere";
    std::ostringstream file;
    try {
        CQXRecordingWriter writer(file, d);
        FAIL() << "written";
    } catch (const CQXRecordingError& e) {
        EXPECT_EQ(e.line(), 1u);
        EXPECT_EQ(e.field(), "windows[1].parent");
    }
    // The whole desktop is checked before the first byte goes out, so a refused one leaves an
    // empty stream and not half a header.
    EXPECT_EQ(file.str(), "");
}

// The rules the reader holds a desktop to are the writer's: what it would
// refuse is never written.
TEST(RecordingWriter, RefusesEveryDesktopTheReaderWouldRefuse) {
    using Change = void (*)(RecordedDesktop&);
    // One change to a valid desktop and the full text of the error it must cause. The change is a
    // plain function pointer, which a lambda converts to as long as it captures nothing.
    struct Case {
        const char* what;
        Change change;
        std::string error;
    };
    // Limits are passed by a small step where possible. The device with a NUL is built from 13
    // characters, 12 of name and the NUL, because a string made from the bare literal would stop
    // before it. The text of 2048 characters takes 2048 * 2 bytes plus 2 for its terminator, 4098
    // in total and over the 4096 allowed. The changed key path at index 0 now equals the one at
    // index 1 apart from case, and the error names the later of the two.
    const Case cases[] = {
        {"orientation beyond DMDO_270", [](RecordedDesktop& d) { d.monitors[1].orientation = 4; },
         "line 1: monitors[1].orientation: out of range: at most 3"},
        {"monitors differing only in case", [](RecordedDesktop& d) { d.monitors[1].device = L"\\\\.\\display1"; },
         "line 1: monitors[1].device: duplicate device \"\\\\\\\\.\\\\display1\""},
        {"NUL in a monitor device",
         [](RecordedDesktop& d) { d.monitors[0].device = std::wstring(L"\\\\.\\DISPLAY1\0", 13); },
         "line 1: monitors[0].device: must not hold a NUL character"},
        {"vendor beyond 16 bits", [](RecordedDesktop& d) { d.digitizers[2].vendor = 0x10000; },
         "line 1: digitizers[2].vendor: out of range: at most 65535"},
        {"version beyond 16 bits", [](RecordedDesktop& d) { d.digitizers[0].version = 0xABCD1234; },
         "line 1: digitizers[0].version: out of range: at most 65535"},
        {"NUL in a path", [](RecordedDesktop& d) { d.digitizers[1].path.push_back('\0'); },
         "line 1: digitizers[1].path: must not hold a NUL character"},
        {"configuration of another root",
         [](RecordedDesktop& d) { d.configuration[2].root = os::RegistryKey{0x80000000u}; },
         "line 1: configuration[2].root: must be \"HKEY_CURRENT_USER\" or \"HKEY_LOCAL_MACHINE\""},
        {"configuration key twice, in another case",
         [](RecordedDesktop& d) { d.configuration[0].path = L"digitizers\\CAF\u00c9"; },
         "line 1: configuration[1].key: duplicate registry key \"Digitizers\\\\caf\u00e9\""},
        {"configuration value with a NUL in its name",
         [](RecordedDesktop& d) { d.configuration[1].values[0].name.push_back(L'\0'); },
         "line 1: configuration[1].values[0].name: must not hold a NUL character"},
        {"configuration text beyond 4096 bytes",
         [](RecordedDesktop& d) { d.configuration[1].values[0].text.assign(2048, L'x'); },
         "line 1: configuration[1].values[0].data: longer than 4096 bytes as the registry stores it"},
        {"client outside its window",
         [](RecordedDesktop& d) {
             // The window reaches from -50, -60 to 0, 0, so it is 50 wide and 60 high. A client
             // bottom of 61 is one more than fits.
             d.windows[2].client = os::Rect{0, 0, 50, 61};
         },
         "line 1: windows[2].client: not inside the window: at most [0, 0, 50, 60], relative to its top-left corner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh desktop for each case keeps one change from hiding or causing the error of the
        // next.
        RecordedDesktop d = everyField();
        c.change(d);
        std::ostringstream file;
        try {
            CQXRecordingWriter writer(file, d);
            // ADD_FAILURE records the failure and goes on, where FAIL would leave the test and
            // skip the remaining cases.
            ADD_FAILURE() << "written";
        } catch (const CQXRecordingError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        EXPECT_EQ(file.str(), "");
    }
}

// A digitizer described in an arrival is held to the rules of one in the header, with "arrival" in
// front of the field. The desktop is empty, so the id is new and the product is the one thing left
// to refuse.
TEST(RecordingWriter, RefusesAnArrivalTheReaderWouldRefuse) {
    RecordedDesktop d;
    std::ostringstream file;
    CQXRecordingWriter writer(file, d);
    // The product is 0x17200, which is 94720 and more than the 65535 that 16 bits hold. Cut to 16
    // bits it would pass as 0x7200, so the check has to see the full value.
    recording::RecordedDigitizer arrived{"panel", 2, 13, 4, 0x0EEF, 0x17200, 0, ""};
    try {
        writer.write(deviceChange(1, recording::RecordedKind::arrival, "panel", arrived));
        FAIL() << "written";
    } catch (const CQXRecordingError& e) {
        EXPECT_STREQ(e.what(), "line 2: arrival.product: out of range: at most 65535");
    }
}

// JSON text for one valid monitor, as it stands in a file. It leaves out the optional keys, which
// lets tests add their own behind the rectangle or look at the defaults.
const char* const monitor = R"({"device":"\\\\.\\DISPLAY1","rect":[0,0,1920,1080]})";

std::string header(const std::string& digitizers = R"([{"id":"panel"}])", const std::string& rest = "") {
    return std::string(R"({"format":"qxtouch-recording","version":1,"monitors":[)") + monitor + R"(],"digitizers":)" +
           digitizers + rest + "}\n";
}

// A report line as the writer lays it out is read without the JSON parser;
// every other spelling of the same report goes through it. Both give the
// same report.
TEST(RecordingReader, ReadsAReportLineTheSameHoweverItIsSpelt) {
    struct Spelling {
        const char* line;
        RecordedReport report;
    };
    const std::vector<Spelling> spellings = {
        {R"({"tick":4294967295,"digitizer":"panel","report":"13aB"})", {0xFFFFFFFFu, "panel", {0x13, 0xAB}}},
        {R"({"tick":0,"digitizer":"panel","report":""})", {0, "panel", {}}},
        {R"({ "tick": 7, "digitizer": "panel", "report": "00" })", {7, "panel", {0x00}}},
        {R"({"report":"00","tick":7,"digitizer":"panel"})", {7, "panel", {0x00}}},
        {R"({"tick":7,"digitizer":"\u0070anel","report":"00"})", {7, "panel", {0x00}}},
        {R"({"tick":7,"digitizer":"panel","report":"00"}   )", {7, "panel", {0x00}}},
    };
    for (const Spelling& spelling : spellings) {
        std::istringstream file(header() + spelling.line + "\n");
        CQXRecordingReader reader(file);
        const auto report = reader.next();
        // ASSERT ends the test here if there is no report, because the next line reads the
        // optional's content.
        ASSERT_TRUE(report.has_value()) << spelling.line;
        EXPECT_EQ(*report, spelling.report) << spelling.line;
    }
}

// What the reader makes of the spellings the format allows.
TEST(RecordingReader, TakesNumbersAsJsonNumbersOrHexStrings) {
    // Hex strings may be short or padded to eight digits, with 0x or 0X and digits of either case:
    // "0x2" is 2 and "0X0000FFFF" is 65535. The range is checked on the value and not on the
    // number of digits. The decimal product 29184 is 0x7200, and the decimal style 1073741824 is
    // 0x40000000.
    std::istringstream file(header(
        R"([{"id":"a","type":"0x2","usagePage":"0x000D","usage":4,"vendor":"0x0eef","product":29184,"version":"0X0000FFFF"}])",
        R"(,"windows":[{"name":"w","rect":[1,2,3,4],"style":1073741824},{"name":"v","rect":[0,0,0,0],"style":"0x10000000"}])"));
    CQXRecordingReader reader(file);
    // at() throws when the list is empty, which fails the test with a message, where plain
    // indexing would be undefined. The reference points into the reader's desktop, so the reader
    // must stay alive while it is used.
    const auto& d = reader.desktop().digitizers.at(0);
    EXPECT_EQ(d.type, 2u);
    EXPECT_EQ(d.usagePage, 0x0D);
    EXPECT_EQ(d.usage, 0x04);
    EXPECT_EQ(d.vendor, 0x0EEFu);
    EXPECT_EQ(d.product, 0x7200u);
    EXPECT_EQ(d.version, 0xFFFFu);
    EXPECT_EQ(reader.desktop().windows.at(0).style, 0x40000000u);
    EXPECT_EQ(reader.desktop().windows.at(1).style, 0x10000000u);
}

// Each rule's last value is taken, and a NUL is a character like any other
// in the names that only the recording uses.
TEST(RecordingReader, TakesValuesUpToTheEdgeOfEachRule) {
    // The first device name is 4 + 7 + 20 = 31 characters long, the limit for a monitor. The first
    // window is 800 by 600 and its client fills it. The second is 50 by 60 and has an empty client
    // at 50, 60, its bottom-right corner, which still counts as inside. The window names differ by
    // a trailing NUL and must not be taken for duplicates.
    const std::string text =
        R"({"format":"qxtouch-recording","version":1,"monitors":[)"
        R"({"device":"\\\\.\\DISPLAY12345678901234567890","rect":[0,0,10,10],"orientation":3},)"
        R"({"device":"\\\\.\\DISPLAY1","rect":[10,0,20,10],"orientation":"0x3","reportsOrientation":false}],)"
        R"("digitizers":[{"id":"a\u0000b","vendor":"0xFFFF","product":65535,"version":"0x0000ffff"}],)"
        R"("windows":[{"name":"w\u0000","rect":[100,100,900,700],"client":[0,0,800,600]},)"
        R"({"name":"w","rect":[-50,-60,0,0],"client":[50,60,50,60]}]})"
        "\n"
        R"({"tick":1,"digitizer":"a\u0000b","report":"00"})"
        "\n";
    std::istringstream file(text);
    CQXRecordingReader reader(file);
    const RecordedDesktop& d = reader.desktop();
    // The sizes are asserted before the lists are indexed, so a short list ends the test instead
    // of being read past its end.
    ASSERT_EQ(d.monitors.size(), 2u);
    EXPECT_EQ(d.monitors[0].device, L"\\\\.\\DISPLAY12345678901234567890");
    EXPECT_EQ(d.monitors[0].orientation, 3u);
    EXPECT_EQ(d.monitors[1].orientation, 3u);
    ASSERT_EQ(d.digitizers.size(), 1u);
    // The expected id is built with its length of 3, because a string made from the bare literal
    // would end at the NUL and hold just the a. The type, usage page and usage were left out of
    // the text and come from the defaults.
    EXPECT_EQ(d.digitizers[0],
              (recording::RecordedDigitizer{std::string("a\0b", 3), 2, 0x0D, 0x04, 0xFFFF, 0xFFFF, 0xFFFF, ""}));
    ASSERT_EQ(d.windows.size(), 2u);
    EXPECT_EQ(d.windows[0].name, std::string("w\0", 2));
    EXPECT_EQ(d.windows[1].name, "w");
    const auto report = reader.next();
    ASSERT_TRUE(report.has_value());
    // The report could be read because its id matched the header's over the full length, NUL and
    // what follows it included.
    EXPECT_EQ(report->digitizer, std::string("a\0b", 3));
}

// Fixes what a reader supplies for a key that is absent. Existing recordings rely on these values,
// so a changed default would change how they are read without any error.
TEST(RecordingReader, GivesLeftOutFieldsTheirDefaults) {
    std::istringstream file(header(R"([{"id":"panel"}])", R"(,"windows":[{"name":"w","rect":[1,2,3,4]}])"));
    CQXRecordingReader reader(file);
    const recording::RecordedDesktop& d = reader.desktop();
    ASSERT_EQ(d.monitors.size(), 1u);
    EXPECT_FALSE(d.monitors[0].primary);
    EXPECT_EQ(d.monitors[0].orientation, 0u);
    EXPECT_TRUE(d.monitors[0].reportsOrientation);
    ASSERT_EQ(d.digitizers.size(), 1u);
    // An id alone is enough for a digitizer. The type, usage page and usage get values other than
    // zero, the rest is zero or empty.
    EXPECT_EQ(d.digitizers[0], (recording::RecordedDigitizer{"panel", os::rimTypeHid, 0x0D, 0x04, 0, 0, 0, ""}));
    EXPECT_TRUE(d.penMapping.empty());
    EXPECT_TRUE(d.configuration.empty());
    ASSERT_EQ(d.windows.size(), 1u);
    // A window needs a name and a rectangle. It is then visible, has no parent and an empty
    // client, and takes neither touches nor gestures.
    EXPECT_EQ(d.windows[0],
              (recording::RecordedWindow{"w", os::Rect{1, 2, 3, 4}, os::Rect{0, 0, 0, 0}, 0, "", true, false, false}));
}

// The type decides how the data is read: as text for REG_SZ and REG_EXPAND_SZ, as hex digits for
// the others. It may be given as a name, a number or a hex string, and without one the value is a
// REG_SZ. Data that is left out is empty, whatever the type.
TEST(RecordingReader, ReadsRegistryDataByItsType) {
    std::istringstream file(header(R"([])",
                                   R"(,"penMapping":[{"name":"a"},{"name":"b","type":"REG_EXPAND_SZ","data":"x"},)"
                                   R"({"name":"c","type":"REG_BINARY","data":"00FFa0"},{"name":"d","type":4},)"
                                   R"({"name":"e","type":"0x2","data":"%x%"},{"name":"f","type":"0X0000000b"},)"
                                   R"({"name":"g","type":"0x1234","data":"01"}])"));
    CQXRecordingReader reader(file);
    // The value "e" gives its type as "0x2" and still gets its data as text, so the choice is made
    // by the type's number and not by its spelling. Numbers without a name, 11 and 0x1234, are
    // kept as they are and read as hex.
    EXPECT_EQ(reader.desktop().penMapping,
              (std::vector<recording::RecordedRegistryValue>{{L"a", os::regSz, L"", {}},
                                                             {L"b", os::regExpandSz, L"x", {}},
                                                             {L"c", os::regBinary, L"", {0x00, 0xFF, 0xA0}},
                                                             {L"d", os::regDword, L"", {}},
                                                             {L"e", os::regExpandSz, L"%x%", {}},
                                                             {L"f", 11, L"", {}},
                                                             {L"g", 0x1234, L"", {0x01}}}));
}

// Passes an empty list of digitizers, as the configuration does not need one. `keys` is the
// complete JSON array with its brackets.
std::string withConfiguration(const std::string& keys) { return header(R"([])", ",\"configuration\":" + keys); }

// `count` keys of HKEY_CURRENT_USER, "k0", "k1", ..., each with `values`.
std::string configurationKeys(std::size_t count, const std::string& values) {
    // The number in the name keeps the paths apart, so that a test of a limit does not run into
    // the duplicate check first. `values` is a JSON array of its own and is repeated in each key;
    // a count of 0 gives "[]".
    std::string keys = "[";
    for (std::size_t i = 0; i < count; ++i) {
        keys += std::string(i == 0 ? "" : ",") + R"({"root":"HKEY_CURRENT_USER","key":"k)" + std::to_string(i) +
                R"(","values":)" + values + "}";
    }
    return keys + "]";
}

// `count` values "v0", "v1", ... of one type and data.
std::string registryValues(std::size_t count, const std::string& typeAndData) {
    // `typeAndData` is the inside of an object without braces or a leading comma, for example
    // "type":4,"data":"01". The numbered names avoid the duplicate check, as in configurationKeys.
    std::string values = "[";
    for (std::size_t i = 0; i < count; ++i) {
        values += std::string(i == 0 ? "" : ",") + R"({"name":"v)" + std::to_string(i) + "\"," + typeAndData + "}";
    }
    return values + "]";
}

// A recording without the configuration reads as it always has; with one,
// a key is taken at each bound and a key of either root may have the same
// path.
TEST(RecordingReader, TakesTheConfigurationUpToItsBounds) {
    // The bound holds for one name between backslashes and not for the path. The paths below put
    // "a" and a backslash in front of this name, so they are two characters longer than the bound
    // and still accepted.
    const std::string longestName(recording::maxRegistryKeyName, 'n');
    // Both values take exactly the bytes allowed. Two hex digits make a byte, so the binary one
    // needs twice the bound in digits. The text is stored as 16-bit units with a terminator: with
    // a bound of 4096 it may have 4096 / 2 - 1 = 2047 characters, and (2047 + 1) * 2 is 4096
    // again. The second key has the path of the first under the other root, and the first leaves
    // out its values.
    const std::string text =
        withConfiguration(R"([{"root":"HKEY_LOCAL_MACHINE","key":"a\\)" + longestName +
                          R"("},)"
                          R"({"root":"HKEY_CURRENT_USER","key":"a\\)" +
                          longestName +
                          R"(","values":[)"
                          R"({"name":"bytes","type":"REG_BINARY","data":")" +
                          std::string(2 * recording::maxConfigurationData, 'f') + R"("},{"name":"text","data":")" +
                          std::string(recording::maxConfigurationData / 2 - 1, 't') + R"("}]}])");
    std::istringstream file(text);
    CQXRecordingReader reader(file);
    const auto& keys = reader.desktop().configuration;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].root, os::hkeyLocalMachine);
    // Widening character by character is enough here because the name is plain ASCII.
    EXPECT_EQ(keys[0].path, L"a\\" + std::wstring(longestName.begin(), longestName.end()));
    EXPECT_TRUE(keys[0].values.empty());
    EXPECT_EQ(keys[1].root, os::hkeyCurrentUser);
    ASSERT_EQ(keys[1].values.size(), 2u);
    EXPECT_EQ(keys[1].values[0].bytes, std::vector<std::uint8_t>(recording::maxConfigurationData, 0xFF));
    EXPECT_EQ(keys[1].values[1].text, std::wstring(recording::maxConfigurationData / 2 - 1, L't'));

    std::istringstream most(withConfiguration(configurationKeys(recording::maxConfigurationKeys, "[]")));
    // The reader is a temporary that lives to the end of this statement, so the reference from
    // desktop() must not be kept beyond it.
    EXPECT_EQ(CQXRecordingReader(most).desktop().configuration.size(), recording::maxConfigurationKeys);
    // 16 keys of 64 values: every value the configuration takes.
    std::istringstream full(withConfiguration(configurationKeys(16, registryValues(64, R"("type":4,"data":"01")"))));
    // 16 * 64 is 1024 values, the total allowed, with 64 in one key also at its limit. One byte of
    // data for type 4 is accepted, so the reader does not compare the length with the type.
    EXPECT_EQ(CQXRecordingReader(full).desktop().configuration.at(15).values.size(), 64u);
}

TEST(RecordingReader, SkipsBlankLinesAndTakesWindowsLineEnds) {
    std::istringstream file("\n\r\n" + header() + "\n  \n" + R"({"tick":5,"digitizer":"panel","report":"0A0b"})" +
                            "\r\n\n" + R"({"report":"FF","digitizer":"panel","tick":6})");
    CQXRecordingReader reader(file);
    auto first = reader.next();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, (RecordedReport{5, "panel", {0x0A, 0x0B}}));
    EXPECT_EQ(reader.line(), 6u);
    // The last line lacks its newline but is whole: it is a report.
    auto second = reader.next();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, (RecordedReport{6, "panel", {0xFF}}));
    EXPECT_EQ(reader.line(), 8u);
    EXPECT_FALSE(reader.next().has_value());
}

// A recording that broke off while it was written keeps its value: the reports before the break
// are handed out, and the error comes with the call that reaches the cut line.
TEST(RecordingReader, GivesEveryReportBeforeATruncatedLastLine) {
    std::istringstream file(header() + R"({"tick":5,"digitizer":"panel","report":"01"})" + "\n" +
                            R"({"tick":6,"digitizer":"panel","rep)");
    CQXRecordingReader reader(file);
    ASSERT_TRUE(reader.next().has_value());
    try {
        // The third line has neither a newline nor complete JSON. That has its own exception type,
        // so a caller can tell a recording that broke off from one that is wrong.
        reader.next();
        FAIL() << "no error";
    } catch (const recording::CQXRecordingCutOff& e) {
        EXPECT_EQ(e.line(), 3u);
        // The field is empty because the fault lies with the line as a whole; no key can be named
        // in text that does not parse.
        EXPECT_EQ(e.field(), "");
        EXPECT_EQ(e.message(), "truncated: the last line ends without a newline and is not complete JSON");
    }
    // After the error the reader is at its end and does not report the error a second time.
    EXPECT_FALSE(reader.next().has_value());
}

// Only a last line, and only without its newline, can have been cut off as
// it was written; the same bytes anywhere else are a broken line.
TEST(RecordingReader, TakesOnlyALastLineWithoutItsNewlineAsCutOff) {
    const std::string cut = R"({"tick":6,"digitizer":"panel","rep)";
    const std::string whole = R"({"tick":7,"digitizer":"panel","report":"02"})";
    // The pairs in the table differ by one newline, and that alone turns a cut-off line into a
    // broken one.
    struct Case {
        const char* what;
        std::string text;
        std::size_t reports;  // read before the error
        std::size_t line;
        bool cutOff;
    };
    const Case cases[] = {
        {"the header", header().substr(0, 40), 0, 1, true},
        {"the header with its newline", header().substr(0, 40) + "\n", 0, 1, false},
        {"the last report", header() + whole + "\n" + cut, 1, 3, true},
        {"the last report with its newline", header() + whole + "\n" + cut + "\n", 1, 3, false},
        {"a report before another", header() + cut + "\n" + whole, 0, 2, false},
        {"a report before blank lines", header() + cut + "\n\n", 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream file(c.text);
        // Declared outside the try block so that the count is still there in the handler, which
        // compares it with the reports expected before the error.
        std::size_t reports = 0;
        try {
            CQXRecordingReader reader(file);
            while (reader.next()) ++reports;
            ADD_FAILURE() << "read without an error";
        } catch (const CQXRecordingError& e) {
            EXPECT_EQ(reports, c.reports);
            EXPECT_EQ(e.line(), c.line);
            // The handler catches the base class, so both kinds of error arrive here. The cast of
            // the pointer gives null for an error that is not a cut-off, where a cast of the
            // reference would throw.
            EXPECT_EQ(dynamic_cast<const recording::CQXRecordingCutOff*>(&e) != nullptr, c.cutOff) << e.what();
        }
    }
}

// The limit applies to the line without its newline. One byte more is refused, as a case in
// badCases shows.
TEST(RecordingReader, TakesALineOfTheLongestLength) {
    std::string first = header();
    // The newline is taken off first so that the padding goes inside the line. The header is
    // shorter than the limit, so resize adds spaces, which JSON allows after the closing brace.
    first.pop_back();
    first.resize(recording::maxRecordingLine, ' ');
    std::istringstream file(first + "\n" + R"({"tick":5,"digitizer":"panel","report":"01"})" + "\n");
    CQXRecordingReader reader(file);
    EXPECT_EQ(reader.desktop().digitizers.size(), 1u);
    EXPECT_TRUE(reader.next().has_value());
}

TEST(RecordingReader, SaysWhenTheStreamCannotBeRead) {
    std::istringstream file(header());
    // The stream holds a valid header but is marked as failed before the reader sees it. The
    // reader has to report that and not take the lack of data for an empty file, which has a
    // different message.
    file.setstate(std::ios::failbit);
    try {
        CQXRecordingReader reader(file);
        FAIL() << "read";
    } catch (const CQXRecordingError& e) {
        EXPECT_EQ(e.line(), 1u);
        EXPECT_EQ(e.message(), "the file cannot be read");
    }
}

// An extent beyond what a 32-bit LONG holds belongs to no real monitor or
// window, and the services that hand rectangles on would give it wrapped:
// the reader takes every rectangle up to that extent and none beyond.
TEST(RecordingReader, TakesRectanglesUpToTheLargestExtentALongHolds) {
    // Replaces the monitor's rectangle in the header, found by its text, which is 15 characters
    // long. A change to the rectangle in `monitor` has to be repeated here; when the text is not
    // found, replace throws std::out_of_range.
    const auto withMonitorRect = [](const std::string& rect) {
        std::string text = header();
        return text.replace(text.find("[0,0,1920,1080]"), 15, rect);
    };
    // The text passed in goes directly behind the window's name and must hold its rectangle, and a
    // client rectangle if the case needs one.
    const auto withWindow = [](const std::string& window) {
        return header(R"([{"id":"panel"}])", R"(,"windows":[{"name":"w",)" + window + "}]");
    };
    struct Case {
        const char* what;
        std::string text;
        std::string field;  // empty: read without an error
        std::string message;
    };
    // The corners all fit in 32 bits; it is their difference that may not. From -1 to 2147483646
    // is 2147483647, the largest extent taken, and from -1 to 2147483647 is 2147483648, one too
    // many. The difference therefore has to be computed in a wider type. When width and height are
    // both too large the width is reported. The last client is also outside its window, but the
    // extent is the error expected.
    const Case cases[] = {
        {"monitor 2^31 - 1 wide", withMonitorRect("[-1,0,2147483646,1080]"), "", ""},
        {"monitor 2^31 wide", withMonitorRect("[-1,0,2147483647,1080]"), "monitors[0].rect",
         "width out of range: at most 2147483647"},
        {"monitor 2^31 - 1 high", withMonitorRect("[0,-2147483648,1920,-1]"), "", ""},
        {"monitor 2^31 high", withMonitorRect("[0,-2147483648,1920,0]"), "monitors[0].rect",
         "height out of range: at most 2147483647"},
        {"monitor over the whole range", withMonitorRect("[-2147483648,-2147483648,2147483647,2147483647]"),
         "monitors[0].rect", "width out of range: at most 2147483647"},
        {"window 2^31 - 1 wide", withWindow(R"("rect":[-2147483647,0,0,10])"), "", ""},
        {"window 2^31 wide", withWindow(R"("rect":[-2147483648,0,0,10])"), "windows[0].rect",
         "width out of range: at most 2147483647"},
        {"window 2^32 - 1 high", withWindow(R"("rect":[0,-2147483648,10,2147483647])"), "windows[0].rect",
         "height out of range: at most 2147483647"},
        {"client 2^31 high", withWindow(R"("rect":[0,0,10,10],"client":[0,-1,10,2147483647])"), "windows[0].client",
         "height out of range: at most 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream file(c.text);
        try {
            CQXRecordingReader reader(file);
            // Reads to the end, so that an accepted case covers the whole file and not just the
            // header.
            while (reader.next()) {
            }
            // Reached when nothing was thrown, which is right for the cases with an empty field.
            // For those an exception fails in the handler below, because the field of the error
            // would not be empty.
            EXPECT_EQ(c.field, "") << "read without an error";
        } catch (const CQXRecordingError& e) {
            EXPECT_EQ(e.line(), 1u);
            EXPECT_EQ(e.field(), c.field);
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

// One bad file and the three parts of the error it must give.
struct BadCase {
    // Names the case in the test's name and in its output, so it should be unlike the others in
    // the table.
    const char* what;
    // The whole file, byte for byte. Text with NUL bytes in it, such as the UTF-16 cases, has to
    // be made with an explicit length, 10 and 12 bytes there, or it would end at the first NUL.
    std::string text;
    std::size_t line;
    // The path to the value at fault, with indexes from zero, as in
    // configuration[0].values[1].name. It is empty when the line as a whole is at fault, for
    // example when it is not JSON.
    std::string field;
    // The message without the line and field that what() puts in front of it.
    std::string message;
};

// googletest finds this by argument-dependent lookup when it prints a parameter. Without it the
// output would be the raw bytes of the struct, which tell nothing about the case.
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.what; }

// `windows` is a complete JSON array with its brackets.
std::string withWindows(const std::string& windows) { return header(R"([{"id":"panel"}])", ",\"windows\":" + windows); }

std::string withMonitors(const std::string& monitors) {
    // Unlike in withWindows, the brackets are here already: `monitors` holds the elements,
    // separated by commas. The list of digitizers is empty.
    return std::string(R"({"format":"qxtouch-recording","version":1,"monitors":[)") + monitors +
           R"(],"digitizers":[]})"
           "\n";
}

// The header's one monitor with more keys.
std::string withMonitor(const std::string& keys) {
    // The comma before the added keys is here, so `keys` must hold at least one key and bring no
    // comma of its own at either end.
    return withMonitors(R"({"device":"\\\\.\\DISPLAY1","rect":[0,0,1920,1080],)" + keys + "}");
}

std::string withReport(const std::string& report) {
    return header() + R"({"tick":1,"digitizer":"panel","report":"00"})" + "\n" + report + "\n";
}

// The cases live in a local static: built on the first call and shared after that, so the
// reference stays valid for the rest of the run. The vector also keeps the large texts, some of
// more than a megabyte, from being built again.
const std::vector<BadCase>& badCases() {
    // Byte positions in JSON errors count from 1 within the line and point at the last byte read:
    // in "nope" the second letter is wrong, hence byte 2. With several errors the order of the
    // checks shows: a cut-off line is reported before a duplicate key in it, and a duplicate key
    // before an unknown one or a wrong value, while a file with another format is refused for that
    // first. In the 128 KiB case 32 keys hold 4096 bytes each, exactly 131072, and the paths and
    // names push key 31 over.
    static const std::vector<BadCase> cases = {
        {"empty file", "", 1, "", "not a qxtouch recording: the file is empty"},
        {"only blank lines", "\n\n", 2, "", "not a qxtouch recording: the file holds only blank lines"},
        {"first line not JSON", "hello\n", 1, "",
         "not a qxtouch recording: not JSON (error at byte 1: syntax error while parsing value - invalid literal)"},
        {"header missing a comma", "{\"format\":\"qxtouch-recording\" \"version\":1}\n", 1, "",
         "not a qxtouch recording: not JSON (error at byte 39: syntax error while parsing object - unexpected "
         "string literal; expected '}')"},
        {"header with a trailing comma", "{\"format\":\"qxtouch-recording\",\"version\":1,}\n", 1, "",
         "not a qxtouch recording: not JSON (error at byte 43: syntax error while parsing object key - "
         "unexpected '}'; expected string literal)"},
        {"header not UTF-8", "{\"format\":\"qxtouch-recording\xFF\",\"version\":1}\n", 1, "",
         "not a qxtouch recording: not JSON (error at byte 29: syntax error while parsing value - invalid string: "
         "ill-formed UTF-8 byte)"},
        {"header in UTF-16", std::string("\xFF\xFE{\0\"\0f\0\n\0", 10), 1, "",
         "not a qxtouch recording: UTF-16 text (a recording is UTF-8)"},
        {"header in UTF-16 without a byte-order mark", std::string("{\0\"\0f\0\"\0}\0\n\0", 12), 1, "",
         "not a qxtouch recording: UTF-16 text (a recording is UTF-8)"},
        {"first line a JSON array", "[1,2]\n", 1, "", "not a qxtouch recording"},
        {"no format",
         R"({"version":1,"monitors":[],"digitizers":[]})"
         "\n",
         1, "format", "not a qxtouch recording"},
        {"another format",
         R"({"format":"qxtouch","version":1,"monitors":[],"digitizers":[]})"
         "\n",
         1, "format", "not a qxtouch recording"},
        {"header cut off", R"({"format":"qxtouch-recording","vers)", 1, "",
         "truncated: the last line ends without a newline and is not complete JSON"},
        {"header after blank lines, not JSON", "\n\nnope\n", 3, "",
         "not a qxtouch recording: not JSON (error at byte 2: syntax error while parsing value - invalid literal)"},
        {"unknown version",
         R"({"format":"qxtouch-recording","version":2,"monitors":[],"digitizers":[]})"
         "\n",
         1, "version", "unknown version 2 (this reader knows version 1)"},
        {"version a string",
         R"({"format":"qxtouch-recording","version":"1","monitors":[],"digitizers":[]})"
         "\n",
         1, "version", "must be an integer"},
        {"no version",
         R"({"format":"qxtouch-recording","monitors":[],"digitizers":[]})"
         "\n",
         1, "version", "missing"},
        {"no monitors",
         R"({"format":"qxtouch-recording","version":1,"digitizers":[]})"
         "\n",
         1, "monitors", "missing"},
        {"monitors an object",
         R"({"format":"qxtouch-recording","version":1,"monitors":{},"digitizers":[]})"
         "\n",
         1, "monitors", "must be an array"},
        {"unknown key in the header",
         R"({"format":"qxtouch-recording","version":1,"monitors":[],"digitizers":[],"window":[]})"
         "\n",
         1, "window", "unknown key"},
        {"header key twice",
         R"({"format":"qxtouch-recording","version":1,"monitors":[],"version":1,"digitizers":[]})"
         "\n",
         1, "version", "duplicate key"},
        {"format twice, the last one right",
         R"({"format":"qxtouch","format":"qxtouch-recording","version":1,"monitors":[],"digitizers":[]})"
         "\n",
         1, "format", "duplicate key"},
        {"not a recording, with a key twice",
         R"({"a":1,"a":2})"
         "\n",
         1, "format", "not a qxtouch recording"},
        {"monitor key twice", header(R"([])").replace(header(R"([])").find("]}"), 2, R"(],"rect":[0,0,1,1]})"), 1,
         "monitors[0].rect", "duplicate key"},
        {"key twice in a second digitizer", header(R"([{"id":"a"},{"id":"b","vendor":1,"product":2,"vendor":1}])"), 1,
         "digitizers[1].vendor", "duplicate key"},
        {"registry key twice", header(R"([])", R"(,"penMapping":[{"name":"a","data":"x","data":"y"}])"), 1,
         "penMapping[0].data", "duplicate key"},
        {"window key twice, the first one wrong",
         withWindows(R"([{"name":"w","rect":[0,0,1,1]},{"name":"v","rect":[9,9,0,0],"rect":[0,0,1,1]}])"), 1,
         "windows[1].rect", "duplicate key"},
        {"two keys twice", header(R"([{"id":"a","id":"b","usage":1,"usage":2}])"), 1, "digitizers[0].id",
         "duplicate key"},
        {"monitor right of its left", header(R"([])").replace(header(R"([])").find("1920"), 4, "-1"), 1,
         "monitors[0].rect", "right is less than left"},
        {"monitor bottom above its top", header(R"([])").replace(header(R"([])").find("1080"), 4, "-5"), 1,
         "monitors[0].rect", "bottom is less than top"},
        {"monitor rect of three", header(R"([])").replace(header(R"([])").find(",1080]"), 6, "]"), 1,
         "monitors[0].rect", "must be [left, top, right, bottom], 32-bit integers"},
        {"monitor rect beyond 32 bits", header(R"([])").replace(header(R"([])").find("1920"), 4, "2147483648"), 1,
         "monitors[0].rect", "must be [left, top, right, bottom], 32-bit integers"},
        {"monitor primary a number", header(R"([])").replace(header(R"([])").find("]}"), 2, R"(],"primary":1})"), 1,
         "monitors[0].primary", "must be true or false"},
        {"monitor orientation 7", withMonitor(R"("orientation":7)"), 1, "monitors[0].orientation",
         "out of range: at most 3"},
        {"monitor orientation 4 in hex", withMonitor(R"("orientation":"0x4","reportsOrientation":false)"), 1,
         "monitors[0].orientation", "out of range: at most 3"},
        {"monitors differing only in case",
         withMonitors(R"({"device":"\\\\.\\DISPLAY1","rect":[0,0,10,10]},)"
                      R"({"device":"\\\\.\\display1","rect":[10,0,20,10]})"),
         1, "monitors[1].device", "duplicate device \"\\\\\\\\.\\\\display1\""},
        {"monitors differing only in the case of a Latin-1 letter",
         withMonitors(R"({"device":"\\\\.\\\u00c9CRAN","rect":[0,0,10,10]},)"
                      R"({"device":"\\\\.\\\u00e9cran","rect":[10,0,20,10]})"),
         1, "monitors[1].device", "duplicate device \"\\\\\\\\.\\\\\u00e9cran\""},
        {"monitor device with a NUL", withMonitors(R"({"device":"\\\\.\\DISPLAY1\u0000old","rect":[0,0,1,1]})"), 1,
         "monitors[0].device", "must not hold a NUL character"},
        {"monitor device of 32 characters",
         withMonitors(R"({"device":"\\\\.\\DISPLAY123456789012345678901","rect":[0,0,1,1]})"), 1, "monitors[0].device",
         "longer than 31 characters (the system's field holds 31 and a terminator)"},
        {"monitor device of 31 code points, 32 UTF-16 units",
         withMonitors(R"({"device":"\\\\.\\DISPLAY1234567890123456789\ud83d\ude00","rect":[0,0,1,1]})"), 1,
         "monitors[0].device", "longer than 31 characters (the system's field holds 31 and a terminator)"},
        {"digitizer without id", header(R"([{"vendor":1}])"), 1, "digitizers[0].id", "missing"},
        {"digitizer id a number", header(R"([{"id":7}])"), 1, "digitizers[0].id", "must be a string"},
        {"digitizer id empty", header(R"([{"id":""}])"), 1, "digitizers[0].id", "must not be empty"},
        {"duplicate digitizer id", header(R"([{"id":"a"},{"id":"b"},{"id":"a"}])"), 1, "digitizers[2].id",
         "duplicate id \"a\""},
        {"vendor a decimal string", header(R"([{"id":"a","vendor":"1430"}])"), 1, "digitizers[0].vendor",
         "must be a number or a \"0x\" hex string"},
        {"vendor hex without digits", header(R"([{"id":"a","vendor":"0x"}])"), 1, "digitizers[0].vendor",
         "must be a number or a \"0x\" hex string"},
        {"vendor hex of nine digits", header(R"([{"id":"a","vendor":"0x100000000"}])"), 1, "digitizers[0].vendor",
         "must be a number or a \"0x\" hex string"},
        {"vendor negative", header(R"([{"id":"a","vendor":-1}])"), 1, "digitizers[0].vendor",
         "must be a number or a \"0x\" hex string"},
        {"vendor a fraction", header(R"([{"id":"a","vendor":1.5}])"), 1, "digitizers[0].vendor",
         "must be a number or a \"0x\" hex string"},
        {"usage page beyond 16 bits", header(R"([{"id":"a","usagePage":"0x10000"}])"), 1, "digitizers[0].usagePage",
         "out of range: at most 65535"},
        {"vendor beyond 16 bits", header(R"([{"id":"a","vendor":"0x10596"}])"), 1, "digitizers[0].vendor",
         "out of range: at most 65535"},
        {"product beyond 16 bits", header(R"([{"id":"a","vendor":"0x0EEF","product":65536}])"), 1,
         "digitizers[0].product", "out of range: at most 65535"},
        {"version beyond 16 bits", header(R"([{"id":"a","version":"0xFFFFFFFF"}])"), 1, "digitizers[0].version",
         "out of range: at most 65535"},
        {"digitizer path with a NUL", header(R"([{"id":"a","path":"\\\\?\\HID#VID_0EEF\u0000&PID_7200"}])"), 1,
         "digitizers[0].path", "must not hold a NUL character"},
        {"misspelt digitizer key", header(R"([{"id":"a","vendorId":1}])"), 1, "digitizers[0].vendorId", "unknown key"},
        {"configuration an object", withConfiguration("{}"), 1, "configuration", "must be an array"},
        {"configuration key a string", withConfiguration(R"(["Digitizers"])"), 1, "configuration[0]",
         "must be an object"},
        {"configuration key without a root", withConfiguration(R"([{"key":""}])"), 1, "configuration[0].root",
         "missing"},
        {"configuration root abbreviated", withConfiguration(R"([{"root":"HKCU","key":""}])"), 1,
         "configuration[0].root", "must be \"HKEY_CURRENT_USER\" or \"HKEY_LOCAL_MACHINE\""},
        {"configuration root of another key", withConfiguration(R"([{"root":"HKEY_CLASSES_ROOT","key":""}])"), 1,
         "configuration[0].root", "must be \"HKEY_CURRENT_USER\" or \"HKEY_LOCAL_MACHINE\""},
        {"configuration root a number", withConfiguration(R"([{"root":2147483649,"key":""}])"), 1,
         "configuration[0].root", "must be a string"},
        {"configuration key without a path", withConfiguration(R"([{"root":"HKEY_CURRENT_USER"}])"), 1,
         "configuration[0].key", "missing"},
        {"configuration path null", withConfiguration(R"([{"root":"HKEY_CURRENT_USER","key":null}])"), 1,
         "configuration[0].key", "must be a string"},
        {"configuration path starting with a backslash",
         withConfiguration(R"([{"root":"HKEY_CURRENT_USER","key":"\\Digitizers"}])"), 1, "configuration[0].key",
         "an empty key name (a backslash at an end, or two in a row)"},
        {"configuration path ending with a backslash",
         withConfiguration(R"([{"root":"HKEY_CURRENT_USER","key":"Digitizers\\"}])"), 1, "configuration[0].key",
         "an empty key name (a backslash at an end, or two in a row)"},
        {"configuration path with two backslashes in a row",
         withConfiguration(R"([{"root":"HKEY_CURRENT_USER","key":"Digitizers\\\\a"}])"), 1, "configuration[0].key",
         "an empty key name (a backslash at an end, or two in a row)"},
        {"configuration path with a NUL", withConfiguration(R"([{"root":"HKEY_CURRENT_USER","key":"a\u0000b"}])"), 1,
         "configuration[0].key", "must not hold a NUL character"},
        {"configuration key name of 256 characters",
         withConfiguration(R"([{"root":"HKEY_CURRENT_USER","key":"a\\)" + std::string(256, 'n') + R"("}])"), 1,
         "configuration[0].key", "a key name longer than 255 characters"},
        {"configuration key listed twice, in another case",
         withConfiguration(R"([{"root":"HKEY_LOCAL_MACHINE","key":"Digitizers\\A"},)"
                           R"({"root":"HKEY_LOCAL_MACHINE","key":"digitizers\\a"}])"),
         1, "configuration[1].key", "duplicate registry key \"digitizers\\\\a\""},
        {"configuration key with an unknown key",
         withConfiguration(R"([{"root":"HKEY_CURRENT_USER","key":"","subkeys":[]}])"), 1, "configuration[0].subkeys",
         "unknown key"},
        {"configuration key with a key twice",
         withConfiguration(R"([{"root":"HKEY_CURRENT_USER","key":"","root":"HKEY_CURRENT_USER"}])"), 1,
         "configuration[0].root", "duplicate key"},
        {"configuration values an object", withConfiguration(R"([{"root":"HKEY_CURRENT_USER","key":"","values":{}}])"),
         1, "configuration[0].values", "must be an array"},
        {"configuration value without a name",
         withConfiguration(R"([{"root":"HKEY_CURRENT_USER","key":"","values":[{"data":"x"}]}])"), 1,
         "configuration[0].values[0].name", "missing"},
        {"configuration value name with a NUL",
         withConfiguration(R"([{"root":"HKEY_CURRENT_USER","key":"","values":[{"name":"M\u0000"}]}])"), 1,
         "configuration[0].values[0].name", "must not hold a NUL character"},
        {"configuration value type unknown",
         withConfiguration(R"([{"root":"HKEY_CURRENT_USER","key":"","values":[{"name":"a","type":"DWORD"}]}])"), 1,
         "configuration[0].values[0].type", "must be a type name such as \"REG_SZ\", or a number"},
        {"configuration value data odd hex",
         withConfiguration(
             R"([{"root":"HKEY_CURRENT_USER","key":"","values":[{"name":"a","type":"REG_DWORD","data":"0100000"}]}])"),
         1, "configuration[0].values[0].data", "odd number of hex digits"},
        {"configuration value data not hex",
         withConfiguration(
             R"([{"root":"HKEY_CURRENT_USER","key":"","values":[{"name":"a","type":"REG_DWORD","data":"0x01"}]}])"),
         1, "configuration[0].values[0].data", "not a hex digit at offset 1"},
        {"configuration value name twice, in another case",
         withConfiguration(R"([{"root":"HKEY_CURRENT_USER","key":"","values":[{"name":"Match"},{"name":"MATCH"}]}])"),
         1, "configuration[0].values[1].name", "duplicate name \"MATCH\""},
        {"configuration value of 4097 bytes",
         withConfiguration(
             R"([{"root":"HKEY_CURRENT_USER","key":"","values":[{"name":"a","type":"REG_BINARY","data":")" +
             std::string(2 * 4097, '0') + R"("}]}])"),
         1, "configuration[0].values[0].data", "longer than 4096 bytes as the registry stores it"},
        {"configuration text of 4098 bytes with its terminator",
         withConfiguration(R"([{"root":"HKEY_CURRENT_USER","key":"","values":[{"name":"a","data":")" +
                           std::string(2048, 't') + R"("}]}])"),
         1, "configuration[0].values[0].data", "longer than 4096 bytes as the registry stores it"},
        {"configuration key of 65 values",
         withConfiguration(configurationKeys(1, registryValues(65, R"("type":4,"data":"01")"))), 1,
         "configuration[0].values", "more than 64 values"},
        {"configuration of 257 keys", withConfiguration(configurationKeys(257, "[]")), 1, "configuration",
         "more than 256 keys"},
        {"configuration of 1088 values",
         withConfiguration(configurationKeys(17, registryValues(64, R"("type":4,"data":"01")"))), 1,
         "configuration[16].values", "more than 1024 values in the configuration"},
        {"configuration of more than 128 KiB",
         withConfiguration(
             configurationKeys(32, registryValues(1, R"("type":3,"data":")" + std::string(2 * 4096, 'a') + "\""))),
         1, "configuration[31]", "the configuration takes more than 131072 bytes of key paths, value names and data"},
        {"registry value without name", header(R"([])", R"(,"penMapping":[{"data":"x"}])"), 1, "penMapping[0].name",
         "missing"},
        {"registry type unknown", header(R"([])", R"(,"penMapping":[{"name":"a","type":"REG_TEXT"}])"), 1,
         "penMapping[0].type", "must be a type name such as \"REG_SZ\", or a number"},
        {"registry type a decimal string", header(R"([])", R"(,"penMapping":[{"name":"a","type":"4"}])"), 1,
         "penMapping[0].type", "must be a type name such as \"REG_SZ\", or a number"},
        {"registry type hex without digits", header(R"([])", R"(,"penMapping":[{"name":"a","type":"0x"}])"), 1,
         "penMapping[0].type", "must be a number or a \"0x\" hex string"},
        {"registry type hex not hex", header(R"([])", R"(,"penMapping":[{"name":"a","type":"0xREG"}])"), 1,
         "penMapping[0].type", "must be a number or a \"0x\" hex string"},
        {"registry type hex of nine digits", header(R"([])", R"(,"penMapping":[{"name":"a","type":"0x000000004"}])"), 1,
         "penMapping[0].type", "must be a number or a \"0x\" hex string"},
        {"registry binary data odd",
         header(R"([])", R"(,"penMapping":[{"name":"a","type":"REG_BINARY","data":"abc"}])"), 1, "penMapping[0].data",
         "odd number of hex digits"},
        {"registry string data a number", header(R"([])", R"(,"penMapping":[{"name":"a","data":5}])"), 1,
         "penMapping[0].data", "must be a string"},
        {"duplicate registry name, other case", header(R"([])", R"(,"penMapping":[{"name":"HID#1"},{"name":"hid#1"}])"),
         1, "penMapping[1].name", "duplicate name \"hid#1\""},
        {"window without rect", withWindows(R"([{"name":"w"}])"), 1, "windows[0].rect", "missing"},
        {"window rect inverted", withWindows(R"([{"name":"w","rect":[10,0,5,5]}])"), 1, "windows[0].rect",
         "right is less than left"},
        {"window client inverted", withWindows(R"([{"name":"w","rect":[0,0,9,9],"client":[0,8,5,4]}])"), 1,
         "windows[0].client", "bottom is less than top"},
        {"window client wider than the window",
         withWindows(R"([{"name":"w","rect":[0,0,100,80],"client":[0,0,101,80]}])"), 1, "windows[0].client",
         "not inside the window: at most [0, 0, 100, 80], relative to its top-left corner"},
        {"window client above the window", withWindows(R"([{"name":"w","rect":[0,0,100,80],"client":[0,-1,100,80]}])"),
         1, "windows[0].client", "not inside the window: at most [0, 0, 100, 80], relative to its top-left corner"},
        {"window client in screen coordinates",
         withWindows(R"([{"name":"w","rect":[100,100,900,700],"client":[108,131,892,692]}])"), 1, "windows[0].client",
         "not inside the window: at most [0, 0, 800, 600], relative to its top-left corner"},
        {"window client empty, outside the window",
         withWindows(R"([{"name":"w","rect":[0,0,100,80],"client":[200,0,200,0]}])"), 1, "windows[0].client",
         "not inside the window: at most [0, 0, 100, 80], relative to its top-left corner"},
        {"duplicate window name", withWindows(R"([{"name":"w","rect":[0,0,1,1]},{"name":"w","rect":[0,0,1,1]}])"), 1,
         "windows[1].name", "duplicate name \"w\""},
        {"child of an unknown window", withWindows(R"([{"name":"w","rect":[0,0,1,1],"parent":"main"}])"), 1,
         "windows[0].parent", "unknown parent \"main\" (a parent is listed before its children)"},
        {"child listed before its parent",
         withWindows(R"([{"name":"c","rect":[0,0,1,1],"parent":"p"},{"name":"p","rect":[0,0,1,1]}])"), 1,
         "windows[0].parent", "unknown parent \"p\" (a parent is listed before its children)"},
        {"window its own parent", withWindows(R"([{"name":"w","rect":[0,0,1,1],"parent":"w"}])"), 1,
         "windows[0].parent", "unknown parent \"w\" (a parent is listed before its children)"},
        {"parent a number", withWindows(R"([{"name":"w","rect":[0,0,1,1],"parent":0}])"), 1, "windows[0].parent",
         "must be a window's name or null"},
        {"window touches a string", withWindows(R"([{"name":"w","rect":[0,0,1,1],"touches":"yes"}])"), 1,
         "windows[0].touches", "must be true or false"},
        {"window not an object", withWindows(R"(["main"])"), 1, "windows[0]", "must be an object"},
        {"report line not JSON",
         withReport(R"({"tick":2,)"
                    "\x01"),
         3, "", "not JSON (error at byte 11: syntax error while parsing object key - invalid literal)"},
        {"header number beyond 64 bits",
         R"({"format":"qxtouch-recording","version":1,"monitors":[{"rect":[0,0,1920,1080e705]}],"digitizers":[]})"
         "\n",
         1, "", "a number too large to read"},
        {"report number beyond 64 bits", withReport(R"({"tick":60e705660600000000})"), 3, "",
         "a number too large to read"},
        {"report line an array", withReport("[2]"), 3, "", "must be an object"},
        {"report without tick", withReport(R"({"digitizer":"panel","report":"00"})"), 3, "tick", "missing"},
        {"tick negative", withReport(R"({"tick":-1,"digitizer":"panel","report":"00"})"), 3, "tick",
         "must be an unsigned 32-bit integer"},
        {"tick beyond 32 bits", withReport(R"({"tick":4294967296,"digitizer":"panel","report":"00"})"), 3, "tick",
         "must be an unsigned 32-bit integer"},
        {"tick with a leading zero", withReport(R"({"tick":01,"digitizer":"panel","report":"00"})"), 3, "",
         "not JSON (error at byte 10: syntax error while parsing object - unexpected number literal; expected '}')"},
        {"tick of eleven digits", withReport(R"({"tick":10000000000,"digitizer":"panel","report":"00"})"), 3, "tick",
         "must be an unsigned 32-bit integer"},
        {"report line with more after it", withReport(R"({"tick":2,"digitizer":"panel","report":"00"}x)"), 3, "",
         "not JSON (error at byte 45: syntax error while parsing value - invalid literal)"},
        {"report line with a trailing comma", withReport(R"({"tick":2,"digitizer":"panel","report":"00",})"), 3, "",
         "not JSON (error at byte 45: syntax error while parsing object key - unexpected '}'; expected string "
         "literal)"},
        // A device path as the system writes it, its backslashes not doubled.
        {"arrival path with single backslashes", withReport(R"({"tick":2,"arrival":{"id":"b","path":"\\?\HID#1"}})"), 3,
         "",
         "not JSON (error at byte 43: syntax error while parsing value - invalid string: forbidden character "
         "after backslash)"},
        {"tick a string", withReport(R"({"tick":"0x10","digitizer":"panel","report":"00"})"), 3, "tick",
         "must be an unsigned 32-bit integer"},
        {"report of an unknown digitizer", withReport(R"({"tick":2,"digitizer":"pan","report":"00"})"), 3, "digitizer",
         "unknown digitizer \"pan\""},
        {"report odd length", withReport(R"({"tick":2,"digitizer":"panel","report":"13010"})"), 3, "report",
         "odd number of hex digits"},
        {"report with a space", withReport(R"({"tick":2,"digitizer":"panel","report":"13 01"})"), 3, "report",
         "odd number of hex digits"},
        {"report not hex", withReport(R"({"tick":2,"digitizer":"panel","report":"13g1"})"), 3, "report",
         "not a hex digit at offset 2"},
        {"report bytes an array", withReport(R"({"tick":2,"digitizer":"panel","report":[19,1]})"), 3, "report",
         "must be a string"},
        {"removal of an unknown digitizer", withReport(R"({"tick":2,"removal":"pan"})"), 3, "removal",
         "unknown digitizer \"pan\""},
        {"removal of an unplugged digitizer",
         withReport(R"({"tick":2,"removal":"panel"})"
                    "\n"
                    R"({"tick":3,"removal":"panel"})"),
         4, "removal", "digitizer \"panel\" is not plugged in"},
        {"arrival of a plugged digitizer", withReport(R"({"tick":2,"arrival":"panel"})"), 3, "arrival",
         "digitizer \"panel\" is plugged in already"},
        {"arrival describing a known id", withReport(R"({"tick":2,"arrival":{"id":"panel"}})"), 3, "arrival.id",
         "duplicate id \"panel\""},
        {"arrival describing an empty id", withReport(R"({"tick":2,"arrival":{"id":""}})"), 3, "arrival.id",
         "must not be empty"},
        {"arrival with a vendor beyond 16 bits", withReport(R"({"tick":2,"arrival":{"id":"b","vendor":65536}})"), 3,
         "arrival.vendor", "out of range: at most 65535"},
        {"arrival with a NUL in its path", withReport(R"({"tick":2,"arrival":{"id":"b","path":"\u0000"}})"), 3,
         "arrival.path", "must not hold a NUL character"},
        {"arrival with an unknown key", withReport(R"({"tick":2,"arrival":{"id":"b","colour":1}})"), 3,
         "arrival.colour", "unknown key"},
        {"arrival neither an id nor a digitizer", withReport(R"({"tick":2,"arrival":7})"), 3, "arrival",
         "must be a string"},
        {"arrival and removal at once", withReport(R"({"tick":2,"arrival":"panel","removal":"panel"})"), 3, "arrival",
         "a line is a report, an arrival or a removal, never two of them"},
        {"removal with report bytes", withReport(R"({"tick":2,"removal":"panel","report":"00"})"), 3, "removal",
         "a line is a report, an arrival or a removal, never two of them"},
        {"report key twice", withReport(R"({"tick":2,"digitizer":"panel","report":"00","tick":3})"), 3, "tick",
         "duplicate key"},
        {"report key twice, once escaped", withReport(R"({"tick":2,"digitizer":"panel","report":"00","\u0074ick":3})"),
         3, "tick", "duplicate key"},
        {"arrival key twice", withReport(R"({"tick":2,"arrival":{"id":"b","path":"p","path":"q"}})"), 3, "arrival.path",
         "duplicate key"},
        {"key twice in a value the format does not know",
         withReport(R"({"tick":2,"digitizer":"panel","report":"00","at":[{"x":1,"x":1}]})"), 3, "at[0].x",
         "duplicate key"},
        {"last report cut off after a key twice", header() + R"({"tick":2,"tick":3,"digitizer":"pa)", 2, "",
         "truncated: the last line ends without a newline and is not complete JSON"},
        {"unknown key in a report", withReport(R"({"tick":2,"digitizer":"panel","report":"00","at":1})"), 3, "at",
         "unknown key"},
        {"last report cut off", header() + R"({"tick":2,"digitizer":"panel","report":"0)", 2, "",
         "truncated: the last line ends without a newline and is not complete JSON"},
        {"line one byte too long", header() + std::string(recording::maxRecordingLine + 1, ' ') + "\n", 2, "",
         "line longer than 1048576 bytes"},
        {"line running on without a newline", header() + std::string(recording::maxRecordingLine + 5, 'x'), 2, "",
         "line longer than 1048576 bytes"},
    };
    return cases;
}

// Has no state of its own; it ties the parameter type to the test below, so that each case runs
// and fails as a separate test.
class RecordingReaderRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(RecordingReaderRefuses, WithLineFieldAndMessage) {
    const BadCase& c = GetParam();
    std::istringstream file(c.text);
    try {
        // Construction and reading are in the same try block because a bad header throws from the
        // constructor and a bad later line from next().
        CQXRecordingReader reader(file);
        // The good lines before the bad one are read and dropped. A file that is accepted ends the
        // loop and reaches the failure below.
        while (reader.next()) {
        }
        FAIL() << "read without an error";
    } catch (const CQXRecordingError& e) {
        EXPECT_EQ(e.line(), c.line);
        EXPECT_EQ(e.field(), c.field);
        EXPECT_EQ(e.message(), c.message);
        const std::string where = "line " + std::to_string(c.line) + ": " + (c.field.empty() ? "" : c.field + ": ");
        EXPECT_EQ(e.what(), where + c.message);
    }
}

// googletest needs a distinct name for each parameter, so a case whose text in `what` repeats
// another's would clash. The names are made from that text instead of the index, which keeps them
// stable when cases are added in between.
INSTANTIATE_TEST_SUITE_P(BadInputs, RecordingReaderRefuses, ::testing::ValuesIn(badCases()),
                         qxtest::nameFromWhat<BadCase>);

}  // namespace
