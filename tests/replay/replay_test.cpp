// qxtouch-replay as its users run it: every example recording replays to its
// expected output, the explanations give back the code and speed of the
// events they explain, the picture is XML with a path per stroke, bad input
// is refused with its line and field, and a replay is repeatable to the byte.
#include "scenario/random_recording.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using qxtest::readFile;
using qxtest::runTool;
using qxtest::ToolRun;
using qxtest::writeScratchFile;

// The build passes these four in as macros: the tool under test, the directory of example
// recordings, and two outside programs. One checks a picture's XML, the other turns the picture
// into pixels, so a machine that lacks them fails the picture tests whatever the replay does.
const std::string replayTool = QXTOUCH_REPLAY;
const std::string examples = QXTOUCH_EXAMPLES;
const std::string xmllint = QXTOUCH_XMLLINT;
const std::string rsvgConvert = QXTOUCH_RSVG_CONVERT;

// Parses the tool's output one line at a time. A line that is not JSON, an empty one included,
// makes json::parse throw, which GoogleTest reports as a failure of the running test. So each test
// that reads output this way also checks that the output is one JSON value a line. The newline at
// the end of the output adds no extra entry, and empty output gives an empty list.
std::vector<json> linesOf(const std::string& text) {
    std::vector<json> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(json::parse(line));
    }
    return lines;
}

// The lines a report causes, without the devices line.
std::vector<json> recordsOf(const std::vector<json>& lines) {
    // The three kinds are listed outright, so arrival, removal and why lines are dropped along
    // with the devices line. An example's expected output is therefore compared by what reached
    // the windows and not by how devices were placed. A line without a kind reads as "" and is
    // dropped too.
    std::vector<json> records;
    for (const json& line : lines) {
        const std::string kind = line.value("kind", "");
        if (kind == "touch" || kind == "gesture" || kind == "notify") {
            records.push_back(line);
        }
    }
    return records;
}

// Keeps the order of the output, which the callers rely on when they compare lists. A line without
// a kind counts as kind "", so it turns up under no real name.
std::vector<json> ofKind(const std::vector<json>& lines, const std::string& kind) {
    std::vector<json> found;
    for (const json& line : lines) {
        if (line.value("kind", "") == kind) {
            found.push_back(line);
        }
    }
    return found;
}

// Counts start tags by their text, going on one character after each hit so that none is counted
// twice. A window name cannot add to the count, since a "<" in text is written as an entity in
// well-formed XML. It counts paths of any class, so a path drawn for some other purpose than a
// stroke would upset the tests that compare this with the number of strokes.
std::size_t pathElements(const std::string& svg) {
    std::size_t count = 0;
    for (std::size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) {
        ++count;
    }
    return count;
}

// Asks xmllint to parse the file and print nothing. Status 0 means that the file exists and is
// well formed; nothing here checks that its elements and attributes are valid SVG.
bool wellFormedXml(const std::string& path) { return runTool(xmllint, {"--noout", path}).status == 0; }

// A text of the picture where it is drawn: the box it covers at the least,
// whatever the font (half an em a character, 0.7 em above the baseline), so
// that two boxes that meet are texts printed over each other.
struct DrawnText {
    // The content as it stands in the file, entities and all; it serves the failure message and is
    // not measured again.
    std::string text;
    // In picture coordinates, where y grows downward, so top is the smaller number. A text of font
    // size 20 with its baseline at y 100 has its top at 86 and its bottom at 100.
    double left, top, right, bottom;
};

// Reads one numeric attribute out of the inside of a tag. The pattern wants the start of the text
// or a space before the name, so that asking for "x" does not pick up "rx" or the end of some
// longer name. std::stod takes the leading number and throws if there is none. The name goes into
// the pattern unescaped, so it must hold no regex signs.
double attribute(const std::string& attributes, const std::string& name, double otherwise) {
    const std::regex pattern("(^|\\s)" + name + "=\"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(attributes, match, pattern) ? std::stod(match[2].str()) : otherwise;
}

// Every <text> before the legend, which has its own column.
std::vector<DrawnText> textsOf(const std::string& svg) {
    // A text that gives no font-size of its own inherits the one on the root element, so this
    // value is the fallback for the sizes read below.
    const double rootFont = attribute(svg.substr(svg.find("<svg"), svg.find('>', svg.find("<svg"))), "font-size", 0);
    // If the picture has no legend, find gives npos and the whole picture is kept, so legend-free
    // pictures are measured too.
    const std::string drawn = svg.substr(0, svg.find("<g class=\"legend\">"));
    std::vector<DrawnText> texts;
    // The iterator in the loop below keeps a pointer to this pattern, so the pattern has to be a
    // named object that outlives the loop; the same holds for the other pattern loops in these
    // helpers. The content group stops at the first "<", so a text with nested elements would not
    // be found.
    const std::regex element("<text([^>]*)>([^<]*)</text>");
    for (auto it = std::sregex_iterator(drawn.begin(), drawn.end(), element); it != std::sregex_iterator(); ++it) {
        const std::string attributes = (*it)[1].str();
        const std::string content = (*it)[2].str();
        std::size_t characters = 0;
        // Counts what a reader sees and not bytes. An entity is one character: the index jumps to
        // its ";" and the count goes up once. Bytes of the form 10xxxxxx continue a UTF-8
        // character and are skipped. So "a &amp; é" is 10 bytes but 5 characters. This counts on
        // each "&" having its ";", as well-formed XML has.
        for (std::size_t i = 0; i < content.size(); ++i) {
            if (content[i] == '&') {
                i = content.find(';', i);  // an entity is one character
            } else if ((static_cast<unsigned char>(content[i]) & 0xC0) == 0x80) {
                continue;
            }
            ++characters;
        }
        const double font = attribute(attributes, "font-size", rootFont);
        const double x = attribute(attributes, "x", 0);
        const double y = attribute(attributes, "y", 0);
        // At font size 20, ten characters are taken as 100 wide. Where the box starts depends on
        // the anchor: with x 200 it spans 200 to 300 by default, 150 to 250 for "middle" and 100
        // to 200 for "end".
        const double width = 0.5 * font * static_cast<double>(characters);
        const double left = attributes.find("text-anchor=\"end\"") != std::string::npos      ? x - width
                            : attributes.find("text-anchor=\"middle\"") != std::string::npos ? x - width / 2
                                                                                             : x;
        texts.push_back(DrawnText{content, left, y - 0.7 * font, left + width, y});
    }
    return texts;
}

// Compares each pair of texts once, which is quadratic but fine for the number of texts in a
// picture. It uses EXPECT and not ASSERT, so one run lists all the pairs that collide.
void expectNoTextsOverlap(const std::string& svg) {
    const std::vector<DrawnText> texts = textsOf(svg);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const DrawnText& a = texts[i];
            const DrawnText& b = texts[j];
            // Two boxes are apart as soon as one lies wholly to one side of the other on either
            // axis. The comparisons include equality, so boxes that share just an edge, such as
            // 100 to 200 and 200 to 300, pass.
            const bool apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
            EXPECT_TRUE(apart) << "\"" << a.text << "\" and \"" << b.text << "\" are printed over each other";
        }
    }
}

// The legend's rows for the contacts: colour, text.
std::map<std::string, std::string> legendContacts(const std::string& svg) {
    // Keyed by colour, which works because the legend gives contacts that share a colour one
    // common row. Two rows of the same colour would leave just the later one here. A row is
    // recognised by its line element standing directly before a text of class "contact", so the
    // tool's element order is part of what these tests fix.
    std::map<std::string, std::string> rows;
    const std::regex row(R"re(<line([^>]*)/><text class="contact"[^>]*>([^<]*)</text>)re");
    // The leading space keeps the pattern from matching the tail of a longer attribute name, and
    // the quote right after the equals sign keeps out stroke-width. Colours are expected as six
    // lower-case hex digits; a row whose line has no such colour is left out of the map.
    const std::regex stroke(R"re( stroke="(#[0-9a-f]{6})")re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), row); it != std::sregex_iterator(); ++it) {
        const std::string line = (*it)[1].str();
        std::smatch colour;
        if (std::regex_search(line, colour, stroke)) {
            rows[colour[1].str()] = (*it)[2].str();
        }
    }
    return rows;
}

// A set, because strokes outnumber colours: contacts repeat, and several ids can share one colour.
// The pattern expects class and stroke as the first two attributes, in that order, so a change of
// attribute order in the tool would show up here as missing colours.
std::set<std::string> pathColours(const std::string& svg) {
    std::set<std::string> colours;
    const std::regex path(R"re(<path class="stroke" stroke="(#[0-9a-f]{6})")re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator(); ++it) {
        colours.insert((*it)[1].str());
    }
    return colours;
}

// The texts of the gesture labels, in the order drawn.
std::vector<std::string> labelTexts(const std::string& svg) {
    // Each label becomes one string, such as "GESTURE_RIGHT / begin, 0 px/ms, report 4". The first
    // group of the pattern is the optional line that some labels have after their ground, which is
    // why the two texts are groups 2 and 3.
    std::vector<std::string> texts;
    const std::regex label(
        R"re(<g class="label"><rect[^>]*/>(<line[^>]*/>)?<text[^>]*>([^<]*)</text><text[^>]*>([^<]*)</text></g>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it) {
        texts.push_back((*it)[2].str() + " / " + (*it)[3].str());
    }
    return texts;
}

// A gesture's mark in the picture: its arrow from (x1, y1) to (x2, y2), or
// its ring of radius `ring` round (x1, y1); and what its tooltip says of it
// that its label says too: code, phase, speed and report.
struct DrawnMark {
    // The key that ties a mark to its label: code, phase, speed and report joined by spaces, for
    // example "GESTURE_RIGHT end 4 4". Speed and report are kept as text, so the tooltip and the
    // label must print them in the same way or the two no longer match.
    std::string said;
    // An arrow has ring 0, and that zero is how labelToMark tells the two shapes apart. For a ring
    // the second point repeats the first.
    double x1, y1, x2, y2, ring;
};

// A gesture's label: its ground's rectangle and what it says.
struct DrawnLabel {
    std::string said;
    double left, top, right, bottom;
};

std::vector<DrawnMark> marksOf(const std::string& svg) {
    std::vector<DrawnMark> marks;
    // Groups 1 to 4 are code, phase, speed and report from the tooltip. Group 5 tells which shape
    // follows, 6 and 7 are the arrow's start or the ring's centre, 8 and 9 the arrow's end, and 10
    // the ring's radius. The window's name between "in" and "speed" is skipped by the shortest
    // match, so a name may hold commas and spaces.
    const std::regex mark(
        R"re(<g class="gesture"><title>(\w+), (\w+), contact -?\d+ in .*?, speed (\S+) px/ms, report (\d+)</title>)re"
        R"re(<(line x1|circle cx)="([-\d.e]+)" (?:y1|cy)="([-\d.e]+)" (?:x2="([-\d.e]+)" y2="([-\d.e]+)"|r="([-\d.e]+)"))re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), mark); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const std::string said = m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str();
        const double x = std::stod(m[6].str());
        const double y = std::stod(m[7].str());
        // Groups that took no part in the match are empty, and std::stod would throw on them. So
        // the end point is read just for an arrow and the radius just for a ring.
        if (m[5].str() == "line x1") {
            marks.push_back(DrawnMark{said, x, y, std::stod(m[8].str()), std::stod(m[9].str()), 0});
        } else {
            marks.push_back(DrawnMark{said, x, y, x, y, std::stod(m[10].str())});
        }
    }
    return marks;
}

// Reads the same labels as labelTexts, but with their rectangles and with the second text split
// into phase, speed and report. This pattern is the stricter of the two: a label whose wording
// differs is missed here and found there, and the test compares the two counts to notice that.
std::vector<DrawnLabel> labelsOf(const std::string& svg) {
    std::vector<DrawnLabel> labels;
    const std::regex label(
        R"re(<g class="label"><rect x="([-\d.e]+)" y="([-\d.e]+)" width="([-\d.e]+)" height="([-\d.e]+)"[^>]*/>)re"
        R"re((?:<line[^>]*/>)?<text[^>]*>(\w+)</text><text[^>]*>(\w+), (\S+) px/ms, report (\d+)</text></g>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const double left = std::stod(m[1].str());
        const double top = std::stod(m[2].str());
        // The key is put together in the same order as in marksOf. The rectangle comes as corner
        // and size and is stored as four edges, which is the form labelToMark measures against.
        labels.push_back(DrawnLabel{m[5].str() + " " + m[6].str() + " " + m[7].str() + " " + m[8].str(), left, top,
                                    left + std::stod(m[3].str()), top + std::stod(m[4].str())});
    }
    return labels;
}

// How far a label's rectangle lies from a mark, measured on a fine walk
// along the arrow or round the ring: 0 where they meet.
double labelToMark(const DrawnLabel& l, const DrawnMark& m) {
    // The distance from a point to the nearest spot of the rectangle. On each axis the gap is how
    // far the point lies outside the edges, or 0 between them. For a box from 100 to 200 across
    // and 50 to 70 down, the point (230, 110) has gaps of 30 and 40 and so lies 50 away; a point
    // inside gives 0.
    const auto toBox = [&](double x, double y) {
        return std::hypot(std::max({l.left - x, 0.0, x - l.right}), std::max({l.top - y, 0.0, y - l.bottom}));
    };
    const double turn = 2 * std::acos(-1.0);
    double nearest = std::numeric_limits<double>::infinity();
    // 721 points, both ends included. On an arrow they lie a 720th of its length apart, so a
    // 1440-pixel arrow is probed every 2 pixels; on a ring of radius 30 they lie about a quarter
    // of a pixel apart. The result can thus come out slightly larger than the true distance, and
    // the test that uses it leaves room for that.
    for (int i = 0; i <= 720; ++i) {
        const double t = i / 720.0;
        const double x = m.ring > 0 ? m.x1 + m.ring * std::cos(turn * t) : m.x1 + (m.x2 - m.x1) * t;
        const double y = m.ring > 0 ? m.y1 + m.ring * std::sin(turn * t) : m.y1 + (m.y2 - m.y1) * t;
        nearest = std::min(nearest, toBox(x, y));
    }
    return nearest;
}

// The example recordings, by name: every examples/recordings/NAME.jsonl
// that is not itself an expected output.
std::vector<std::string> exampleNames() {
    // A missing directory makes the iterator throw, which is noticed; a directory without
    // recordings gives an empty list and so no example tests at all.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        const std::string file = entry.path().filename().string();
        const std::string suffix = ".jsonl";
        // The name must be longer than the suffix. This keeps size() - suffix.size() from wrapping
        // below zero and leaves out a file called just ".jsonl". With "swipe-right.jsonl" and
        // "swipe-right.expected.jsonl" in the directory, one name comes out: "swipe-right".
        if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            file.find(".expected.") == std::string::npos) {
            names.push_back(file.substr(0, file.size() - suffix.size()));
        }
    }
    // The order in which a directory is listed is unspecified. Sorting keeps the order of the
    // tests the same from one machine and run to the next.
    std::sort(names.begin(), names.end());
    return names;
}

// Together with expectedOf this fixes the naming rule for examples: a recording and its expected
// output differ by ".expected" before the suffix, which is also what exampleNames looks for when
// it leaves the outputs out.
std::string recordingOf(const std::string& name) { return examples + "/" + name + ".jsonl"; }
std::string expectedOf(const std::string& name) { return examples + "/" + name + ".expected.jsonl"; }

// A case's name made from the words of its text: "odd-length hex" gives
// "OddLengthHex". GoogleTest takes only letters, digits and underscores.
std::string nameFromWords(const std::string& words) {
    // Any run of other characters ends a word, and letters inside a word keep their case. So
    // "swipe-right" gives "SwipeRight", "0596 product 0504 on the second screen" gives
    // "0596Product0504OnTheSecondScreen", and a text already written as "OneTap" stays as it is.
    // Two cases whose texts differ just in punctuation would get the same name, which GoogleTest
    // refuses within one suite.
    std::string name;
    bool wordStart = true;
    for (const char c : words) {
        // The character functions take an unsigned char value or EOF; a negative char passed
        // straight in is undefined behaviour, hence the casts here and below.
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        wordStart = false;
    }
    return name;
}

std::string exampleName(const ::testing::TestParamInfo<std::string>& info) { return nameFromWords(info.param); }

// Works for any case type with a member `what` that turns into a std::string. The case tables
// below follow that convention, so a new table gets readable test names by passing this function.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return nameFromWords(info.param.what);
}

// ------------------------------------------------------------ explanations
// The classification rules applied to an explanation's own numbers: they
// must give the event's code and speed, and agree with every step the
// explanation shows.
std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

// Takes one gesture line with its "explain" object and works the classification out again from the
// samples alone. It then compares each intermediate value as well as the result, so a failure
// shows the step that went astray. The ASSERTs return from this helper and not from the calling
// test, so the caller goes on with its next gesture; the trace added first tells which line
// failed.
void expectExplanationGivesEvent(const json& line) {
    SCOPED_TRACE(line.dump());
    ASSERT_TRUE(line.contains("explain"));
    const json& e = line["explain"];
    ASSERT_TRUE(e.is_object());
    const json& samples = e["samples"];
    ASSERT_FALSE(samples.empty());
    const std::size_t n = samples.size();
    // A sample is an array of x, y, tick and state, in that order. The lambdas read it by
    // position, so this order is part of the output format that the tests fix.
    const auto x = [&](std::size_t i) { return samples[i][0].get<std::int64_t>(); };
    const auto y = [&](std::size_t i) { return samples[i][1].get<std::int64_t>(); };
    const auto tick = [&](std::size_t i) { return samples[i][2].get<std::uint32_t>(); };
    const auto state = [&](std::size_t i) { return samples[i][3].get<int>(); };

    // First minus last on both axes. As y grows downward, a positive dy means the stroke went up,
    // and a negative dx means it went right; the codes chosen below rest on these signs.
    const std::int64_t dx = x(0) - x(n - 1);
    const std::int64_t dy = y(0) - y(n - 1);
    // Unsigned subtraction, which stays right when the 32-bit tick count wraps round within a
    // stroke: from 4294967290 to 10 it gives 16. In a signed or wider type the same pair would
    // come out as a huge negative number.
    const std::uint32_t duration = tick(n - 1) - tick(0);
    EXPECT_EQ(e["dx"].get<std::int64_t>(), dx);
    EXPECT_EQ(e["dy"].get<std::int64_t>(), dy);
    EXPECT_EQ(e["duration"].get<std::uint32_t>(), duration);

    const std::int64_t adx = magnitude(dx);
    const std::int64_t ady = magnitude(dy);
    // A travel of exactly 10 pixels still counts as no movement on that axis; 11 is the least that
    // counts. The in-place check below uses the same limit.
    const bool horizontal = adx > 10;
    const bool vertical = ady > 10;
    enum { straightVertical, straightHorizontal, diagonal, inPlace } kind = inPlace;
    // With movement on both axes the longer one is divided by the shorter, a tie going to
    // |dy|/|dx|. A ratio above 7 makes the stroke straight along the longer axis. So 88 across and
    // 11 down is 8.0 and straight, while 77 across and 11 down is exactly 7.0 and still diagonal.
    if (vertical && horizontal) {
        const bool tall = ady >= adx;
        const double ratio = tall ? static_cast<double>(ady) / static_cast<double>(adx)
                                  : static_cast<double>(adx) / static_cast<double>(ady);
        ASSERT_TRUE(e["ratio"].is_object());
        EXPECT_EQ(e["ratio"]["test"], tall ? "|dy|/|dx|" : "|dx|/|dy|");
        EXPECT_DOUBLE_EQ(e["ratio"]["value"].get<double>(), ratio);
        EXPECT_EQ(e["ratio"]["aboveSeven"].get<bool>(), ratio > 7.0);
        kind = ratio > 7.0 ? (tall ? straightVertical : straightHorizontal) : diagonal;
    } else {
        // When at most one axis passed the limit there is no ratio to show, and the shorter travel
        // may be 0, which could not be divided by. The explanation must then hold null and not a
        // number.
        EXPECT_TRUE(e["ratio"].is_null());
        kind = vertical ? straightVertical : horizontal ? straightHorizontal : inPlace;
    }

    int code = 0;
    std::string basis;
    double distance = 0.0;
    // Each branch picks the code and also which distance the speed is worked out from, since the
    // basis differs with the kind of stroke.
    switch (kind) {
        case straightVertical:
            // Up is 2 and down is 3, by the sign of dy. A straight vertical stroke is measured by
            // |dy| alone, so a sideways drift within the limits adds nothing to its speed.
            code = dy > 0 ? 2 : 3;
            basis = "|dy|";
            distance = static_cast<double>(ady);
            break;
        case straightHorizontal:
            code = dx < 0 ? 4 : 5;
            basis = "|dx|";
            distance = static_cast<double>(adx);
            break;
        case diagonal: {
            // Counts the samples below the straight line from the first sample to the last, to
            // tell which way a diagonal stroke bends. Below means a larger y. The first and last
            // samples lie exactly on the line, so they count as on or above it.
            std::size_t below = 0;
            for (std::size_t i = 0; i < n; ++i) {
                // Whole-number arithmetic: it multiplies first and then divides, dropping the
                // fraction toward zero. From (0, 0) to (100, 50) the line at x 51 is at -2550 /
                // -100 = 25, so a sample at y 30 is below it. Rounding in another way could shift
                // a sample and break the exact comparison of the counts. The divisor cannot be 0,
                // as a diagonal has more than 10 pixels between the two x values.
                const std::int64_t lineY = y(0) + ((x(i) - x(0)) * (y(0) - y(n - 1))) / (x(0) - x(n - 1));
                below += y(i) > lineY ? 1 : 0;
            }
            ASSERT_TRUE(e["chord"].is_object());
            EXPECT_EQ(e["chord"]["below"].get<std::size_t>(), below);
            EXPECT_EQ(e["chord"]["onOrAbove"].get<std::size_t>(), n - below);
            // A strict majority. With four samples of which two are below, the stroke does not
            // count as mostly below, so a tie falls to the other code of the pair.
            const bool mostlyBelow = below > n - below;
            EXPECT_EQ(e["chord"]["mostlyBelow"].get<bool>(), mostlyBelow);
            const bool up = dy > 0;
            const bool right = dx < 0;
            // Four directions with two bends each give the eight diagonal codes. Up and right is
            // 10 when mostly below the line and otherwise 6; up and left is 12 or 7; down and
            // right is 8 or 11; down and left is 9 or 13.
            code = up ? (right ? (mostlyBelow ? 10 : 6) : (mostlyBelow ? 12 : 7))
                      : (right ? (mostlyBelow ? 8 : 11) : (mostlyBelow ? 9 : 13));
            basis = "|dx|+|dy|";
            // The two travels added up, and not the length of the straight line: 60 across and 40
            // down count as 100, where the direct distance would be about 72.
            distance = static_cast<double>(adx + ady);
            break;
        }
        case inPlace: {
            // Finds the first sample more than 10 pixels from the start on either axis, or n if
            // there is none. The stroke ended near its start, so a stray sample means that the
            // finger went away and came back. Such a stroke still gets code 1, but its basis is
            // "none" and its speed 0. A stroke that stayed put is measured by |dx|, which is at
            // most 10 here.
            std::size_t strayed = n;
            for (std::size_t i = 0; i < n && strayed == n; ++i) {
                if (magnitude(x(i) - x(0)) > 10 || magnitude(y(i) - y(0)) > 10) {
                    strayed = i;
                }
            }
            EXPECT_EQ(e["strayedAt"].get<std::size_t>(), strayed);
            code = 1;
            basis = strayed < n ? "none" : "|dx|";
            distance = static_cast<double>(adx);
            break;
        }
    }
    if (kind != diagonal) {
        EXPECT_TRUE(e["chord"].is_null());
    }
    EXPECT_EQ(line["codeValue"].get<int>(), code);

    EXPECT_EQ(e["speed"]["basis"], basis);
    // Divided in double and then narrowed to float, as the expected value must be the very float
    // the event carries; the comparison is exact, with no tolerance. A travel of 8 in 20 ms gives
    // the float nearest 0.4. When the first and last samples have the same tick the speed is 0 and
    // nothing is divided.
    float value = 0.0f;
    if (basis != "none") {
        EXPECT_EQ(e["speed"]["distance"].get<double>(), distance);
        value = duration == 0 ? 0.0f : static_cast<float>(distance / static_cast<double>(duration));
    }
    EXPECT_EQ(e["speed"]["value"].get<double>(), static_cast<double>(value));

    // A stroke that ended before its first event has its begin queued with
    // its end, and the begin carries 0.0.
    const bool begin = line["phaseValue"].get<int>() == 1;
    // The explanation's own speed value stays the computed one even when the event carries 0.0, so
    // the two are checked apart. The swipe-right example shows it: its begin and end come with the
    // same report, the begin with 0 px/ms and the end with 4.
    const bool carries = !(begin && state(n - 1) == 4);
    EXPECT_EQ(e["carriesSpeed"].get<bool>(), carries);
    EXPECT_EQ(line["speed"].get<double>(), carries ? static_cast<double>(value) : 0.0);
    // A begin sits at the slice's first sample, an update or end at its last.
    EXPECT_EQ(line["x"].get<std::int64_t>(), begin ? x(0) : x(n - 1));
    EXPECT_EQ(line["y"].get<std::int64_t>(), begin ? y(0) : y(n - 1));
}

// ------------------------------------------------------------ the examples
class ExampleTest : public ::testing::TestWithParam<std::string> {};

// Compares parsed records and not text, so key order and spacing in the expected file do not
// matter, and a difference in device placement does not fail it. The byte-for-byte checks are made
// between two replays in other tests.
TEST_P(ExampleTest, ReplaysToItsExpectedOutput) {
    const std::string& name = GetParam();
    ASSERT_TRUE(std::filesystem::exists(expectedOf(name))) << "no expected output " << expectedOf(name);
    const ToolRun run = runTool(replayTool, {recordingOf(name)});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> actual = recordsOf(linesOf(run.out));
    const std::vector<json> expected = recordsOf(linesOf(readFile(expectedOf(name))));
    // Runs to the longer of the two lists, so a missing or surplus record at the end is a failure
    // as well, shown as "(nothing)" on the side that lacks it. It stops at the first difference,
    // since one record too many would shift all the later ones and bury the cause.
    for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const std::string want = i < expected.size() ? expected[i].dump() : "(nothing)";
        const std::string got = i < actual.size() ? actual[i].dump() : "(nothing)";
        if (i >= actual.size() || i >= expected.size() || actual[i] != expected[i]) {
            ADD_FAILURE() << "record " << i << " of " << name << "\n  expected " << want << "\n  replayed " << got;
            break;
        }
    }
}

TEST_P(ExampleTest, ExplanationsGiveTheCodeAndSpeedOfTheirEvents) {
    const ToolRun run = runTool(replayTool, {"--explain", "--only", "gestures", recordingOf(GetParam())});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> gestures = ofKind(linesOf(run.out), "gesture");
    // Without this an example that yields no gesture would pass with nothing checked. It also
    // makes it a rule for the directory: a recording added there has to contain a gesture, or it
    // fails here.
    ASSERT_FALSE(gestures.empty());
    for (const json& line : gestures) {
        expectExplanationGivesEvent(line);
    }
}

TEST_P(ExampleTest, PictureIsXmlWithOnePathPerStroke) {
    const std::string svg = qxtest::scratchDirectory() + "/" + GetParam() + ".svg";
    const ToolRun run = runTool(replayTool, {"--svg", svg, recordingOf(GetParam())});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(wellFormedXml(svg));
    // A stroke of the examples either begins with a down in a touch window
    // or, in a window registered for gestures alone, ends in a gesture end.
    const std::vector<json> lines = linesOf(run.out);
    // The expected number of paths is taken from the printed lines, in two passes. The first
    // counts the downs and notes which windows received touches; the second adds gesture ends from
    // windows that received none. The order matters: with the set not yet complete, a stroke in a
    // window that takes both would be counted by its down and again by its end.
    std::size_t strokes = 0;
    std::set<std::string> touchWindows;
    for (const json& touch : ofKind(lines, "touch")) {
        strokes += touch["state"] == "down" ? 1 : 0;
        touchWindows.insert(touch["window"].get<std::string>());
    }
    for (const json& gesture : ofKind(lines, "gesture")) {
        strokes += gesture["phase"] == "end" && touchWindows.count(gesture["window"].get<std::string>()) == 0 ? 1 : 0;
    }
    EXPECT_EQ(pathElements(readFile(svg)), strokes);
}

// Turned into pixels the picture keeps what its tooltips say, and no text
// covers another: the labels of a stroke's begin and end, the window titles
// and the monitor captions.
TEST_P(ExampleTest, PictureTurnsIntoAPngWithNoTextOverAnother) {
    const std::string svg = qxtest::scratchDirectory() + "/" + GetParam() + ".svg";
    const std::string png = qxtest::scratchDirectory() + "/" + GetParam() + ".png";
    const ToolRun run = runTool(replayTool, {"--svg", svg, recordingOf(GetParam())});
    ASSERT_EQ(run.status, 0) << run.err;
    // Scratch files may be left from an earlier run. With the old picture removed, the checks
    // below can pass just for pixels made by this conversion.
    std::filesystem::remove(png);
    const ToolRun convert = runTool(rsvgConvert, {"-o", png, svg});
    ASSERT_EQ(convert.status, 0) << convert.err;
    const std::string pixels = readFile(png);
    // 24 bytes cover the 8-byte signature, the length and type of the first chunk, and the width
    // and height. The width is stored high byte first at offset 16, and 5 * 256 + 120 is the
    // expected 1400. The literal it is compared with is given its length, because it starts with
    // zero bytes that would otherwise end the string.
    ASSERT_GE(pixels.size(), 24u);
    EXPECT_EQ(pixels.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The width in the header: the picture is 1400 pixels wide.
    EXPECT_EQ(pixels.substr(16, 4), std::string("\0\0\x05\x78", 4));

    const std::string text = readFile(svg);
    expectNoTextsOverlap(text);
    // The gestures are counted from a second replay without a picture, so the number of labels is
    // checked against what the tool prints and not against the drawing itself.
    const ToolRun lines = runTool(replayTool, {"--only", "gestures", recordingOf(GetParam())});
    EXPECT_EQ(labelTexts(text).size(), ofKind(linesOf(lines.out), "gesture").size()) << "a gesture without its label";
}

// A label belongs to the mark it lies nearest: no other gesture's mark lies
// nearer it than its own (two drawn in one place are as near as each
// other).
TEST_P(ExampleTest, EveryLabelLiesNearerItsOwnArrowThanAnyOther) {
    const std::string svg = qxtest::scratchDirectory() + "/" + GetParam() + ".svg";
    const ToolRun run = runTool(replayTool, {"--svg", svg, recordingOf(GetParam())});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = readFile(svg);
    const std::vector<DrawnMark> marks = marksOf(text);
    const std::vector<DrawnLabel> labels = labelsOf(text);
    // Both helpers read the same labels with different patterns. If they disagree, the stricter
    // one passed over a label and the distances below would say nothing about it.
    EXPECT_EQ(labels.size(), labelTexts(text).size()) << "a label the test did not read";
    EXPECT_EQ(marks.size(), labels.size());
    for (const DrawnLabel& label : labels) {
        // Infinity stands for no mark seen yet. A label whose text matches no mark keeps an
        // infinite own distance and fails as soon as another mark exists, while a picture with a
        // single gesture passes because there is no rival. Marks that say exactly the same as the
        // label all count as its own.
        double own = std::numeric_limits<double>::infinity();
        double other = std::numeric_limits<double>::infinity();
        for (const DrawnMark& mark : marks) {
            double& nearest = mark.said == label.said ? own : other;
            nearest = std::min(nearest, labelToMark(label, mark));
        }
        // The walk along a mark is fine to a few hundredths of a pixel.
        EXPECT_LE(own, other + 0.1) << label.said;
    }
}

TEST_P(ExampleTest, LegendGivesTheColourOfEveryPath) {
    const std::string svg = qxtest::scratchDirectory() + "/" + GetParam() + ".svg";
    const ToolRun run = runTool(replayTool, {"--svg", svg, recordingOf(GetParam())});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = readFile(svg);
    std::set<std::string> legend;
    for (const auto& [colour, row] : legendContacts(text)) {
        legend.insert(colour);
    }
    // Compared as sets and in both directions: a path colour without a legend row fails, and so
    // does a legend row for a colour that no path has.
    EXPECT_EQ(legend, pathColours(text));
}

TEST_P(ExampleTest, TwoReplaysPrintTheSameBytes) {
    // Two picture files, so that the second run does not overwrite the first before they are
    // compared. The recording, the options and the scratch directory are otherwise the same for
    // both.
    const std::string first = qxtest::scratchDirectory() + "/" + GetParam() + ".first.svg";
    const std::string second = qxtest::scratchDirectory() + "/" + GetParam() + ".second.svg";
    const ToolRun one = runTool(replayTool, {"--explain", "--summary", "--svg", first, recordingOf(GetParam())});
    const ToolRun two = runTool(replayTool, {"--explain", "--summary", "--svg", second, recordingOf(GetParam())});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(one.out, two.out);
    EXPECT_EQ(readFile(first), readFile(second));
}

// A report runs on the replay's own thread, or on the library's input
// thread with --threaded: what the library did must not depend on which.
TEST_P(ExampleTest, EitherReportThreadPrintsTheSameBytes) {
    // The first round is a plain replay; the second turns on the extra output, where a dependence
    // on timing between threads would have more places to show. Standard error is compared as
    // well, because the summary is printed there.
    for (const std::vector<std::string>& options : {std::vector<std::string>{},
                                                    std::vector<std::string>{"--explain", "--why", "--summary"}}) {
        std::vector<std::string> threaded = options;
        threaded.insert(threaded.begin(), "--threaded");
        std::vector<std::string> own = options;
        own.push_back(recordingOf(GetParam()));
        threaded.push_back(recordingOf(GetParam()));
        const ToolRun one = runTool(replayTool, own);
        const ToolRun two = runTool(replayTool, threaded);
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(two.status, 0) << two.err;
        EXPECT_EQ(one.out, two.out) << "options: " << testing::PrintToString(options);
        EXPECT_EQ(one.err, two.err) << "options: " << testing::PrintToString(options);
    }
}

// The list comes from the directory, so a recording put there runs through all the tests of this
// suite without a change here. It needs its expected output beside it, or the first of those tests
// fails.
INSTANTIATE_TEST_SUITE_P(Examples, ExampleTest, ::testing::ValuesIn(exampleNames()), exampleName);

// The line where two outputs part, for a message that does not print
// megabytes.
std::string firstDifference(const std::string& a, const std::string& b) {
    const auto parted = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const std::size_t at = static_cast<std::size_t>(parted.first - a.begin());
    const std::size_t start = a.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    auto lineAt = [from](const std::string& text) { return text.substr(from, text.find('\n', from) - from); };
    return "line " + std::to_string(std::count(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(from), '\n') + 1) +
           ":\n  " + lineAt(a) + "\n  " + lineAt(b);
}

TEST(ReportThreads, ALongRandomRecordingPrintsTheSameBytesOnEither) {
    std::ostringstream recording;
    // The recording is written once and both runs read the same file, so the comparison depends on
    // nothing but the report thread.
    scenario::writeRandomRecording(100000, 20, recording);
    const std::string path = writeScratchFile("random.jsonl", recording.str());
    const ToolRun own = runTool(replayTool, {path});
    const ToolRun threaded = runTool(replayTool, {"--threaded", path});
    ASSERT_EQ(own.status, 0) << own.err;
    ASSERT_EQ(threaded.status, 0) << threaded.err;
    // Every kind of line is among them, or the comparison proves little.
    for (const char* kind : {"touch", "gesture", "notify", "arrival", "removal"}) {
        // Looks for the text as printed, with "kind" as the first key, and so spares parsing a
        // very long output just to see which kinds occur.
        EXPECT_NE(own.out.find("{\"kind\":\"" + std::string(kind) + "\""), std::string::npos) << kind;
    }
    // EXPECT_TRUE on a comparison, and not EXPECT_EQ, which would print both outputs in full when
    // they differ. The message after it is built just on failure, so firstDifference costs nothing
    // when the outputs agree.
    EXPECT_TRUE(own.out == threaded.out) << firstDifference(own.out, threaded.out);
}

// ------------------------------------------------------------ recordings written here
// A 1920 x 1080 monitor (two stacked, for the second screen) and a
// vendor-0x0EEF panel: full scale 4095, raw 2048 lands on the centre.
std::string header(
    const std::string& extra = "",
    const std::string& digitizers =
        R"([{"id":"panel","vendor":"0x0EEF","product":"0x7200","path":"\\\\?\\HID#VID_0EEF&PID_7200#1"}])",
    const std::string& monitors = R"([{"device":"\\\\.\\DISPLAY1","rect":[0,0,1920,1080],"primary":true}])") {
    return R"({"format":"qxtouch-recording","version":1,"monitors":)" + monitors + R"(,"digitizers":)" + digitizers +
           extra + "}\n";
}

// The second monitor lies straight below the first, from y 1080 to 2160, so the desktop has two
// screens and is still just 1920 wide.
const std::string stackedMonitors = R"([{"device":"\\\\.\\DISPLAY1","rect":[0,0,1920,1080],"primary":true},)"
                                    R"({"device":"\\\\.\\DISPLAY2","rect":[0,1080,1920,2160]}])";

// One 0x0EEF report of one contact: touching or lifted, number, raw x and y.
std::string report(std::uint32_t tick, bool touching, int number, unsigned rawX, unsigned rawY) {
    // Twelve bytes: two fixed ones, the touching flag, the contact number, then x and y with the
    // low byte first, and four zeros. A touch of contact 0 at raw 2048, 2048 reads
    // 010101000008000800000000. The number has to fit one byte and the raw values two; a larger
    // one would print more digits and shift the bytes after it. In the replay's output contact
    // number 0 appears as contact id 1.
    char hex[64];
    std::snprintf(hex, sizeof hex, "0101%02x%02x%02x%02x%02x%02x00000000", touching ? 1 : 0, number, rawX & 0xFF,
                  rawX >> 8, rawY & 0xFF, rawY >> 8);
    return R"({"tick":)" + std::to_string(tick) + R"(,"digitizer":"panel","report":")" + hex + "\"}\n";
}

// A tap at the centre of the first monitor.
std::string tap(std::uint32_t tick = 1000, int number = 0, unsigned rawX = 2048) {
    // A down and an up 20 ticks later at the same point. The replay makes two touch records of it,
    // and a begin and an end of GESTURE_IN_PLACE, which the tests below count on when they give
    // numbers of lines.
    return report(tick, true, number, rawX, 2048) + report(tick + 20, false, number, rawX, 2048);
}

std::string scratchRecording(const std::string& name, const std::string& text) {
    return writeScratchFile(name + ".jsonl", text);
}

// ------------------------------------------------------------ which way dx points
// dx and dy are first minus last, so a stroke to the right has a negative dx:
// the explanation says so in words beside them.
struct DirectionCase {
    const char* what;
    unsigned fromX, fromY, toX, toY;  // raw, full scale 4095 on 1920 x 1080
    // In screen pixels and not raw units. Raw 1024 and 3072 on a scale of 4095 land at 480 and
    // 1440 of 1920, hence the 960 in the table; raw 1024 and 2048 land at 270 and 540 of 1080,
    // hence the 270.
    std::int64_t dx, dy;
    const char* direction;
};
// GoogleTest finds this overload through the namespace of the argument's type, so it has to stay
// in the same namespace as the struct. It makes a failure show the case's text and not the raw
// bytes of the struct. The other case types below have one for the same reason.
void PrintTo(const DirectionCase& c, std::ostream* out) { *out << c.what; }

class DirectionTest : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(DirectionTest, SaysWhichWayDxAndDyPoint) {
    const DirectionCase& c = GetParam();
    // The shortest stroke that moves: a down at one point and an up at another 100 ticks later.
    // Its begin and end are both decided when it ends, from the same two samples, so the loop
    // below expects the same dx, dy and wording on the two of them.
    const std::string recording =
        header() + report(1000, true, 0, c.fromX, c.fromY) + report(1100, false, 0, c.toX, c.toY);
    const ToolRun run =
        runTool(replayTool, {"--explain", "--only", "gestures", scratchRecording("direction", recording)});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> gestures = ofKind(linesOf(run.out), "gesture");
    ASSERT_EQ(gestures.size(), 2u) << run.out;
    for (const json& g : gestures) {
        EXPECT_EQ(g["explain"]["dx"].get<std::int64_t>(), c.dx);
        EXPECT_EQ(g["explain"]["dy"].get<std::int64_t>(), c.dy);
        EXPECT_EQ(g["explain"]["direction"], c.direction);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, DirectionTest,
    ::testing::Values(DirectionCase{"to the right", 1024, 2048, 3072, 2048, -960, 0,
                                    "dx and dy are the first sample minus the last; the stroke moved right 960"},
                      DirectionCase{
                          "left and up", 3072, 2048, 1024, 1024, 960, 270,
                          "dx and dy are the first sample minus the last; the stroke moved left 960 and up 270"},
                      DirectionCase{"down", 2048, 1024, 2048, 2048, 0, -270,
                                    "dx and dy are the first sample minus the last; the stroke moved down 270"},
                      DirectionCase{"in place", 2048, 2048, 2048, 2048, 0, 0,
                                    "dx and dy are the first sample minus the last; the stroke ended where it began"}),
    caseName<DirectionCase>);

// ------------------------------------------------------------ the documents' examples
// A fenced block of a document: its kind (the word after the opening fence,
// "" for none), where it starts, and its lines.
struct FencedBlock {
    std::string document;
    // The line number of the opening fence, counted from 1. The block's line i is therefore at
    // line + 1 + i in the document, which is how the tests report a broken record.
    int line = 0;
    std::string kind;
    std::vector<std::string> lines;
};

// Goes through the document line by line and flips between inside and outside at each fence. A
// fence may be indented with spaces; three backticks after other text on a line do not count. What
// follows the opening fence is taken as the kind unchanged, so a trailing space would make it a
// different kind. A block left open runs on to the end of the document.
std::vector<FencedBlock> fencedBlocks(const std::filesystem::path& document) {
    std::istringstream text(readFile(document.string()));
    std::vector<FencedBlock> blocks;
    std::string line;
    bool inside = false;
    for (int number = 1; std::getline(text, line); ++number) {
        const std::size_t fence = line.find("```");
        if (fence != std::string::npos && line.find_first_not_of(' ') == fence) {
            if (!inside)
                blocks.push_back(FencedBlock{document.filename().string(), number, line.substr(fence + 3), {}});
            inside = !inside;
        } else if (inside) {
            blocks.back().lines.push_back(line);
        }
    }
    return blocks;
}

// README.md and every document of docs/.
std::vector<std::filesystem::path> documents() {
    const std::filesystem::path source(QXTOUCH_SOURCE_DIR);
    std::vector<std::filesystem::path> found{source / "README.md"};
    for (const auto& entry : std::filesystem::directory_iterator(source / "docs")) {
        if (entry.path().extension() == ".md") found.push_back(entry.path());
    }
    // Sorted so that a list of broken records comes out in the same order on each run, whatever
    // order the directory gives.
    std::sort(found.begin(), found.end());
    return found;
}

// Judges a line by its first and last characters and does not parse it. That is the point: a
// record with broken JSON inside is still recognised as one, and then reported, where a parser
// would just pass it over.
bool oneLineRecord(const std::string& line) { return line.size() >= 2 && line.front() == '{' && line.back() == '}'; }

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A "$ qxtouch-replay OPTIONS FILE" block split into the options and what
// it printed.
struct ShownRun {
    // The words between the tool's name and the file, in the order given. They are handed to the
    // tool as they stand.
    std::vector<std::string> options;
    std::string file;
    std::string output;
};

// Takes "$ qxtouch-replay --only gestures a.jsonl" apart into the options --only and gestures and
// the file a.jsonl. The first two words are dropped, the last is the file, and the remaining lines
// of the block are the output with their newlines put back. Words are split at spaces, with no
// regard for quotes. The block must have a first line with at least one word after the tool's
// name, as back() is called on the list.
ShownRun shownRun(const FencedBlock& block) {
    ShownRun run;
    std::istringstream command(block.lines.front());
    std::string word;
    command >> word >> word;  // "$ qxtouch-replay"
    while (command >> word) run.options.push_back(word);
    run.file = run.options.back();
    run.options.pop_back();
    for (std::size_t i = 1; i < block.lines.size(); ++i) run.output += block.lines[i] + "\n";
    return run;
}

// docs/recording-format.md shows recordings written by hand, each followed by
// what the replay prints for it: a ```jsonl block with the recording, then a
// ```console block of "$ qxtouch-replay OPTIONS FILE" and the output.
struct WorkedExample {
    std::string recording;
    ShownRun run;
};

// Pairs each recording with the next console block. Blocks in between that are neither are passed
// over, and so is a console block that follows no recording. If a recording's output block went
// missing, its expected output would stay empty and the replay test would fail on it.
std::vector<WorkedExample> workedExamples() {
    std::vector<WorkedExample> found;
    bool awaitingOutput = false;
    for (const FencedBlock& block : fencedBlocks(QXTOUCH_RECORDING_FORMAT)) {
        const std::string text = joined(block.lines);
        if (block.kind == "jsonl" && text.find("\"qxtouch-recording\"") != std::string::npos) {
            found.push_back(WorkedExample{text, {}});
            awaitingOutput = true;
        } else if (block.kind == "console" && awaitingOutput) {
            found.back().run = shownRun(block);
            awaitingOutput = false;
        }
    }
    return found;
}

TEST(RecordingFormatDocument, EachWorkedExampleReplaysToTheOutputShown) {
    const std::vector<WorkedExample> worked = workedExamples();
    // Fixed at the number the document holds, so that a change to its fences cannot quietly take
    // an example out of the test. Adding a worked example there means raising this number.
    ASSERT_EQ(worked.size(), 3u) << "a worked example lost its recording or its output";
    for (const WorkedExample& example : worked) {
        SCOPED_TRACE(example.recording);
        std::vector<std::string> arguments = example.run.options;
        // The file name shown in the document is replaced by a scratch file with the recording's
        // text, and the options are used as shown. The output must then match to the byte.
        arguments.push_back(scratchRecording("worked", example.recording));
        const ToolRun run = runTool(replayTool, arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, example.run.output);
    }
}

// The README's example is what scripts/build.sh runs: the replay of an
// example recording, shown with what it prints.
TEST(ReadmeDocument, TheExampleReplaysToTheOutputShown) {
    std::vector<ShownRun> shown;
    for (const FencedBlock& block : fencedBlocks(std::filesystem::path(QXTOUCH_SOURCE_DIR) / "README.md")) {
        if (!block.lines.empty() && block.lines.front().rfind("$ qxtouch-replay ", 0) == 0)
            shown.push_back(shownRun(block));
    }
    ASSERT_EQ(shown.size(), 1u) << "the README's replay example lost its command line";
    std::vector<std::string> arguments;
    for (const std::string& option : shown[0].options) {
        // The picture goes to a scratch file, not into the source tree.
        arguments.push_back(option.rfind("build/", 0) == 0 ? qxtest::scratchDirectory() + "/readme.svg" : option);
    }
    arguments.push_back(std::string(QXTOUCH_SOURCE_DIR) + "/" + shown[0].file);
    const ToolRun run = runTool(replayTool, arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    // Standard output, without the line on standard error that ends the block.
    EXPECT_EQ(run.out, shown[0].output.substr(0, shown[0].output.rfind("qxtouch-replay: picture in")));
}

// A reader pastes a record shown in the documents into a parser or a
// recording: every line of a fenced block that is one object on its own
// line (a recording's line, a line the replay prints) must be JSON as
// written, its backslashes escaped as the tools write them.
TEST(Documents, EveryOneLineRecordShownIsJson) {
    std::vector<std::string> broken;
    std::size_t checked = 0;
    for (const std::filesystem::path& document : documents()) {
        for (const FencedBlock& block : fencedBlocks(document)) {
            for (std::size_t i = 0; i < block.lines.size(); ++i) {
                if (!oneLineRecord(block.lines[i])) continue;
                ++checked;
                // accept answers yes or no and does not throw, so the loop goes on and one run
                // lists all the broken records, each with its document and line.
                if (!json::accept(block.lines[i]))
                    broken.push_back(block.document + ":" + std::to_string(block.line + 1 + static_cast<int>(i)));
            }
        }
    }
    EXPECT_EQ(broken, std::vector<std::string>{});
    // If nothing was recognised as a record, the list above would be empty and the test would pass
    // on no evidence.
    EXPECT_NE(checked, 0u) << "no record found in the documents: the fences changed";
}

// A JSON block that is not one record a line shows one record, or one key of
// one, spread over several lines for the reader; "..." stands for array
// elements left out. Joined, it is JSON too.
TEST(Documents, EveryRecordSpreadOverLinesIsJson) {
    std::vector<std::string> broken;
    std::size_t checked = 0;
    for (const std::filesystem::path& document : documents()) {
        for (const FencedBlock& block : fencedBlocks(document)) {
            // Picks the blocks that the previous test does not cover in full: those marked as JSON
            // with at least one line that is not a record by itself. An empty block is skipped
            // too, as all_of is true for no lines.
            if ((block.kind != "json" && block.kind != "jsonl") ||
                std::all_of(block.lines.begin(), block.lines.end(), oneLineRecord))
                continue;
            ++checked;
            std::string text;
            for (const std::string& line : block.lines) text += line;
            // The lines were joined without anything between them, so an ellipsis on a line of its
            // own now stands between two commas: "[1,2],...,[3,4]" becomes "[1,2],[3,4]". It is
            // found just in that form; one that is indented, or that comes last in its array,
            // would stay and make the text fail as JSON.
            text = std::regex_replace(text, std::regex(R"(,\.\.\.,)"), ",");
            if (text.front() == '"') text = "{" + text + "}";  // one key and its value
            if (!json::accept(text)) broken.push_back(block.document + ":" + std::to_string(block.line));
        }
    }
    EXPECT_EQ(broken, std::vector<std::string>{});
    // Three blocks are expected, so that one turned into another format, or marked with another
    // kind, is noticed and does not simply drop out of the check.
    EXPECT_EQ(checked, 3u) << "the desktop, the configuration and the explain object are no longer shown spread";
}

// The format's lines as docs/recording-format.md shows them, the desktop
// joined into its one line, are read by the reader: the desktop, a report,
// the removal and the arrivals after it, and the configuration's keys in a
// desktop of their own.
TEST(RecordingFormatDocument, EveryLineShownIsReadByTheReader) {
    std::string desktop;
    std::string lines;
    std::string configuration;
    for (const FencedBlock& block : fencedBlocks(QXTOUCH_RECORDING_FORMAT)) {
        if (block.kind != "json") continue;
        // Joins the block to one text to see what it begins with, and sorts it into one of three
        // places. The desktop and the configuration are kept in joined form, because the reader
        // takes one record a line; the remaining blocks already hold one record a line and keep
        // their line breaks.
        std::string text;
        for (const std::string& line : block.lines) text += line;
        if (text.rfind("{\"format\":\"qxtouch-recording\"", 0) == 0) {
            desktop = text;
        } else if (text.rfind("\"configuration\":", 0) == 0) {
            configuration = text;
        } else {
            lines += joined(block.lines);
        }
    }
    ASSERT_NE(desktop, "");
    ASSERT_NE(configuration, "");
    ASSERT_NE(lines.find("\"arrival\""), std::string::npos);
    const ToolRun shown = runTool(replayTool, {scratchRecording("shown", desktop + "\n" + lines)});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(ofKind(linesOf(shown.out), "arrival").size(), 2u) << shown.out;
    // What the document shows of the configuration is one key with its value, without braces. It
    // is pasted in as the last key of a small desktop with one monitor and no digitizers, which
    // makes it a whole recording by itself.
    const ToolRun configured = runTool(
        replayTool,
        {scratchRecording(
            "configured",
            R"({"format":"qxtouch-recording","version":1,"monitors":[{"device":"\\\\.\\DISPLAY1","rect":[0,0,1920,1080],"primary":true}],"digitizers":[],)" +
                configuration + "}\n")});
    EXPECT_EQ(configured.status, 0) << configured.err;
}

// A customer's capture holds the configuration of the machine it was made
// on, and the replay applies it: the panel is where the customer put it,
// mirrored as the customer calibrated it, and the devices line says so.
TEST(RecordedConfiguration, PlacesThePanelAsOnTheMachineItWasCapturedOn) {
    // An ordinary string literal, so a backslash is escaped twice, once for JSON and once for C++:
    // four signs here stand for one in the value. The key is given as Digitizers\panel, while the
    // devices line names it in full, below HKEY_CURRENT_USER\Software\qxtouch.
    const std::string recording =
        "{\"format\":\"qxtouch-recording\",\"version\":1,\"monitors\":[{\"device\":\"\\\\\\\\.\\\\DISPLAY1\",\"rect\":[0,0,1920,1080],\"primary\":true},{\"device\":\"\\\\\\\\.\\\\DISPLAY2\",\"rect\":[1920,0,3840,1080]}],\"digitizers\":[{\"id\":\"panel\",\"vendor\":\"0x0EEF\",\"product\":\"0x7200\",\"path\":\"\\\\\\\\?\\\\HID#VID_0EEF&PID_7200#1\"}],\"configuration\":[{\"root\":\"HKEY_CURRENT_USER\",\"key\":\"Digitizers\\\\panel\",\"values\":[{\"name\":\"Match\",\"type\":\"REG_SZ\",\"data\":\"VID_0EEF&PID_7200\"},{\"name\":\"Monitor\",\"type\":\"REG_SZ\",\"data\":\"\\\\\\\\.\\\\DISPLAY2\"},{\"name\":\"Calibration\",\"type\":\"REG_SZ\",\"data\":\"-1 0 1 0 1 0\"}]}]}\n"
        "{\"tick\":1000,\"digitizer\":\"panel\",\"report\":\"048b00300040\"}\n"
        "{\"tick\":1020,\"digitizer\":\"panel\",\"report\":\"048800300040\"}\n";
    const ToolRun run = runTool(replayTool, {"--only", "touches", scratchRecording("configured", recording)});
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole output is compared as text, so this also fixes the order of the keys. The down
    // goes to the window on the second monitor alone, with x counted from that window's left edge.
    // The up goes to both windows, which is why three touch lines follow the devices line.
    EXPECT_EQ(run.out,
              "{\"kind\":\"devices\",\"digitizers\":[{\"id\":\"panel\",\"vendor\":\"0x0EEF\",\"product\":\"0x7200\","
              "\"family\":\"0EEF\",\"monitor\":\"\\\\\\\\.\\\\DISPLAY2\",\"monitorRect\":[1920,0,3840,1080],"
              "\"orientation\":0,\"primary\":false,\"reason\":\"configuration "
              "HKEY_CURRENT_USER\\\\Software\\\\qxtouch\\\\Digitizers\\\\panel gives the monitor \\\\\\\\.\\\\DISPLAY2 "
              "(the monitor at 1920, 0); calibration -1 0 1 0 1 0 from the "
              "configuration\",\"source\":\"configuration\",\"entries\":[\"HKEY_CURRENT_"
              "USER\\\\Software\\\\qxtouch\\\\Digitizers\\\\panel\"],\"calibrated\":true}]}\n"
              "{\"kind\":\"touch\",\"report\":0,\"tick\":1000,\"window\":\"monitor2\",\"device\":\"panel\","
              "\"contactId\":3,\"state\":\"down\",\"stateValue\":1,\"x\":1199,\"y\":540}\n"
              "{\"kind\":\"touch\",\"report\":1,\"tick\":1020,\"window\":\"monitor1\",\"device\":\"panel\","
              "\"contactId\":3,\"state\":\"up\",\"stateValue\":4,\"x\":1920,\"y\":540}\n"
              "{\"kind\":\"touch\",\"report\":1,\"tick\":1020,\"window\":\"monitor2\",\"device\":\"panel\","
              "\"contactId\":3,\"state\":\"up\",\"stateValue\":4,\"x\":1199,\"y\":540}\n");
}

// ------------------------------------------------------------ bad input
struct BadInputCase {
    const char* what;
    std::string text;
    // A part of the message and not the whole of it, since the rest contains the path of the
    // scratch file.
    std::string message;  // on standard error
};
void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.what; }

class BadInputTest : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInputTest, NamesTheLineAndFieldAndExitsWithTwo) {
    const BadInputCase& c = GetParam();
    const std::string path = scratchRecording("bad", c.text);
    const ToolRun run = runTool(replayTool, {path});
    // Status 2 stands for input the tool cannot use, here and in the tests for a missing file and
    // an unknown kind.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Refused, BadInputTest,
    ::testing::Values(
        BadInputCase{"not a recording", "{\"hello\":1}\n", "line 1, field \"format\": not a qxtouch recording"},
        BadInputCase{"not JSON at all", "hello\n",
                     "line 1: not a qxtouch recording: not JSON (error at byte 1: syntax error while parsing value - "
                     "invalid literal)"},
        BadInputCase{"unknown version",
                     R"({"format":"qxtouch-recording","version":2,"monitors":[],"digitizers":[]})"
                     "\n",
                     "line 1, field \"version\": unknown version 2"},
        BadInputCase{"report of an unknown digitizer",
                     header() + R"({"tick":1,"digitizer":"pen","report":"00"})" + "\n",
                     "line 2, field \"digitizer\": unknown digitizer \"pen\""},
        BadInputCase{"odd-length hex", header() + tap() + R"({"tick":1,"digitizer":"panel","report":"010"})" + "\n",
                     "line 4, field \"report\": odd number of hex digits"},
        BadInputCase{"right left of left", header("", "[]", R"([{"device":"\\\\.\\DISPLAY1","rect":[0,0,-5,1080]}])"),
                     "line 1, field \"monitors[0].rect\": right is less than left"}),
    caseName<BadInputCase>);

TEST(ReplayInput, MissingFileIsBadInput) {
    const ToolRun run = runTool(replayTool, {qxtest::scratchDirectory() + "/no-such-recording.jsonl"});
    EXPECT_EQ(run.status, 2);
    // The reason from the system is part of the message, and nothing has been printed on standard
    // output by then, not even the devices line.
    EXPECT_NE(run.err.find("cannot open"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no-such-recording.jsonl: No such file or directory"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// A capture that ends in the middle of a line: the machine lost power, the
// program was killed, the disk was full. Only a last line without its newline
// can be cut off; a broken line with lines after it is bad input.
struct CutOffCase {
    const char* what;
    std::string text;
    // 0 where the replay goes on with what it has, and 2 where the input is refused.
    int status;
    std::vector<std::string> states;  // of the touch lines, in order
    std::string message;              // standard error, after "qxtouch-replay: FILE: "
};
void PrintTo(const CutOffCase& c, std::ostream* out) { *out << c.what; }

// Takes a copy and drops its last character without looking at it, so it is meant for lines that
// end in a newline, as those made by report() do.
std::string withoutNewline(std::string line) {
    line.pop_back();
    return line;
}

class CutOffTest : public ::testing::TestWithParam<CutOffCase> {};

TEST_P(CutOffTest, ReplaysEveryWholeLineBeforeALastLineCutOff) {
    const CutOffCase& c = GetParam();
    const std::string path = scratchRecording("cut", c.text);
    const ToolRun run = runTool(replayTool, {"--only", "touches", path});
    EXPECT_EQ(run.status, c.status);
    // The whole of standard error is compared, the path included. An empty message means that the
    // tool must print nothing there: a line that is complete apart from its newline is no reason
    // for a warning.
    EXPECT_EQ(run.err, c.message.empty() ? "" : "qxtouch-replay: " + path + ": " + c.message + "\n");
    std::vector<std::string> states;
    for (const json& touch : ofKind(linesOf(run.out), "touch")) states.push_back(touch["state"]);
    EXPECT_EQ(states, c.states) << run.out;
}

// Two cuts are made by length. 60 characters end inside the header, so there is no desktop and the
// status is 2. 52 characters of a report line are 43 up to the opening quote of the hex and then 9
// of its 24 digits. In the last case the broken line is followed by another, so it is refused, but
// the down before it has been printed already: lines are replayed as they are read, not after the
// whole file is checked.
INSTANTIATE_TEST_SUITE_P(Captures, CutOffTest,
                         ::testing::Values(
                             // No desktop, nothing to replay on.
                             CutOffCase{
                                 "in the header line",
                                 header().substr(0, 60),
                                 2,
                                 {},
                                 "line 1: truncated: the last line ends without a newline and is not complete JSON"},
                             CutOffCase{"inside a report line",
                                        header() + tap() + R"({"tick":2000,"digitizer":"panel","rep)",
                                        0,
                                        {"down", "up"},
                                        "line 4 is cut off (the recording ends inside it, without a newline); "
                                        "the reports before it were replayed"},
                             CutOffCase{"inside the hex of a report",
                                        header() + tap() + report(2000, true, 0, 2048, 2048).substr(0, 52),
                                        0,
                                        {"down", "up"},
                                        "line 4 is cut off (the recording ends inside it, without a newline); "
                                        "the reports before it were replayed"},
                             // Whole JSON: the line was written in full, only its newline is missing.
                             CutOffCase{"right after a whole line",
                                        header() + tap() + withoutNewline(report(2000, true, 0, 2048, 2048)),
                                        0,
                                        {"down", "up", "down"},
                                        ""},
                             CutOffCase{"between the CR and the LF of a whole line",
                                        header() + tap() + withoutNewline(report(2000, true, 0, 2048, 2048)) + "\r",
                                        0,
                                        {"down", "up", "down"},
                                        ""},
                             CutOffCase{"a broken line before others",
                                        header() + report(1000, true, 0, 2048, 2048) + R"({"tick":1010,"digi)" + "\n" +
                                            report(1020, false, 0, 2048, 2048),
                                        2,
                                        {"down"},
                                        "line 3: not JSON (error at byte 19: syntax error while parsing object "
                                        "key - invalid string: missing closing quote)"}),
                         caseName<CutOffCase>);

TEST(ReplayInput, StandardInputIsReadForDash) {
    const std::string path = scratchRecording("piped", header() + tap());
    // The dash stands where the file name would be, and the recording's path goes to runTool apart
    // from the arguments, as the file to use for standard input.
    const ToolRun run = runTool(replayTool, {"--only", "touches", "-"}, path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ofKind(linesOf(run.out), "touch").size(), 2u);
}

TEST(ReplayInput, UnknownKindForOnlyIsBadInput) {
    const std::string path = scratchRecording("only", header() + tap());
    const ToolRun run = runTool(replayTool, {"--only", "taps", path});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
}

// ------------------------------------------------------- devices that come and go
TEST(ReplayDeviceChanges, AnUnplugEndsTheStrokeAndAnArrivalIsPlaced) {
    // The contact is still down when its digitizer is removed, and no up is ever recorded for it.
    // The arrival of "lower" describes a new digitizer in full, while "panel" comes back by its id
    // alone, as the header has described it already. The last report then shows that the panel
    // works again after its return.
    const std::string recording =
        header() + report(1000, true, 0, 2048, 2048) +
        R"({"tick":1500,"removal":"panel"})"
        "\n" +
        R"({"tick":2000,"arrival":{"id":"lower","vendor":"0x0596","product":"0x0504","path":"x"}})"
        "\n" +
        R"({"tick":2500,"arrival":"panel"})"
        "\n" +
        report(3000, true, 0, 2048, 2048);
    const ToolRun run = runTool(replayTool, {"--only", "touches,gestures", scratchRecording("unplug", recording)});
    ASSERT_EQ(run.status, 0) << run.err;
    // Drops the devices line, which comes first. Arrival and removal lines stay in the comparison:
    // they are printed although --only names just touches and gestures.
    const std::string out = run.out.substr(run.out.find('\n') + 1);
    // The removal takes a report number of its own, and under that number the library sends the up
    // and the stroke's begin and end, at the last known point. Contact id 1 is free again
    // afterwards. The 0x0596 digitizer would go to the second screen, but the desktop has one
    // monitor, so it lands on the monitor at 0, 0.
    EXPECT_EQ(
        out,
        R"x({"kind":"touch","report":0,"tick":1000,"window":"monitor1","device":"panel","contactId":1,"state":"down","stateValue":1,"x":960,"y":540})x"
        "\n"
        R"x({"kind":"removal","report":1,"tick":1500,"id":"panel"})x"
        "\n"
        R"x({"kind":"touch","report":1,"tick":1500,"window":"monitor1","device":"panel","contactId":1,"state":"up","stateValue":4,"x":960,"y":540})x"
        "\n"
        R"x({"kind":"gesture","report":1,"tick":1500,"window":"monitor1","contactId":1,"phase":"begin","phaseValue":1,"code":"GESTURE_IN_PLACE","codeValue":1,"speed":0.0,"x":960,"y":540})x"
        "\n"
        R"x({"kind":"gesture","report":1,"tick":1500,"window":"monitor1","contactId":1,"phase":"end","phaseValue":4,"code":"GESTURE_IN_PLACE","codeValue":1,"speed":0.0,"x":960,"y":540})x"
        "\n"
        R"x({"kind":"arrival","report":2,"tick":2000,"id":"lower","digitizer":{"id":"lower","vendor":"0x0596","product":"0x0504","family":"0596","monitor":"\\\\.\\DISPLAY1","monitorRect":[0,0,1920,1080],"orientation":0,"primary":true,"reason":"vendor 0x0596 product 0x0504: second screen (the monitor at 0, 0)","source":"familyRule","entries":[],"calibrated":false}})x"
        "\n"
        R"x({"kind":"arrival","report":3,"tick":2500,"id":"panel","digitizer":{"id":"panel","vendor":"0x0EEF","product":"0x7200","family":"0EEF","monitor":"\\\\.\\DISPLAY1","monitorRect":[0,0,1920,1080],"orientation":0,"primary":true,"reason":"no registry value names this device: first screen (the monitor at 0, 0)","source":"familyRule","entries":[],"calibrated":false}})x"
        "\n"
        R"x({"kind":"touch","report":4,"tick":3000,"window":"monitor1","device":"panel","contactId":1,"state":"down","stateValue":1,"x":960,"y":540})x"
        "\n");
}

// ------------------------------------------------------------ the devices line
struct DevicesCase {
    const char* what;
    std::string recording;
    // Compared as JSON and as a whole: an additional or missing key fails the case just as a wrong
    // value does, while the order of the keys does not matter.
    json digitizers;  // the devices line's list
};
void PrintTo(const DevicesCase& c, std::ostream* out) { *out << c.what; }

class DevicesLineTest : public ::testing::TestWithParam<DevicesCase> {};

TEST_P(DevicesLineTest, TellsWhereTheLibraryPutEachDigitizerAndWhy) {
    const DevicesCase& c = GetParam();
    const ToolRun run = runTool(replayTool, {scratchRecording("devices", c.recording)});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> lines = linesOf(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0]["kind"], "devices");
    EXPECT_EQ(lines[0]["digitizers"], c.digitizers) << lines[0].dump();
}

const char* const display2Placement = R"({"monitor":"\\\\.\\DISPLAY2","monitorRect":[0,1080,1920,2160],)"
                                      R"("orientation":0,"primary":false})";

// A digitizer of the devices line: who it is, where it went, why and by
// which source, the configuration's entries that apply and whether one
// calibrates it.
json placed(json identity, const char* placement, const std::string& reason, const char* source,
            json entries = json::array(), bool calibrated = false) {
    // Lays the placement's four keys over the identity and then adds the rest. `entries` has to be
    // an empty array and not a default-made json, which would be null and not equal to the [] that
    // the tool prints. The device path in the recording is not part of the line, so no case lists
    // it.
    json entry = identity;
    entry.update(json::parse(placement));
    entry["reason"] = reason;
    entry["source"] = source;
    entry["entries"] = std::move(entries);
    entry["calibrated"] = calibrated;
    return entry;
}

const char* const display1Placement = R"({"monitor":"\\\\.\\DISPLAY1","monitorRect":[0,0,1920,1080],)"
                                      R"("orientation":0,"primary":true})";
// What the line shows for a digitizer without a monitor, whether its vendor is not placed at all
// or the desktop has no monitor: an empty name and a rectangle of zeros.
const char* const noPlacement = R"({"monitor":"","monitorRect":[0,0,0,0],"orientation":0,"primary":false})";

// The cases follow the sources in turn: the family rule, a value in the pen mapping, then the
// configuration. A registry name matches the device path whatever the case of its letters, but
// 7201 does not match 7200. A monitor that was asked for and is not there leaves the digitizer
// where the other rules put it, with the reason saying so. Inner braces of pairs become JSON
// objects, and json::array keeps the outer list an array even with one element.
INSTANTIATE_TEST_SUITE_P(
    Placements, DevicesLineTest,
    ::testing::Values(
        DevicesCase{
            "0596 product 0504 on the second screen",
            header("", R"([{"id":"lower","vendor":"0x0596","product":"0x0504"}])", stackedMonitors),
            json::array({placed(
                {{"id", "lower"}, {"vendor", "0x0596"}, {"product", "0x0504"}, {"family", "0596"}}, display2Placement,
                "vendor 0x0596 product 0x0504: second screen (the monitor at 0, 1080)", "familyRule")})},
        DevicesCase{
            "0596 of another product on the first",
            header("", R"([{"id":"upper","vendor":"0x0596","product":"0x0500"}])", stackedMonitors),
            json::array({placed({{"id", "upper"}, {"vendor", "0x0596"}, {"product", "0x0500"}, {"family", "0596"}},
                                display1Placement, "vendor 0x0596 product 0x0500: first screen (the monitor at 0, 0)",
                                "familyRule")})},
        DevicesCase{
            "0EEF named by a registry value",
            header(R"(,"penMapping":[{"name":"10-other"},{"name":"20-\\\\?\\hid#vid_0eef&pid_7200#1"}])",
                   R"([{"id":"panel","vendor":"0x0EEF","product":"0x7200","path":"\\\\?\\HID#VID_0EEF&PID_7200#1"}])",
                   stackedMonitors),
            json::array({placed({{"id", "panel"}, {"vendor", "0x0EEF"}, {"product", "0x7200"}, {"family", "0EEF"}},
                                display2Placement,
                                "registry value \"20-\\\\?\\hid#vid_0eef&pid_7200#1\" names this device: "
                                "second screen (the monitor at 0, 1080)",
                                "familyRule")})},
        DevicesCase{
            "0EEF whose registry value gives a monitor beside the primary",
            header(R"(,"penMapping":[{"name":"20-\\\\?\\hid#vid_0eef&pid_7200#1","data":"\\\\.\\DISPLAY2"}])",
                   R"([{"id":"panel","vendor":"0x0EEF","product":"0x7200","path":"\\\\?\\HID#VID_0EEF&PID_7200#1"}])",
                   R"([{"device":"\\\\.\\DISPLAY1","rect":[0,0,1920,1080],"primary":true},)"
                   R"({"device":"\\\\.\\DISPLAY2","rect":[1920,0,3840,1080]}])"),
            json::array({placed({{"id", "panel"}, {"vendor", "0x0EEF"}, {"product", "0x7200"}, {"family", "0EEF"}},
                                R"({"monitor":"\\\\.\\DISPLAY2","monitorRect":[1920,0,3840,1080],)"
                                R"("orientation":0,"primary":false})",
                                "registry value \"20-\\\\?\\hid#vid_0eef&pid_7200#1\" names this device: "
                                "the monitor it gives, \\\\.\\DISPLAY2 (the monitor at 1920, 0)",
                                "penSettings")})},
        DevicesCase{
            "0EEF whose registry value gives a monitor that is not there",
            header(R"(,"penMapping":[{"name":"20-\\\\?\\hid#vid_0eef&pid_7200#1","data":"\\\\.\\DISPLAY3"}])",
                   R"([{"id":"panel","vendor":"0x0EEF","product":"0x7200","path":"\\\\?\\HID#VID_0EEF&PID_7200#1"}])",
                   stackedMonitors),
            json::array({placed({{"id", "panel"}, {"vendor", "0x0EEF"}, {"product", "0x7200"}, {"family", "0EEF"}},
                                display2Placement,
                                "registry value \"20-\\\\?\\hid#vid_0eef&pid_7200#1\" names this device, but the "
                                "monitor it gives, \"\\\\.\\DISPLAY3\", was not found: second screen (the monitor "
                                "at 0, 1080)",
                                "familyRule")})},
        DevicesCase{
            "0EEF that no registry value names",
            header(R"(,"penMapping":[{"name":"20-\\\\?\\HID#VID_0EEF&PID_7201#1"}])",
                   R"([{"id":"panel","vendor":"0x0EEF","product":"0x7200","path":"\\\\?\\HID#VID_0EEF&PID_7200#1"}])",
                   stackedMonitors),
            json::array({placed(
                {{"id", "panel"}, {"vendor", "0x0EEF"}, {"product", "0x7200"}, {"family", "0EEF"}}, display1Placement,
                "no registry value names this device: first screen (the monitor at 0, 0)", "familyRule")})},
        DevicesCase{
            "a configured monitor that is not there and a calibration of five numbers",
            header(R"(,"configuration":[{"root":"HKEY_CURRENT_USER","key":"Digitizers\\panel","values":[)"
                   R"({"name":"Match","type":"REG_SZ","data":"VID_0EEF&PID_7200"},)"
                   R"({"name":"Monitor","type":"REG_SZ","data":"\\\\.\\DISPLAY9"},)"
                   R"({"name":"Calibration","type":"REG_SZ","data":"1 0 0 0 1"}]}])",
                   R"([{"id":"panel","vendor":"0x0EEF","product":"0x7200","path":"\\\\?\\HID#VID_0EEF&PID_7200#1"}])",
                   stackedMonitors),
            json::array({placed({{"id", "panel"}, {"vendor", "0x0EEF"}, {"product", "0x7200"}, {"family", "0EEF"}},
                                display1Placement,
                                "no registry value names this device: first screen (the monitor at 0, 0); "
                                "configuration HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\panel applies "
                                "to this device; passed over "
                                "HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\panel\\Calibration = \"1 0 0 0 "
                                "1\" (not six numbers); passed over "
                                "HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\panel\\Monitor = "
                                "\"\\\\.\\DISPLAY9\" (no monitor of that name)",
                                "familyRule", {"HKEY_CURRENT_USER\\Software\\qxtouch\\Digitizers\\panel"})})},
        DevicesCase{
            "entries that apply to none of the touch screens",
            header(R"(,"configuration":[{"root":"HKEY_CURRENT_USER","key":"Digitizers\\other","values":[)"
                   R"({"name":"Match","type":"REG_SZ","data":"VID_0596"}]},)"
                   R"({"root":"HKEY_LOCAL_MACHINE","key":"Digitizers\\typo","values":[)"
                   R"({"name":"Match","type":"REG_SZ","data":"VID_0EEF&PID_7201"},)"
                   R"({"name":"Monitor","type":"REG_SZ","data":"\\\\.\\DISPLAY2"}]}])",
                   R"([{"id":"panel","vendor":"0x0EEF","product":"0x7200","path":"\\\\?\\HID#VID_0EEF&PID_7200#1"}])",
                   stackedMonitors),
            json::array({placed({{"id", "panel"}, {"vendor", "0x0EEF"}, {"product", "0x7200"}, {"family", "0EEF"}},
                                display1Placement,
                                "no registry value names this device: first screen (the monitor at 0, 0); no "
                                "configuration entry applies to this device; the entries' Match: \"VID_0596\", "
                                "\"VID_0EEF&PID_7201\"",
                                "familyRule")})},
        DevicesCase{
            "a touch screen of another vendor is known but not placed",
            header("", R"([{"id":"foreign","vendor":"0x1234","product":"0x0001"}])"),
            json::array({placed({{"id", "foreign"}, {"vendor", "0x1234"}, {"product", "0x0001"}, {"family", "none"}},
                                noPlacement, "not placed: another vendor", "none")})},
        DevicesCase{
            "no monitor to place on", header("", R"([{"id":"panel","vendor":"0x0596","product":"0x0500"}])", "[]"),
            json::array({placed({{"id", "panel"}, {"vendor", "0x0596"}, {"product", "0x0500"}, {"family", "0596"}},
                                noPlacement, "vendor 0x0596 product 0x0500: first screen, but no monitor was found",
                                "familyRule")})},
        DevicesCase{
            "a keyboard and a pen collection are left out",
            header("", R"([{"id":"keys","type":1},{"id":"pen","usage":2,"vendor":"0x0596"},)"
                       R"({"id":"panel","vendor":"0x0596","product":"0x0500"}])"),
            json::array({placed({{"id", "panel"}, {"vendor", "0x0596"}, {"product", "0x0500"}, {"family", "0596"}},
                                display1Placement, "vendor 0x0596 product 0x0500: first screen (the monitor at 0, 0)",
                                "familyRule")})}),
    caseName<DevicesCase>);

// ------------------------------------------------------------ --only
struct OnlyCase {
    const char* what;
    std::vector<std::string> options;
    // A set, so how often a kind occurs and in what order is left open; what counts is that the
    // kinds asked for are all there and no other is.
    std::set<std::string> kinds;  // of the lines after the devices line
};
void PrintTo(const OnlyCase& c, std::ostream* out) { *out << c.what; }

class OnlyTest : public ::testing::TestWithParam<OnlyCase> {};

TEST_P(OnlyTest, PrintsOnlyTheKindsAskedFor) {
    const OnlyCase& c = GetParam();
    std::vector<std::string> arguments = c.options;
    // A tap is enough to give lines of all three kinds when nothing is filtered, as the first case
    // of the table shows.
    arguments.push_back(scratchRecording("only", header() + tap()));
    const ToolRun run = runTool(replayTool, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> lines = linesOf(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0]["kind"], "devices");
    std::set<std::string> kinds;
    // Starts at 1, because the devices line is printed whatever --only asks for; the check above
    // has already made sure that it is the first.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        kinds.insert(lines[i]["kind"].get<std::string>());
    }
    EXPECT_EQ(kinds, c.kinds);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OnlyTest,
    ::testing::Values(
        OnlyCase{"Everything", {}, {"touch", "gesture", "notify"}},
        OnlyCase{"Gestures", {"--only", "gestures"}, {"gesture"}},
        OnlyCase{"TouchesAndNotificationsRepeated", {"--only", "touches", "--only", "notify"}, {"touch", "notify"}},
        OnlyCase{"TouchesAndGesturesInOne", {"--only", "touches,gestures"}, {"touch", "gesture"}}),
    caseName<OnlyCase>);

// ------------------------------------------------------------ the picture
struct PictureCase {
    const char* what;
    std::string recording;
    // The number of strokes the recording holds, counted by contact and not by window: a stroke
    // that two windows hear about is still one path.
    std::size_t paths;
};
void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.what; }

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, DrawsOnePathPerStroke) {
    const PictureCase& c = GetParam();
    const std::string svg = qxtest::scratchDirectory() + "/picture.svg";
    const ToolRun run = runTool(replayTool, {"--svg", svg, scratchRecording("picture", c.recording)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(wellFormedXml(svg));
    const std::string text = readFile(svg);
    EXPECT_EQ(pathElements(text), c.paths);
    // The namespace is what makes a viewer treat the file as a picture; without it the file would
    // still be well-formed XML and pass the check above.
    EXPECT_NE(text.find("xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    expectNoTextsOverlap(text);
}

// Two windows with a gap between 800 and 900 that belongs to neither. A tap at raw x 3000 lands at
// about 1406, inside the one for gestures, while the one for touches hears of it just by the up.
const std::string touchWindowLeft = R"(,"windows":[{"name":"list","rect":[0,0,800,1080],"touches":true},)"
                                    R"({"name":"canvas","rect":[900,0,1920,1080],"gestures":true}])";

// Covers the ways in which a stroke can be incomplete or oddly placed: no report at all, no lift,
// contacts that overlap in time, a window that sees just gestures, names with signs that XML
// reserves, and a monitor at negative coordinates. In the case of the two contacts the reports of
// both are interleaved, so paths have to be kept apart by contact and not by order.
INSTANTIATE_TEST_SUITE_P(
    Strokes, PictureTest,
    ::testing::Values(
        PictureCase{"NoReports", header(), 0}, PictureCase{"OneTap", header() + tap(), 1},
        PictureCase{"TwoTaps", header() + tap(1000) + tap(2000), 2},
        PictureCase{"TwoContactsAtOnce",
                    header() + report(1000, true, 0, 1000, 2048) + report(1010, true, 1, 3000, 2048) +
                        report(1020, false, 0, 1000, 2048) + report(1030, false, 1, 3000, 2048),
                    2},
        PictureCase{"NeverLifted", header() + report(1000, true, 0, 2048, 2048) + report(1010, true, 0, 2100, 2048), 1},
        // Drawn from the gesture window's track: no touch window saw it.
        PictureCase{"OnlyAGestureWindowSawIt",
                    header(R"(,"windows":[{"name":"g","rect":[0,0,1920,1080],"gestures":true}])") + tap(), 1},
        // Its up reaches the touch window too, which draws no second path.
        PictureCase{"OverAGestureWindowBesideATouchWindow", header(touchWindowLeft) + tap(1000, 0, 3000), 1},
        PictureCase{"NamesThatNeedEscaping",
                    header(R"(,"windows":[{"name":"<a & \"b\">","rect":[0,0,1920,1080],"touches":true}])") + tap(), 1},
        PictureCase{"MonitorLeftOfThePrimary",
                    header("", R"([{"id":"panel","vendor":"0x0EEF","product":"0x7200"}])",
                           R"([{"device":"\\\\.\\DISPLAY1","rect":[0,0,1920,1080],"primary":true},)"
                           R"({"device":"\\\\.\\DISPLAY2","rect":[-1280,0,0,1024]}])") +
                        tap(),
                    1}),
    caseName<PictureCase>);

TEST(ReplayPicture, LabelsGiveCodePhaseSpeedAndReportOfEachGesture) {
    const std::string svg = qxtest::scratchDirectory() + "/labels.svg";
    const ToolRun run = runTool(replayTool, {"--svg", svg, recordingOf("swipe-right")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = readFile(svg);
    // The begin says 0 px/ms and the end 4 with the same report number, because this stroke ended
    // before its first event was sent. The labels are expected in the order of the events.
    EXPECT_EQ(labelTexts(text), (std::vector<std::string>{"GESTURE_RIGHT / begin, 0 px/ms, report 4",
                                                          "GESTURE_RIGHT / end, 4 px/ms, report 4"}));
    EXPECT_EQ(legendContacts(text), (std::map<std::string, std::string>{{"#9467bd", "path of contact 1"}}));
}

// Contact ids 1 to 9 on seven colours: 1 and 8, 2 and 9 share one.
TEST(ReplayPicture, LegendListsTheIdsThatShareAColour) {
    std::string recording = header();
    for (int number = 0; number < 9; ++number) {
        // Nine taps one after another, each lifted after 20 ticks and the next starting at 100, so
        // no two are down together. Raw x runs from 400 to 2800, which stays within the full scale
        // and spreads the taps over the screen so that their labels have room.
        recording += tap(1000 + 100 * static_cast<std::uint32_t>(number), number, 400 + 300 * number);
    }
    const std::string svg = qxtest::scratchDirectory() + "/colours.svg";
    const ToolRun run = runTool(replayTool, {"--svg", svg, scratchRecording("colours", recording)});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = readFile(svg);
    // Seven rows for nine contacts. The eighth contact starts again with the first colour, and a
    // shared colour has one row with the plural "contacts" and its ids in order.
    EXPECT_EQ(legendContacts(text), (std::map<std::string, std::string>{{"#9467bd", "path of contacts 1, 8"},
                                                                        {"#8c564b", "path of contacts 2, 9"},
                                                                        {"#17becf", "path of contact 3"},
                                                                        {"#bcbd22", "path of contact 4"},
                                                                        {"#e377c2", "path of contact 5"},
                                                                        {"#7f7f7f", "path of contact 6"},
                                                                        {"#1f77b4", "path of contact 7"}}));
    expectNoTextsOverlap(text);
}

// The picture's viewBox: left, top, width, height.
std::vector<double> viewBoxOf(const std::string& svg) {
    // The offset 9 below is the length of viewBox=" itself, so reading starts at the first number.
    // The numbers are read as separated by spaces. A picture without a viewBox gives four zeros.
    const std::size_t at = svg.find("viewBox=\"");
    std::vector<double> box(4, 0.0);
    if (at == std::string::npos) return box;
    std::istringstream numbers(svg.substr(at + 9));
    for (double& value : box) numbers >> value;
    return box;
}

// A desktop 3,840 pixels wide or more keeps at least 80 % of the picture's
// width, with the legend below it; a narrower one has the legend beside
// it. The monitor's caption says what placed each digitizer there.
TEST(ReplayPicture, AWideDesktopFillsMostOfThePictureWithTheLegendBelow) {
    struct Case {
        const char* what;
        std::string monitors;
        // The desktop's width and bottom edge in screen pixels, which are also the units of the
        // picture's viewBox, so the two can be compared directly. For the stacked pair the width
        // is that of one monitor.
        double desktopWidth;
        double desktopBottom;
        bool legendBelow;
    };
    const std::string display1 = R"({"device":"\\\\.\\DISPLAY1","rect":[0,0,1920,1080],"primary":true})";
    const Case cases[] = {
        {"two side by side", "[" + display1 + R"(,{"device":"\\\\.\\DISPLAY2","rect":[1920,0,3840,1080]}])", 3840, 1080,
         true},
        {"three side by side",
         "[" + display1 +
             R"(,{"device":"\\\\.\\DISPLAY2","rect":[1920,0,3840,1080]},)"
             R"({"device":"\\\\.\\DISPLAY3","rect":[3840,0,5760,1080]}])",
         5760, 1080, true},
        {"one", "[" + display1 + "]", 1920, 1080, false},
        {"two stacked", stackedMonitors, 1920, 2160, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string svg = qxtest::scratchDirectory() + "/wide.svg";
        const std::string recording =
            header("",
                   R"([{"id":"panel","vendor":"0x0EEF","product":"0x7200","path":"\\\\?\\HID#VID_0EEF&PID_7200#1"}])",
                   c.monitors) +
            tap();
        const ToolRun run = runTool(replayTool, {"--svg", svg, scratchRecording("wide", recording)});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string text = readFile(svg);
        const std::vector<double> box = viewBoxOf(text);
        // The match holds positions in `text` and not copies, so `text` has to stay alive and
        // unchanged while the match is used. A legend that was not found gives a match of size 0,
        // which the check after this catches before the groups are read.
        const std::smatch legend = [&] {
            std::smatch m;
            std::regex_search(text, m, std::regex(R"re(<g class="legend">\n<rect x="([-\d.e]+)" y="([-\d.e]+)")re"));
            return m;
        }();
        ASSERT_EQ(legend.size(), 3u);
        const double legendLeft = std::stod(legend[1].str());
        const double legendTop = std::stod(legend[2].str());
        if (c.legendBelow) {
            // For a desktop 3840 wide the viewBox may be at most 4800 wide, and for 5760 at most
            // 7200. The legend must then start below the desktop and still within the picture's
            // height.
            EXPECT_GE(c.desktopWidth / box[2], 0.8) << box[2];
            EXPECT_GT(legendTop, c.desktopBottom);
            EXPECT_LE(legendTop, box[1] + box[3]);
        } else {
            EXPECT_GE(legendLeft, c.desktopWidth);
        }
        EXPECT_NE(text.find("digitizers here: panel (by family rule)"), std::string::npos);
    }
}

TEST(ReplayPicture, ViewBoxCoversMonitorsAtNegativeOrigins) {
    const std::string svg = qxtest::scratchDirectory() + "/negative.svg";
    const std::string recording = header("", "[]",
                                         R"([{"device":"\\\\.\\DISPLAY1","rect":[0,0,1920,1080],"primary":true},)"
                                         R"({"device":"\\\\.\\DISPLAY2","rect":[-1280,-200,0,824]}])");
    const ToolRun run = runTool(replayTool, {"--svg", svg, scratchRecording("negative", recording)});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = readFile(svg);
    const std::size_t at = text.find("viewBox=\"");
    ASSERT_NE(at, std::string::npos);
    std::istringstream box(text.substr(at + 9));
    double left = 0, top = 0, width = 0, height = 0;
    box >> left >> top >> width >> height;
    // The box may be larger than the desktop but must hold all of it. From -1280 to 1920 that
    // takes a width of at least 3200, and the second monitor's top at -200 has to be inside as
    // well. A viewBox that started at 0, 0 would cut that monitor off.
    EXPECT_LE(left, -1280.0);
    EXPECT_LE(top, -200.0);
    EXPECT_GE(left + width, 1920.0);
    EXPECT_GE(top + height, 1080.0);
}

// ------------------------------------------------------------ --why
// The why lines of a replay's output, as printed.
std::vector<std::string> whyLinesOf(const std::string& out) {
    // Kept as text and not parsed, because the cases compare the lines to the byte, key order
    // included.
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.find(R"({"kind":"why")") == 0) lines.push_back(line);
    }
    return lines;
}

// A report line of `panel` with these bytes.
std::string rawReport(std::uint32_t tick, const std::string& hex, const std::string& digitizer = "panel") {
    // Passes the hex through unchanged, for reports that report() cannot make: too short, with
    // another report id or count, or in another family's layout. The caller sees to an even number
    // of digits.
    return R"({"tick":)" + std::to_string(tick) + R"(,"digitizer":")" + digitizer + R"(","report":")" + hex + "\"}\n";
}

// The left half takes touches, the top right quarter takes nothing, the
// bottom right quarter takes gestures.
const std::string threeWindows =
    R"(,"windows":[{"name":"main","rect":[0,0,960,1080],"touches":true},)"
    R"({"name":"other","rect":[960,0,1920,540]},{"name":"strokes","rect":[960,540,1920,1080],"gestures":true}])";

struct WhyCase {
    const char* what;
    std::string recording;
    // Empty for a report that reached a window, as then there is nothing to explain.
    std::vector<std::string> lines;  // the why lines, in order
};
void PrintTo(const WhyCase& c, std::ostream* out) { *out << c.what; }

class WhyTest : public ::testing::TestWithParam<WhyCase> {};

TEST_P(WhyTest, SaysWhyAReportReachedNoWindow) {
    const WhyCase& c = GetParam();
    const std::string path = scratchRecording("why", c.recording);
    const ToolRun run = runTool(replayTool, {"--why", path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(whyLinesOf(run.out), c.lines);
    // Without --why the replay prints what it always printed.
    const ToolRun plain = runTool(replayTool, {path});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(ofKind(linesOf(plain.out), "why").empty());
    // Takes the why lines out of the first output and expects what is left to equal the plain
    // replay to the byte. So the option may add lines, but must not change, drop or reorder any
    // other.
    std::string withoutWhy;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        if (line.find(R"({"kind":"why")") != 0) withoutWhy += line + "\n";
    }
    EXPECT_EQ(withoutWhy, plain.out);
}

// The points follow from the scale: raw 3072, 1024 lands at (1440, 270), in the quarter registered
// for nothing, and raw 5000 at 5000 * 1920 / 4095 = 2344, past the monitor's right edge at 1920.
// NoWholeSlot has 11 bytes where report() writes 12. For the unplugged digitizer the line says
// report 1, because the removal before it was report 0.
INSTANTIATE_TEST_SUITE_P(Reasons, WhyTest,
                         ::testing::Values(
                             WhyCase{
                                 "AVendorNotDecoded",
                                 header("", R"([{"id":"panel","vendor":"0x1234","product":"0x0001"}])") +
                                     report(1000, true, 0, 2048, 2048),
                                 {R"w({"kind":"why","report":0,"tick":1000,"device":"panel","reason":"vendor","why":"digitizer \"panel\" is of vendor 0x1234, whose reports the library does not decode"})w"}},
                             WhyCase{
                                 "NoWholeSlot",
                                 header() + rawReport(1000, "0101010000080008000000"),
                                 {R"w({"kind":"why","report":0,"tick":1000,"device":"panel","reason":"noWholeSlot","why":"the report's 11 bytes hold no whole slot of its family's layout"})w"}},
                             WhyCase{
                                 "AReportIdWithoutContacts",
                                 header() + rawReport(1000, "028300080008"),
                                 {R"w({"kind":"why","report":0,"tick":1000,"device":"panel","reason":"reportId","why":"report id 2 yields no contacts"})w"}},
                             WhyCase{
                                 "CountZeroWithoutAFrame",
                                 header() + rawReport(1000, "010001000008000800000000"),
                                 {R"w({"kind":"why","report":0,"tick":1000,"device":"panel","reason":"count","why":"the count is 0 and no frame has contacts still to come"})w"}},
                             WhyCase{
                                 "ANegativeCount",
                                 header() + rawReport(1000, "018001000008000800000000"),
                                 {R"w({"kind":"why","report":0,"tick":1000,"device":"panel","reason":"count","why":"the count is negative: the report yields nothing and ends any frame"})w"}},
                             WhyCase{
                                 "EverySlotEmpty",
                                 header("", R"([{"id":"panel","vendor":"0x0596","product":"0x0500"}])") +
                                     rawReport(1000, "10" + std::string(120, '0') + "01"),
                                 {R"w({"kind":"why","report":0,"tick":1000,"device":"panel","reason":"emptySlots","why":"every slot the report holds is empty"})w"}},
                             WhyCase{
                                 "RawBeyondFullScale",
                                 header(threeWindows) + report(1000, true, 0, 5000, 2048),
                                 {R"w({"kind":"why","report":0,"tick":1000,"device":"panel","reason":"beyondFullScale","contactId":1,"state":"down","raw":[5000,2048],"fullScale":4095,"screen":[2344,540],"under":null,"why":"raw x 5000 beyond the full scale 4095: the point lands at (2344, 540), off its digitizer's monitor; under it: no window (the desktop)"})w"}},
                             // Held by its calibration, the point lands on the
                             // monitor's last column, whatever its raw value.
                             WhyCase{
                                 "RawBeyondFullScaleOfACalibratedPanel",
                                 header(threeWindows +
                                        R"(,"configuration":[{"root":"HKEY_CURRENT_USER","key":"Digitizers\\panel","values":[{"name":"Match","type":"REG_SZ","data":"VID_0EEF&PID_7200"},{"name":"Calibration","type":"REG_SZ","data":"1 0 0 0 1 0"}]}])") +
                                     report(1000, true, 0, 5000, 1024),
                                 {R"w({"kind":"why","report":0,"tick":1000,"device":"panel","reason":"noWindow","contactId":1,"state":"down","raw":[5000,1024],"fullScale":4095,"screen":[1919,270],"under":"other","why":"the point (1919, 270) lies on no registered window; under it: window \"other\", registered for nothing"})w"}},
                             // Mirrored, raw y just beyond the full scale falls on
                             // the monitor's top row.
                             WhyCase{
                                 "RawBeyondFullScaleThatFallsOnTheMonitor",
                                 header(threeWindows, R"([{"id":"panel","vendor":"0x0EEF","product":"0x7200","path":"\\\\?\\HID#VID_0EEF&PID_7200#1"}])",
                                        R"([{"device":"\\\\.\\DISPLAY1","rect":[0,0,1920,1080],"primary":true,"orientation":2}])") +
                                     report(1000, true, 0, 1024, 4096),
                                 {R"w({"kind":"why","report":0,"tick":1000,"device":"panel","reason":"noWindow","contactId":1,"state":"down","raw":[1024,4096],"fullScale":4095,"screen":[1440,0],"under":"other","why":"the point (1440, 0) lies on no registered window; under it: window \"other\", registered for nothing"})w"}},
                             WhyCase{
                                 "ALiftOfAContactThatIsNotDown",
                                 header(threeWindows) + report(1000, false, 0, 1024, 1024),
                                 {R"w({"kind":"why","report":0,"tick":1000,"device":"panel","reason":"notDown","contactId":1,"raw":[1024,1024],"why":"contact 1 is lifted but was not down: the lift of a finger the library did not see come down gives no record"})w"}},
                             WhyCase{
                                 "OnAWindowRegisteredForNothing",
                                 header(threeWindows) + report(1000, true, 0, 3072, 1024),
                                 {R"w({"kind":"why","report":0,"tick":1000,"device":"panel","reason":"noWindow","contactId":1,"state":"down","raw":[3072,1024],"fullScale":4095,"screen":[1440,270],"under":"other","why":"the point (1440, 270) lies on no registered window; under it: window \"other\", registered for nothing"})w"}},
                             WhyCase{
                                 "OnAWindowForGesturesOnly", header(threeWindows) + report(1000, true, 0, 3072, 3072), {R"w({"kind":"why","report":0,"tick":1000,"device":"panel","reason":"gesturesOnly","contactId":1,"state":"down","raw":[3072,3072],"fullScale":4095,"screen":[1440,810],"under":"strokes","why":"the point (1440, 810) lies on window \"strokes\", registered for gestures only: the contact joined its stroke, whose events come when it ends or holds 26 samples"})w"}},
                             WhyCase{
                                 "AnUnpluggedDigitizer",
                                 header() +
                                     R"({"tick":900,"removal":"panel"})"
                                     "\n" +
                                     report(1000, true, 0, 2048, 2048),
                                 {R"w({"kind":"why","report":1,"tick":1000,"device":"panel","reason":"notReached","why":"no input of this report reached the library: the system hands it the reports of touch screens plugged in, and none when it registered for no raw input"})w"}},
                             WhyCase{"AReportThatReachedAWindowSaysNothing",
                                     header(threeWindows) + report(1000, true, 0, 1024, 1024),
                                     {}}),
                         caseName<WhyCase>);

TEST(ReplayWhy, ExplainSaysWhyTooAndOnlyChoosesIt) {
    const std::string path = scratchRecording("explainwhy", header() + rawReport(1000, "028300080008") + tap());
    const std::string line =
        R"w({"kind":"why","report":0,"tick":1000,"device":"panel","reason":"reportId","why":"report id 2 yields no contacts"})w";
    // Three ways to get the same single line: --explain brings the why lines without --why, and
    // --only lets them through when it names them. The tap after the unread report reaches its
    // window and so adds no such line. The first element spells out its type so that the braces
    // after it are taken as lists of options too.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--explain"}, {"--why", "--only", "why"}, {"--explain", "--only", "touches,why"}}) {
        std::vector<std::string> arguments = options;
        arguments.push_back(path);
        const ToolRun run = runTool(replayTool, arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(whyLinesOf(run.out), std::vector<std::string>{line}) << options[0];
    }
    // The filter wins over the option that turns the lines on: with --only touches nothing of kind
    // why is printed although --why was given.
    const ToolRun touchesOnly = runTool(replayTool, {"--why", "--only", "touches", path});
    ASSERT_EQ(touchesOnly.status, 0) << touchesOnly.err;
    EXPECT_TRUE(ofKind(linesOf(touchesOnly.out), "why").empty());
}

// ------------------------------------------------------------ --summary
TEST(ReplaySummary, TabulatesTouchesByStateAndGesturesByCode) {
    // --only limits the lines on standard output but not the summary, which still counts the
    // touches. The summary goes to standard error, so it does not mix with the JSON lines.
    const ToolRun run =
        runTool(replayTool, {"--summary", "--only", "gestures", scratchRecording("summary", header() + tap())});
    ASSERT_EQ(run.status, 0) << run.err;
    // The tap gives one down, no move and one up, and its gesture one begin, no update and one
    // end, which are the row's 1, 0 and 1. The lines are looked for with their column spacing and
    // their newline, so a change of layout fails here, as does any further column at the end.
    for (const char* line :
         {"summary of 2 reports\n", "window monitor1 (registered for touches and gestures)\n",
          "  down                              1\n", "  move                              0\n",
          "  up                                1\n", "  GESTURE_IN_PLACE                  1        0        1\n"}) {
        EXPECT_NE(run.err.find(line), std::string::npos) << "no line \"" << line << "\" in\n" << run.err;
    }
}

}  // namespace
