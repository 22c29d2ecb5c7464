// The desktop as a whole: the singleton, fault injection, reset, debugger
// output and the recorders that tests read back.
#include "platform/sim/desktop.h"

#include "platform/sim/state.h"

namespace sim {
namespace detail {

// Created on first use, thread-safely as a function-local static, and never deleted, so a thread
// still running while the process exits cannot meet a destroyed State.
State& state() {
    static State* const instance = new State;
    return *instance;
}

// The caller holds s.mutex, since each query uses up part of the slot. Skips go first, then
// failures: with skip 2 and count 1, two calls pass, the third fails and later ones pass. A count
// of 0 means disarmed and leaves skip alone.
bool failNowLocked(State& s, Fault fault) {
    if (static_cast<std::size_t>(fault) >= faultCount) return false;
    FaultSlot& slot = s.faults[static_cast<std::size_t>(fault)];
    if (slot.count == 0) return false;
    if (slot.skip > 0) {
        --slot.skip;
        return false;
    }
    // everyCall is not counted down, so such a fault lasts until disarm, reset or a new arm.
    if (slot.count != everyCall) --slot.count;
    return true;
}

// reset() does not rewind this counter, so handles that stay open across a reset keep values
// distinct from new ones.
std::uint32_t newKernelValueLocked(State& s) {
    std::uint32_t value = s.nextKernelValue;
    s.nextKernelValue += 4;
    return value;
}

wchar_t foldChar(wchar_t c) {
    if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c + (L'a' - L'A'));
    // 0xC9 becomes 0xE9. 0xD7, the multiplication sign, is left out because adding 0x20 would turn
    // it into the division sign 0xF7.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<wchar_t>(c + 0x20);
    return c;
}

SysWString foldCase(const wchar_t* text) {
    SysWString folded(text);
    for (wchar_t& c : folded) c = foldChar(c);
    return folded;
}

}  // namespace detail

using namespace detail;

// The object has no data members; everything it controls lives in state().
CQXDesktop& desktop() {
    static CQXDesktop* const instance = new CQXDesktop;
    return *instance;
}

// Threads, kernel handles, files and module references survive, as running threads may still use
// them.
void CQXDesktop::reset() {
    State& s = state();
    Lock lock(s.mutex);
    for (auto& entry : s.threads) {
        entry.second->retrievedBlocks.clear();
    }
    // Takes no lock itself, so calling it with s.mutex held cannot deadlock.
    resetServiceCalls();
    s.faults = {};
    s.dllShutdown = false;
    s.debugOutput.clear();
    s.consoleHandlers.clear();
    s.tickFrozen = false;
    s.tickBase = 0;
    s.tickStart = Clock::now();

    s.windows.clear();
    s.topLevel.clear();
    s.classes.clear();
    s.queues.clear();
    s.timers.clear();
    s.posted.clear();
    s.nextWindowValue = 0x10010;
    s.nextAtom = 0xC000;

    s.devices.clear();
    s.deviceOrder.clear();
    s.plugOnCount.clear();
    s.nextDeviceValue = 0x20041;
    s.registrations.clear();
    s.rawBlocks.clear();
    s.nextRawInputValue = 0xCD0001;
    s.shortenRead = false;
    s.defRawInputProcCalls.clear();

    s.monitors.clear();
    s.nextMonitorValue = 0x10001;
    s.dpiAwareness = DpiAwareness::unaware;

    s.registryRoots.clear();
    s.openKeys.clear();
    s.regEnumValueCalls = 0;
    // Threads blocked on a window that is gone now wake up and fail.
    ++s.generation;
    // The generation changes under the lock before this wake-up, so a woken waiter finds the new
    // value.
    s.changed.notify_all();
}

std::uint64_t CQXDesktop::serviceCalls(Service service) const {
    if (static_cast<std::size_t>(service) >= serviceCount) return 0;
    // Read without s.mutex; relaxed order is enough because the count guards no other data.
    return state().serviceCalls[static_cast<std::size_t>(service)].load(std::memory_order_relaxed);
}

void CQXDesktop::resetServiceCalls() {
    for (auto& calls : state().serviceCalls) calls.store(0, std::memory_order_relaxed);
}

void CQXDesktop::arm(Fault fault, std::uint32_t count, std::uint32_t skip) {
    if (static_cast<std::size_t>(fault) >= faultCount) return;
    State& s = state();
    Lock lock(s.mutex);
    // Replaces what was left of an earlier arming rather than adding to it.
    s.faults[static_cast<std::size_t>(fault)] = FaultSlot{skip, count};
}

void CQXDesktop::disarm(Fault fault) {
    if (static_cast<std::size_t>(fault) >= faultCount) return;
    State& s = state();
    Lock lock(s.mutex);
    s.faults[static_cast<std::size_t>(fault)] = FaultSlot{};
}

std::vector<std::string> CQXDesktop::debugOutput() const {
    State& s = state();
    Lock lock(s.mutex);
    std::vector<std::string> lines;
    // Copied under the lock, so the caller's snapshot is unaffected by later output.
    for (const SysString& line : s.debugOutput) lines.emplace_back(line.begin(), line.end());
    return lines;
}

void CQXDesktop::clearDebugOutput() {
    State& s = state();
    Lock lock(s.mutex);
    s.debugOutput.clear();
}

std::vector<PostedMessage> CQXDesktop::postedMessages() const {
    State& s = state();
    Lock lock(s.mutex);
    return std::vector<PostedMessage>(s.posted.begin(), s.posted.end());
}

void CQXDesktop::clearPostedMessages() {
    State& s = state();
    Lock lock(s.mutex);
    s.posted.clear();
}

int CQXDesktop::moduleReferences() const {
    State& s = state();
    Lock lock(s.mutex);
    return s.moduleReferences;
}

void CQXDesktop::setDllShutdownInProgress(bool value) {
    State& s = state();
    Lock lock(s.mutex);
    s.dllShutdown = value;
}

// Counts across resets, because reset() empties neither container.
std::size_t CQXDesktop::openKernelHandles() const {
    State& s = state();
    Lock lock(s.mutex);
    return s.kernelHandles.size() + s.files.size();
}

}  // namespace sim
