#include "scenario/recorded_desktop.h"

#include "devices/pen_settings.h"
#include "platform/sim/desktop.h"
#include "qxtouch.h"
#include "support/qx_string.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace scenario {
namespace {

void setValue(sim::CQXDesktop& sim, os::RegistryKey root, const std::wstring& key,
              const recording::RecordedRegistryValue& v) {
    if (v.type == os::regSz || v.type == os::regExpandSz) {
        sim.setRegistryString(root, key, v.name, v.text, v.type);
    } else {
        sim.setRegistryValue(root, key, v.name, v.type, v.bytes);
    }
}

// Where the simulated desktop keeps a configuration key: the library, a
// 32-bit process, reads HKEY_LOCAL_MACHINE\Software\qxtouch from the 32-bit
// view, which 64-bit Windows stores under SOFTWARE\WOW6432Node.
std::wstring configurationKeyOf(const recording::RecordedRegistryKey& k) {
    std::wstring key = k.root == os::hkeyLocalMachine ? L"SOFTWARE\\WOW6432Node\\qxtouch" : L"Software\\qxtouch";
    if (!k.path.empty()) key += L"\\" + k.path;
    return key;
}

}  // namespace

QXWindow qxWindow(os::WindowHandle window) {
    return reinterpret_cast<QXWindow>(static_cast<std::uintptr_t>(os::handleValue(window)));
}

os::DeviceHandle PlacedDesktop::deviceOf(const std::string& id) const {
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        if (ids_[i] == id) return devices.at(i);
    }
    throw std::out_of_range("no digitizer \"" + id + "\"");
}

sim::DeviceSpec deviceSpecOf(const recording::RecordedDigitizer& d) {
    sim::DeviceSpec plugged;
    plugged.type = d.type;
    plugged.usagePage = d.usagePage;
    plugged.usage = d.usage;
    plugged.vendorId = d.vendor;
    plugged.productId = d.product;
    plugged.versionNumber = d.version;
    // The device list names it in the system's ANSI code page; the
    // recording holds the name as UTF-8.
    plugged.name = toNarrow(TQXString<wchar_t>(recording::wideFromUtf8(d.path)));
    return plugged;
}

PlacedDesktop placeDesktop(const recording::RecordedDesktop& desktop) {
    sim::CQXDesktop& sim = sim::desktop();
    PlacedDesktop placed;
    for (const recording::RecordedMonitor& m : desktop.monitors) {
        sim::MonitorSpec added;
        added.deviceName = m.device;
        added.rect = m.rect;
        added.primary = m.primary;
        added.orientation = m.orientation;
        added.reportsOrientationField = m.reportsOrientation;
        sim.addMonitor(added);
    }
    // In the 64-bit view, where the pen and touch settings of 64-bit Windows
    // write the values; a 32-bit process sees them only through
    // KEY_WOW64_64KEY.
    for (const recording::RecordedRegistryValue& v : desktop.penMapping) {
        setValue(sim, os::hkeyLocalMachine, penSettingsKey, v);
    }
    // Every key, an empty one too: the library's reading may tell a key
    // without values from one that is not there.
    for (const recording::RecordedRegistryKey& k : desktop.configuration) {
        const std::wstring key = configurationKeyOf(k);
        sim.createRegistryKey(k.root, key);
        for (const recording::RecordedRegistryValue& v : k.values) setValue(sim, k.root, key, v);
    }
    for (const recording::RecordedDigitizer& d : desktop.digitizers) {
        placed.devices.push_back(sim.plugDevice(deviceSpecOf(d)));
        placed.ids_.push_back(d.id);
    }
    if (desktop.windows.empty()) {
        for (std::size_t i = 0; i < desktop.monitors.size(); ++i) {
            sim::WindowSpec made;
            made.style = os::wsVisible;
            made.rect = desktop.monitors[i].rect;
            const std::string name = "monitor" + std::to_string(i + 1);
            made.title.assign(name.begin(), name.end());
            placed.windows.push_back(PlacedWindow{name, sim.createWindow(made), true, true});
        }
        return placed;
    }
    for (const recording::RecordedWindow& w : desktop.windows) {
        sim::WindowSpec made;
        made.style = w.visible ? (w.style | os::wsVisible) : (w.style & ~os::wsVisible);
        made.rect = w.rect;
        made.client = w.client;
        made.title.assign(w.name.begin(), w.name.end());
        if (!w.parent.empty()) {
            for (const PlacedWindow& p : placed.windows) {
                if (p.name == w.parent) made.parent = p.handle;
            }
        }
        const os::WindowHandle handle = sim.createWindow(made);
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
        if (w.touches) qxTouchRegisterWindow(qxWindow(w.handle), false);
        if (w.gestures) qxTouchRegisterWindow(qxWindow(w.handle), true);
    }
}

}  // namespace scenario
