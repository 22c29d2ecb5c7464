/*
 * Rebuilds a recorded desktop inside the simulated one and keeps the handles it gave out.
 * placeDesktop adds the monitors, the pen registry values, the digitizers and the windows in that
 * order, on top of whatever the simulation already holds. Its result feeds deviceOf, which finds a
 * device by its recorded id, and registerWindows, which signs the windows up for touch and
 * gestures.
 */
#include "platform/sim/scenario/recorded_desktop.h"

#include "platform/sim/desktop.h"
#include "qxtouch.h"

#include <cstdint>
#include <stdexcept>

namespace scenario {
namespace {

const wchar_t* const penMappingKey = L"SOFTWARE\\Microsoft\\Wisp\\Pen\\Digimon";

QXWindow qxWindow(os::WindowHandle window) {
    return reinterpret_cast<QXWindow>(static_cast<std::uintptr_t>(os::handleValue(window)));
}

}  // namespace

os::DeviceHandle PlacedDesktop::deviceOf(const std::string& id) const {
    // ids_ and devices run in parallel: placeDesktop pushes to both once per digitizer, so one
    // index serves for both. Of duplicate ids the first wins.
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        if (ids_[i] == id) return devices.at(i);
    }
    throw std::out_of_range("no digitizer \"" + id + "\"");
}

PlacedDesktop placeDesktop(const RecordedDesktop& desktop) {
    sim::Desktop& sim = sim::desktop();
    PlacedDesktop placed;
    for (const RecordedMonitor& m : desktop.monitors) {
        sim::MonitorSpec spec;
        spec.deviceName = m.device;
        spec.rect = m.rect;
        spec.primary = m.primary;
        spec.orientation = m.orientation;
        spec.reportsOrientationField = m.reportsOrientation;
        sim.addMonitor(spec);
    }
    for (const RecordedRegistryValue& v : desktop.penMapping) {
        // Text types are stored from v.text and ignore v.bytes; other types are stored from the
        // raw bytes.
        if (v.type == os::regSz || v.type == os::regExpandSz) {
            sim.setRegistryString(os::hkeyLocalMachine, penMappingKey, v.name, v.text, v.type);
        } else {
            sim.setRegistryValue(os::hkeyLocalMachine, penMappingKey, v.name, v.type, v.bytes);
        }
    }
    for (const RecordedDigitizer& d : desktop.digitizers) {
        sim::DeviceSpec spec;
        spec.type = d.type;
        spec.usagePage = d.usagePage;
        spec.usage = d.usage;
        spec.vendorId = d.vendor;
        spec.productId = d.product;
        spec.versionNumber = d.version;
        spec.name = d.path;
        placed.devices.push_back(sim.plugDevice(spec));
        placed.ids_.push_back(d.id);
    }
    // Without recorded windows, each monitor gets a visible window over its whole rectangle,
    // marked for both touch and gestures. Two monitors give "monitor1" and "monitor2".
    if (desktop.windows.empty()) {
        for (std::size_t i = 0; i < desktop.monitors.size(); ++i) {
            sim::WindowSpec spec;
            spec.style = os::wsVisible;
            spec.rect = desktop.monitors[i].rect;
            const std::string name = "monitor" + std::to_string(i + 1);
            spec.title.assign(name.begin(), name.end());
            placed.windows.push_back(PlacedWindow{name, sim.createWindow(spec), true, true});
        }
        return placed;
    }
    for (const RecordedWindow& w : desktop.windows) {
        sim::WindowSpec spec;
        // The recorded visible flag overrides the visibility bit in the recorded style, in both
        // directions.
        spec.style = w.visible ? (w.style | os::wsVisible) : (w.style & ~os::wsVisible);
        spec.rect = w.rect;
        spec.client = w.client;
        spec.title.assign(w.name.begin(), w.name.end());
        if (!w.parent.empty()) {
            // Only windows placed so far are searched, so a parent must be recorded before its
            // children. Of several with the same name, the last one placed becomes the parent.
            for (const PlacedWindow& p : placed.windows) {
                if (p.name == w.parent) spec.parent = p.handle;
            }
        }
        const os::WindowHandle handle = sim.createWindow(spec);
        if (handle == os::nullWindow) {
            throw std::runtime_error("the simulated desktop refuses window \"" + w.name +
                                     "\" (a WS_CHILD window needs a parent)");
        }
        placed.windows.push_back(PlacedWindow{w.name, handle, w.touches, w.gestures});
    }
    return placed;
}

void registerWindows(const PlacedDesktop& placed) {
    for (const PlacedWindow& w : placed.windows) {
        // The two flags are independent: a window with both is registered twice, first with false,
        // then with true.
        if (w.touches) qxTouchRegisterWindow(qxWindow(w.handle), false);
        if (w.gestures) qxTouchRegisterWindow(qxWindow(w.handle), true);
    }
}

}  // namespace scenario
