// A long recording of random touches, the same for the same seed on every
// machine: several windows (framed, overlapping, a child, some for touches
// only or gestures only), two digitizers of the two families with up to four
// contacts each that move, lift and come down again, ticks that sometimes
// repeat, and now and then one digitizer unplugged and plugged in again.
// Host only, for tests that compare two ways of replaying a recording and
// for throughput measurements.
#pragma once

#include <cstdint>
#include <ostream>

namespace scenario {

// Writes a recording with `reports` report lines (arrivals and removals come
// on top) made from `seed`.
void writeRandomRecording(std::uint64_t reports, std::uint32_t seed, std::ostream& out);

}  // namespace scenario
