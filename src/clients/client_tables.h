// The state that the input thread and the application's threads share: the
// client tables with their queues and the published digitizer list, and the
// one lock that protects them. Everything goes through the operations below,
// each of which takes the lock for its whole work, so that how the sharing
// is done can change without touching a caller.
//
// Counting, fetching or discarding for a window that has no entry in that
// table registers it. The null handle is never registered: it counts and
// fetches nothing.
#pragma once

#include "clients/client_entries.h"
#include "platform/os.h"
#include "qxtouch.h"
#include "support/guard_lock.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class CQXClientTables {
public:
    CQXClientTables() = default;
    CQXClientTables(const CQXClientTables&) = delete;
    CQXClientTables& operator=(const CQXClientTables&) = delete;

    // False when memory ran out or the window is null; the tables are then
    // as they were.
    bool registerWindow(os::WindowHandle window, bool gestures) noexcept;
    void unregisterWindow(os::WindowHandle window) noexcept;

    void discardTouches(os::WindowHandle window) noexcept;
    void discardGestures(os::WindowHandle window) noexcept;
    std::uint32_t touchCount(os::WindowHandle window) noexcept;
    std::uint32_t gestureCount(os::WindowHandle window) noexcept;
    // Copy up to `maximum` records, oldest first, and remove them from the queue.
    std::uint32_t fetchTouches(os::WindowHandle window, TouchPoint* touches, std::uint32_t maximum) noexcept;
    std::uint32_t fetchGestures(os::WindowHandle window, GestureEvent* gestures, std::uint32_t maximum) noexcept;

    // The input thread's way in: `deliver(ClientEntries&)` runs in one hold
    // of the lock, so that a client that counts or fetches from another
    // thread sees the records of one report whole or not at all. Also how a
    // gone device's strokes and gone windows are taken out. `deliver` must
    // not insert or erase entries except as forgetting gone windows does,
    // and must call only window services that answer without waiting on
    // another thread.
    //
    // A client's call holds the lock for a copy of its records, a
    // microsecond or so: the input thread spins that long for it before it
    // would sleep, since waking from a sleep costs it tens of microseconds.
    template <typename Deliver>
    decltype(auto) publishReport(Deliver&& deliver) {
        const CQXGuardLock lock(guard, publishSpins, os::infinite);
        return std::forward<Deliver>(deliver)(entries);
    }

    // As publishReport, for a caller that waits at most `timeout`
    // milliseconds for the lock: false, and `deliver` not run, when it could
    // not be had in time.
    template <typename Deliver>
    bool tryPublishReport(std::uint32_t timeout, Deliver&& deliver) {
        const CQXGuardLock lock(guard, timeout);
        if (!lock.isObtained()) {
            return false;
        }
        std::forward<Deliver>(deliver)(entries);
        return true;
    }

    // Empties both tables: the input thread is ending.
    void clearClients() noexcept;

    // The digitizer list callers are given (qxTouchGetDigitizers): `list`
    // takes the place of the one published, whose storage comes back in
    // `list` to be freed outside the lock.
    void publishDigitizers(std::vector<QXDigitizerInfo>& list) noexcept;
    std::uint32_t digitizerCount() noexcept;
    // Copies up to `maximum` entries of the published list into `bytes`,
    // `stride` bytes apart: of each, the first `known` bytes of the
    // library's entry, with its size field set to `stride`, then zeros up to
    // the stride. Returns the count of digitizers.
    std::uint32_t copyDigitizers(unsigned char* bytes, std::uint32_t maximum, std::size_t stride,
                                 std::size_t known) noexcept;

private:
    // Tries of the lock before the input thread waits for it.
    static constexpr std::uint32_t publishSpins = 2000;

    std::uint32_t countLocked() const noexcept;

    CQXFastGuard guard;
    ClientEntries entries;
    std::vector<QXDigitizerInfo> digitizers;
};
