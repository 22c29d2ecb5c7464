#include "routing/gone_windows.h"

#include "support/fixed_line.h"

#include <cstddef>

namespace {

// "QXTOUCH: window 0x00010012 no longer exists: unregistered\n"
void writeLine(os::WindowHandle window) noexcept {
    CQXFixedLine line;
    line.add("QXTOUCH: window 0x").addHex(os::handleValue(window)).add(" no longer exists: unregistered\n");
    os::outputDebugStringA(line.text());
}

// Both entries of the window go; true when it had one.
bool removeEntries(ClientEntries& entries, os::WindowHandle window) noexcept {
    const std::size_t removed = entries.touch.erase(window) + entries.gesture.erase(window);
    return removed != 0;
}

// By position: removing a window's entries takes its entry out of `table`,
// and the next window then stands where it stood.
template <typename Table>
void sweep(ClientEntries& entries, Table& table, GoneWindows& gone, CQXQueueDrops& queueDrops) noexcept {
    for (std::size_t at = 0; at < table.size();) {
        const os::WindowHandle window = (table.begin() + static_cast<std::ptrdiff_t>(at))->first;
        if (os::isWindow(window)) {
            ++at;
            continue;
        }
        removeEntries(entries, window);
        const std::size_t before = gone.found.size();
        gone.note(window);
        if (gone.found.size() == before) {
            // No room to put the line off until the lock is released.
            writeLine(window);
            queueDrops.forget(window);
        }
    }
}

}  // namespace

void forgetFoundAndSweep(CQXClientTables& clients, GoneWindows& gone, CQXQueueDrops& queueDrops,
                         std::uint32_t now) noexcept {
    const bool sweepDue = gone.sweepDue(now);
    // Never worth a sleep on a client: with the lock held, the windows and
    // the sweep wait for a later report.
    const bool done = clients.publishReportIfFree([&](ClientEntries& entries) noexcept {
        // A window noted twice (both of its posts failed) is removed once.
        std::size_t kept = 0;
        for (const os::WindowHandle window : gone.found) {
            if (removeEntries(entries, window)) {
                gone.found[kept++] = window;
            }
        }
        gone.found.resize(kept);
        if (sweepDue) {
            gone.swept = true;
            gone.lastSweep = now;
            sweep(entries, entries.touch, gone, queueDrops);
            sweep(entries, entries.gesture, gone, queueDrops);
        }
    });
    if (!done) {
        return;
    }
    // Written without the lock: with a debugger attached each line waits for it.
    for (const os::WindowHandle window : gone.found) {
        writeLine(window);
        queueDrops.forget(window);
    }
    gone.found.clear();
}
