// What the field soak reads at each quiet moment, and the levels of its
// warm-up that it holds the rest of the run to (bench/README.md says how).
#pragma once

#include "platform/os.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace soak {

struct Figures {
    // Heap in use (scenario::heapInUse) less `kept`.
    std::size_t heap = 0;
    // The storage of the queues of the window that never fetches, which the
    // queue limit bounds: watched through unfetchedTouches and -Gestures.
    std::size_t kept = 0;
    std::size_t kernelHandles = 0;
    std::size_t registryKeys = 0;
    std::size_t rawInputBlocks = 0;
    std::size_t windows = 0;  // the library's input window and the clients'
    std::size_t threads = 0;
    std::size_t queued = 0;  // records waiting for the windows that fetch
    std::size_t unfetchedTouches = 0;
    std::size_t unfetchedGestures = 0;
    std::size_t tracks = 0;      // gesture tracks of every window
    std::size_t goneTracks = 0;  // of them, those of devices no longer in the table
    std::size_t openGestures = 0;
    std::size_t activeContacts = 0;
    std::size_t devices = 0;
    std::size_t clientEntries = 0;  // registrations for touches and for gestures
};

// Read while the input thread is idle.
Figures readFigures(os::WindowHandle neverFetching);

// A figure held to its warm-up level, and how far above it it may go.
struct Watched {
    const char* name;
    std::size_t Figures::*field;
    std::size_t tolerance;
};
const std::vector<Watched>& watchedFigures();

// The highest reading of each watched figure over the warm-up, and what
// went beyond it afterwards.
class Levels {
public:
    // A quiet moment of the warm-up.
    void take(const Figures& figures);
    // A quiet moment after the warm-up: the names of the figures above
    // their level and tolerance, and of a never-fetching queue beyond what
    // the queue limit lets it hold.
    std::vector<std::string> judge(const Figures& now, std::uint64_t reports);
    // One line for each figure that ever went beyond: its level, when it
    // first went beyond and its last reading.
    std::vector<std::string> summary() const;
    // Every watched figure: its level, its highest reading after the
    // warm-up and its last, each on a line.
    std::vector<std::string> table() const;

private:
    struct Beyond {
        std::string name;
        std::size_t level;
        std::size_t tolerance;
        std::uint64_t firstAt;  // reports
        std::size_t first;
        std::size_t last;
    };
    void note(const std::string& name, std::size_t level, std::size_t tolerance, std::size_t now,
              std::uint64_t reports);

    Figures highest_;
    Figures highestAfter_;
    Figures last_;
    std::vector<Beyond> beyond_;
};

}  // namespace soak
