// The benchmarks' desktop for one report's pipeline: a manager with one
// digitizer, windows tiling its monitor, and the report blocks of contacts
// in the middle of the windows. Shared by the benchmarks of the tools' core
// and of the DLL's core, which compile it each against their own.
#pragma once

#include "api/client_registry.h"
#include "core/touch_manager.h"
#include "input/raw_input_dispatch.h"
#include "platform/sim/desktop.h"
#include "platform/sim/raw_input_block.h"
#include "scenario/catalogue.h"

#include <cstdint>
#include <vector>

namespace bench {

constexpr std::int32_t screenWidth = 1920;
constexpr std::int32_t screenHeight = 1080;

// A manager of the benchmark's own with one digitizer on a 1920 x 1080
// monitor and `count` windows tiling the monitor, registered for touches,
// for gestures or for both in turn.
struct Rig {
    CQXTouchManager manager;
    os::DeviceHandle device{0x10};
    std::vector<os::Rect> cells;
    std::vector<os::WindowHandle> windows;  // in the order of their cells
    std::vector<os::WindowHandle> touchWindows;
    std::vector<os::WindowHandle> gestureWindows;

    Rig(DigitizerFamily family, int count) {
        sim::desktop().reset();
        DigitizerInfo& info = manager.deviceTable[device];
        info.family = family;
        info.monitorRect = os::Rect{0, 0, screenWidth, screenHeight};
        int columns = 1;
        while (columns * columns < count) ++columns;
        const int rows = (count + columns - 1) / columns;
        for (int i = 0; i < count; ++i) {
            const std::int32_t w = screenWidth / columns;
            const std::int32_t h = screenHeight / rows;
            sim::WindowSpec spec;
            spec.style = os::wsVisible;
            spec.rect = os::Rect{(i % columns) * w, (i / columns) * h, (i % columns + 1) * w, (i / columns + 1) * h};
            cells.push_back(spec.rect);
            const os::WindowHandle window = sim::desktop().createWindow(spec);
            windows.push_back(window);
            if (i % 3 != 2) {
                registerWindow(manager, window, false);
                touchWindows.push_back(window);
            }
            if (i % 3 != 1) {
                registerWindow(manager, window, true);
                gestureWindows.push_back(window);
            }
        }
    }

    // What a client that discards its records does.
    void drain() {
        for (os::WindowHandle w : touchWindows) discardTouches(manager, w);
        for (os::WindowHandle w : gestureWindows) discardGestures(manager, w);
    }

    // The block of one report: contact j near the middle of window j (of
    // the window count), a few pixels apart when windows are fewer than
    // contacts; `shift` pixels to the right of that.
    std::vector<std::uint8_t> block(scenario::Layout layout, int contacts, bool touching, std::int32_t shift) const {
        std::vector<scenario::Contact> slots;
        for (int j = 0; j < contacts; ++j) {
            const os::Rect& cell = cells[static_cast<std::size_t>(j) % cells.size()];
            const std::int32_t spread = 9 * (j / static_cast<int>(cells.size()));
            const std::int32_t x = (cell.left + cell.right) / 2 + spread + shift;
            const std::int32_t y = (cell.top + cell.bottom) / 2 + spread;
            slots.push_back(scenario::Contact{static_cast<std::uint8_t>(j), touching,
                                              scenario::rawForPixel(layout, screenWidth, x),
                                              scenario::rawForPixel(layout, screenHeight, y)});
        }
        return sim::rawHidBlock(device, {scenario::encodeReport(layout, slots)});
    }

    void send(const std::vector<std::uint8_t>& bytes) { dispatchRawInput(manager, bytes.data(), bytes.size()); }
};

inline DigitizerFamily familyOf(scenario::Layout layout) {
    return layout == scenario::Layout::report0EEF ? Family0EEF : Family0596;
}

}  // namespace bench
