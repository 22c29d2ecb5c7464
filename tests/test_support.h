// Shared pieces of the host tests: a fixture on a fresh simulated desktop,
// handle conversions and allocation failure.
#pragma once

#include "api/touch_manager.h"
#include "clients/client_tables.h"
#include "input/input_pass_observer.h"
#include "input/input_state.h"
#include "input/input_thread.h"
#include "pipeline/report_stage.h"
#include "platform/os.h"
#include "platform/sim/desktop.h"
#include "qxtouch.h"
#include "sanitized.h"
#include "scenario/library_state.h"
#include "support/guard_lock.h"

#include <gtest/gtest.h>

#include <cctype>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qxtest {

// The exported functions take HWNDs; the simulated desktop's are 32-bit values.
inline QXWindow qxWindow(os::WindowHandle window) {
    return reinterpret_cast<QXWindow>(static_cast<std::uintptr_t>(os::handleValue(window)));
}

// The ids of a digitizer's active contacts, without their positions.
inline std::set<std::int32_t> contactIds(const ActiveContacts& active) {
    std::set<std::int32_t> ids;
    for (const auto& entry : active) ids.insert(entry.first);
    return ids;
}

// A digitizer's active contacts with their last positions, in id order.
struct ContactPosition {
    std::int32_t contactId;
    std::int32_t x;
    std::int32_t y;
    bool operator==(const ContactPosition& o) const { return contactId == o.contactId && x == o.x && y == o.y; }
};
inline std::vector<ContactPosition> contactPositions(const ActiveContacts& active) {
    std::vector<ContactPosition> positions;
    for (const auto& [id, at] : active) positions.push_back(ContactPosition{id, at.x, at.y});
    return positions;
}

// Every test starts on an empty desktop with the library stopped, and leaves
// the library stopped whatever happened in it.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    sim::CQXDesktop& desktop = sim::desktop();

    // A top-level window of the test's own, visible, at the given rectangle.
    os::WindowHandle makeWindow(os::Rect rect = os::Rect{100, 100, 400, 300});
    // The usual single monitor: 1920 x 1080 at (0, 0), primary.
    void addPrimaryMonitor();
    // Starts the library and waits until its input thread is idle in its loop.
    void startLibrary();
    // The debugger output, one entry per call.
    std::vector<std::string> output() const { return desktop.debugOutput(); }
};

// Makes operator new fail (throw std::bad_alloc) on the calling thread for
// the next `count` allocations after `skip` successful ones, while it lives.
class FailingAllocations {
public:
    explicit FailingAllocations(int count = 1, int skip = 0);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
    // Allocations refused so far.
    int refused() const;
};

// Stages of the report in hand on the input thread, for
// FailingAllocationsElsewhere (the pipeline marks them: reportStageOfThisThread):
// the routing or the tracking of its contact n (from 1), its classification.
constexpr ReportStagePosition anyStage{};
constexpr ReportStagePosition routingOf(std::uint32_t contact) { return {ReportStage::routing, contact}; }
constexpr ReportStagePosition trackingOf(std::uint32_t contact) { return {ReportStage::tracking, contact}; }
constexpr ReportStagePosition classification{ReportStage::classification, 0};

// The same for every thread but the calling one (the library's input
// thread), while it lives. With `stage` other than anyStage, only the
// allocations made in that stage are counted and refused.
class FailingAllocationsElsewhere {
public:
    explicit FailingAllocationsElsewhere(int count = 1, int skip = 0, ReportStagePosition stage = anyStage);
    ~FailingAllocationsElsewhere();
    FailingAllocationsElsewhere(const FailingAllocationsElsewhere&) = delete;
    FailingAllocationsElsewhere& operator=(const FailingAllocationsElsewhere&) = delete;
    int refused() const;
};

// The name of a parametrised case, made from words: "0x0596 any product:
// (0, 0)" gives "0x0596AnyProduct00". GoogleTest takes only letters, digits
// and underscores, and refuses two cases of one name.
inline std::string nameFromWords(const std::string& words) {
    std::string name;
    bool wordStart = true;
    for (const char c : words) {
        const auto ch = static_cast<unsigned char>(c);
        if (std::isalnum(ch) == 0) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(ch)) : c;
        wordStart = false;
    }
    return name;
}

// The same from a case's `what`.
template <class Case>
std::string nameFromWhat(const ::testing::TestParamInfo<Case>& info) {
    return nameFromWords(info.param.what);
}

// Whether a holder built on another thread with this timeout obtains the lock.
// The holder is gone again before this returns.
inline bool obtainableElsewhere(CQXGuardLock::CQXGuardBase& guard, std::uint32_t timeout = 0) {
    bool obtained = false;
    std::thread other([&] {
        const CQXGuardLock holder(guard, timeout);
        obtained = holder.isObtained();
    });
    other.join();
    return obtained;
}

// Whether a caller on another thread gets the client tables' lock within
// `timeout`. The caller is gone again before this returns.
inline bool obtainableElsewhere(CQXClientTables& clients, std::uint32_t timeout = 0) {
    bool obtained = false;
    std::thread other([&] { obtained = clients.tryPublishReport(timeout, [](ClientEntries&) {}); });
    other.join();
    return obtained;
}

// Another thread that holds the lock through a holder with INFINITE from
// construction until release().
class HeldElsewhere {
public:
    explicit HeldElsewhere(CQXGuardLock::CQXGuardBase& guard)
        : holder([this, &guard] {
              const CQXGuardLock hold(guard, os::infinite);
              std::unique_lock<std::mutex> lock(mutex);
              held = hold.isObtained();
              changed.notify_all();
              changed.wait(lock, [this] { return released; });
          }) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return held; });
    }
    ~HeldElsewhere() { release(); }
    // The same through the client tables' way in for a client's hold, whose
    // release wakes the input thread as a client's call does.
    explicit HeldElsewhere(CQXClientTables& clients)
        : holder([this, &clients] {
              clients.tryPublishReport(os::infinite, [this](ClientEntries&) {
                  std::unique_lock<std::mutex> lock(mutex);
                  held = true;
                  changed.notify_all();
                  changed.wait(lock, [this] { return released; });
              });
          }) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return held; });
    }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

    // The holder's destructor has run when this returns.
    void release() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
        if (holder.joinable()) {
            holder.join();
        }
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    std::thread holder;  // last: started once the members above exist
};

// Holds the input thread inside the first WM_INPUT it takes while this
// lives, until released: a test can then act while the thread is busy (fill
// its queue, ask for a stop) and know where the thread is. Observes the
// passes from construction to destruction; destroy it only once the input
// thread is idle or stopped.
class StalledPass final : public CQXInputPassObserver {
public:
    StalledPass() { observeInputPasses(this); }
    ~StalledPass() { observeInputPasses(nullptr); }
    StalledPass(const StalledPass&) = delete;
    StalledPass& operator=(const StalledPass&) = delete;

    void passBegins() noexcept override {
        std::unique_lock<std::mutex> lock(mutex);
        if (released) return;
        inside = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
    }
    void passEnded() noexcept override {}
    void waitUntilInside() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return inside; });
    }
    void release() {
        const std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool released = false;
};

}  // namespace qxtest
