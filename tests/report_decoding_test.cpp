// From report bytes to contacts: the two layouts, the contact-state rule,
// the screen transform, and the decoders on a manager of the test's own.
#include "decode/contact_slots.h"
#include "decode/contact_state.h"
#include "decode/report_decoders.h"
#include "decode/screen_transform.h"
#include "devices/digitizer_enumeration.h"
#include "input/raw_input_dispatch.h"
#include "platform/sim/raw_input_block.h"
#include "platform/sim/scenario/catalogue.h"
#include "test_support.h"

#include <ostream>
#include <string>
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
    bool operator==(const Slot& o) const { return number == o.number && lifted == o.lifted && x == o.x && y == o.y; }
};
void PrintTo(const Slot& s, std::ostream* out) {
    *out << "{" << s.number << (s.lifted ? " lifted " : " touching ") << s.x << "," << s.y << "}";
}

struct Parsed {
    std::uint32_t fullScale;
    std::vector<Slot> slots;
};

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

Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

struct LayoutCase {
    const char* name;
    Bytes report;
    std::uint32_t fullScale;
    std::vector<Slot> slots;
};

// Family 0x0EEF: the count is a signed byte; slots are read while they lie
// whole inside the report.
class Layout0EEFTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout0EEFTest, YieldsTheSlotsOfTheReport) {
    const Parsed parsed = parse(parseReport0EEF, GetParam().report);
    EXPECT_EQ(parsed.fullScale, GetParam().fullScale);
    EXPECT_EQ(parsed.slots, GetParam().slots);
}

const Bytes twoTouching0EEF = encodeReport0EEF({{0, true, 0x0123, 0x0456}, {1, true, 0x0FFF, 0x0000}});

INSTANTIATE_TEST_SUITE_P(
    Reports, Layout0EEFTest,
    ::testing::Values(
        LayoutCase{"TwoTouching", twoTouching0EEF, 4095, {{0, false, 0x0123, 0x0456}, {1, false, 0x0FFF, 0}}},
        LayoutCase{"TipZeroIsLifted", encodeReport0EEF({{3, false, 7, 9}}), 4095, {{3, true, 7, 9}}},
        LayoutCase{"AnyTipOtherThanZeroTouches", Bytes{0x01, 0x01, 0x80, 0x02, 1, 0, 2, 0, 0, 0, 0, 0}, 4095,
                   {{2, false, 1, 2}}},
        LayoutCase{"ContactNumber255", encodeReport0EEF({{255, true, 1, 1}}), 4095, {{255, false, 1, 1}}},
        LayoutCase{"CountZero", encodeReport0EEF({{0, true, 1, 1}}, 0), 4095, {}},
        LayoutCase{"CountWithTheTopBitSet", encodeReport0EEF({{0, true, 1, 1}}, 0x80), 4095, {}},
        LayoutCase{"CountFF", encodeReport0EEF({{0, true, 1, 1}}, 0xFF), 4095, {}},
        LayoutCase{"CountBeyondTheSlots", encodeReport0EEF({{0, true, 1, 1}, {1, true, 2, 2}}, 3), 4095,
                   {{0, false, 1, 1}, {1, false, 2, 2}}},
        LayoutCase{"LastSlotCutShort", cut(twoTouching0EEF, 21), 4095, {{0, false, 0x0123, 0x0456}}},
        LayoutCase{"NoWholeSlot", cut(twoTouching0EEF, 11), 4095, {}},
        LayoutCase{"CountByteOnly", cut(twoTouching0EEF, 2), 4095, {}},
        LayoutCase{"NoCountByte", cut(twoTouching0EEF, 1), 4095, {}},
        LayoutCase{"Empty", Bytes{}, 4095, {}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

// Family 0x0596: 62 bytes; the report id chooses slot size, slot count,
// lifted status, y offset and full scale.
class Layout0596Test : public ::testing::TestWithParam<LayoutCase> {};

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
    return encodeReport0596(19, contacts, count);
}

std::vector<Slot> report19Slots(int n) {
    std::vector<Slot> slots;
    for (int i = 0; i < n; ++i) slots.push_back(Slot{i, false, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(10 + i)});
    return slots;
}

// Report 16 with slot statuses written by hand: status 2 touches, 4 lifts,
// 0 is an empty slot; one count opens all ten slots.
Bytes report16Statuses() {
    Bytes bytes = encodeReport0596(16, {{0, true, 100, 200}, {1, true, 300, 400}, {2, true, 500, 600}}, 1);
    bytes[1] = 2;
    bytes[1 + 6] = 0;
    bytes[1 + 12] = 4;
    // Slot 9, the last: number 5 touching at (7, 8).
    const Bytes last{3, 5, 7, 0, 8, 0};
    std::copy(last.begin(), last.end(), bytes.begin() + 1 + 6 * 9);
    return bytes;
}

Bytes withSlotStatus(Bytes report, std::uint8_t status) {
    report[1] = status;
    return report;
}

INSTANTIATE_TEST_SUITE_P(
    Reports, Layout0596Test,
    ::testing::Values(
        LayoutCase{"Id16ReadsAllTenSlotsForAnyCount", report16Statuses(), 0x8000,
                   {{0, false, 100, 200}, {2, true, 500, 600}, {5, false, 7, 8}}},
        LayoutCase{"Id19CountNineReadsSix", report19WithCount(9), 0x8000, report19Slots(6)},
        LayoutCase{"Id19CountThreeReadsThree", report19WithCount(3), 0x8000, report19Slots(3)},
        LayoutCase{"Id19Status4IsLifted", withSlotStatus(encodeReport0596(19, {{1, true, 5, 6}}), 4), 0x8000,
                   {{1, true, 5, 6}}},
        LayoutCase{"Id19Status2Touches", withSlotStatus(encodeReport0596(19, {{1, true, 5, 6}}), 2), 0x8000,
                   {{1, false, 5, 6}}},
        LayoutCase{"Id22Status2IsLifted", withSlotStatus(encodeReport0596(22, {{1, true, 5, 6}}), 2), 0x10000,
                   {{1, true, 5, 6}}},
        LayoutCase{"Id22Status4Touches", withSlotStatus(encodeReport0596(22, {{1, true, 5, 6}}), 4), 0x10000,
                   {{1, false, 5, 6}}},
        LayoutCase{"Id22ReadsYAtOffsetSix",
                   Bytes{22, 1, 0, 0x34, 0x12, 0xEE, 0xEE, 0x78, 0x56, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0, 0, 0, 0, 0, 1},
                   0x10000, {{0, false, 0x1234, 0x5678}}},
        LayoutCase{"ContactNumberSixIsTaken", encodeReport0596(19, {{6, true, 1, 1}, {5, true, 2, 2}}), 0x8000,
                   {{6, false, 1, 1}, {5, false, 2, 2}}},
        LayoutCase{"ContactNumber255IsTaken", encodeReport0596(16, {{255, true, 3, 4}}), 0x8000,
                   {{255, false, 3, 4}}},
        LayoutCase{"CountZeroReadsNothing", encodeReport0596(16, {{0, true, 1, 1}}, 0), 0x8000, {}},
        LayoutCase{"OtherReportId", encodeReport0596(17, {{0, true, 1, 1}}), 0, {}},
        LayoutCase{"ShorterThan62Bytes", cut(encodeReport0596(16, {{0, true, 1, 1}}), 61), 0, {}},
        LayoutCase{"Empty", Bytes{}, 0, {}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------- contact state

TEST(ContactStateTest, DownMoveUpFromTheActiveSet) {
    struct Step {
        std::int32_t id;
        bool lifted;
        std::int32_t state;
        std::set<std::int32_t> active;  // afterwards
    };
    const Step steps[] = {
        {1, false, TOUCH_DOWN, {1}},
        {1, false, TOUCH_MOVE, {1}},
        {2, true, TOUCH_DOWN, {1, 2}},  // a lifted slot of an inactive contact is a down
        {1, true, TOUCH_UP, {2}},
        {2, true, TOUCH_UP, {}},
        {1, true, TOUCH_DOWN, {1}},
    };
    std::set<std::int32_t> active;
    for (const Step& step : steps) {
        EXPECT_EQ(nextContactState(active, step.id, step.lifted), step.state) << "contact " << step.id;
        EXPECT_EQ(active, step.active);
    }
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
    TouchPoint point{};
    point.device = 7;
    point.state = TOUCH_MOVE;
    digitizerToScreen(c.fullScale, c.rawX, c.rawY, info, point);
    EXPECT_EQ(point.x, c.x);
    EXPECT_EQ(point.y, c.y);
    EXPECT_EQ(point.device, 7u);
    EXPECT_EQ(point.state, TOUCH_MOVE);
}

constexpr os::Rect fullHd{0, 0, 1920, 1080};
constexpr os::Rect below{0, 1080, 1920, 2160};
constexpr os::Rect leftOfPrimary{-1280, -24, 0, 1000};

INSTANTIATE_TEST_SUITE_P(
    Points, TransformTest,
    ::testing::Values(
        TransformCase{"FullScaleIsTheFirstPixelBeyond", 4095, 4095, 0, fullHd, 0, 1920, 0},
        TransformCase{"TruncatesNotRounds", 4095, 2047, 0, fullHd, 0, 959, 0},
        TransformCase{"TruncatesJustBelowFullScale", 0x8000, 0x7FFF, 0, fullHd, 0, 1919, 0},
        TransformCase{"SecondScreenTop", 0x8000, 0, 0, below, 0, 0, 1080},
        TransformCase{"SecondScreenMiddle", 0x8000, 0, 0x4000, below, 0, 0, 1620},
        TransformCase{"Orientation1MirrorsY", 0x8000, 0, 0, fullHd, 1, 0, 1080},
        TransformCase{"Orientation1FullScaleY", 0x8000, 0x2000, 0x8000, fullHd, 1, 480, 0},
        TransformCase{"Orientation2MirrorsBoth", 0x8000, 0x2000, 0x2000, fullHd, 2, 1440, 810},
        TransformCase{"Orientation3MirrorsX", 0x8000, 0x2000, 0x2000, fullHd, 3, 1440, 270},
        TransformCase{"Orientation3FullScaleX", 0x8000, 0x8000, 0, fullHd, 3, 0, 0},
        TransformCase{"BeyondFullScaleOrientation0", 0x8000, 0xFFFF, 0, fullHd, 0, 3839, 0},
        TransformCase{"BeyondFullScaleOrientation2", 0x8000, 0xFFFF, 0, fullHd, 2, -1919, 1080},
        TransformCase{"Report22FullScale", 0x10000, 0x8000, 0xFFFF, fullHd, 0, 960, 1079},
        TransformCase{"NegativeOrigin", 4095, 0, 0, leftOfPrimary, 0, -1280, -24},
        TransformCase{"NegativeOriginMirrored", 4095, 0, 0, leftOfPrimary, 2, 0, 1000},
        TransformCase{"OrientationOutsideTheRangeWritesNothing", 4095, 2047, 2047, fullHd, 4, 0, 0},
        TransformCase{"NegativeOrientationWritesNothing", 4095, 2047, 2047, fullHd, -1, 0, 0}),
    [](const ::testing::TestParamInfo<TransformCase>& param) { return std::string(param.param.name); });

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
        local.touchClients[window];
        desktop.setTickCount(5000);
    }
    os::DeviceHandle plug(const scenario::Digitizer& digitizer) {
        const os::DeviceHandle device = desktop.plugDevice(digitizer.device);
        EXPECT_TRUE(enumerateDigitizers(local));
        return device;
    }
    void send(os::DeviceHandle device, const Bytes& report) {
        const Bytes block = sim::rawHidBlock(device, {report});
        dispatchRawInput(local, block.data(), block.size());
    }
    // The touches queued for the window so far, taken out of its queue.
    std::vector<TouchPoint> takeTouches() {
        auto& queue = local.touchClients[window].queue;
        std::vector<TouchPoint> out(queue.begin(), queue.end());
        queue.clear();
        return out;
    }

    CQXTouchManager local;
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
std::vector<LayoutOfDigitizer> everyDecodedLayout() {
    std::vector<LayoutOfDigitizer> all;
    for (const scenario::Digitizer& d : scenario::decodedDigitizers()) {
        for (Layout layout : d.layouts) all.push_back(LayoutOfDigitizer{d.name, layout});
    }
    return all;
}

class EveryLayoutTest : public DecoderTest, public ::testing::WithParamInterface<LayoutOfDigitizer> {};

TEST_P(EveryLayoutTest, FingerGoesDownMovesAndLiftsWhereItsRawCoordinatesSay) {
    const Layout layout = GetParam().layout;
    const os::DeviceHandle device = plug(scenario::digitizerNamed(GetParam().digitizer));
    const auto at = [layout](std::int32_t x, std::int32_t y, bool touching) {
        return Contact{3, touching, scenario::rawForPixel(layout, 1920, x), scenario::rawForPixel(layout, 1080, y)};
    };
    send(device, scenario::encodeReport(layout, {at(480, 270, true)}));
    desktop.setTickCount(5016);
    send(device, scenario::encodeReport(layout, {at(500, 280, true)}));
    desktop.setTickCount(5032);
    send(device, scenario::encodeReport(layout, {at(510, 290, false)}));
    const std::uint32_t d = os::handleValue(device);
    EXPECT_EQ(asTouches(takeTouches()), (std::vector<Touch>{{480, 270, d, 4, TOUCH_DOWN, 5000},
                                                            {500, 280, d, 4, TOUCH_MOVE, 5016},
                                                            {510, 290, d, 4, TOUCH_UP, 5032}}));
    EXPECT_TRUE(local.deviceTable.at(device).activeContacts.empty());
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryLayoutTest, ::testing::ValuesIn(everyDecodedLayout()),
                         [](const ::testing::TestParamInfo<LayoutOfDigitizer>& param) {
                             std::string name = param.param.digitizer + "_" + scenario::layoutInfo(param.param.layout).name;
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name;
                         });

TEST_F(DecoderTest, TwoDigitizersWithTheSameContactNumberAreToldApartByDevice) {
    const os::DeviceHandle a = plug(scenario::digitizerNamed("panel0EEF"));
    const os::DeviceHandle b = plug(scenario::digitizerNamed("panel0596"));
    send(a, encodeReport0EEF({{0, true, 0, 0}}));
    send(b, encodeReport0596(19, {{0, true, 0, 0}}));
    send(a, encodeReport0EEF({{0, true, 0, 0}}));
    EXPECT_EQ(asTouches(takeTouches()), (std::vector<Touch>{{0, 0, os::handleValue(a), 1, TOUCH_DOWN, 5000},
                                                            {0, 0, os::handleValue(b), 1, TOUCH_DOWN, 5000},
                                                            {0, 0, os::handleValue(a), 1, TOUCH_MOVE, 5000}}));
    EXPECT_EQ(local.deviceTable.at(a).activeContacts, std::set<std::int32_t>{1});
    EXPECT_EQ(local.deviceTable.at(b).activeContacts, std::set<std::int32_t>{1});
}

TEST_F(DecoderTest, AfterTheTableIsRebuiltAContactThatWasDownGoesDownAgain) {
    const os::DeviceHandle device = plug(scenario::digitizerNamed("panel0EEF"));
    const Bytes touching = encodeReport0EEF({{0, true, 0, 0}});
    send(device, touching);
    ASSERT_TRUE(enumerateDigitizers(local));
    send(device, touching);
    const std::vector<TouchPoint> touches = takeTouches();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].state, TOUCH_DOWN);
    EXPECT_EQ(touches[1].state, TOUCH_DOWN);
}

TEST_F(DecoderTest, Family0596DecoderCalledForAnUnknownDeviceSaysSoAndGoesOn) {
    const os::DeviceHandle unknown{0x777};
    const Bytes report = encodeReport0596(19, {{0, true, 0x4000, 0x4000}});
    decodeReport0596(local, unknown, report.data(), static_cast<std::uint32_t>(report.size()));
    EXPECT_EQ(output(), (std::vector<std::string>{
                            "QXTOUCH: New device handle detected, trying to reenumerate the digitizer devices!\n",
                            "Found 0 digitizers.\n",
                            "QXTOUCH - digitizer not found!\n",
                        }));
    // The entry the table then holds has no monitor: the contact lands at 0, 0.
    EXPECT_EQ(asTouches(takeTouches()), (std::vector<Touch>{{0, 0, 0x777, 1, TOUCH_DOWN, 5000}}));
}

TEST_F(DecoderTest, RefusedAllocationDropsOneContactAndTheRestOfTheReportGoesOn) {
    const os::DeviceHandle device = plug(scenario::digitizerNamed("panel0EEF"));
    const Bytes report = encodeReport0EEF({{0, true, 0, 0}, {1, true, 0, 0}, {2, true, 0, 0}});
    for (int skip = 0; skip < 12; ++skip) {
        SCOPED_TRACE("allocations let through first: " + std::to_string(skip));
        local.deviceTable.at(device).activeContacts.clear();
        local.touchClients.clear();
        local.touchClients[window];
        desktop.clearPostedMessages();
        const Bytes block = sim::rawHidBlock(device, {report});
        int refused = 0;
        {
            const qxtest::FailingAllocations failing(1, skip);
            EXPECT_NO_THROW(dispatchRawInput(local, block.data(), block.size()));
            refused = failing.refused();
        }
        const std::size_t queued = local.touchClients[window].queue.size();
        EXPECT_EQ(queued, refused != 0 ? 2u : 3u);
        // The window is told exactly when it has something to fetch.
        EXPECT_EQ(desktop.postedMessages().size(), queued != 0 ? 1u : 0u);
    }
}

}  // namespace
