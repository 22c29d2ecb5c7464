/*
 * Takes a snapshot of a running library's resource counts and checks later snapshots against the
 * peaks of a warm-up. readFigures fills a Figures from the client entries, the device table, the
 * simulated desktop and the process. Levels::take raises the warm-up peaks, which must be complete
 * before judge compares against them; judge records what exceeds them through note, and summary
 * and table turn the stored state into text. The list from watchedFigures drives take, judge and
 * table alike, so a figure added there is covered by all three.
 */
#include "soak_figures.h"

#include "api/touch_manager.h"
#include "platform/sim/desktop.h"
#include "scenario/library_state.h"
#include "scenario/process_figures.h"
#include "soak_clients.h"
#include "support/guard_lock.h"

#include <algorithm>
#include <cstdio>

namespace soak {

Figures readFigures(os::WindowHandle neverFetching) {
    scenario::LibraryView manager{touchManager()};
    sim::CQXDesktop& desktop = sim::desktop();
    Figures f;
    {
        // The callback fills f by reference, and the heap figure below subtracts the f.kept
        // gathered here, so this step has to come before it.
        manager.clients.publishReport([&](ClientEntries& entries) {
            for (const auto& [window, client] : entries.touch) {
                if (window == neverFetching) {
                    f.unfetchedTouches = client.queue.size();
                    // Capacity, not size, because the storage stays allocated whatever number of
                    // records it holds. The gesture loop adds its own share to the same sum.
                    f.kept += client.queue.capacity() * sizeof(TouchPoint);
                } else {
                    f.queued += client.queue.size();
                }
            }
            for (const auto& [window, client] : entries.gesture) {
                if (window == neverFetching) {
                    f.unfetchedGestures = client.queue.size();
                    f.kept += client.queue.capacity() * sizeof(GestureEvent);
                } else {
                    f.queued += client.queue.size();
                }
                f.openGestures += client.openGestures.size();
                f.tracks += client.tracks.size();
                for (const auto& entry : client.tracks) {
                    // A track whose device has left the table can no longer be matched to a
                    // digitizer entry, so it counts as left over.
                    if (manager.deviceTable.count(os::DeviceHandle{entry.first.device}) == 0) ++f.goneTracks;
                }
            }
            // A window registered for both touches and gestures counts twice.
            f.clientEntries = entries.touch.size() + entries.gesture.size();
        });
    }
    for (const auto& entry : manager.deviceTable) f.activeContacts += entry.second.activeContacts.down.count();
    f.devices = manager.deviceTable.size();
    f.kernelHandles = desktop.openKernelHandles();
    f.registryKeys = desktop.openRegistryKeys();
    f.rawInputBlocks = desktop.liveRawInputBlocks();
    f.windows = desktop.windowsOfClass(L"TEST_M_TOUCH").size() + desktop.windowsOfClass(clientWindowClass).size();
    f.threads = scenario::processThreads();
    const std::size_t heap = scenario::heapInUse();
    // The subtraction is unsigned: without the test, a heap reading below kept would wrap to a
    // huge value and look like growth.
    f.heap = heap > f.kept ? heap - f.kept : 0;
    return f;
}

const std::vector<Watched>& watchedFigures() {
    // Counts of things that are the same at every quiet moment of a sound
    // library: no growth at all. The heap: 64 KB, what the allocator's and
    // the threads' caches and the configuration in force at the moment
    // (a value of 4 KB written or removed) move it by.
    static const std::vector<Watched> all = {
        {"heap in use", &Figures::heap, 64 * 1024},
        {"kernel handles", &Figures::kernelHandles, 0},
        {"registry keys open", &Figures::registryKeys, 0},
        {"raw-input blocks", &Figures::rawInputBlocks, 0},
        {"windows", &Figures::windows, 0},
        {"threads", &Figures::threads, 0},
        {"records queued", &Figures::queued, 0},
        {"tracks of devices gone", &Figures::goneTracks, 0},
        {"open gestures", &Figures::openGestures, 0},
        {"active contacts", &Figures::activeContacts, 0},
        {"devices", &Figures::devices, 0},
        {"client entries", &Figures::clientEntries, 0},
    };
    return all;
}

void Levels::take(const Figures& figures) {
    // Each field peaks on its own, so the levels may combine different moments: readings of 3
    // devices with 9 threads, then 2 with 10, give 3 and 10.
    for (const Watched& w : watchedFigures()) highest_.*w.field = std::max(highest_.*w.field, figures.*w.field);
}

void Levels::note(const std::string& name, std::size_t level, std::size_t tolerance, std::size_t now,
                  std::uint64_t reports) {
    // A name already recorded keeps its level, first reading and report count; only the last
    // reading moves.
    for (Beyond& b : beyond_) {
        if (b.name == name) {
            b.last = now;
            return;
        }
    }
    beyond_.push_back(Beyond{name, level, tolerance, reports, now, now});
}

std::vector<std::string> Levels::judge(const Figures& now, std::uint64_t reports) {
    last_ = now;
    std::vector<std::string> names;
    for (const Watched& w : watchedFigures()) {
        highestAfter_.*w.field = std::max(highestAfter_.*w.field, now.*w.field);
        // highest_ stays fixed here, so slow growth adds up against the warm-up level instead of
        // shifting it. The limit itself passes: with a heap level of 1000000, 1065536 is accepted
        // and 1065537 is reported.
        if (now.*w.field > highest_.*w.field + w.tolerance) {
            names.push_back(w.name);
            note(w.name, highest_.*w.field, w.tolerance, now.*w.field, reports);
        }
    }
    // Its own bound rather than a level: it fills for as long as the run lasts.
    constexpr std::size_t queueBound = 2 * QXTOUCH_QUEUE_LIMIT;
    // The larger of the two, not their sum, since the bound applies to each queue separately.
    const std::size_t unfetched = std::max(now.unfetchedTouches, now.unfetchedGestures);
    if (unfetched > queueBound) {
        names.push_back("the never-fetching queue");
        note("the never-fetching queue", queueBound, 0, unfetched, reports);
    }
    return names;
}

std::vector<std::string> Levels::summary() const {
    std::vector<std::string> lines;
    for (const Beyond& b : beyond_) {
        // The last value is from the latest reading beyond the limit, because judge calls note
        // only then; the figure may have dropped back since.
        lines.push_back(b.name + ": warm-up level " + std::to_string(b.level) + " + " + std::to_string(b.tolerance) +
                        ", beyond it from " + std::to_string(b.firstAt) + " reports on (" + std::to_string(b.first) +
                        "), " + std::to_string(b.last) + " at its last quiet moment beyond");
    }
    return lines;
}

std::vector<std::string> Levels::table() const {
    std::vector<std::string> lines;
    char line[160];
    std::snprintf(line, sizeof line, "%-24s %12s %12s %12s %10s", "", "warm-up", "after it", "at the end", "tolerance");
    lines.push_back(line);
    for (const Watched& w : watchedFigures()) {
        // The widths must match those of the heading above. Figures wider than their column push
        // the row out, but even four 20-digit numbers fit in the 160-byte buffer.
        std::snprintf(line, sizeof line, "%-24s %12zu %12zu %12zu %10zu", w.name, highest_.*w.field,
                      highestAfter_.*w.field, last_.*w.field, w.tolerance);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace soak
