#include "clients/client_tables.h"

#include <algorithm>
#include <cstring>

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
bool registerIn(Table& table, os::WindowHandle window) noexcept {
    auto* entry = lookUp(table, window);
    if (entry == nullptr) {
        return false;
    }
    // Clearing leaves exactly what a fresh entry holds, and cannot fail.
    entry->clear();
    return true;
}

template <typename Table>
void discardIn(Table& table, os::WindowHandle window) noexcept {
    if (auto* entry = lookUp(table, window)) {
        entry->queue.clear(os::getTickCount());
    }
}

template <typename Table>
std::uint32_t countIn(Table& table, os::WindowHandle window) noexcept {
    const auto* entry = lookUp(table, window);
    if (entry == nullptr) {
        return 0;
    }
    // A queue longer than 2^32 - 1 records reports the most a count can say.
    return static_cast<std::uint32_t>(std::min<std::size_t>(entry->queue.size(), std::size_t{0xFFFFFFFFu}));
}

template <typename Table, typename Record>
std::uint32_t fetchFrom(Table& table, os::WindowHandle window, Record* records, std::uint32_t maximum) noexcept {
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
    queue.popFront(n, os::getTickCount());
    return n;
}

}  // namespace

CQXClientTables::CQXWakeAfterRelease::~CQXWakeAfterRelease() {
    if (!held) {
        return;
    }
    // The input thread asks, then tries the lock once more; this side lets
    // go, then looks, with a read-modify-write that cannot be answered
    // before the letting go is seen: one of the two always sees the other.
    const os::WindowHandle window = tables.waiting.exchange(os::nullWindow);
    if (window != os::nullWindow) {
        os::postMessageW(window, releasedMessage, 0, 0);
    }
}

bool CQXClientTables::registerWindow(os::WindowHandle window, bool gestures) noexcept {
    const CQXWakeAfterRelease wake(*this);
    const CQXGuardLock lock(guard, waitForever);
    return gestures ? registerIn(entries.gesture, window) : registerIn(entries.touch, window);
}

void CQXClientTables::unregisterWindow(os::WindowHandle window) noexcept {
    {
        const CQXWakeAfterRelease wake(*this);
        const CQXGuardLock lock(guard, waitForever);
        entries.touch.erase(window);
    }
    const CQXWakeAfterRelease wake(*this);
    const CQXGuardLock lock(guard, waitForever);
    entries.gesture.erase(window);
}

void CQXClientTables::discardTouches(os::WindowHandle window) noexcept {
    const CQXWakeAfterRelease wake(*this);
    const CQXGuardLock lock(guard, waitForever);
    discardIn(entries.touch, window);
}

void CQXClientTables::discardGestures(os::WindowHandle window) noexcept {
    const CQXWakeAfterRelease wake(*this);
    const CQXGuardLock lock(guard, waitForever);
    discardIn(entries.gesture, window);
}

std::uint32_t CQXClientTables::touchCount(os::WindowHandle window) noexcept {
    const CQXWakeAfterRelease wake(*this);
    const CQXGuardLock lock(guard, waitForever);
    return countIn(entries.touch, window);
}

std::uint32_t CQXClientTables::gestureCount(os::WindowHandle window) noexcept {
    const CQXWakeAfterRelease wake(*this);
    const CQXGuardLock lock(guard, waitForever);
    return countIn(entries.gesture, window);
}

std::uint32_t CQXClientTables::fetchTouches(os::WindowHandle window, TouchPoint* touches,
                                            std::uint32_t maximum) noexcept {
    const CQXWakeAfterRelease wake(*this);
    const CQXGuardLock lock(guard, waitForever);
    return fetchFrom(entries.touch, window, touches, maximum);
}

std::uint32_t CQXClientTables::fetchGestures(os::WindowHandle window, GestureEvent* gestures,
                                             std::uint32_t maximum) noexcept {
    const CQXWakeAfterRelease wake(*this);
    const CQXGuardLock lock(guard, waitForever);
    return fetchFrom(entries.gesture, window, gestures, maximum);
}

void CQXClientTables::clearClients() noexcept {
    const CQXGuardLock lock(guard, waitForever);
    entries.touch.clear();
    entries.gesture.clear();
}

void CQXClientTables::publishDigitizers(std::vector<QXDigitizerInfo>& list) noexcept {
    const CQXGuardLock lock(guard, waitForever);
    list.swap(digitizers);
}

bool CQXClientTables::publishDigitizersIfFree(std::vector<QXDigitizerInfo>& list) noexcept {
    const CQXGuardLock lock(guard, publishSpins, 0);
    if (!lock.isObtained()) {
        return false;
    }
    list.swap(digitizers);
    return true;
}

std::uint32_t CQXClientTables::countLocked() const noexcept {
    return static_cast<std::uint32_t>(std::min<std::size_t>(digitizers.size(), std::size_t{0xFFFFFFFFu}));
}

std::uint32_t CQXClientTables::digitizerCount() noexcept {
    const CQXWakeAfterRelease wake(*this);
    const CQXGuardLock lock(guard, waitForever);
    return countLocked();
}

std::uint32_t CQXClientTables::copyDigitizers(unsigned char* bytes, std::uint32_t maximum, std::size_t stride,
                                              std::size_t known) noexcept {
    const CQXWakeAfterRelease wake(*this);
    const CQXGuardLock lock(guard, waitForever);
    const std::uint32_t count = countLocked();
    const std::uint32_t copied = std::min(count, maximum);
    for (std::uint32_t i = 0; i < copied; ++i) {
        QXDigitizerInfo entry = digitizers[i];
        entry.size = static_cast<std::uint32_t>(stride);
        unsigned char* at = bytes + std::size_t{i} * stride;
        std::memcpy(at, &entry, known);
        if (stride > known) {
            std::memset(at + known, 0, stride - known);
        }
    }
    return count;
}
