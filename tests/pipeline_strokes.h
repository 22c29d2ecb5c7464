// Seeded random strokes of the kit's digitizers as report bytes, for the
// pipeline model test: taps, flicks, long, bowed and slow strokes, fingers
// that miss a report, hybrid frames, and reports that panels and buses
// garble now and then.
#pragma once

#include "devices/digitizer_info.h"
#include "platform/os.h"
#include "scenario/reports.h"

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace pipeline_model {

using scenario::Bytes;

class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}
    // Inclusive bounds.
    int between(int low, int high) {
        return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1));
    }
    bool chance(double p) { return static_cast<double>(engine_()) < p * 4294967296.0; }
    double real(double low, double high) {
        return low + (high - low) * (static_cast<double>(engine_()) / 4294967296.0);
    }

private:
    std::mt19937 engine_;
};

// A finger in the fractions of the digitizer's full scale; it moves with a
// velocity that bends by an acceleration, and lifts when its steps run out.
struct Finger {
    std::uint8_t number;
    double fx, fy, vx, vy, ax, ay;
    int steps;
    bool liftedFirst;  // its first slot says lifted (an inactive contact: a down)
};

struct Player {
    os::DeviceHandle device;
    std::string name;
    DigitizerFamily family;
    scenario::Layout layout;  // the one it sends
    std::vector<Finger> fingers;
    std::deque<Bytes> pending;  // the rest of a hybrid frame
};

bool isPanelLayout(scenario::Layout layout);

// A slot the generator places, before it becomes bytes.
struct Placed {
    std::uint8_t number;
    bool touching;
    double fx, fy;
    bool empty;  // a family-0x0596 slot whose status is 0
};

// The slots of one report of the player: each finger moves on or lifts.
std::vector<Placed> nextSlots(Random& random, Player& player);

Bytes bytes0EEF(Random& random, const std::vector<Placed>& slots);

// A real panel's reports for one moment: a hybrid frame where the fingers
// do not fit one report, with what panels and buses do now and then.
std::vector<Bytes> panelReports(Random& random, scenario::Layout layout, const std::vector<Placed>& slots);

Bytes bytes0596(Random& random, std::vector<Placed> slots);

}  // namespace pipeline_model
