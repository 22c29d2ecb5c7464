#include "routing/queue_drops.h"

#include "support/fixed_line.h"

namespace {

constexpr std::uint32_t secondMs = 1000;

// "QXTOUCH: records dropped: queue of window 0x00010010 full (12)\n"
void writeLine(os::WindowHandle window, std::uint32_t count) noexcept {
    CQXFixedLine line;
    line.add("QXTOUCH: records dropped: queue of window 0x").addHex(os::handleValue(window));
    line.add(" full (").addDecimal(count).add(")\n");
    os::outputDebugStringA(line.text());
}

}  // namespace

bool CQXQueueDrops::note(os::WindowHandle window) noexcept {
    try {
        Window& entry = windows[window];
        if (entry.pending != 0xFFFFFFFFu) ++entry.pending;
        return true;
    } catch (...) {
        return false;
    }
}

void CQXQueueDrops::writeDue(std::uint32_t now) noexcept {
    for (auto at = windows.begin(); at != windows.end();) {
        Window& entry = at->second;
        // Differences of ticks are taken modulo 2^32, so a wrap of the
        // counter delays no line.
        const bool due = !entry.everWritten || now - entry.written >= secondMs;
        if (due && entry.pending != 0) {
            writeLine(at->first, entry.pending);
            entry.pending = 0;
            entry.written = now;
            entry.everWritten = true;
        } else if (due) {
            // Quiet for a second: its next refusal is written at once, as
            // a first one is, and the entry is no longer needed.
            at = windows.erase(at);
            continue;
        }
        ++at;
    }
}

void CQXQueueDrops::forget(os::WindowHandle window) noexcept { windows.erase(window); }

void CQXQueueDrops::clear() noexcept { windows.clear(); }
