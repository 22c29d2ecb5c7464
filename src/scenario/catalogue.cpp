#include "scenario/catalogue.h"

#include "transform/screen_transform.h"

#include <stdexcept>

namespace scenario {
namespace {

// The vendor and product ids are also spelled out in `path`, as VID_0EEF&PID_7200 for 0x0EEF and
// 0x7200. Nothing here compares the two, so an id has to be changed in both places.
sim::DeviceSpec touchScreen(std::uint32_t vendor, std::uint32_t product, const char* path) {
    sim::DeviceSpec spec;
    spec.vendorId = vendor;
    spec.productId = product;
    spec.versionNumber = 0x0100;
    spec.name = path;
    return spec;
}

// No capture of these panels is at hand: their samples are written from the
// report layouts the decoders read, and say so.
const char* const fromLayout0EEF = "built from the vendor-0x0EEF layout: tip, number, x, y little-endian per 10-byte slot";
const char* const fromLayout0596 = "built from the vendor-0x0596 layout: 62 bytes, count in the last byte";

// Real panels of both vendors, whose HID report descriptors are published
// (a HID test suite replays them). Their samples are built the way each
// descriptor lays its input report out; the product ids are the kit's own,
// since the library tells no panel apart by its product. Pen collections of
// these panels are passed over by the enumeration; a pen report that still
// reaches a touch-screen handle must give nothing.
const char* const fromDescriptor0596Id16 =
    "published report descriptor of a vendor-0x0596 panel, input report 16 (62 bytes): 10 slots of 6 from "
    "byte 1, status tip | in range | confidence (0x07 touching, 0x04 lifted), contact number 0 to 9, x and y "
    "16-bit, logical maximum 32767, count at byte 61";
// Eight contacts therefore take two reports, 6 and then 2. The second says count 0, so its
// contacts make sense only together with the report before it.
const char* const fromDescriptor0596Id19 =
    "published report descriptor of a vendor-0x0596 panel, input report 19 (64 bytes): 6 slots of 10 from "
    "byte 1, status 0x07 touching, 0x04 lifted, x and y 16-bit, logical maximum 32767, count at byte 61, up "
    "to 60 contacts; more than 6 are sent as hybrid reports whose follow-ups carry count 0";
// 0x05 is 0x07 with bit 1 clear: a comparison with the whole value 0x07 would miss these touches,
// while bit 0 is set in both.
const char* const fromDescriptor0596Id19Later =
    "published report descriptor of the later generation of the report-19 panel: up to 20 contacts, status "
    "0x05 touching, 0x04 lifted";
const char* const fromDescriptor0EEFId6 =
    "published report descriptor of a newer vendor-0x0EEF panel, input report 6 (56 bytes): count at byte 1 "
    "(up to 12), 5 slots of 10 from byte 2, tip 1 or 0, contact number, x and y 16-bit, logical maximum "
    "4095; more than 5 are sent as hybrid reports whose follow-ups carry count 0";
// For example, 0x83 is 1000 0011 in binary: confidence, in range and tip are set, and bits 2 to 6
// give contact number 0.
const char* const fromDescriptor0EEFId4 =
    "published report descriptor of an older single-touch vendor-0x0EEF panel, input report 4 (6 bytes): "
    "byte 1 tip (bit 0), in range (bit 1), contact number (bits 2 to 6), confidence (bit 7); x and y 16-bit "
    "at bytes 2 and 4, logical maximum 32767";
const char* const fromDescriptor0EEFPen = "the same panel's pen collection, input report 2 (6 bytes)";

// A position depends on the contact's index alone, so touching and lifted sets of one size lie at
// the same places. Ten contacts are the most that stay within the logical maximum 32767: the tenth
// has x = 0x0800 + 0x0C00 * 9 = 0x7400 (29696), and an eleventh would have 0x8000 (32768).
std::vector<Contact> fingers(std::uint8_t count, bool touching) {
    std::vector<Contact> contacts;
    for (std::uint8_t i = 0; i < count; ++i) {
        contacts.push_back(Contact{i, touching, static_cast<std::uint16_t>(0x0800 + 0x0C00 * i),
                                   static_cast<std::uint16_t>(0x2000 + 0x0100 * i)});
    }
    return contacts;
}

// The same pattern with steps small enough for a logical maximum of 4095. Twelve contacts just
// fit: the last has x = 0x0100 + 0x0140 * 11 = 0x0EC0 (3776), and a thirteenth would have 4096.
std::vector<Contact> fingers0EEF(std::uint8_t count, bool touching) {
    std::vector<Contact> contacts;
    for (std::uint8_t i = 0; i < count; ++i) {
        contacts.push_back(Contact{i, touching, static_cast<std::uint16_t>(0x0100 + 0x0140 * i),
                                   static_cast<std::uint16_t>(0x0400 + 0x0020 * i)});
    }
    return contacts;
}

// Entries and their samples are written by position, so the order of the values matters. A sample
// is its label, where its bytes come from, and the bytes.
std::vector<Digitizer> build() {
    std::vector<Digitizer> all;
    // The lifted sample repeats the position of finger 0 in the two-finger sample, so the two can
    // be read as one contact that ends where it was.
    all.push_back(Digitizer{
        "panel0EEF",
        touchScreen(0x0EEF, 0x7200, "\\\\?\\HID#VID_0EEF&PID_7200&Col01#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"),
        Family0EEF,
        {Layout::report0EEF},
        false,
        {
            {"one finger down at the centre", fromLayout0EEF, encodeReport0EEF({{0, true, 0x07FF, 0x07FF}})},
            {"two fingers", fromLayout0EEF,
             encodeReport0EEF({{0, true, 0x0100, 0x0200}, {1, true, 0x0E00, 0x0D00}})},
            {"the first finger lifted", fromLayout0EEF, encodeReport0EEF({{0, false, 0x0100, 0x0200}})},
        },
    });
    // One sample for each of the three layouts, in the order in which they are listed.
    all.push_back(Digitizer{
        "panel0596",
        touchScreen(0x0596, 0x0500, "\\\\?\\HID#VID_0596&PID_0500&MI_00#8&2b3c4d5e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"),
        Family0596,
        {Layout::report0596Id16, Layout::report0596Id19, Layout::report0596Id22},
        false,
        {
            {"report 16, one finger", fromLayout0596, encodeReport0596(16, {{0, true, 0x4000, 0x4000}})},
            {"report 19, two fingers", fromLayout0596,
             encodeReport0596(19, {{0, true, 0x1000, 0x2000}, {1, true, 0x6000, 0x5000}})},
            {"report 22, one finger lifted", fromLayout0596, encodeReport0596(22, {{0, false, 0x8000, 0x8000}})},
        },
    });
    // Takes the same three layouts as the entry before it; the product id, the path and the flag
    // set it apart.
    all.push_back(Digitizer{
        "panel0596SecondScreen",
        touchScreen(0x0596, 0x0504, "\\\\?\\HID#VID_0596&PID_0504&MI_00#8&3c4d5e6f&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"),
        Family0596,
        {Layout::report0596Id16, Layout::report0596Id19, Layout::report0596Id22},
        true,
        {
            {"report 19, one finger", fromLayout0596, encodeReport0596(19, {{0, true, 0x4000, 0x4000}})},
        },
    });
    {
        Bytes later = encodeReport(Layout::panel0596Id19, fingers(2, true));
        // Slots are 10 bytes long and start at byte 1, so the status bytes of the two contacts are
        // bytes 1 and 11. A third finger in this sample would need its own byte patched, at 21.
        later[1] = 0x05;
        later[1 + 10] = 0x05;
        // Must stay above 6 contacts: with 6 or fewer the frame fits one report, and the eight[1]
        // read below would be out of range.
        const std::vector<Bytes> eight = encodeFrame(Layout::panel0596Id19, fingers(8, true));
        // Ten fingers fill the 10 slots of report 16 exactly, so this panel needs no follow-up
        // report.
        all.push_back(Digitizer{
            "panel0596Report16",
            touchScreen(0x0596, 0x0510,
                        "\\\\?\\HID#VID_0596&PID_0510&MI_00#8&4d5e6f70&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"),
            Family0596,
            {Layout::panel0596Id16},
            false,
            {
                {"one finger", fromDescriptor0596Id16, encodeReport(Layout::panel0596Id16, fingers(1, true))},
                {"ten fingers, contact numbers 0 to 9", fromDescriptor0596Id16,
                 encodeReport(Layout::panel0596Id16, fingers(10, true))},
                {"ten fingers lifted", fromDescriptor0596Id16, encodeReport(Layout::panel0596Id16, fingers(10, false))},
            },
        });
        all.push_back(Digitizer{
            "panel0596Report19",
            touchScreen(0x0596, 0x0520,
                        "\\\\?\\HID#VID_0596&PID_0520&MI_00#8&5e6f7081&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"),
            Family0596,
            {Layout::panel0596Id19},
            false,
            {
                {"two fingers", fromDescriptor0596Id19, encodeReport(Layout::panel0596Id19, fingers(2, true))},
                {"eight fingers: the first report, count 8", fromDescriptor0596Id19, eight[0]},
                {"eight fingers: the follow-up, count 0", fromDescriptor0596Id19, eight[1]},
                {"two fingers, later generation", fromDescriptor0596Id19Later, later},
            },
        });
    }
    {
        // Twelve contacts over 5 slots make three reports of 5, 5 and 2. The samples below index
        // all three, which takes at least 11 contacts.
        const std::vector<Bytes> twelve = encodeFrame(Layout::panel0EEFId6, fingers0EEF(12, true));
        all.push_back(Digitizer{
            "panel0EEFReport6",
            touchScreen(0x0EEF, 0x7300,
                        "\\\\?\\HID#VID_0EEF&PID_7300&Col01#7&2b3c4d5e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"),
            Family0EEF,
            {Layout::panel0EEFId6},
            false,
            {
                {"two fingers", fromDescriptor0EEFId6, encodeReport(Layout::panel0EEFId6, fingers0EEF(2, true))},
                {"twelve fingers: the first report, count 12", fromDescriptor0EEFId6, twelve[0]},
                {"twelve fingers: the first follow-up, count 0", fromDescriptor0EEFId6, twelve[1]},
                {"twelve fingers: the last follow-up, count 0", fromDescriptor0EEFId6, twelve[2]},
            },
        });
    }
    // The three touch samples differ only in the status byte, which loses the tip bit and then the
    // in-range bit. The pen sample comes from the same encoder and has the same position, so its
    // report id 2 and its status byte are what tell it apart.
    all.push_back(Digitizer{
        "panel0EEFSingleTouch",
        touchScreen(0x0EEF, 0x0001,
                    "\\\\?\\HID#VID_0EEF&PID_0001&Col01#7&3c4d5e6f&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"),
        Family0EEF,
        {Layout::panel0EEFId4},
        false,
        {
            {"touching", fromDescriptor0EEFId4, encodeSingleTouch(4, 0x83, 0x4000, 0x4000)},
            {"lifted, in range", fromDescriptor0EEFId4, encodeSingleTouch(4, 0x82, 0x4000, 0x4000)},
            {"lifted, out of range", fromDescriptor0EEFId4, encodeSingleTouch(4, 0x80, 0x4000, 0x4000)},
            {"a pen report", fromDescriptor0EEFPen, encodeSingleTouch(2, 0x03, 0x4000, 0x4000)},
        },
    });
    // FamilyNone and the empty layout list go together: decodedDigitizers leaves this entry out by
    // its family, so callers that go through the layouts never get an entry without one.
    all.push_back(Digitizer{
        "otherVendor",
        touchScreen(0x1234, 0x0001, "\\\\?\\HID#VID_1234&PID_0001#9&4d5e6f70&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"),
        FamilyNone,
        {},
        false,
        {
            {"a report the library must ignore", "made up: any bytes", Bytes{0x01, 0x01, 0x01, 0x00, 0x10, 0x00, 0x10, 0x00}},
        },
    });
    return all;
}

sim::MonitorSpec monitor(const wchar_t* name, os::Rect rect, bool primary, std::uint32_t scale = 100) {
    sim::MonitorSpec spec = monitorSpec(name, rect, primary);
    spec.scale = scale;
    return spec;
}

}  // namespace

sim::MonitorSpec monitorSpec(const wchar_t* name, os::Rect rect, bool primary, std::uint32_t orientation,
                             bool reportsOrientation) {
    sim::MonitorSpec spec;
    spec.deviceName = name;
    spec.rect = rect;
    spec.primary = primary;
    spec.orientation = orientation;
    spec.reportsOrientationField = reportsOrientation;
    return spec;
}

// Built on the first call and kept until the program ends, so references into it stay valid. Being
// const, it cannot be altered by one scenario for the next.
const std::vector<Digitizer>& catalogue() {
    static const std::vector<Digitizer> all = build();
    return all;
}

// Returns copies, which the caller may change without touching the catalogue.
std::vector<Digitizer> decodedDigitizers() {
    std::vector<Digitizer> decoded;
    for (const Digitizer& d : catalogue()) {
        if (d.family != FamilyNone) decoded.push_back(d);
    }
    return decoded;
}

const Digitizer& digitizerNamed(const std::string& name) {
    for (const Digitizer& d : catalogue()) {
        if (name == d.name) return d;
    }
    throw std::invalid_argument("no digitizer named " + name);
}

DigitizerInfo unplacedEntry(const Digitizer& digitizer) {
    DigitizerInfo info;
    info.vendorId = digitizer.device.vendorId;
    info.productId = digitizer.device.productId;
    info.versionNumber = digitizer.device.versionNumber;
    info.deviceName = digitizer.device.name;
    info.family = digitizer.family;
    return info;
}

MonitorLayout singleMonitor() {
    return {"single", {monitor(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true)}};
}

MonitorLayout stackedMonitors() {
    return {"stacked",
            {monitor(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true), monitor(L"\\\\.\\DISPLAY2", {0, 1080, 1920, 2160}, false)}};
}

// Gives negative screen x. The second monitor is also 56 pixels shorter, so the points left of the
// primary from y = 1024 to 1079 lie on no monitor.
MonitorLayout monitorLeftOfPrimary() {
    return {"leftOfPrimary",
            {monitor(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true), monitor(L"\\\\.\\DISPLAY2", {-1280, 0, 0, 1024}, false)}};
}

MonitorLayout sideBySideMonitors() {
    return {"sideBySide",
            {monitor(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true),
             monitor(L"\\\\.\\DISPLAY2", {1920, 0, 3840, 1080}, false)}};
}

MonitorLayout tallPrimaryMonitors() {
    return {"tallPrimary",
            {monitor(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1200}, true),
             monitor(L"\\\\.\\DISPLAY2", {0, 1200, 1920, 2280}, false)}};
}

// An L shape: the quarter right of x = 1920 and below y = 1080 lies on no monitor.
MonitorLayout threeMonitors() {
    return {"three",
            {monitor(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true),
             monitor(L"\\\\.\\DISPLAY2", {1920, 0, 3840, 1080}, false),
             monitor(L"\\\\.\\DISPLAY3", {0, 1080, 1920, 2160}, false)}};
}

// The scaled layouts are not in this list, as they need a scale from the caller.
const std::vector<MonitorLayout>& monitorLayouts() {
    static const std::vector<MonitorLayout> all = {singleMonitor(),      stackedMonitors(),     monitorLeftOfPrimary(),
                                                   sideBySideMonitors(), tallPrimaryMonitors(), threeMonitors()};
    return all;
}

MonitorLayout scaledMonitor(std::uint32_t scale) {
    return {"scaled", {monitor(L"\\\\.\\DISPLAY1", {0, 0, 2560, 1440}, true, scale)}};
}

// The second monitor is 640 pixels wider than the primary, so the two differ in size as well as in
// scale.
MonitorLayout stackedScaledMonitors(std::uint32_t primaryScale, std::uint32_t secondScale) {
    return {"stackedScaled",
            {monitor(L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true, primaryScale),
             monitor(L"\\\\.\\DISPLAY2", {0, 1080, 2560, 2520}, false, secondScale)}};
}

// Handles come back in the order of layout.monitors, so handles[i] belongs to monitors[i].
std::vector<os::MonitorHandle> addMonitors(const MonitorLayout& layout) {
    std::vector<os::MonitorHandle> handles;
    for (const sim::MonitorSpec& spec : layout.monitors) handles.push_back(sim::desktop().addMonitor(spec));
    return handles;
}

// The smallest raw value whose transformed x is at least `pixels`, on a monitor that starts at 0.
// When no value below 0xFFFF gets there, the result is 0xFFFF, which is itself never tried.
std::uint16_t rawForPixel(Layout layout, std::int32_t extent, std::int32_t pixels) {
    DigitizerInfo info;
    // A square, so that `extent` can be a width or a height: only x is read back below.
    info.monitorRect = os::Rect{0, 0, extent, extent};
    const std::uint32_t fullScale = layoutInfo(layout).fullScale;
    // The transform only grows with the raw value: the first raw value that
    // reaches the pixel is found by bisection over the 16-bit field.
    std::uint32_t low = 0;
    std::uint32_t high = 0xFFFF;
    while (low < high) {
        // Starts at 32767 and halves 65536 candidates each time, so 16 rounds settle it. Rounding
        // down keeps middle below high, so the range shrinks in both branches.
        const std::uint32_t middle = (low + high) / 2;
        TouchPoint point{};
        digitizerToScreen(fullScale, middle, middle, info, point);
        if (point.x >= pixels) {
            // middle stays in the range, since it may itself be the first value that reaches the
            // pixel.
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return static_cast<std::uint16_t>(low);
}

}  // namespace scenario
