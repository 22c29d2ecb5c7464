// The benchmarks' desktop for one report's pipeline: a manager with one
// digitizer, windows tiling its monitor, and the report blocks of contacts
// in the middle of the windows. Shared by the benchmarks of the tools' core
// and of the DLL's core, which compile it each against their own; the Wine
// benchmark takes its layout of windows and contacts and its registrations,
// not the simulated desktop's Rig.
#pragma once

#include "api/touch_manager.h"
#include "clients/client_tables.h"
#include "input/raw_input_dispatch.h"
#include "platform/sim/desktop.h"
#include "platform/sim/raw_input_block.h"
#include "scenario/catalogue.h"
#include "scenario/library_state.h"

#include <cstdint>
#include <vector>

namespace bench {

constexpr std::int32_t screenWidth = 1920;
constexpr std::int32_t screenHeight = 1080;

// `count` cells tiling a width x height screen, in as many columns as the
// smallest square of at least `count` has, row after row.
inline std::vector<os::Rect> tiledCells(int count, std::int32_t width, std::int32_t height) {
    int columns = 1;
    while (columns * columns < count) ++columns;
    const int rows = (count + columns - 1) / columns;
    const std::int32_t w = width / columns;
    const std::int32_t h = height / rows;
    std::vector<os::Rect> cells;
    for (int i = 0; i < count; ++i) {
        cells.push_back(os::Rect{(i % columns) * w, (i / columns) * h, (i % columns + 1) * w, (i / columns + 1) * h});
    }
    return cells;
}

// Where contact j of a report goes: near the middle of cell j (of the cell
// count), 9 pixels apart when cells are fewer than contacts, `shift` pixels
// to the right of that.
inline os::Point contactPoint(const std::vector<os::Rect>& cells, int j, std::int32_t shift) {
    const os::Rect& cell = cells[static_cast<std::size_t>(j) % cells.size()];
    const std::int32_t spread = 9 * (j / static_cast<int>(cells.size()));
    return os::Point{(cell.left + cell.right) / 2 + spread + shift, (cell.top + cell.bottom) / 2 + spread};
}

// The windows registered for touches, for gestures or for both in turn.
inline void registerInTurn(scenario::LibraryState& manager, const std::vector<os::WindowHandle>& windows,
                           std::vector<os::WindowHandle>& touchWindows, std::vector<os::WindowHandle>& gestureWindows) {
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (i % 3 != 2) {
            manager.clients.registerWindow(windows[i], false);
            touchWindows.push_back(windows[i]);
        }
        if (i % 3 != 1) {
            manager.clients.registerWindow(windows[i], true);
            gestureWindows.push_back(windows[i]);
        }
    }
}

// What a client that discards its records does.
inline void discardRecords(scenario::LibraryState& manager, const std::vector<os::WindowHandle>& touchWindows,
                           const std::vector<os::WindowHandle>& gestureWindows) {
    for (os::WindowHandle w : touchWindows) manager.clients.discardTouches(w);
    for (os::WindowHandle w : gestureWindows) manager.clients.discardGestures(w);
}

// A manager of the benchmark's own with one digitizer on a 1920 x 1080
// monitor and `count` windows tiling the monitor, registered for touches,
// for gestures or for both in turn.
struct Rig {
    scenario::LibraryState manager;
    os::DeviceHandle device{0x10};
    std::vector<os::Rect> cells;
    std::vector<os::WindowHandle> windows;  // in the order of their cells
    std::vector<os::WindowHandle> touchWindows;
    std::vector<os::WindowHandle> gestureWindows;

    Rig(DigitizerFamily family, int count) : cells(tiledCells(count, screenWidth, screenHeight)) {
        sim::desktop().reset();
        DigitizerInfo& info = manager.deviceTable[device];
        info.family = family;
        info.monitorRect = os::Rect{0, 0, screenWidth, screenHeight};
        for (const os::Rect& cell : cells) {
            sim::WindowSpec spec;
            spec.style = os::wsVisible;
            spec.rect = cell;
            windows.push_back(sim::desktop().createWindow(spec));
        }
        registerInTurn(manager, windows, touchWindows, gestureWindows);
    }

    // What a client that discards its records does.
    void drain() { discardRecords(manager, touchWindows, gestureWindows); }

    // The slots of one moment: contact j near the middle of window j (of
    // the window count), a few pixels apart when windows are fewer than
    // contacts; `shift` pixels to the right of that.
    std::vector<scenario::Contact> slots(scenario::Layout layout, int contacts, bool touching,
                                         std::int32_t shift) const {
        std::vector<scenario::Contact> out;
        for (int j = 0; j < contacts; ++j) {
            const os::Point at = contactPoint(cells, j, shift);
            out.push_back(scenario::Contact{static_cast<std::uint8_t>(j), touching,
                                            scenario::rawForPixel(layout, screenWidth, at.x),
                                            scenario::rawForPixel(layout, screenHeight, at.y)});
        }
        return out;
    }

    // The block of one report holding every contact of the moment.
    std::vector<std::uint8_t> block(scenario::Layout layout, int contacts, bool touching, std::int32_t shift) const {
        return sim::rawHidBlock(device, {scenario::encodeReport(layout, slots(layout, contacts, touching, shift))});
    }

    // The blocks of a moment as a panel sends it, one report each: where the
    // contacts do not fit in one report, a hybrid frame.
    std::vector<std::vector<std::uint8_t>> frameBlocks(scenario::Layout layout, int contacts, bool touching,
                                                       std::int32_t shift) const {
        std::vector<std::vector<std::uint8_t>> blocks;
        for (const scenario::Bytes& report : scenario::encodeFrame(layout, slots(layout, contacts, touching, shift))) {
            blocks.push_back(sim::rawHidBlock(device, {report}));
        }
        return blocks;
    }

    void send(const std::vector<std::uint8_t>& bytes) { dispatchRawInput(manager.input, bytes.data(), bytes.size()); }
};

inline DigitizerFamily familyOf(scenario::Layout layout) {
    return layout == scenario::Layout::report0EEF || layout == scenario::Layout::panel0EEFId6 ? Family0EEF : Family0596;
}

}  // namespace bench
