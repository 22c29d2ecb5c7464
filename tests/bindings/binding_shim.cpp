// A small C API over the simulated desktop, linked with the host library
// into one shared object, so that the C# and Python bindings can be run for
// real on the host: the bindings call the library's exports, and their tests
// call these to set up what a Windows machine would have. Test-only: never
// installed, never part of a package.
#include "api/touch_manager.h"
#include "clients/client_tables.h"
#include "platform/os.h"
#include "platform/sim/desktop.h"
#include "qxtouch.h"
#include "scenario/catalogue.h"
#include "scenario/reports.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>

namespace {

// The digitizer of each plugged device, for the layout its reports take.
std::map<std::uint32_t, const scenario::Digitizer*>& pluggedPanels() {
    static std::map<std::uint32_t, const scenario::Digitizer*> panels;
    return panels;
}

struct FieldOffset {
    const char* record;
    const char* field;
    std::size_t offset;
};

#define QXSHIM_FIELD(record, field) \
    FieldOffset { #record, #field, offsetof(record, field) }

// Every field of the public records, as the compiler lays them out from the
// header: what the bindings' own declarations are compared with.
const FieldOffset fieldOffsets[] = {
    QXSHIM_FIELD(TouchPoint, x),
    QXSHIM_FIELD(TouchPoint, y),
    QXSHIM_FIELD(TouchPoint, device),
    QXSHIM_FIELD(TouchPoint, contactId),
    QXSHIM_FIELD(TouchPoint, state),
    QXSHIM_FIELD(TouchPoint, tick),
    QXSHIM_FIELD(GestureEvent, x),
    QXSHIM_FIELD(GestureEvent, y),
    QXSHIM_FIELD(GestureEvent, contactId),
    QXSHIM_FIELD(GestureEvent, phase),
    QXSHIM_FIELD(GestureEvent, code),
    QXSHIM_FIELD(GestureEvent, speed),
    QXSHIM_FIELD(QXDigitizerInfo, size),
    QXSHIM_FIELD(QXDigitizerInfo, device),
    QXSHIM_FIELD(QXDigitizerInfo, vendorId),
    QXSHIM_FIELD(QXDigitizerInfo, productId),
    QXSHIM_FIELD(QXDigitizerInfo, family),
    QXSHIM_FIELD(QXDigitizerInfo, monitorName),
    QXSHIM_FIELD(QXDigitizerInfo, left),
    QXSHIM_FIELD(QXDigitizerInfo, top),
    QXSHIM_FIELD(QXDigitizerInfo, right),
    QXSHIM_FIELD(QXDigitizerInfo, bottom),
    QXSHIM_FIELD(QXDigitizerInfo, orientation),
    QXSHIM_FIELD(QXDigitizerInfo, placementSource),
    QXSHIM_FIELD(QXDigitizerInfo, calibrated),
};

#undef QXSHIM_FIELD

struct RecordSize {
    const char* record;
    std::size_t size;
};
const RecordSize recordSizes[] = {
    {"TouchPoint", sizeof(TouchPoint)},
    {"GestureEvent", sizeof(GestureEvent)},
    {"QXDigitizerInfo", sizeof(QXDigitizerInfo)},
};

}  // namespace

extern "C" {

// An empty desktop with the one usual monitor, 1920 x 1080 at (0, 0), and
// the library stopped with no window registered.
void qxShimMakeDesktop(void) {
    qxTouchDeinitialize();
    touchManager().clients().clearClients();
    sim::desktop().reset();
    pluggedPanels().clear();
    scenario::addMonitors(scenario::singleMonitor());
}

// Plugs the scenario kit's digitizer of that name ("panel0596"); its device
// handle, or 0 for a name the kit does not know.
uint32_t qxShimPlugPanel(const char* name) {
    try {
        const scenario::Digitizer& digitizer = scenario::digitizerNamed(name);
        const std::uint32_t device = os::handleValue(sim::desktop().plugDevice(digitizer.device));
        pluggedPanels()[device] = &digitizer;
        return device;
    } catch (const std::exception&) {
        return 0;
    }
}

// A visible top-level window without a frame, its client area the whole
// rectangle; its handle.
uint32_t qxShimMakeWindow(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    sim::WindowSpec spec;
    spec.style = os::wsVisible;
    spec.rect = os::Rect{left, top, right, bottom};
    return os::handleValue(sim::desktop().createWindow(spec));
}

// Freezes the desktop's tick count at `tick`: the next contacts are decoded then.
void qxShimSetTickCount(uint32_t tick) { sim::desktop().setTickCount(tick); }

// One contact sent by the device, in the first report layout of its panel.
// False for a device the shim did not plug, or when no window takes the input.
QXBool qxShimSendContact(uint32_t device, uint8_t number, QXBool touching, uint16_t rawX, uint16_t rawY) {
    const auto panel = pluggedPanels().find(device);
    if (panel == pluggedPanels().end()) return false;
    const scenario::Contact contact{number, touching, rawX, rawY};
    const auto reports = scenario::encodeFrame(panel->second->layouts.front(), {contact});
    return sim::desktop().sendReports(static_cast<os::DeviceHandle>(device), reports);
}

// Waits until the library's input thread has nothing left to do.
QXBool qxShimWaitUntilIdle(uint32_t timeoutMs) { return sim::desktop().waitUntilIdle(timeoutMs); }

// sizeof of a public record by its name in the header; 0 for another name.
uint32_t qxShimRecordSize(const char* record) {
    for (const RecordSize& r : recordSizes) {
        if (std::strcmp(r.record, record) == 0) return static_cast<uint32_t>(r.size);
    }
    return 0;
}

// offsetof of a field of a public record; -1 for a field the record lacks.
int32_t qxShimFieldOffset(const char* record, const char* field) {
    for (const FieldOffset& f : fieldOffsets) {
        if (std::strcmp(f.record, record) == 0 && std::strcmp(f.field, field) == 0) {
            return static_cast<int32_t>(f.offset);
        }
    }
    return -1;
}

}  // extern "C"
