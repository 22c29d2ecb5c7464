#include "routing/gone_windows.h"

#include "core/touch_manager.h"
#include "support/fixed_line.h"

namespace {

constexpr std::uint32_t sweepEveryMs = 1000;

// "QXTOUCH - window 0x00010012 no longer exists: unregistered\n"
void writeLine(os::WindowHandle window) noexcept {
    CQXFixedLine line;
    line.add("QXTOUCH - window 0x").addHex(os::handleValue(window)).add(" no longer exists: unregistered\n");
    os::outputDebugStringA(line.text());
}

// Both entries of the window go; true when it had one.
bool removeEntries(CQXTouchManager& manager, os::WindowHandle window) noexcept {
    const std::size_t removed = manager.touchClients.erase(window) + manager.gestureClients.erase(window);
    return removed != 0;
}

template <typename Table>
void sweep(CQXTouchManager& manager, Table& table) noexcept {
    for (auto at = table.begin(); at != table.end();) {
        const os::WindowHandle window = at->first;
        if (os::isWindow(window)) {
            ++at;
            continue;
        }
        ++at;
        removeEntries(manager, window);
        const std::size_t before = manager.goneWindows.found.size();
        manager.goneWindows.note(window);
        if (manager.goneWindows.found.size() == before) {
            // No room to put the line off until the lock is released.
            writeLine(window);
            manager.queueDrops.forget(window);
        }
    }
}

}  // namespace

void forgetGoneWindows(CQXTouchManager& manager, std::uint32_t now) noexcept {
    GoneWindows& gone = manager.goneWindows;
    // Tick differences are taken modulo 2^32, so a wrap delays no sweep.
    const bool sweepDue = !gone.swept || now - gone.lastSweep >= sweepEveryMs;
    if (gone.found.empty() && !sweepDue) {
        return;
    }
    {
        const CQXGuardLock lock(manager.guard, os::infinite);
        // A window noted twice (both of its posts failed) is removed once.
        std::size_t kept = 0;
        for (const os::WindowHandle window : gone.found) {
            if (removeEntries(manager, window)) {
                gone.found[kept++] = window;
            }
        }
        gone.found.resize(kept);
        if (sweepDue) {
            gone.swept = true;
            gone.lastSweep = now;
            sweep(manager, manager.touchClients);
            sweep(manager, manager.gestureClients);
        }
    }
    // Written without the lock: with a debugger attached each line waits for it.
    for (const os::WindowHandle window : gone.found) {
        writeLine(window);
        manager.queueDrops.forget(window);
    }
    gone.found.clear();
}
