#include "api/client_registry.h"

#include <algorithm>
#include <new>

namespace {

constexpr std::uint32_t waitForever = os::infinite;

// The entry of a window, inserted empty when absent. Null when memory runs
// out, and for the null handle, which is no window: a client of that name
// would be owed a notification for every up, and a post to no window lands
// on the posting thread's own queue, which the input thread would fill up.
template <typename Table>
typename Table::mapped_type* lookUp(Table& table, os::WindowHandle window) noexcept {
    if (window == os::nullWindow) {
        return nullptr;
    }
    try {
        return &table.try_emplace(window).first->second;
    } catch (...) {
        return nullptr;
    }
}

template <typename Table>
bool registerIn(CQXTouchManager& manager, Table& table, os::WindowHandle window) noexcept {
    const CQXGuardLock lock(manager.guard, waitForever);
    auto* entry = lookUp(table, window);
    if (entry == nullptr) {
        return false;
    }
    // Clearing leaves exactly what a fresh entry holds, and cannot fail.
    entry->clear();
    return true;
}

template <typename Table>
void discardIn(CQXTouchManager& manager, Table& table, os::WindowHandle window) noexcept {
    const CQXGuardLock lock(manager.guard, waitForever);
    if (auto* entry = lookUp(table, window)) {
        entry->queue.clear();
    }
}

template <typename Table>
std::uint32_t countIn(CQXTouchManager& manager, Table& table, os::WindowHandle window) noexcept {
    const CQXGuardLock lock(manager.guard, waitForever);
    const auto* entry = lookUp(table, window);
    if (entry == nullptr) {
        return 0;
    }
    // A queue longer than 2^32 - 1 records reports the most a count can say.
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(entry->queue.size(), std::size_t{0xFFFFFFFFu}));
}

template <typename Table, typename Record>
std::uint32_t fetchFrom(CQXTouchManager& manager, Table& table, os::WindowHandle window, Record* records,
                        std::uint32_t maximum) noexcept {
    const CQXGuardLock lock(manager.guard, waitForever);
    auto* entry = lookUp(table, window);
    if (entry == nullptr) {
        return 0;
    }
    // A null array has room for nothing; the records stay queued.
    if (records == nullptr) {
        return 0;
    }
    auto& queue = entry->queue;
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(maximum, queue.size()));
    if (n == 0) {
        return 0;
    }
    std::copy_n(queue.begin(), n, records);
    queue.popFront(n);
    return n;
}

}  // namespace

bool registerWindow(CQXTouchManager& manager, os::WindowHandle window, bool gestures) {
    return gestures ? registerIn(manager, manager.gestureClients, window)
                    : registerIn(manager, manager.touchClients, window);
}

void unregisterWindow(CQXTouchManager& manager, os::WindowHandle window) {
    {
        const CQXGuardLock lock(manager.guard, waitForever);
        manager.touchClients.erase(window);
    }
    const CQXGuardLock lock(manager.guard, waitForever);
    manager.gestureClients.erase(window);
}

void discardTouches(CQXTouchManager& manager, os::WindowHandle window) {
    discardIn(manager, manager.touchClients, window);
}

void discardGestures(CQXTouchManager& manager, os::WindowHandle window) {
    discardIn(manager, manager.gestureClients, window);
}

std::uint32_t touchCount(CQXTouchManager& manager, os::WindowHandle window) {
    return countIn(manager, manager.touchClients, window);
}

std::uint32_t gestureCount(CQXTouchManager& manager, os::WindowHandle window) {
    return countIn(manager, manager.gestureClients, window);
}

std::uint32_t fetchTouches(CQXTouchManager& manager, os::WindowHandle window, TouchPoint* touches,
                           std::uint32_t maximum) {
    return fetchFrom(manager, manager.touchClients, window, touches, maximum);
}

std::uint32_t fetchGestures(CQXTouchManager& manager, os::WindowHandle window, GestureEvent* gestures,
                            std::uint32_t maximum) {
    return fetchFrom(manager, manager.gestureClients, window, gestures, maximum);
}
