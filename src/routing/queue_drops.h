// Records refused by full client queues, per window, for the debugger output.
#pragma once

#include "platform/os.h"

#include <cstdint>
#include <map>

// Input thread only. A window's refusals are written as one line at once,
// and from then on at most once a second with what was refused since, so
// that a window that never fetches cannot flood the output.
class CQXQueueDrops {
public:
    // One record refused for the window. False when there was no memory to
    // count it: the caller counts it among the records lost for lack of
    // memory instead.
    bool note(os::WindowHandle window) noexcept;
    // Writes the lines that are due at tick `now`. Inline for the report
    // after which, mostly, no queue has refused anything.
    void report(std::uint32_t now) noexcept {
        if (!windows.empty()) {
            writeDue(now);
        }
    }
    // The window is gone: nothing more is written for it.
    void forget(os::WindowHandle window) noexcept;
    void clear() noexcept;

private:
    void writeDue(std::uint32_t now) noexcept;

    struct Window {
        std::uint32_t pending = 0;  // refused and not yet written
        std::uint32_t written = 0;  // tick of the last line
        bool everWritten = false;
    };
    std::map<os::WindowHandle, Window> windows;
};
