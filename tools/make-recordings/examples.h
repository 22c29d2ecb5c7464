// Example recordings described as strokes: a desktop, one digitizer and the
// path of every contact in screen pixels. Turning a description into a
// recording chooses the raw digitizer values that the library's transform
// places on those pixels, and merges the contacts' samples into one report
// per tick.
#pragma once

#include "recording/recording.h"
#include "scenario/reports.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace examples {

// One sample of a contact: where it is on the screen when the report of
// `tick` carries it, and whether it still touches (false: the slot says
// lifted, the contact's last sample).
struct Sample {
    std::uint32_t tick;
    std::int32_t x;
    std::int32_t y;
    bool touching;
};

struct Stroke {
    std::uint8_t number;  // contact number in the report slot; the library's contact id is one more
    std::vector<Sample> samples;
};

struct Example {
    const char* name;  // file name without .jsonl
    const char* what;
    std::vector<recording::RecordedMonitor> monitors;
    const char* digitizer;  // a digitizer of the scenario catalogue, also its id in the recording
    scenario::Layout layout;
    // The monitor the library places the digitizer on (by its placement
    // rule), whose rectangle and orientation the raw values are worked out
    // against.
    std::size_t monitor;
    std::vector<recording::RecordedRegistryValue> penMapping;
    std::vector<recording::RecordedWindow> windows;  // empty: replay makes one per monitor
    std::vector<Stroke> strokes;
};

const std::vector<Example>& all();

recording::RecordedDesktop desktopOf(const Example& example);
// One report per tick at which some contact has a sample, in tick order;
// the contacts of one tick in the order of the strokes.
std::vector<recording::RecordedReport> reportsOf(const Example& example);

void write(const Example& example, std::ostream& out);

// `count` reports of synthetic strokes on one monitor, each written as soon
// as it is made: for throughput tests of whatever reads recordings.
void writeMany(std::uint64_t count, std::ostream& out);

// The same desktop with `count` reports of a finger put down, from a
// digitizer that the device list names as a mouse with the touch screen's
// usage: a device the library lists and leaves out, whose reports reach it.
void writeLeftOut(std::uint64_t count, std::ostream& out);

// The same desktop and `count` times a finger put down, the digitizer
// unplugged under it and plugged in again (a new device handle each time).
void writeReplugs(std::uint64_t count, std::ostream& out);

}  // namespace examples
