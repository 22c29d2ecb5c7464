// Writes the seed corpus of qxtouch_report_path_fuzz from the scenario kit:
// every sample report of both families as a block of its own, and strokes of
// each layout (down, moves, up) with their blocks back to back, a batched
// block among them, and twelve fingers at once, in hybrid frames where a
// layout holds fewer. Usage: make_report_path_seeds DIRECTORY
#include "scenario/catalogue.h"
#include "scenario/reports.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using scenario::Bytes;
using scenario::Contact;
using scenario::Layout;

// One block in the target's input format. `device` 0 is the 0x0596 panel.
void appendBlock(Bytes& out, int device, std::uint8_t advanceMs, const std::vector<Bytes>& reports) {
    Bytes joined;
    for (const Bytes& report : reports) joined.insert(joined.end(), report.begin(), report.end());
    out.push_back(static_cast<std::uint8_t>(device | advanceMs << 1));
    out.push_back(static_cast<std::uint8_t>(reports.empty() ? 0 : reports.front().size()));
    out.push_back(static_cast<std::uint8_t>(reports.size()));
    out.push_back(static_cast<std::uint8_t>(joined.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(joined.size() >> 8));
    out.insert(out.end(), joined.begin(), joined.end());
}

int deviceOf(Layout layout) {
    return layout == Layout::report0EEF || layout == Layout::panel0EEFId6 || layout == Layout::panel0EEFId4 ? 1 : 0;
}

Bytes at(Layout layout, std::uint8_t number, std::int32_t x, std::int32_t y, bool touching) {
    return scenario::encodeReport(layout, {Contact{number, touching, scenario::rawForPixel(layout, 1920, x),
                                                   scenario::rawForPixel(layout, 1080, y)}});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_report_path_seeds DIRECTORY\n";
        return 2;
    }
    const std::string directory = argv[1];
    int written = 0;
    auto write = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream out(directory + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ++written;
    };

    for (const scenario::Digitizer& digitizer : scenario::decodedDigitizers()) {
        if (digitizer.secondScreen) continue;
        const int device = digitizer.family == Family0EEF ? 1 : 0;
        int index = 0;
        for (const scenario::SampleReport& sample : digitizer.samples) {
            Bytes seed;
            appendBlock(seed, device, 10, {sample.bytes});
            write(std::string("sample-") + digitizer.name + "-" + std::to_string(index++), seed);
        }
    }

    for (const Layout layout : scenario::allLayouts()) {
        const std::string name = scenario::layoutInfo(layout).name;
        const int device = deviceOf(layout);
        // A swipe right across the framed window and into the overlapping one.
        Bytes swipe;
        for (int step = 0; step <= 8; ++step) {
            appendBlock(swipe, device, 10, {at(layout, 0, 300 + 100 * step, 400 + 20 * step, step != 8)});
        }
        write("swipe-" + name, swipe);
        // A tap over the child window, its down and up batched in one block.
        Bytes tap;
        appendBlock(tap, device, 10, {at(layout, 1, 250, 250, true), at(layout, 1, 250, 250, false)});
        write("tap-" + name, tap);
        // Two contacts, down and lifted: in one report, or one report each
        // where the layout holds a single contact.
        const auto two = [&](bool touching, std::int32_t dx) {
            return scenario::encodeFrame(
                layout, {Contact{0, touching, scenario::rawForPixel(layout, 1920, 400 + dx),
                                 scenario::rawForPixel(layout, 1080, 300)},
                         Contact{2, touching, scenario::rawForPixel(layout, 1920, 900 - dx),
                                 scenario::rawForPixel(layout, 1080, 600)}});
        };
        Bytes fingers;
        for (const Bytes& report : two(true, 0)) appendBlock(fingers, device, 10, {report});
        for (const Bytes& report : two(true, 40)) appendBlock(fingers, device, 16, {report});
        for (const Bytes& report : two(false, 80)) appendBlock(fingers, device, 16, {report});
        write("two-fingers-" + name, fingers);
        // Twelve fingers down, moved and lifted: hybrid frames where the
        // layout holds fewer, each report a block of its own.
        if (layout == Layout::panel0EEFId4) continue;
        const auto twelve = [&](bool touching, std::int32_t dy) {
            std::vector<Contact> contacts;
            for (std::uint8_t n = 0; n < 12; ++n) {
                contacts.push_back(Contact{n, touching, scenario::rawForPixel(layout, 1920, 200 + 120 * n),
                                           scenario::rawForPixel(layout, 1080, 300 + dy)});
            }
            return scenario::encodeFrame(layout, contacts);
        };
        Bytes frames;
        for (const Bytes& report : twelve(true, 0)) appendBlock(frames, device, 10, {report});
        for (const Bytes& report : twelve(true, 30)) appendBlock(frames, device, 16, {report});
        for (const Bytes& report : twelve(false, 60)) appendBlock(frames, device, 16, {report});
        write("twelve-fingers-" + name, frames);
    }
    std::cout << written << " seeds written to " << directory << "\n";
    return 0;
}
