// From report bytes to contacts: the two layouts, the contact-state rule,
// the screen transform, and the decoders on a library state of the test's own.
#include "devices/digitizer_enumeration.h"
#include "families/family.h"
#include "input/device_upkeep.h"
#include "input/raw_input_dispatch.h"
#include "pipeline/contact_state.h"
#include "platform/sim/raw_input_block.h"
#include "scenario/catalogue.h"
#include "test_support.h"
#include "transform/screen_transform.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using qxtest::DesktopTest;
using scenario::Bytes;
using scenario::Contact;
using scenario::encodeReport0596;
using scenario::encodeReport0EEF;
using scenario::Layout;

// ------------------------------------------------------------------ layouts

struct Slot {
    std::int32_t number;
    bool lifted;
    std::uint32_t x;
    std::uint32_t y;
    // EXPECT_EQ on vectors of slots needs this. All four fields count, so a slot at the right
    // position with the wrong lifted flag fails.
    bool operator==(const Slot& o) const { return number == o.number && lifted == o.lifted && x == o.x && y == o.y; }
};
void PrintTo(const Slot& s, std::ostream* out) {
    *out << "{" << s.number << (s.lifted ? " lifted " : " touching ") << s.x << "," << s.y << "}";
}

struct Parsed {
    std::uint32_t fullScale;
    std::vector<Slot> slots;
};

// Runs one parser on one report with a default frame and drops the frame it returns, so the layout
// tests see each report on its own; FrameParseTest covers what passes from one report to the next.
template <typename Parser>
Parsed parse(Parser parser, const Bytes& report) {
    ReportSlots out;
    // An exact-size copy, so that the address sanitizer sees a read past it.
    const Bytes exact(report);
    parser(exact.data(), static_cast<std::uint32_t>(exact.size()), ReportFrame{}, out);
    Parsed parsed{out.fullScale, {}};
    for (std::size_t i = 0; i < out.count; ++i) {
        const ContactSlot& s = out.slots[i];
        parsed.slots.push_back(Slot{s.contactNumber, s.lifted, s.rawX, s.rawY});
    }
    return parsed;
}

// Takes the report by value, so a shared constant such as twoTouching0EEF stays whole. A size
// beyond the report's would add zero bytes instead of cutting.
Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// One report with what it must give. The name becomes the test's name, so it has to be unique
// within its instantiation and made of letters, digits and underscores.
struct LayoutCase {
    const char* name;
    Bytes report;
    std::uint32_t fullScale;
    std::vector<Slot> slots;
};

// Family 0x0EEF: the count is a signed byte; slots are read while they lie
// whole inside the report.
class Layout0EEFTest : public ::testing::TestWithParam<LayoutCase> {};

// The full scale is checked for reports without slots too: this family's parser gives 4095 even
// for the empty report, where the 0x0596 one gives 0.
TEST_P(Layout0EEFTest, YieldsTheSlotsOfTheReport) {
    const Parsed parsed = parse(parseReport0EEF, GetParam().report);
    EXPECT_EQ(parsed.fullScale, GetParam().fullScale);
    EXPECT_EQ(parsed.slots, GetParam().slots);
}

// Two bytes of id and count, then ten bytes a slot: 22 in all. The cut cases below are measured
// against that: 21 bytes take the last byte from the second slot, 11 take it from the first.
const Bytes twoTouching0EEF = encodeReport0EEF({{0, true, 0x0123, 0x0456}, {1, true, 0x0FFF, 0x0000}});

// A slot is tip, number, x and y with the low byte first, and four more bytes, as the hand-written
// row shows: tip 0x80, number 2, x 1, y 2. The signed count reads 0x80 as -128 and 0xFF as -1, and
// neither opens a slot. A count of 3 over two slots stops at the end of the report, so the count
// is an upper bound that the length can lower.
INSTANTIATE_TEST_SUITE_P(
    Reports, Layout0EEFTest,
    ::testing::Values(
        LayoutCase{"TwoTouching", twoTouching0EEF, 4095, {{0, false, 0x0123, 0x0456}, {1, false, 0x0FFF, 0}}},
        LayoutCase{"TipZeroIsLifted", encodeReport0EEF({{3, false, 7, 9}}), 4095, {{3, true, 7, 9}}},
        LayoutCase{"AnyTipOtherThanZeroTouches",
                   Bytes{0x01, 0x01, 0x80, 0x02, 1, 0, 2, 0, 0, 0, 0, 0},
                   4095,
                   {{2, false, 1, 2}}},
        LayoutCase{"ContactNumber255", encodeReport0EEF({{255, true, 1, 1}}), 4095, {{255, false, 1, 1}}},
        LayoutCase{"CountZero", encodeReport0EEF({{0, true, 1, 1}}, 0), 4095, {}},
        LayoutCase{"CountWithTheTopBitSet", encodeReport0EEF({{0, true, 1, 1}}, 0x80), 4095, {}},
        LayoutCase{"CountFF", encodeReport0EEF({{0, true, 1, 1}}, 0xFF), 4095, {}},
        LayoutCase{"CountBeyondTheSlots",
                   encodeReport0EEF({{0, true, 1, 1}, {1, true, 2, 2}}, 3),
                   4095,
                   {{0, false, 1, 1}, {1, false, 2, 2}}},
        LayoutCase{"LastSlotCutShort", cut(twoTouching0EEF, 21), 4095, {{0, false, 0x0123, 0x0456}}},
        LayoutCase{"NoWholeSlot", cut(twoTouching0EEF, 11), 4095, {}},
        LayoutCase{"CountByteOnly", cut(twoTouching0EEF, 2), 4095, {}},
        LayoutCase{"NoCountByte", cut(twoTouching0EEF, 1), 4095, {}}, LayoutCase{"Empty", Bytes{}, 4095, {}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

// Family 0x0596: 62 bytes; the report id chooses slot size, slot count,
// lifted status, y offset and full scale.
class Layout0596Test : public ::testing::TestWithParam<LayoutCase> {};

// Expects full scale 0 where the report is refused, by its id or for being shorter than 62 bytes,
// and the id's own full scale where it is accepted but its count is 0.
TEST_P(Layout0596Test, YieldsTheSlotsOfTheReport) {
    const Parsed parsed = parse(parseReport0596, GetParam().report);
    EXPECT_EQ(parsed.fullScale, GetParam().fullScale);
    EXPECT_EQ(parsed.slots, GetParam().slots);
}

// A report 19 with nine filled slots' worth of count but six slots: the
// bytes of slot i carry number i at (i, 10 + i).
Bytes report19WithCount(int count) {
    std::vector<Contact> contacts;
    for (std::uint8_t i = 0; i < 6; ++i) contacts.push_back(Contact{i, true, i, static_cast<std::uint16_t>(10 + i)});
    // The count is passed apart from the contacts, so the report can announce nine over six filled
    // slots, or three and leave the last three filled slots unread.
    return encodeReport0596(19, contacts, count);
}

// The first n slots that report19WithCount fills: for n = 3 the numbers 0, 1, 2 at (0, 10), (1,
// 11), (2, 12). n may not exceed the six slots filled there.
std::vector<Slot> report19Slots(int n) {
    std::vector<Slot> slots;
    for (int i = 0; i < n; ++i)
        slots.push_back(Slot{i, false, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(10 + i)});
    return slots;
}

// Report 16 with slot statuses written by hand: status 2 touches, 4 lifts,
// 0 is an empty slot; one count opens all ten slots.
Bytes report16Statuses() {
    // A slot takes six bytes from byte 1 on, its status first, so slots 0, 1 and 2 have theirs at
    // bytes 1, 7 and 13. Overwriting the statuses after encoding leaves numbers and positions in
    // place: slot 1 still holds (300, 400) and must be skipped for its status alone.
    Bytes bytes = encodeReport0596(16, {{0, true, 100, 200}, {1, true, 300, 400}, {2, true, 500, 600}}, 1);
    bytes[1] = 2;
    bytes[1 + 6] = 0;
    bytes[1 + 12] = 4;
    // Slot 9, the last: number 5 touching at (7, 8).
    const Bytes last{3, 5, 7, 0, 8, 0};
    // Slot 9 covers bytes 55 to 60. The copy stops just before byte 61, the last of the 62, where
    // the count stands; one byte more would overwrite it.
    std::copy(last.begin(), last.end(), bytes.begin() + 1 + 6 * 9);
    return bytes;
}

Bytes withSlotStatus(Bytes report, std::uint8_t status) {
    report[1] = status;
    return report;
}

// The same status means opposite things by report id: 4 lifts in 16 and 19 and touches in 22,
// while 2 touches in 16 and 19 and lifts in 22. The row with the bytes 0xEE has them between x and
// y, at offset 4 of the slot, so a parser that read y there would give 0xEEEE instead of 0x5678.
// Numbers 6 and 255 pass through unchanged, since a contact number is no slot index.
INSTANTIATE_TEST_SUITE_P(
    Reports, Layout0596Test,
    ::testing::Values(
        LayoutCase{"Id16ReadsAllTenSlotsForAnyCount",
                   report16Statuses(),
                   0x8000,
                   {{0, false, 100, 200}, {2, true, 500, 600}, {5, false, 7, 8}}},
        LayoutCase{"Id19CountNineReadsSix", report19WithCount(9), 0x8000, report19Slots(6)},
        LayoutCase{"Id19CountThreeReadsThree", report19WithCount(3), 0x8000, report19Slots(3)},
        LayoutCase{"Id19Status4IsLifted",
                   withSlotStatus(encodeReport0596(19, {{1, true, 5, 6}}), 4),
                   0x8000,
                   {{1, true, 5, 6}}},
        LayoutCase{"Id19Status2Touches",
                   withSlotStatus(encodeReport0596(19, {{1, true, 5, 6}}), 2),
                   0x8000,
                   {{1, false, 5, 6}}},
        LayoutCase{"Id22Status2IsLifted",
                   withSlotStatus(encodeReport0596(22, {{1, true, 5, 6}}), 2),
                   0x10000,
                   {{1, true, 5, 6}}},
        LayoutCase{"Id22Status4Touches",
                   withSlotStatus(encodeReport0596(22, {{1, true, 5, 6}}), 4),
                   0x10000,
                   {{1, false, 5, 6}}},
        LayoutCase{"Id22ReadsYAtOffsetSix",
                   Bytes{22, 1, 0, 0x34, 0x12, 0xEE, 0xEE, 0x78, 0x56, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0,  0, 0, 0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0,  0, 0, 0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                   0x10000,
                   {{0, false, 0x1234, 0x5678}}},
        LayoutCase{"ContactNumberSixIsTaken",
                   encodeReport0596(19, {{6, true, 1, 1}, {5, true, 2, 2}}),
                   0x8000,
                   {{6, false, 1, 1}, {5, false, 2, 2}}},
        LayoutCase{"ContactNumber255IsTaken", encodeReport0596(16, {{255, true, 3, 4}}), 0x8000, {{255, false, 3, 4}}},
        LayoutCase{"CountZeroReadsNothing", encodeReport0596(16, {{0, true, 1, 1}}, 0), 0x8000, {}},
        LayoutCase{"OtherReportId", encodeReport0596(17, {{0, true, 1, 1}}), 0, {}},
        LayoutCase{"ShorterThan62Bytes", cut(encodeReport0596(16, {{0, true, 1, 1}}), 61), 0, {}},
        LayoutCase{"Empty", Bytes{}, 0, {}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

// The single-touch generation of vendor 0x0EEF: six bytes, byte 1 holds
// tip (bit 0), in range (bit 1), the contact number (bits 2 to 6) and
// confidence (bit 7). Its panels also send a pen report (id 2) of that size.
INSTANTIATE_TEST_SUITE_P(
    SingleTouch, Layout0EEFTest,
    ::testing::Values(
        LayoutCase{"Touching", Bytes{0x04, 0x83, 0x34, 0x12, 0x78, 0x56}, 32767, {{0, false, 0x1234, 0x5678}}},
        LayoutCase{"LiftedOutOfRange", Bytes{0x04, 0x80, 0x34, 0x12, 0x78, 0x56}, 32767, {{0, true, 0x1234, 0x5678}}},
        LayoutCase{"LiftedInRange", Bytes{0x04, 0x82, 0x00, 0x40, 0xFF, 0x7F}, 32767, {{0, true, 0x4000, 0x7FFF}}},
        LayoutCase{"ContactNumberOne", Bytes{0x04, 0x87, 1, 0, 2, 0}, 32767, {{1, false, 1, 2}}},
        LayoutCase{"ContactNumber31WithoutConfidence", Bytes{0x04, 0x7D, 1, 0, 2, 0}, 32767, {{31, false, 1, 2}}},
        LayoutCase{"PenReportYieldsNothing", Bytes{0x02, 0x03, 0x00, 0x40, 0x00, 0x40}, 4095, {}},
        LayoutCase{"OtherIdOfThatSizeYieldsNothing", Bytes{0x06, 0x01, 0x00, 0x01, 0x00, 0x01}, 4095, {}},
        LayoutCase{"Id4OfSevenBytesIsACountReport", Bytes{0x04, 0x83, 0x34, 0x12, 0x78, 0x56, 0}, 4095, {}},
        LayoutCase{"Id4OfFiveBytesYieldsNothing", Bytes{0x04, 0x83, 0x34, 0x12, 0x78}, 4095, {}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

// A report of a real panel: every one of ten fingers, contact numbers 0 to 9.
std::vector<Contact> fingersOf(Layout layout, std::uint8_t first, std::uint8_t count, bool touching) {
    std::vector<Contact> contacts;
    // Tells the layouts apart by full scale: those at 4095 get x = 100 + 100 * n and y = 200, the
    // others x = 0x0800 * (n + 1) and y = 0x1000. Contact 6 thus lies at x 700 in the former and
    // at 0x3800 in the latter.
    const bool family0596 = scenario::layoutInfo(layout).fullScale != 4095;
    // n is a byte compared with an int, so first + count has to stay at 255 or less for the loop
    // to end. The larger x values fit 16 bits up to contact number 30, where 0x0800 * 31 is
    // 0xF800.
    for (std::uint8_t n = first; n < first + count; ++n) {
        contacts.push_back(family0596 ? Contact{n, touching, static_cast<std::uint16_t>(0x0800 + 0x0800 * n), 0x1000}
                                      : Contact{n, touching, static_cast<std::uint16_t>(100 + 100 * n), 200});
    }
    return contacts;
}

// A report 16 whose slot i carries number 6 + i: the numbers of the fingers
// beyond the sixth.
Bytes report16Numbers6To9() {
    // The four fingers fill slots 0 to 3. Slot 3 starts at byte 1 + 6 * 3 = 19 with its status, so
    // the write below lifts number 9 and keeps its position, which the parser must still give.
    Bytes bytes = scenario::encodeReport(Layout::panel0596Id16, fingersOf(Layout::panel0596Id16, 6, 4, true));
    bytes[1 + 6 * 3] = 0x04;  // number 9 lifted
    return bytes;
}

// The contact numbers differ from the slots they arrive in: number 6 in slot 0 at x 0x3800, up to
// number 9 in slot 3 at 0x5000. Status 5 in a report 19 touches, though it has the bit of status 4
// set, so a parser that tested that bit alone would read a lift.
INSTANTIATE_TEST_SUITE_P(
    Panels, Layout0596Test,
    ::testing::Values(LayoutCase{"Id16ContactNumbers6To9",
                                 report16Numbers6To9(),
                                 0x8000,
                                 {{6, false, 0x3800, 0x1000},
                                  {7, false, 0x4000, 0x1000},
                                  {8, false, 0x4800, 0x1000},
                                  {9, true, 0x5000, 0x1000}}},
                      LayoutCase{"Id19Of64BytesLaterGenerationStatus5",
                                 withSlotStatus(scenario::encodeReport(Layout::panel0596Id19, {{7, true, 5, 6}}), 0x05),
                                 0x8000,
                                 {{7, false, 5, 6}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

// Why a report yields no slots, as its parser says: one row per answer.
struct EmptyCase {
    const char* name;
    // Both parsers have this signature, so each row picks its parser and one test body runs
    // either.
    ReportFrame (*parser)(const std::uint8_t*, std::uint32_t, ReportFrame, ReportSlots&);
    Bytes report;
    std::uint32_t toCome;  // the frame before the report
    EmptyReport empty;
};
void PrintTo(const EmptyCase& c, std::ostream* out) { *out << c.name; }

class EmptyReportTest : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyReportTest, TheParserSaysWhyNoSlotCameOut) {
    const EmptyCase& c = GetParam();
    const Bytes exact(c.report);
    ReportSlots out;
    // Left over from a report that had slots: the parser must say it anew.
    out.empty = EmptyReport::reportId;
    c.parser(exact.data(), static_cast<std::uint32_t>(exact.size()), ReportFrame{c.toCome}, out);
    EXPECT_EQ(out.empty, c.empty);
    // Ties the reason to the count in both directions: no empty result without a reason, and no
    // reason beside a slot that was read.
    EXPECT_EQ(out.count == 0, c.empty != EmptyReport::notEmpty);
}

// The index is not checked, so at has to lie inside the report. The change is made to a copy.
Bytes withByte(Bytes report, std::size_t at, std::uint8_t value) {
    report[at] = value;
    return report;
}

// Several reasons can hold at once, and the rows fix which one is given. Length comes before the
// count: eleven bytes of 0x0EEF, one short of the first slot's end, give noWholeSlot with count 1,
// with count 0 inside a frame and with count 0x80, while 0x80 over a whole slot gives
// negativeCount. everySlotEmpty needs a count that opens slots whose statuses are all 0; a count
// of 0 outside a frame is zeroCount even with a filled slot behind it.
INSTANTIATE_TEST_SUITE_P(
    Answers, EmptyReportTest,
    ::testing::Values(
        EmptyCase{"OneContact0EEF", parseReport0EEF, encodeReport0EEF({{0, true, 5, 6}}), 0, EmptyReport::notEmpty},
        EmptyCase{"OneContact0596", parseReport0596, encodeReport0596(16, {{0, true, 5, 6}}), 0, EmptyReport::notEmpty},
        EmptyCase{"OneByte0EEF", parseReport0EEF, Bytes{0x01}, 0, EmptyReport::noWholeSlot},
        EmptyCase{"CountOneInEleven0EEFBytes", parseReport0EEF, cut(encodeReport0EEF({{0, true, 5, 6}}), 11), 0,
                  EmptyReport::noWholeSlot},
        EmptyCase{"FrameToComeInEleven0EEFBytes", parseReport0EEF, cut(encodeReport0EEF({}, 0), 11), 2,
                  EmptyReport::noWholeSlot},
        EmptyCase{"Short0596", parseReport0596, cut(encodeReport0596(16, {{0, true, 5, 6}}), 61), 0,
                  EmptyReport::noWholeSlot},
        EmptyCase{"Id17Of0596", parseReport0596, withByte(encodeReport0596(16, {{0, true, 5, 6}}), 0, 17), 0,
                  EmptyReport::reportId},
        EmptyCase{"PenReportOfTheSingleTouchPanel", parseReport0EEF, Bytes{0x02, 0x83, 0x10, 0x00, 0x20, 0x00}, 0,
                  EmptyReport::reportId},
        EmptyCase{"CountZeroWithoutFrame0EEF", parseReport0EEF, encodeReport0EEF({{0, true, 5, 6}}, 0), 0,
                  EmptyReport::zeroCount},
        EmptyCase{"CountZeroWithoutFrame0596", parseReport0596, encodeReport0596(19, {{0, true, 5, 6}}, 0), 0,
                  EmptyReport::zeroCount},
        EmptyCase{"CountNegative0EEF", parseReport0EEF, encodeReport0EEF({{0, true, 5, 6}}, 0x80), 3,
                  EmptyReport::negativeCount},
        EmptyCase{"CountNegativeInEleven0EEFBytes", parseReport0EEF, cut(encodeReport0EEF({{0, true, 5, 6}}, 0x80), 11),
                  3, EmptyReport::noWholeSlot},
        EmptyCase{"EverySlotEmpty0596", parseReport0596, encodeReport0596(16, {}, 1), 0, EmptyReport::everySlotEmpty}),
    [](const ::testing::TestParamInfo<EmptyCase>& param) { return std::string(param.param.name); });

// The parsers' frame: what a report takes of the frame it arrives in and
// what it leaves for the next report of its digitizer.
struct FrameCase {
    const char* name;
    ReportFrame (*parser)(const std::uint8_t*, std::uint32_t, ReportFrame, ReportSlots&);
    Bytes report;
    std::uint32_t toCome;  // before the report
    std::vector<std::int32_t> numbers;
    std::uint32_t toComeAfter;
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class FrameParseTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameParseTest, ReadsWhatTheFrameHasToComeAndLeavesTheRest) {
    const FrameCase& c = GetParam();
    const Bytes exact(c.report);
    ReportSlots out;
    // The frame goes in by value and the new one comes back as the result, so whoever keeps a
    // digitizer's state has to store it before the next report is parsed.
    const ReportFrame after =
        c.parser(exact.data(), static_cast<std::uint32_t>(exact.size()), ReportFrame{c.toCome}, out);
    std::vector<std::int32_t> numbers;
    for (std::size_t i = 0; i < out.count; ++i) numbers.push_back(out.slots[i].contactNumber);
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(after.contactsToCome, c.toComeAfter);
}

// count is how many slots are filled, countByte what the report announces. Six filled with 9
// announced open a frame; three filled with 0 announced are a follow-up.
Bytes report0596(Layout layout, std::uint8_t first, std::uint8_t count, int countByte) {
    return scenario::encodeReport(layout, fingersOf(layout, first, count, true), countByte);
}

// at is the byte that holds a slot's status; 0 there marks the slot empty in a 0x0596 report.
Bytes withEmptySlot(Bytes report, std::size_t at) {
    report[at] = 0;
    return report;
}

// The same for report 6 of vendor 0x0EEF, which holds at most five slots.
Bytes report0EEF6(std::uint8_t first, std::uint8_t count, int countByte) {
    return scenario::encodeReport(Layout::panel0EEFId6, fingersOf(Layout::panel0EEFId6, first, count, true), countByte);
}

// A positive count sets how many contacts the frame has, and each report takes off the slots it
// read: twelve in report 6 go 12 - 5 = 7, 7 - 5 = 2, 2 - 2 = 0. An empty slot uses up its place,
// so with 3 to come, the slots 6, empty and 8 leave 0 and not 1. A follow-up cut to 31 bytes holds
// (31 - 2) / 10 = 2 whole slots and leaves 7 - 2 = 5. A new count forgets the old rest: 2
// announced with 7 to come leave 0. A refused report returns the frame it was given.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameParseTest,
    ::testing::Values(
        FrameCase{"Id19CountNineOpensAFrame",
                  parseReport0596,
                  report0596(Layout::panel0596Id19, 0, 6, 9),
                  0,
                  {0, 1, 2, 3, 4, 5},
                  3},
        FrameCase{"Id19FollowUpReadsWhatIsToCome",
                  parseReport0596,
                  report0596(Layout::panel0596Id19, 6, 3, 0),
                  3,
                  {6, 7, 8},
                  0},
        FrameCase{"Id19FollowUpReadsAtMostSix",
                  parseReport0596,
                  report0596(Layout::panel0596Id19, 6, 6, 0),
                  54,
                  {6, 7, 8, 9, 10, 11},
                  48},
        FrameCase{
            "Id19FollowUpOfTheKitLayout", parseReport0596, report0596(Layout::report0596Id19, 6, 1, 0), 1, {6}, 0},
        FrameCase{"CountZeroWithNothingToComeReadsNothing",
                  parseReport0596,
                  report0596(Layout::panel0596Id19, 0, 2, 0),
                  0,
                  {},
                  0},
        FrameCase{
            "ANewCountStartsANewFrame", parseReport0596, report0596(Layout::panel0596Id19, 0, 2, 2), 7, {0, 1}, 0},
        FrameCase{"Id16CountTwelveReadsAllTenAndLeavesTwo",
                  parseReport0596,
                  report0596(Layout::panel0596Id16, 0, 10, 12),
                  0,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                  2},
        FrameCase{"Id16FollowUpReadsTwo", parseReport0596, report0596(Layout::panel0596Id16, 10, 3, 0), 2, {10, 11}, 0},
        FrameCase{"Id22FollowUpReadsAtMostFour",
                  parseReport0596,
                  report0596(Layout::report0596Id22, 4, 4, 0),
                  5,
                  {4, 5, 6, 7},
                  1},
        FrameCase{"AnEmptySlotOfAFollowUpIsReadAndSkipped",
                  parseReport0596,
                  withEmptySlot(report0596(Layout::panel0596Id19, 6, 3, 0), 1 + 10),
                  3,
                  {6, 8},
                  0},
        FrameCase{"OtherIdLeavesTheFrame", parseReport0596, encodeReport0596(17, {{0, true, 1, 1}}, 0), 3, {}, 3},
        FrameCase{"ShortReportLeavesTheFrame",
                  parseReport0596,
                  cut(report0596(Layout::panel0596Id19, 6, 3, 0), 61),
                  3,
                  {},
                  3},
        FrameCase{"Report6CountTwelveOpensAFrame", parseReport0EEF, report0EEF6(0, 5, 12), 0, {0, 1, 2, 3, 4}, 7},
        FrameCase{"Report6FollowUpReadsFive", parseReport0EEF, report0EEF6(5, 5, 0), 7, {5, 6, 7, 8, 9}, 2},
        FrameCase{"Report6LastFollowUpReadsTwo", parseReport0EEF, report0EEF6(10, 2, 0), 2, {10, 11}, 0},
        FrameCase{"Report6CountZeroWithNothingToCome", parseReport0EEF, report0EEF6(0, 2, 0), 0, {}, 0},
        FrameCase{"Report6NewCountStartsANewFrame", parseReport0EEF, report0EEF6(0, 3, 3), 7, {0, 1, 2}, 0},
        FrameCase{"NegativeCountEndsTheFrame", parseReport0EEF, report0EEF6(5, 5, 0x80), 7, {}, 0},
        FrameCase{"FollowUpCutShortReadsItsWholeSlots", parseReport0EEF, cut(report0EEF6(5, 5, 0), 31), 7, {5, 6}, 5},
        FrameCase{"ReportWithoutCountLeavesTheFrame", parseReport0EEF, Bytes{0x06}, 7, {}, 7},
        // Too short for one slot, whatever the count says: the frame stays,
        // as a vendor-0x0596 report too short for its layout leaves it.
        FrameCase{"CountWithoutAWholeSlotLeavesTheFrame", parseReport0EEF, cut(report0EEF6(0, 5, 12), 11), 7, {}, 7},
        FrameCase{"CountWithoutAWholeSlotOpensNoFrame", parseReport0EEF, Bytes{0x06, 0x03}, 0, {}, 0},
        FrameCase{"NegativeCountWithoutAWholeSlotLeavesTheFrame", parseReport0EEF, Bytes{0x06, 0x80, 0, 0}, 7, {}, 7},
        FrameCase{"SingleTouchTakesNoPartInTheFrame", parseReport0EEF, Bytes{0x04, 0x83, 0, 0, 0, 0}, 7, {0}, 7},
        FrameCase{"PenReportLeavesTheFrame", parseReport0EEF, Bytes{0x02, 0x03, 0, 0, 0, 0}, 7, {}, 7}),
    [](const ::testing::TestParamInfo<FrameCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------- contact state

TEST(ContactStateTest, DownMoveUpFromTheActiveSet) {
    struct Step {
        std::int32_t id;
        bool lifted;
        std::int32_t state;
        std::set<std::int32_t> active;  // afterwards
    };
    // Contact 1 goes through down, move and up, then contact 2 through down and up. noContactState
    // stands where a lifted slot finds its contact not down and leaves the table as it was.
    const Step steps[] = {
        {1, false, TOUCH_DOWN, {1}},    {1, false, TOUCH_MOVE, {1}},
        {2, true, noContactState, {1}},  // a lifted slot of an inactive contact gives nothing
        {1, true, TOUCH_UP, {}},        {1, true, noContactState, {}},  // nor does a second release
        {2, false, TOUCH_DOWN, {2}},    {2, true, TOUCH_UP, {}},
    };
    // One table runs through all the steps, so a step's expectations hold only after the steps
    // before it.
    ActiveContacts active;
    for (const Step& step : steps) {
        // nextContactState both answers and updates the table: a down enters the id, an up removes
        // it. The check of the ids that follows sees the effect of this very step.
        EXPECT_EQ(nextContactState(active, step.id, step.lifted), step.state) << "contact " << step.id;
        EXPECT_EQ(qxtest::contactIds(active), step.active);
    }
}

// Contact ids run from 1 to 256 (a contact number is a byte); the table
// keeps both ends, gives its contacts in ascending id with their last
// positions, and keeps no position for a contact that went up.
TEST(ContactStateTest, EveryIdFromOneTo256InAscendingOrderWithItsLastPosition) {
    ActiveContacts active;
    // The ids go in out of order, so the ascending order checked below has to come from the table.
    // The position (id, -id) ties each entry to its contact.
    for (const std::int32_t id : {256, 1, 128}) {
        EXPECT_EQ(nextContactState(active, id, false), TOUCH_DOWN) << "contact " << id;
        rememberPosition(active, id, os::Point{id, -id});
    }
    rememberPosition(active, 256, os::Point{7, 8});
    EXPECT_EQ(nextContactState(active, 128, true), TOUCH_UP);
    // Contact 128 is up by now, so this position has to be dropped; if it were kept, the contact's
    // next stroke would begin with (5, 5).
    rememberPosition(active, 128, os::Point{5, 5});
    using Entry = std::pair<std::int32_t, std::pair<std::int32_t, std::int32_t>>;
    std::vector<Entry> entries;
    for (const auto& [id, position] : active) entries.push_back({id, {position.x, position.y}});
    EXPECT_EQ(entries, (std::vector<Entry>{{1, {1, -1}}, {256, {7, 8}}}));
    EXPECT_EQ(active.size(), 2u);
    // 256 is still down and moves; 128 went up and comes down anew. The check after these two
    // reads the position straight from the table, at the contact's bit, since no position has been
    // given for the new stroke.
    EXPECT_EQ(nextContactState(active, 256, false), TOUCH_MOVE);
    EXPECT_EQ(nextContactState(active, 128, false), TOUCH_DOWN);
    EXPECT_EQ(active.lastPosition[ActiveContacts::bitOf(128)].x, 0)
        << "a contact down again starts without the position of its last stroke";
}

// --------------------------------------------------------------- transform

struct TransformCase {
    const char* name;
    std::uint32_t fullScale;
    std::uint32_t rawX;
    std::uint32_t rawY;
    os::Rect monitor;
    std::int32_t orientation;
    std::int32_t x;
    std::int32_t y;
};

class TransformTest : public ::testing::TestWithParam<TransformCase> {};

TEST_P(TransformTest, PlacesTheRawPointOnTheMonitor) {
    const TransformCase& c = GetParam();
    DigitizerInfo info;
    info.monitorRect = c.monitor;
    info.orientation = c.orientation;
    // x and y start at 0, which is what the rows with an orientation outside 0 to 3 expect to find
    // untouched.
    TouchPoint point{};
    // Set beforehand, so that the checks at the end can tell whether the transform wrote more than
    // x and y.
    point.device = 7;
    point.state = TOUCH_MOVE;
    digitizerToScreen(c.fullScale, c.rawX, c.rawY, info, point);
    EXPECT_EQ(point.x, c.x);
    EXPECT_EQ(point.y, c.y);
    EXPECT_EQ(point.device, 7u);
    EXPECT_EQ(point.state, TOUCH_MOVE);
}

// Right and bottom are one past the last pixel: this monitor ends at pixel 1919, 1079. The second
// lies directly below it, and the third is 1280 x 1024 with a negative origin, where a mirrored
// raw 0 lands on -1 and 999.
constexpr os::Rect fullHd{0, 0, 1920, 1080};
constexpr os::Rect below{0, 1080, 1920, 2160};
constexpr os::Rect leftOfPrimary{-1280, -24, 0, 1000};

// The offset is raw * extent / full scale, cut to a whole pixel: 2047 * 1920 / 4095 is 959.8 and
// gives 959. At the full scale it would be 1920, one past the edge, and the last pixel 1919 is
// given instead. A mirrored axis subtracts the offset from the far edge: raw 0x2000 of 0x8000 is
// 480, so x is 1920 - 480 = 1440, and raw 0 is held at 1919. Beyond the full scale nothing is
// held: 0xFFFF gives 3839, or 1920 - 3839 = -1919 mirrored.
INSTANTIATE_TEST_SUITE_P(
    Points, TransformTest,
    ::testing::Values(TransformCase{"FullScaleIsTheLastPixel", 4095, 4095, 0, fullHd, 0, 1919, 0},
                      TransformCase{"TruncatesNotRounds", 4095, 2047, 0, fullHd, 0, 959, 0},
                      TransformCase{"TruncatesJustBelowFullScale", 0x8000, 0x7FFF, 0, fullHd, 0, 1919, 0},
                      TransformCase{"SecondScreenTop", 0x8000, 0, 0, below, 0, 0, 1080},
                      TransformCase{"SecondScreenMiddle", 0x8000, 0, 0x4000, below, 0, 0, 1620},
                      TransformCase{"Orientation1MirrorsY", 0x8000, 0, 0, fullHd, 1, 0, 1079},
                      TransformCase{"Orientation1FullScaleY", 0x8000, 0x2000, 0x8000, fullHd, 1, 480, 0},
                      TransformCase{"Orientation2MirrorsBoth", 0x8000, 0x2000, 0x2000, fullHd, 2, 1440, 810},
                      TransformCase{"Orientation3MirrorsX", 0x8000, 0x2000, 0x2000, fullHd, 3, 1440, 270},
                      TransformCase{"Orientation3FullScaleX", 0x8000, 0x8000, 0, fullHd, 3, 0, 0},
                      TransformCase{"BeyondFullScaleOrientation0", 0x8000, 0xFFFF, 0, fullHd, 0, 3839, 0},
                      TransformCase{"BeyondFullScaleOrientation2", 0x8000, 0xFFFF, 0, fullHd, 2, -1919, 1079},
                      TransformCase{"Report22FullScale", 0x10000, 0x8000, 0xFFFF, fullHd, 0, 960, 1079},
                      TransformCase{"NegativeOrigin", 4095, 0, 0, leftOfPrimary, 0, -1280, -24},
                      TransformCase{"NegativeOriginMirrored", 4095, 0, 0, leftOfPrimary, 2, -1, 999},
                      TransformCase{"OrientationOutsideTheRangeWritesNothing", 4095, 2047, 2047, fullHd, 4, 0, 0},
                      TransformCase{"NegativeOrientationWritesNothing", 4095, 2047, 2047, fullHd, -1, 0, 0}),
    [](const ::testing::TestParamInfo<TransformCase>& param) { return std::string(param.param.name); });

// The panel's edges on a monitor with an edge on every side of it (right
// of and below another): raw 0, one below the full scale, the full scale
// and the largest raw value, the same on both axes, in every orientation.
// Within the full scale a point stays on the monitor, its last pixel
// 3839, 2159; beyond it, it is not held. For full scale 0x10000, which a
// 16-bit field cannot reach, 0xFFFF is the panel's far edge.
struct EdgeCase {
    std::uint32_t fullScale;
    std::int32_t orientation;
    std::uint32_t raw;
    std::int32_t x;
    std::int32_t y;
    bool offMonitor;  // what the transform answers
};
void PrintTo(const EdgeCase& c, std::ostream* out) {
    *out << "full scale " << c.fullScale << ", orientation " << c.orientation << ", raw " << c.raw;
}

class TransformEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(TransformEdgeTest, APointOfThePanelStaysOnItsMonitor) {
    const EdgeCase& c = GetParam();
    ScreenPlacement placement;
    // 1920 x 1080 pixels with the origin at (1920, 1080), so the expected values contain the
    // origin on both axes and would show it left out or added twice.
    placement.monitorRect = os::Rect{1920, 1080, 3840, 2160};
    placement.orientation = c.orientation;
    TouchPoint point{};
    // The answer is true when the point lies off the monitor. In the rows that expect true, x and
    // y still hold the point as computed.
    EXPECT_EQ(digitizerToScreen(c.fullScale, c.raw, c.raw, placement, point), c.offMonitor);
    EXPECT_EQ(point.x, c.x);
    EXPECT_EQ(point.y, c.y);
}

// With full scale 4095, raw 0xFFFF is 65535 * 1920 / 4095 = 30727 pixels, so x is 1920 + 30727 =
// 32647, or 3840 - 30727 = -26887 mirrored. With 0x8000 it is 3839 pixels, giving 5759 or 1. With
// 0x10000 it is 1919, still on the monitor, and mirrored x is 3840 - 1919 = 1921: column 1920
// would take a raw value equal to the full scale.
INSTANTIATE_TEST_SUITE_P(
    Edges, TransformEdgeTest,
    ::testing::Values(EdgeCase{4095, 0, 0, 1920, 1080, false}, EdgeCase{4095, 0, 4094, 3839, 2159, false},
                      EdgeCase{4095, 0, 4095, 3839, 2159, false}, EdgeCase{4095, 0, 0xFFFF, 32647, 18363, true},
                      EdgeCase{4095, 1, 0, 1920, 2159, false}, EdgeCase{4095, 1, 4094, 3839, 1081, false},
                      EdgeCase{4095, 1, 4095, 3839, 1080, false}, EdgeCase{4095, 1, 0xFFFF, 32647, -15123, true},
                      EdgeCase{4095, 2, 0, 3839, 2159, false}, EdgeCase{4095, 2, 4094, 1921, 1081, false},
                      EdgeCase{4095, 2, 4095, 1920, 1080, false}, EdgeCase{4095, 2, 0xFFFF, -26887, -15123, true},
                      EdgeCase{4095, 3, 0, 3839, 1080, false}, EdgeCase{4095, 3, 4094, 1921, 2159, false},
                      EdgeCase{4095, 3, 4095, 1920, 2159, false}, EdgeCase{4095, 3, 0xFFFF, -26887, 18363, true},
                      EdgeCase{0x8000, 0, 0, 1920, 1080, false}, EdgeCase{0x8000, 0, 0x7FFF, 3839, 2159, false},
                      EdgeCase{0x8000, 0, 0x8000, 3839, 2159, false}, EdgeCase{0x8000, 0, 0xFFFF, 5759, 3239, true},
                      EdgeCase{0x8000, 1, 0, 1920, 2159, false}, EdgeCase{0x8000, 1, 0x7FFF, 3839, 1081, false},
                      EdgeCase{0x8000, 1, 0x8000, 3839, 1080, false}, EdgeCase{0x8000, 1, 0xFFFF, 5759, 1, true},
                      EdgeCase{0x8000, 2, 0, 3839, 2159, false}, EdgeCase{0x8000, 2, 0x7FFF, 1921, 1081, false},
                      EdgeCase{0x8000, 2, 0x8000, 1920, 1080, false}, EdgeCase{0x8000, 2, 0xFFFF, 1, 1, true},
                      EdgeCase{0x8000, 3, 0, 3839, 1080, false}, EdgeCase{0x8000, 3, 0x7FFF, 1921, 2159, false},
                      EdgeCase{0x8000, 3, 0x8000, 1920, 2159, false}, EdgeCase{0x8000, 3, 0xFFFF, 1, 3239, true},
                      EdgeCase{0x10000, 0, 0, 1920, 1080, false}, EdgeCase{0x10000, 0, 0xFFFE, 3839, 2159, false},
                      EdgeCase{0x10000, 0, 0xFFFF, 3839, 2159, false}, EdgeCase{0x10000, 1, 0, 1920, 2159, false},
                      EdgeCase{0x10000, 1, 0xFFFE, 3839, 1081, false}, EdgeCase{0x10000, 1, 0xFFFF, 3839, 1081, false},
                      EdgeCase{0x10000, 2, 0, 3839, 2159, false}, EdgeCase{0x10000, 2, 0xFFFE, 1921, 1081, false},
                      EdgeCase{0x10000, 2, 0xFFFF, 1921, 1081, false}, EdgeCase{0x10000, 3, 0, 3839, 1080, false},
                      EdgeCase{0x10000, 3, 0xFFFE, 1921, 2159, false}, EdgeCase{0x10000, 3, 0xFFFF, 1921, 2159, false}),
    [](const ::testing::TestParamInfo<EdgeCase>& param) {
        // GoogleTest needs unique names, and no two rows share all three numbers:
        // FullScale4095Orientation1Raw4094 is one.
        return "FullScale" + std::to_string(param.param.fullScale) + "Orientation" +
               std::to_string(param.param.orientation) + "Raw" + std::to_string(param.param.raw);
    });

// Placements the table above does not cover: a calibration, which holds
// whatever the raw values, and a rectangle without pixels, which holds
// nothing.
struct HeldCase {
    const char* what;
    os::Rect monitor;
    std::int32_t orientation;
    const double* calibration;  // null: none
    std::uint32_t fullScale;
    std::uint32_t rawX;
    std::uint32_t rawY;
    std::int32_t x;
    std::int32_t y;
    bool offMonitor;
};
void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.what; }

class TransformHoldTest : public ::testing::TestWithParam<HeldCase> {};

TEST_P(TransformHoldTest, HoldsWhereThereIsAMonitorToHoldTo) {
    const HeldCase& c = GetParam();
    ScreenPlacement placement;
    placement.monitorRect = c.monitor;
    placement.orientation = c.orientation;
    // calibrated is the switch and keeps its default without a calibration. The six numbers are
    // copied into the placement's own array.
    if (c.calibration != nullptr) {
        placement.calibrated = true;
        std::copy(c.calibration, c.calibration + 6, placement.calibration);
    }
    TouchPoint point{};
    EXPECT_EQ(digitizerToScreen(c.fullScale, c.rawX, c.rawY, placement, point), c.offMonitor);
    EXPECT_EQ(point.x, c.x);
    EXPECT_EQ(point.y, c.y);
}

constexpr os::Rect display2{1920, 0, 3840, 1080};
// Three numbers for x, then three for y. Of the first three, the first scales the position as a
// fraction of the panel and the third shifts it, in panel widths: mirrorX takes raw 0 to -1 * 0 +
// 1 = 1, the far edge.
constexpr double mirrorX[6] = {-1, 0, 1, 0, 1, 0};
constexpr double shiftedRight[6] = {1, 0, 0.8, 0, 1, 0};
constexpr double identity[6] = {1, 0, 0, 0, 1, 0};

// A calibrated point is held to the monitor and answers false even when it leaves the panel: raw
// 2048 of 4095 is 0.5, shifted by 0.8 to 1.3, and ends on the last pixel 3839. A rectangle without
// pixels has extent 0 and gives its own corner, yet raw 0xFFFF still answers true. The one turned
// inside out has extent -50, so the full scale gives 100 - 50 = 50 and 200 - 50 = 150. One axis
// beyond the scale is enough for true, while the other is still held, at 1079.
INSTANTIATE_TEST_SUITE_P(
    Placements, TransformHoldTest,
    ::testing::Values(
        HeldCase{"a mirroring calibration at raw 0", display2, 0, mirrorX, 4095, 0, 0, 3839, 0, false},
        HeldCase{"a calibration beyond the panel", display2, 0, shiftedRight, 4095, 2048, 4095, 3839, 1079, false},
        HeldCase{"a calibrated raw value beyond the full scale", display2, 0, identity, 4095, 0xFFFF, 0xFFFF, 3839,
                 1079, false},
        HeldCase{"a calibrated raw 0 on a mirrored axis", display2, 2, identity, 4095, 0, 0, 3839, 1079, false},
        HeldCase{"a monitor of no pixels", os::Rect{100, 200, 100, 200}, 0, nullptr, 4095, 4095, 4095, 100, 200, false},
        HeldCase{"a monitor of no pixels, mirrored", os::Rect{100, 200, 100, 200}, 2, nullptr, 4095, 0, 0, 100, 200,
                 false},
        HeldCase{"a monitor of no pixels beyond the full scale", os::Rect{100, 200, 100, 200}, 0, nullptr, 4095, 0xFFFF,
                 0, 100, 200, true},
        HeldCase{"a rectangle turned inside out", os::Rect{100, 200, 50, 150}, 0, nullptr, 4095, 4095, 4095, 50, 150,
                 false},
        HeldCase{"beyond the full scale on one axis only", display2, 0, nullptr, 4095, 0xFFFF, 4095, 32647, 1079,
                 true}),
    qxtest::nameFromWhat<HeldCase>);

// ---------------------------------------------------------------- decoders

// A manager of the test's own with one window over the whole monitor,
// registered for touches; reports go in through the dispatcher as the input
// window hands them on.
class DecoderTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        scenario::addMonitors(scenario::singleMonitor());
        window = makeWindow(os::Rect{0, 0, 1920, 1080});
        // The subscript makes the window's entry, which is what registers it for touches here,
        // without a call of the library's public interface.
        scenario::entriesOf(local.clients).touch[window];
        // A fixed tick lets the records be compared whole; a test that moves the clock sets it
        // again.
        desktop.setTickCount(5000);
    }
    os::DeviceHandle plug(const scenario::Digitizer& digitizer) {
        const os::DeviceHandle device = desktop.plugDevice(digitizer.device);
        // The digitizer enters the device table by this enumeration, so it has to follow the plug
        // and come before the first report. EXPECT is used because ASSERT returns without a value,
        // which a function with a result does not allow.
        EXPECT_TRUE(enumerateDigitizers(local.input));
        return device;
    }
    // Goes through the dispatcher on the calling thread, so what the report gives is in the queue
    // when this returns and the tests need not wait.
    void send(os::DeviceHandle device, const Bytes& report) {
        const Bytes block = sim::rawHidBlock(device, {report});
        dispatchRawInput(local.input, block.data(), block.size());
    }
    // The touches queued for the window so far, taken out of its queue.
    std::vector<TouchPoint> takeTouches() {
        auto& queue = scenario::entriesOf(local.clients).touch[window].queue;
        std::vector<TouchPoint> out(queue.begin(), queue.end());
        // Emptied, so that the next call gives only what later reports brought.
        queue.clear();
        return out;
    }

    // A library state apart from the running library's, whose device table and client entries the
    // tests read and change directly.
    scenario::LibraryState local;
    os::WindowHandle window{};
};

struct Touch {
    std::int32_t x, y;
    std::uint32_t device;
    std::int32_t contactId, state;
    std::uint32_t tick;
    bool operator==(const Touch& o) const {
        return x == o.x && y == o.y && device == o.device && contactId == o.contactId && state == o.state &&
               tick == o.tick;
    }
};
void PrintTo(const Touch& t, std::ostream* out) {
    *out << "{" << t.x << "," << t.y << " device 0x" << std::hex << t.device << std::dec << " id " << t.contactId
         << " state " << t.state << " tick " << t.tick << "}";
}
std::vector<Touch> asTouches(const std::vector<TouchPoint>& points) {
    std::vector<Touch> out;
    for (const TouchPoint& p : points) out.push_back(Touch{p.x, p.y, p.device, p.contactId, p.state, p.tick});
    return out;
}

// Every layout of every digitizer the library decodes: a finger goes down,
// moves and lifts, and lands where its raw coordinates say.
struct LayoutOfDigitizer {
    std::string digitizer;
    Layout layout;
};
// One entry for each layout of each decoded digitizer, so a digitizer added to the catalogue is
// tested without a change here, as long as rawOfLayout knows its full scale.
std::vector<LayoutOfDigitizer> everyDecodedLayout() {
    std::vector<LayoutOfDigitizer> all;
    for (const scenario::Digitizer& d : scenario::decodedDigitizers()) {
        for (Layout layout : d.layouts) all.push_back(LayoutOfDigitizer{d.name, layout});
    }
    return all;
}

class EveryLayoutTest : public DecoderTest, public ::testing::WithParamInterface<LayoutOfDigitizer> {};

// The raw values of each full scale for the pixels the finger touches on the
// 1920 x 1080 monitor: the smallest raw value whose raw * extent / full
// scale reaches the pixel.
struct RawOfFullScale {
    std::uint32_t fullScale;
    scenario::RawPixels x, y;
};
// For 4095, pixel 480 needs 480 * 4095 / 1920 = 1023.75, so 1024; pixel 500 needs 1066.4, so 1067.
// Rounding down would land one pixel short: 1066 * 1920 / 4095 is 499.8, cut to 499. 32767 has the
// same raw values as 0x8000, because the two differ too little to change a value once it is
// rounded up: pixel 500 needs 8533.1 in one and 8533.3 in the other.
const RawOfFullScale rawOfFullScale[] = {
    {4095, {{480, 1024}, {500, 1067}, {510, 1088}}, {{270, 1024}, {280, 1062}, {290, 1100}}},
    {0x8000, {{480, 8192}, {500, 8534}, {510, 8704}}, {{270, 8192}, {280, 8496}, {290, 8799}}},
    {0x10000, {{480, 16384}, {500, 17067}, {510, 17408}}, {{270, 16384}, {280, 16991}, {290, 17598}}},
    {32767, {{480, 8192}, {500, 8534}, {510, 8704}}, {{270, 8192}, {280, 8496}, {290, 8799}}},
};
// A layout whose full scale is not in the table throws and so fails its test; the table then needs
// a row for it.
const RawOfFullScale& rawOfLayout(Layout layout) {
    for (const RawOfFullScale& r : rawOfFullScale) {
        if (r.fullScale == scenario::layoutInfo(layout).fullScale) return r;
    }
    throw std::out_of_range("no raw values written for this layout's full scale");
}

TEST_P(EveryLayoutTest, FingerGoesDownMovesAndLiftsWhereItsRawCoordinatesSay) {
    const Layout layout = GetParam().layout;
    const os::DeviceHandle device = plug(scenario::digitizerNamed(GetParam().digitizer));
    const RawOfFullScale& raw = rawOfLayout(layout);
    // Contact number 3 comes out as contact id 4, since ids start at 1. The pixels have to be
    // among those listed in the table above.
    const auto at = [&raw](std::int32_t x, std::int32_t y, bool touching) {
        return Contact{3, touching, scenario::rawOf(raw.x, x), scenario::rawOf(raw.y, y)};
    };
    send(device, scenario::encodeReport(layout, {at(480, 270, true)}));
    // The tick moves by 16 between the reports, so the records show whether each took the tick of
    // its own report.
    desktop.setTickCount(5016);
    send(device, scenario::encodeReport(layout, {at(500, 280, true)}));
    desktop.setTickCount(5032);
    send(device, scenario::encodeReport(layout, {at(510, 290, false)}));
    const std::uint32_t d = os::handleValue(device);
    EXPECT_EQ(asTouches(takeTouches()), (std::vector<Touch>{{480, 270, d, 4, TOUCH_DOWN, 5000},
                                                            {500, 280, d, 4, TOUCH_MOVE, 5016},
                                                            {510, 290, d, 4, TOUCH_UP, 5032}}));
    // The lift has to take the contact out of the device's table as well as make the up record; a
    // contact left there would turn the finger's next touch into a move.
    EXPECT_TRUE(local.deviceTable.at(device).activeContacts.empty());
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryLayoutTest, ::testing::ValuesIn(everyDecodedLayout()),
                         [](const ::testing::TestParamInfo<LayoutOfDigitizer>& param) {
                             std::string name =
                                 param.param.digitizer + "_" + scenario::layoutInfo(param.param.layout).name;
                             // GoogleTest takes only letters, digits and underscores in a name, so
                             // hyphens from the catalogue's names are replaced.
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name;
                         });

// A finger the library never saw come down lifts: its release gives no
// record, and the finger's next touch is a down. On the running library,
// for every layout of every digitizer it decodes.
enum class LiftStep { touch, lift, replug };
struct LiftCase {
    const char* what;
    std::vector<LiftStep> steps;
    std::vector<std::int32_t> states;  // the window's records of the contact, in order
};
void PrintTo(const LiftCase& c, std::ostream* out) { *out << c.what; }

class LiftedContactTest : public DesktopTest,
                          public ::testing::WithParamInterface<std::tuple<LiftCase, LayoutOfDigitizer>> {};

TEST_P(LiftedContactTest, ALiftOfAContactThatIsNotDownGivesNoRecord) {
    const LiftCase& c = std::get<0>(GetParam());
    const LayoutOfDigitizer& of = std::get<1>(GetParam());
    addPrimaryMonitor();
    const sim::DeviceSpec& spec = scenario::digitizerNamed(of.digitizer).device;
    os::DeviceHandle device = desktop.plugDevice(spec);
    const os::WindowHandle window = makeWindow(os::Rect{0, 0, 1920, 1080});
    // The panel is plugged in and the window registered before the library starts, so the very
    // first report already finds both. That matters for the case that begins with a release.
    ASSERT_TRUE(qxTouchRegisterWindow(qxtest::qxWindow(window), false));
    startLibrary();
    for (const LiftStep step : c.steps) {
        if (step == LiftStep::replug) {
            desktop.unplugDevice(device);
            ASSERT_TRUE(desktop.waitUntilIdle());
            // The panel comes back under a new handle, and the reports of the later steps have to
            // be sent under that one.
            device = desktop.plugDevice(spec);
        } else {
            const Contact contact{3, step == LiftStep::touch, 0x0400, 0x0400};
            ASSERT_TRUE(desktop.sendReport(device, scenario::encodeReport(of.layout, {contact})));
        }
        // Each step is handled before the next begins, so no report is still on its way when its
        // panel is unplugged.
        ASSERT_TRUE(desktop.waitUntilIdle());
    }
    TouchPoint touches[8]{};
    const std::uint32_t count = qxTouchGetTouches(qxtest::qxWindow(window), touches, 8);
    std::vector<std::int32_t> states;
    // Bounded by the array as well as by the count, so a larger count does not read past the eight
    // records.
    for (std::uint32_t i = 0; i < count && i < 8; ++i) {
        EXPECT_EQ(touches[i].contactId, 4);
        states.push_back(touches[i].state);
    }
    EXPECT_EQ(states, c.states);
}

constexpr LiftStep touch = LiftStep::touch;
constexpr LiftStep lift = LiftStep::lift;
// In the second case the touch gives a down, the removal an up, the late release nothing and the
// last touch a down. In the third, two of the three releases find the contact already up and add
// nothing.
const LiftCase liftCases[] = {
    {"a release as the first report after the start", {lift, touch, lift}, {TOUCH_DOWN, TOUCH_UP}},
    // The removal ends the contact; the panel, plugged in again under the
    // finger, sends its release.
    {"a replug under a finger", {touch, LiftStep::replug, lift, touch}, {TOUCH_DOWN, TOUCH_UP, TOUCH_DOWN}},
    {"a release repeated three times", {touch, lift, lift, lift, touch}, {TOUCH_DOWN, TOUCH_UP, TOUCH_DOWN}},
};

// Every case runs with every layout; case, digitizer and layout together make the name, which
// keeps the combinations apart.
INSTANTIATE_TEST_SUITE_P(Lifts, LiftedContactTest,
                         ::testing::Combine(::testing::ValuesIn(liftCases), ::testing::ValuesIn(everyDecodedLayout())),
                         [](const ::testing::TestParamInfo<std::tuple<LiftCase, LayoutOfDigitizer>>& param) {
                             const LayoutOfDigitizer& of = std::get<1>(param.param);
                             return qxtest::nameFromWords(std::string(std::get<0>(param.param).what) + " " +
                                                          of.digitizer + " " + scenario::layoutInfo(of.layout).name);
                         });

// Panels with more fingers down than one report holds: the first report
// of a frame counts all of them, the reports with count 0 after it carry
// the rest.
struct IdState {
    std::int32_t contactId;
    std::int32_t state;
    bool operator==(const IdState& o) const { return contactId == o.contactId && state == o.state; }
};
void PrintTo(const IdState& s, std::ostream* out) { *out << "{id " << s.contactId << " state " << s.state << "}"; }

// Drops positions, devices and ticks for the tests that are about which contacts a report yields
// and in what state.
std::vector<IdState> idsAndStates(const std::vector<TouchPoint>& points) {
    std::vector<IdState> out;
    for (const TouchPoint& p : points) out.push_back(IdState{p.contactId, p.state});
    return out;
}

// The records expected when all contacts of a frame do the same. The vectors are compared element
// by element, so the order of the ids is checked too.
std::vector<IdState> allIn(std::int32_t state, const std::vector<std::int32_t>& ids) {
    std::vector<IdState> out;
    for (std::int32_t id : ids) out.push_back(IdState{id, state});
    return out;
}

struct HybridCase {
    const char* digitizer;
    Layout layout;
    std::uint8_t fingers;
    std::size_t reports;  // in each frame
    std::vector<std::int32_t> ids;
};
void PrintTo(const HybridCase& c, std::ostream* out) { *out << c.digitizer << " " << int{c.fingers} << " fingers"; }

class HybridFrameTest : public DecoderTest, public ::testing::WithParamInterface<HybridCase> {
protected:
    void sendAll(os::DeviceHandle device, const std::vector<Bytes>& reports) {
        for (const Bytes& report : reports) send(device, report);
    }
};

TEST_P(HybridFrameTest, EveryFingerGoesDownMovesAndLifts) {
    const HybridCase& c = GetParam();
    const os::DeviceHandle device = plug(scenario::digitizerNamed(c.digitizer));
    const std::vector<Bytes> down = scenario::encodeFrame(c.layout, fingersOf(c.layout, 0, c.fingers, true));
    // Checks the premise that the frame is split: in a single report all fingers could arrive
    // without a follow-up ever being read.
    ASSERT_EQ(down.size(), c.reports);
    sendAll(device, down);
    EXPECT_EQ(idsAndStates(takeTouches()), allIn(TOUCH_DOWN, c.ids));
    // Every report of a frame is one pass: one message for each.
    EXPECT_EQ(desktop.postedMessages().size(), c.reports);
    std::vector<Contact> moved = fingersOf(c.layout, 0, c.fingers, true);
    // 64 raw units move the finger by whole pixels on both scales: y from 0x1000 to 0x1040 of
    // 0x8000 goes from pixel 135 to 137, and from 200 to 264 of 4095 from pixel 52 to 69.
    for (Contact& contact : moved) contact.rawY = static_cast<std::uint16_t>(contact.rawY + 64);
    sendAll(device, scenario::encodeFrame(c.layout, moved));
    EXPECT_EQ(idsAndStates(takeTouches()), allIn(TOUCH_MOVE, c.ids));
    sendAll(device, scenario::encodeFrame(c.layout, fingersOf(c.layout, 0, c.fingers, false)));
    EXPECT_EQ(idsAndStates(takeTouches()), allIn(TOUCH_UP, c.ids));
    EXPECT_TRUE(local.deviceTable.at(device).activeContacts.empty());
    // Nothing may be left to come after a complete frame, or a later report with count 0 would be
    // read as its follow-up.
    EXPECT_EQ(local.deviceTable.at(device).frame.contactsToCome, 0u);
}

// The reports per frame follow from the slots: six in report 19, ten in report 16, five in report
// 6. Twelve fingers thus take 6 + 6, 10 + 2 or 5 + 5 + 2, and ten fingers fill two reports 6
// exactly.
INSTANTIATE_TEST_SUITE_P(
    Fingers, HybridFrameTest,
    ::testing::Values(
        HybridCase{"panel0596Report19", Layout::panel0596Id19, 7, 2, {1, 2, 3, 4, 5, 6, 7}},
        HybridCase{"panel0596Report19", Layout::panel0596Id19, 10, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        HybridCase{"panel0596Report19", Layout::panel0596Id19, 12, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        HybridCase{"panel0596", Layout::report0596Id19, 7, 2, {1, 2, 3, 4, 5, 6, 7}},
        HybridCase{"panel0596", Layout::report0596Id16, 12, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        HybridCase{"panel0EEFReport6", Layout::panel0EEFId6, 7, 2, {1, 2, 3, 4, 5, 6, 7}},
        HybridCase{"panel0EEFReport6", Layout::panel0EEFId6, 10, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        HybridCase{"panel0EEFReport6", Layout::panel0EEFId6, 12, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}),
    [](const ::testing::TestParamInfo<HybridCase>& param) {
        // The digitizer is left out of the name, since each layout occurs with one digitizer in
        // these rows; layout and finger count tell them apart.
        std::string name = std::string(scenario::layoutInfo(param.param.layout).name) + "_" +
                           std::to_string(param.param.fingers) + "Fingers";
        for (char& c : name) c = c == '-' ? '_' : c;
        return name;
    });

// Frames that go wrong on the way: reports of one digitizer in turn, and
// what each of them gives.
struct FrameStep {
    Bytes report;
    std::vector<IdState> touches;
};
struct BrokenFrameCase {
    const char* name;
    const char* digitizer;
    std::vector<FrameStep> steps;
    // The ids still down after the last step, including fingers that a later frame left out.
    std::set<std::int32_t> activeAfter;
};
void PrintTo(const BrokenFrameCase& c, std::ostream* out) { *out << c.name; }

class BrokenFrameTest : public DecoderTest, public ::testing::WithParamInterface<BrokenFrameCase> {};

TEST_P(BrokenFrameTest, EachReportGivesWhatTheFrameHolds) {
    const os::DeviceHandle device = plug(scenario::digitizerNamed(GetParam().digitizer));
    int step = 0;
    for (const FrameStep& s : GetParam().steps) {
        SCOPED_TRACE("report " + std::to_string(step++));
        send(device, s.report);
        // The queue is emptied at every step, so a record that comes one report early or late
        // fails at that step.
        EXPECT_EQ(idsAndStates(takeTouches()), s.touches);
    }
    EXPECT_EQ(qxtest::contactIds(local.deviceTable.at(device).activeContacts), GetParam().activeAfter);
}

constexpr Layout p19 = Layout::panel0596Id19;
constexpr Layout p6 = Layout::panel0EEFId6;

// first counts contact numbers from 0, while the expected ids start at 1: first 6 with count 2
// gives d7 and d8. countByte is what the report announces, apart from the fingers it carries.
Bytes frameReport(Layout layout, std::uint8_t first, std::uint8_t count, int countByte, bool touching = true) {
    return scenario::encodeReport(layout, fingersOf(layout, first, count, touching), countByte);
}

// The letter gives the state, d for down, m for move and u for up, and the digit the contact id.
const IdState d1{1, TOUCH_DOWN}, d2{2, TOUCH_DOWN}, d3{3, TOUCH_DOWN}, d4{4, TOUCH_DOWN}, d5{5, TOUCH_DOWN},
    d6{6, TOUCH_DOWN}, d7{7, TOUCH_DOWN}, d8{8, TOUCH_DOWN};
const IdState m1{1, TOUCH_MOVE}, m2{2, TOUCH_MOVE}, m3{3, TOUCH_MOVE};
const IdState u1{1, TOUCH_UP}, u2{2, TOUCH_UP}, u3{3, TOUCH_UP}, u4{4, TOUCH_UP}, u5{5, TOUCH_UP}, u6{6, TOUCH_UP};

// InterruptedFrame0596 step by step: 12 announced and 6 read leave 6 to come. The count of 3
// starts over and leaves 0, so the late follow-up finds nothing to read, and fingers 4 to 6, left
// out of that frame, give no record. 8 announced with six lifts leave 2, and the last report
// brings 7 and 8 down. In NegativeCountEndsTheFrame, 0x80 drops the 7 contacts to come but lifts
// no finger, so all five stay down and the follow-up gives nothing.
INSTANTIATE_TEST_SUITE_P(Frames, BrokenFrameTest,
                         ::testing::Values(
                             // Twelve fingers announced; after the first report a new frame of
                             // three: the old frame's follow-up that comes late is no longer read.
                             BrokenFrameCase{"InterruptedFrame0596",
                                             "panel0596Report19",
                                             {{frameReport(p19, 0, 6, 12), {d1, d2, d3, d4, d5, d6}},
                                              {frameReport(p19, 0, 3, 3), {m1, m2, m3}},
                                              {frameReport(p19, 6, 6, 0), {}},
                                              {frameReport(p19, 0, 6, 8, false), {u1, u2, u3, u4, u5, u6}},
                                              {frameReport(p19, 6, 2, 0), {d7, d8}}},
                                             {7, 8}},
                             BrokenFrameCase{"InterruptedFrame0EEF",
                                             "panel0EEFReport6",
                                             {{frameReport(p6, 0, 5, 12), {d1, d2, d3, d4, d5}},
                                              {frameReport(p6, 0, 3, 3), {m1, m2, m3}},
                                              {frameReport(p6, 5, 5, 0), {}},
                                              {frameReport(p6, 0, 5, 7, false), {u1, u2, u3, u4, u5}},
                                              {frameReport(p6, 5, 2, 0), {d6, d7}}},
                                             {6, 7}},
                             // Seven fingers announced, the follow-up never sent: the fingers it
                             // would have carried are not made up, and those of the first report
                             // that the next frame leaves out stay down.
                             BrokenFrameCase{"FollowUpNeverComes0596",
                                             "panel0596Report19",
                                             {{frameReport(p19, 0, 6, 7), {d1, d2, d3, d4, d5, d6}},
                                              {frameReport(p19, 0, 2, 2), {m1, m2}},
                                              {frameReport(p19, 6, 1, 0), {}}},
                                             {1, 2, 3, 4, 5, 6}},
                             BrokenFrameCase{"FollowUpNeverComes0EEF",
                                             "panel0EEFReport6",
                                             {{frameReport(p6, 0, 5, 7), {d1, d2, d3, d4, d5}},
                                              {frameReport(p6, 0, 2, 2), {m1, m2}},
                                              {frameReport(p6, 5, 2, 0), {}}},
                                             {1, 2, 3, 4, 5}},
                             BrokenFrameCase{"NegativeCountEndsTheFrame",
                                             "panel0EEFReport6",
                                             {{frameReport(p6, 0, 5, 12), {d1, d2, d3, d4, d5}},
                                              {frameReport(p6, 0, 5, 0x80), {}},
                                              {frameReport(p6, 5, 5, 0), {}}},
                                             {1, 2, 3, 4, 5}},
                             // A report the layout does not know between a frame's reports
                             // leaves the frame as it was.
                             BrokenFrameCase{"OtherIdInTheMiddleOfAFrame",
                                             "panel0596Report19",
                                             {{frameReport(p19, 0, 6, 7), {d1, d2, d3, d4, d5, d6}},
                                              {encodeReport0596(17, {{0, true, 1, 1}}, 0), {}},
                                              {frameReport(p19, 6, 1, 0), {d7}}},
                                             {1, 2, 3, 4, 5, 6, 7}},
                             BrokenFrameCase{"PenReportInTheMiddleOfAFrame",
                                             "panel0EEFReport6",
                                             {{frameReport(p6, 0, 5, 6), {d1, d2, d3, d4, d5}},
                                              {Bytes{0x02, 0x03, 0x00, 0x10, 0x00, 0x10}, {}},
                                              {frameReport(p6, 5, 1, 0), {d6}}},
                                             {1, 2, 3, 4, 5, 6}}),
                         [](const ::testing::TestParamInfo<BrokenFrameCase>& param) {
                             return std::string(param.param.name);
                         });

// Another screen plugged in between two reports of a frame rebuilds the
// table; the panel still listed keeps its frame, so its follow-up is read.
TEST_F(DecoderTest, TheFrameGoesOnWhenTheTableIsRebuilt) {
    const os::DeviceHandle device = plug(scenario::digitizerNamed("panel0596Report19"));
    // Nine fingers announced and six carried leave three to come while the table is rebuilt.
    send(device, frameReport(p19, 0, 6, 9));
    EXPECT_EQ(local.deviceTable.at(device).frame.contactsToCome, 3u);
    // Enumerates with the same panel plugged in. Its entry has to keep the frame, or the report
    // with count 0 below would yield nothing.
    ASSERT_TRUE(enumerateDigitizers(local.input));
    // Takes out the six downs of the first report, so that the last check sees the follow-up
    // alone.
    takeTouches();
    send(device, frameReport(p19, 6, 3, 0));
    EXPECT_EQ(idsAndStates(takeTouches()), (std::vector<IdState>{d7, d8, {9, TOUCH_DOWN}}));
}

TEST_F(DecoderTest, EachDigitizerHasAFrameOfItsOwn) {
    const os::DeviceHandle a = plug(scenario::digitizerNamed("panel0EEFReport6"));
    const os::DeviceHandle b = plug(scenario::digitizerNamed("panel0EEF"));
    // Seven announced and five carried: two are to come on this panel while the other one reports.
    send(a, frameReport(p6, 0, 5, 7));
    // The other panel's count-0 report is no follow-up of this frame.
    send(b, encodeReport0EEF({{5, true, 1, 1}}, 0));
    send(a, frameReport(p6, 5, 2, 0));
    const std::vector<TouchPoint> touches = takeTouches();
    // ASSERT, since the lines below index up to 6. Five touches come from the first report, none
    // from the other panel and two from the follow-up.
    ASSERT_EQ(touches.size(), 7u);
    EXPECT_EQ(touches[5].device, os::handleValue(a));
    EXPECT_EQ(touches[5].contactId, 6);
    EXPECT_EQ(touches[6].contactId, 7);
}

// The single-touch generation end to end: a tap by the values its panels
// send, its pen report ignored, and where the full scale 32767 lands.
TEST_F(DecoderTest, SingleTouchPanelTapsAndItsPenIsIgnored) {
    const os::DeviceHandle device = plug(scenario::digitizerNamed("panel0EEFSingleTouch"));
    // The second argument by its bits: 0x83 is tip, in range and confidence with number 0; 0x82 is
    // the same without the tip, a lift; 0x87 and 0x84 carry 1 in bits 2 to 6, which makes contact
    // id 2. For the positions, 0x4000 * 1920 / 32767 is 960.03 and gives 960, 0x6000 gives 1440,
    // and 0x2000 on y gives 270.
    send(device, scenario::encodeSingleTouch(4, 0x83, 0x4000, 0x4000));
    // The pen's report has the tip bit set too; taken for a touch, it would add a move of contact
    // 1 to 240, 135.
    send(device, scenario::encodeSingleTouch(2, 0x03, 0x1000, 0x1000));
    send(device, scenario::encodeSingleTouch(4, 0x83, 0x6000, 0x2000));
    send(device, scenario::encodeSingleTouch(4, 0x82, 0x6000, 0x2000));
    send(device, scenario::encodeSingleTouch(4, 0x87, 0x2000, 0x6000));
    send(device, scenario::encodeSingleTouch(4, 0x84, 0x2000, 0x6000));
    const std::uint32_t d = os::handleValue(device);
    EXPECT_EQ(asTouches(takeTouches()), (std::vector<Touch>{{960, 540, d, 1, TOUCH_DOWN, 5000},
                                                            {1440, 270, d, 1, TOUCH_MOVE, 5000},
                                                            {1440, 270, d, 1, TOUCH_UP, 5000},
                                                            {480, 810, d, 2, TOUCH_DOWN, 5000},
                                                            {480, 810, d, 2, TOUCH_UP, 5000}}));
    // One pass per report, the pen's included: it leaves nothing to tell.
    EXPECT_EQ(desktop.postedMessages().size(), 5u);
}

TEST_F(DecoderTest, Report16PanelGivesAllTenFingers) {
    // All ten slots travel in one report, so no follow-up is involved, and the records come in
    // slot order.
    const os::DeviceHandle device = plug(scenario::digitizerNamed("panel0596Report16"));
    send(device, scenario::encodeReport(Layout::panel0596Id16, fingersOf(Layout::panel0596Id16, 0, 10, true)));
    send(device, scenario::encodeReport(Layout::panel0596Id16, fingersOf(Layout::panel0596Id16, 0, 10, false)));
    EXPECT_EQ(
        idsAndStates(takeTouches()),
        (std::vector<IdState>{{1, TOUCH_DOWN}, {2, TOUCH_DOWN}, {3, TOUCH_DOWN}, {4, TOUCH_DOWN}, {5, TOUCH_DOWN},
                              {6, TOUCH_DOWN}, {7, TOUCH_DOWN}, {8, TOUCH_DOWN}, {9, TOUCH_DOWN}, {10, TOUCH_DOWN},
                              {1, TOUCH_UP},   {2, TOUCH_UP},   {3, TOUCH_UP},   {4, TOUCH_UP},   {5, TOUCH_UP},
                              {6, TOUCH_UP},   {7, TOUCH_UP},   {8, TOUCH_UP},   {9, TOUCH_UP},   {10, TOUCH_UP}}));
}

TEST_F(DecoderTest, TwoDigitizersWithTheSameContactNumberAreToldApartByDevice) {
    const os::DeviceHandle a = plug(scenario::digitizerNamed("panel0EEF"));
    const os::DeviceHandle b = plug(scenario::digitizerNamed("panel0596"));
    // Both panels report contact number 0 at raw 0, 0, so the first two records differ in the
    // device alone. If the panels shared one set of active contacts, the second panel's first
    // touch would come out as a move.
    send(a, encodeReport0EEF({{0, true, 0, 0}}));
    send(b, encodeReport0596(19, {{0, true, 0, 0}}));
    send(a, encodeReport0EEF({{0, true, 0, 0}}));
    EXPECT_EQ(asTouches(takeTouches()), (std::vector<Touch>{{0, 0, os::handleValue(a), 1, TOUCH_DOWN, 5000},
                                                            {0, 0, os::handleValue(b), 1, TOUCH_DOWN, 5000},
                                                            {0, 0, os::handleValue(a), 1, TOUCH_MOVE, 5000}}));
    EXPECT_EQ(qxtest::contactIds(local.deviceTable.at(a).activeContacts), std::set<std::int32_t>{1});
    EXPECT_EQ(qxtest::contactIds(local.deviceTable.at(b).activeContacts), std::set<std::int32_t>{1});
}

TEST_F(DecoderTest, AfterTheTableIsRebuiltAContactThatWasDownMovesOn) {
    const os::DeviceHandle device = plug(scenario::digitizerNamed("panel0EEF"));
    const Bytes touching = encodeReport0EEF({{0, true, 0, 0}});
    send(device, touching);
    // The panel is still listed, so its active contacts have to outlive the rebuild; a fresh entry
    // would make the second report a down again.
    ASSERT_TRUE(enumerateDigitizers(local.input));
    send(device, touching);
    const std::vector<TouchPoint> touches = takeTouches();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].state, TOUCH_DOWN);
    EXPECT_EQ(touches[1].state, TOUCH_MOVE);
}

TEST_F(DecoderTest, RefusedAllocationDropsOneContactAndTheRestOfTheReportGoesOn) {
    const os::DeviceHandle device = plug(scenario::digitizerNamed("panel0EEF"));
    const Bytes report = encodeReport0EEF({{0, true, 0, 0}, {1, true, 0, 0}, {2, true, 0, 0}});
    // Moves the refusal through the dispatch one allocation at a time: the first skip allocations
    // pass and the next is refused. Once skip reaches the number of allocations a dispatch makes,
    // nothing is refused and all three contacts arrive.
    for (int skip = 0; skip < 12; ++skip) {
        SCOPED_TRACE("allocations let through first: " + std::to_string(skip));
        // Every round starts alike: no contact down, a fresh entry with an empty queue, no
        // messages. With contacts left over from the round before, the report would give moves
        // instead of downs.
        local.deviceTable.at(device).activeContacts.clear();
        scenario::entriesOf(local.clients).touch.clear();
        scenario::entriesOf(local.clients).touch[window];
        desktop.clearPostedMessages();
        // Built before the refusals begin, so that the dispatch alone meets them.
        const Bytes block = sim::rawHidBlock(device, {report});
        int refused = 0;
        {
            // The guard lives until the end of this block, so its count is read inside, and the
            // checks of the queue and the messages, which may allocate, stand after it.
            const qxtest::FailingAllocations failing(1, skip);
            EXPECT_NO_THROW(dispatchRawInput(local.input, block.data(), block.size()));
            refused = failing.refused();
        }
        const std::size_t queued = scenario::entriesOf(local.clients).touch[window].queue.size();
        // Whichever allocation is refused, it costs exactly one of the three contacts, and the
        // others still reach the queue.
        EXPECT_EQ(queued, refused != 0 ? 2u : 3u);
        // The window is told exactly when it has something to fetch.
        EXPECT_EQ(desktop.postedMessages().size(), queued != 0 ? 1u : 0u);
    }
}

}  // namespace
