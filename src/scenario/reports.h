// Report bytes of the two digitizer families, written from their layouts,
// and the layouts themselves as data. Host only, for tests, tools,
// benchmarks and fuzz targets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scenario {

using Bytes = std::vector<std::uint8_t>;

// The report layouts the library decodes.
enum class Layout {
    report0EEF,      // vendor 0x0EEF: count at byte 1, 10-byte slots from byte 2, full scale 4095
    report0596Id16,  // vendor 0x0596, 62 bytes: 10 slots of 6, lifted status 4, y at 4, full scale 0x8000
    report0596Id19,  // 6 slots of 10, as many as the count says, lifted status 4, y at 4, full scale 0x8000
    report0596Id22,  // 4 slots of 15, lifted status 2, y at 6, full scale 0x10000
    // The input reports of real panels, byte for byte as their published HID
    // report descriptors lay them out.
    panel0596Id16,  // 62 bytes, report 16: 10 slots of 6, status 0x07 touching, 0x04 lifted, numbers 0 to 9
    panel0596Id19,  // 64 bytes, report 19: 6 slots of 10, count at 61, status 0x07 / 0x04, up to 60 contacts
    panel0EEFId6,   // 56 bytes, report 6: count at 1 (up to 12), 5 slots of 10 from 2, tip 1 / 0, full scale 4095
    panel0EEFId4,   // 6 bytes, report 4, single touch: flags at 1, x at 2, y at 4, full scale 32767
};

// One contact slot as a report carries it.
struct Contact {
    std::uint8_t number;  // contact number in the slot; the library's contact id is one more
    bool touching;        // false: the slot says lifted
    std::uint16_t rawX;
    std::uint16_t rawY;
};

struct LayoutInfo {
    Layout layout;
    const char* name;            // "0EEF", "0596-16", ...
    std::uint32_t fullScale;     // of both axes
    std::uint32_t slots;         // most slots one report holds; more contacts make a hybrid frame
    std::uint8_t highestNumber;  // highest contact number the layout can carry
};
const LayoutInfo& layoutInfo(Layout layout);
const std::vector<Layout>& allLayouts();

// A report of the layout holding `contacts` in its first slots. The count
// byte says how many contacts there are, unless `count` is given (a report
// whose count disagrees with its slots). Family-1 slots say touching with
// status 1 (0x07 on the panel layouts) and lifted with the layout's lifted
// status. A single-touch report (panel0EEFId4) holds one contact and no
// count: byte 1 is 0x83 touching and 0x80 lifted, the contact number in
// bits 2 to 6.
Bytes encodeReport(Layout layout, const std::vector<Contact>& contacts, int count = -1);
// The reports a panel sends for `contacts` at one moment: a report with the
// count of all of them holding the first ones, then, where they do not fit,
// reports with count 0 holding the rest in their first slots (a hybrid
// frame). The single-touch layout sends one report per contact.
std::vector<Bytes> encodeFrame(Layout layout, const std::vector<Contact>& contacts);
// A finger put down at one place and lifted there: the report of its down
// and the report of its up, one contact numbered `number`.
std::vector<Bytes> encodeTap(Layout layout, std::uint8_t number, std::uint16_t rawX, std::uint16_t rawY);
// A report of the single-touch generation with byte 1 as given.
Bytes encodeSingleTouch(std::uint8_t reportId, std::uint8_t flags, std::uint16_t rawX, std::uint16_t rawY);

// Family 0x0596 reports are always 62 bytes; a family 0x0EEF report is as
// long as its slots need.
Bytes encodeReport0EEF(const std::vector<Contact>& contacts, int count = -1);
Bytes encodeReport0596(std::uint8_t reportId, const std::vector<Contact>& contacts, int count = -1);

// Report bytes as text, "01 02 ff", for messages and recordings.
std::string hexOf(const Bytes& bytes);

// A raw coordinate beside the pixel of its axis it lands on, as a test
// writes the two: each raw value worked out by hand from the layout's full
// scale and the axis's extent, never from the library's transform.
struct RawPixel {
    std::int32_t pixel;
    std::uint16_t raw;
};
using RawPixels = std::vector<RawPixel>;
// The raw value `table` gives for `pixel`; std::out_of_range where it gives
// none, so that a test cannot touch a pixel it has not written down.
std::uint16_t rawOf(const RawPixels& table, std::int32_t pixel);

}  // namespace scenario
