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

#include <atomic>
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

    // As publishReport, but only when the lock is had within that spin:
    // false, and `deliver` not run, when a client holds it longer. How the
    // input thread publishes a report without ever sleeping on a client.
    template <typename Deliver>
    bool publishReportIfFree(Deliver&& deliver) {
        const CQXGuardLock lock(guard, publishSpins, 0);
        if (!lock.isObtained()) {
            return false;
        }
        std::forward<Deliver>(deliver)(entries);
        return true;
    }

    // As publishReport, for a caller on another thread than the input
    // thread's (a test that holds the lock as a client would) that waits at
    // most `timeout` milliseconds for the lock: false, and `deliver` not run,
    // when it could not be had in time. Its release wakes the input thread as
    // a client's does.
    template <typename Deliver>
    bool tryPublishReport(std::uint32_t timeout, Deliver&& deliver) {
        CQXWakeAfterRelease wake(*this);
        const CQXGuardLock lock(guard, timeout);
        if (!lock.isObtained()) {
            wake.neverHeld();
            return false;
        }
        std::forward<Deliver>(deliver)(entries);
        return true;
    }

    // The next client to let go of the lock posts `releasedMessage` to
    // `window` (once): the input thread asks for it when a client's hold kept
    // a report back, so that the report goes out as soon as the client is
    // done rather than at the next report, which a panel that has gone
    // silent never sends. The input thread's own holds (publishReport and
    // the others above, clearClients, the digitizer list's) never post it:
    // it would only wake itself. The null window asks for nothing.
    void wakeOnRelease(os::WindowHandle window) noexcept { waiting.store(window); }
    static constexpr std::uint32_t releasedMessage = os::wmUser + 0x81;

    // Empties both tables: the input thread is ending.
    void clearClients() noexcept;

    // The digitizer list callers are given (qxTouchGetDigitizers): `list`
    // takes the place of the one published, whose storage comes back in
    // `list` to be freed outside the lock.
    void publishDigitizers(std::vector<QXDigitizerInfo>& list) noexcept;
    // As publishDigitizers, only when the lock is had within a spin: false,
    // and `list` as it was, when a client holds it.
    bool publishDigitizersIfFree(std::vector<QXDigitizerInfo>& list) noexcept;
    std::uint32_t digitizerCount() noexcept;
    // Copies up to `maximum` entries of the published list into `bytes`,
    // `stride` bytes apart: of each, the first `known` bytes of the
    // library's entry, with its size field set to `stride`, then zeros up to
    // the stride. Returns the count of digitizers.
    std::uint32_t copyDigitizers(unsigned char* bytes, std::uint32_t maximum, std::size_t stride,
                                 std::size_t known) noexcept;

private:
    // Declared before an operation's lock holder, so that it runs after the
    // lock is let go: the post is made without the lock, and a window's
    // queue being full costs nobody a wait.
    class CQXWakeAfterRelease {
    public:
        explicit CQXWakeAfterRelease(CQXClientTables& tables_) noexcept : tables(tables_) {}
        ~CQXWakeAfterRelease();
        // The lock was not had: there is no letting go to tell of, and the
        // one who asked may be this very thread.
        void neverHeld() noexcept { held = false; }
        CQXWakeAfterRelease(const CQXWakeAfterRelease&) = delete;
        CQXWakeAfterRelease& operator=(const CQXWakeAfterRelease&) = delete;

    private:
        CQXClientTables& tables;
        bool held = true;
    };

    // Tries of the lock before the input thread waits for it.
    static constexpr std::uint32_t publishSpins = 2000;

    std::uint32_t countLocked() const noexcept;

    CQXFastGuard guard;
    // The window that asked to be woken when the lock is let go.
    std::atomic<os::WindowHandle> waiting{os::nullWindow};
    ClientEntries entries;
    std::vector<QXDigitizerInfo> digitizers;
};
