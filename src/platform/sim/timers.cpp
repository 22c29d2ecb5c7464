// Window timers of the simulated desktop. They run on the desktop's tick
// count, the clock that os::getTickCount reads and tests freeze and advance,
// and nothing is queued for them: like Windows, getMessageW makes a due
// timer's WM_TIMER when it finds no other message for its caller.
#include "platform/sim/desktop.h"
#include "platform/sim/state.h"

#include <algorithm>
#include <limits>

namespace sim::detail {
namespace {

constexpr std::uint32_t userTimerMinimum = 0x0000000Au;
constexpr std::uint32_t userTimerMaximum = 0x7FFFFFFFu;

// Ticks wrap after 49.7 days; an elapse is at most half the range, so the
// signed difference tells which of two ticks is later.
std::int32_t ticksSince(std::uint32_t tick, std::uint32_t now) { return static_cast<std::int32_t>(now - tick); }

// The due timer the thread is to get first: the one due longest, of those
// due at once the first set.
SysMap<TimerKey, TimerRecord>::iterator firstDueLocked(State& s, std::uint32_t thread, os::WindowHandle filter,
                                                       std::uint32_t filterMin, std::uint32_t filterMax) {
    auto first = s.timers.end();
    if (!messageInRange(os::wmTimer, filterMin, filterMax)) return first;
    const std::uint32_t now = tickCountLocked(s);
    for (auto it = s.timers.begin(); it != s.timers.end(); ++it) {
        const std::int32_t overdue = ticksSince(it->second.due, now);
        if (overdue < 0) continue;
        if (first != s.timers.end()) {
            const std::int32_t firstOverdue = ticksSince(first->second.due, now);
            if (overdue < firstOverdue || (overdue == firstOverdue && it->second.serial > first->second.serial)) {
                continue;
            }
        }
        const os::WindowHandle window{it->first.first};
        const WindowRecord* w = findWindowLocked(s, window);
        if (w == nullptr || w->thread != thread || !windowMatchesLocked(s, window, filter)) continue;
        first = it;
    }
    return first;
}

}  // namespace

bool timerDueLocked(State& s, std::uint32_t thread, os::WindowHandle filter, std::uint32_t filterMin,
                    std::uint32_t filterMax) {
    return firstDueLocked(s, thread, filter, filterMin, filterMax) != s.timers.end();
}

bool takeTimerMessageLocked(State& s, std::uint32_t thread, os::WindowHandle filter, std::uint32_t filterMin,
                            std::uint32_t filterMax, os::Message& message) {
    const auto it = firstDueLocked(s, thread, filter, filterMin, filterMax);
    if (it == s.timers.end()) return false;
    const std::uint32_t now = tickCountLocked(s);
    TimerRecord& timer = it->second;
    message = {os::WindowHandle{it->first.first}, os::wmTimer, it->first.second, 0, now, {0, 0}};
    // The elapses that went by unread are one message; the timer keeps its
    // beat unless the reading came more than an elapse late.
    timer.due += timer.elapse;
    if (ticksSince(timer.due, now) >= 0) timer.due = now + timer.elapse;
    return true;
}

std::optional<std::uint32_t> msUntilTimerDueLocked(State& s, std::uint32_t thread, os::WindowHandle filter,
                                                   std::uint32_t filterMin, std::uint32_t filterMax) {
    if (s.tickFrozen || !messageInRange(os::wmTimer, filterMin, filterMax)) return std::nullopt;
    const std::uint32_t now = tickCountLocked(s);
    std::optional<std::uint32_t> soonest;
    for (const auto& entry : s.timers) {
        const os::WindowHandle window{entry.first.first};
        const WindowRecord* w = findWindowLocked(s, window);
        if (w == nullptr || w->thread != thread || !windowMatchesLocked(s, window, filter)) continue;
        const std::int32_t overdue = ticksSince(entry.second.due, now);
        const std::uint32_t wait = overdue >= 0 ? 0u : static_cast<std::uint32_t>(-static_cast<std::int64_t>(overdue));
        soonest = soonest ? std::min(*soonest, wait) : wait;
    }
    return soonest;
}

void forgetTimersLocked(State& s, os::WindowHandle window) {
    const std::uint32_t value = os::handleValue(window);
    s.timers.erase(s.timers.lower_bound({value, 0}),
                   s.timers.upper_bound({value, std::numeric_limits<std::uintptr_t>::max()}));
}

}  // namespace sim::detail

namespace os {

using namespace sim::detail;
using sim::Fault;

bool setTimer(WindowHandle window, std::uintptr_t id, std::uint32_t elapseMs) {
    State& s = state();
    Lock lock(s.mutex);
    if (failNowLocked(s, Fault::setTimer)) {
        setLastError(errorNotEnoughQuota);
        return false;
    }
    // The desktop window is nobody's here, and a null window is no window
    // timer (see os.h).
    if (findWindowLocked(s, window) == nullptr) {
        setLastError(errorInvalidWindowHandle);
        return false;
    }
    const std::uint32_t elapse = std::clamp(elapseMs, userTimerMinimum, userTimerMaximum);
    s.timers[{handleValue(window), id}] = TimerRecord{elapse, tickCountLocked(s) + elapse, ++s.timerSerial};
    // A thread waiting for its messages now has a time to wake at.
    s.changed.notify_all();
    return true;
}

bool killTimer(WindowHandle window, std::uintptr_t id) {
    State& s = state();
    Lock lock(s.mutex);
    if (findWindowLocked(s, window) == nullptr) {
        setLastError(errorInvalidWindowHandle);
        return false;
    }
    if (s.timers.erase({handleValue(window), id}) == 0) {
        setLastError(errorInvalidParameter);
        return false;
    }
    return true;
}

}  // namespace os
