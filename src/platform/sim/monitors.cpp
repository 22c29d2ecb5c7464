// Monitors and their current display modes on the simulated desktop.
#include "platform/sim/desktop.h"
#include "platform/sim/state.h"

#include <algorithm>
#include <cstddef>

namespace sim::detail {
namespace {

constexpr std::uint32_t monitorInfoSize = 40;  // MONITORINFO, without the device name
constexpr std::uint16_t dmSpecVersion = 0x0401;
constexpr std::uint32_t enumRegistrySettings = 0xFFFFFFFEu;

bool contains(const os::Rect& r, os::Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Each axis's distance is at most 2^32, its square at most 2^64, and the
// sum of two squares needs one bit more: the sum is kept in two 64-bit
// halves, which every target has (a 32-bit one has no 128-bit integer).
struct DistanceSquared {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    bool operator<(const DistanceSquared& other) const {
        return high != other.high ? high < other.high : low < other.low;
    }
};

// v * v in two halves, from the 32-bit halves of v:
// v * v = hh * 2^64 + 2 * hl * 2^32 + ll.
DistanceSquared squared(std::uint64_t v) {
    constexpr std::uint64_t lower32 = 0xFFFFFFFFu;
    const std::uint64_t hi = v >> 32;
    const std::uint64_t lo = v & lower32;
    const std::uint64_t ll = lo * lo;
    const std::uint64_t hl = hi * lo;
    const std::uint64_t middle = (ll >> 32) + 2 * (hl & lower32);  // below 2^34
    DistanceSquared square;
    square.high = hi * hi + 2 * (hl >> 32) + (middle >> 32);
    square.low = (middle << 32) | (ll & lower32);
    return square;
}

DistanceSquared operator+(const DistanceSquared& a, const DistanceSquared& b) {
    DistanceSquared sum;
    sum.low = a.low + b.low;
    sum.high = a.high + b.high + (sum.low < a.low ? 1 : 0);
    return sum;
}

// Squared distance from a point to the nearest pixel of a rectangle.
DistanceSquared distanceSquared(const os::Rect& r, os::Point p) {
    auto axis = [](std::int64_t v, std::int64_t low, std::int64_t high) -> std::uint64_t {
        if (v < low) return static_cast<std::uint64_t>(low - v);
        if (v >= high) return static_cast<std::uint64_t>(v - (high - 1));
        return 0;
    };
    return squared(axis(p.x, r.left, r.right)) + squared(axis(p.y, r.top, r.bottom));
}

const MonitorRecord* findMonitorLocked(const State& s, os::MonitorHandle monitor) {
    auto it = std::find_if(s.monitors.begin(), s.monitors.end(),
                           [monitor](const MonitorRecord& m) { return m.handle == monitor; });
    return it == s.monitors.end() ? nullptr : &*it;
}

os::Rect workArea(const MonitorSpec& spec) {
    const os::Rect& w = spec.work;
    return (w.right <= w.left || w.bottom <= w.top) ? spec.rect : w;
}

bool virtualized(const State& s, const MonitorRecord& m) {
    return s.dpiAwareness == sim::DpiAwareness::unaware && m.spec.scale != 100 && m.spec.scale != 0;
}

// Physical pixels to logical ones at `scale` percent, rounded to the nearest
// as MulDiv rounds. A distance across the whole range is below 2^32, and a
// hundred times it still fits in 64 bits.
std::int64_t logical(std::int64_t physical, std::uint32_t scale) {
    const std::int64_t scaled = physical * 100;
    const std::int64_t half = scale / 2;
    return scaled >= 0 ? (scaled + half) / scale : (scaled - half) / scale;
}

// One edge of a rectangle on the monitor, as a DPI-unaware process sees it:
// its distance from the monitor's top-left corner shrinks by the scale. At
// the scales Windows offers (100 % and more) the edge stays between the
// corner and where it was, so it fits in a LONG again.
std::int32_t seenEdge(std::int32_t corner, std::int32_t edge, std::uint32_t scale) {
    return static_cast<std::int32_t>(corner + logical(std::int64_t{edge} - corner, scale));
}

os::Rect seenOn(const MonitorSpec& spec, const os::Rect& r) {
    const std::int32_t x = spec.rect.left;
    const std::int32_t y = spec.rect.top;
    return {seenEdge(x, r.left, spec.scale), seenEdge(y, r.top, spec.scale), seenEdge(x, r.right, spec.scale),
            seenEdge(y, r.bottom, spec.scale)};
}

}  // namespace

const MonitorRecord* primaryLocked(const State& s) {
    auto it = std::find_if(s.monitors.begin(), s.monitors.end(), [](const MonitorRecord& m) { return m.spec.primary; });
    if (it != s.monitors.end()) return &*it;
    return s.monitors.empty() ? nullptr : &s.monitors.front();
}

os::Rect seenMonitorRectLocked(const State& s, const MonitorRecord& m) {
    return virtualized(s, m) ? seenOn(m.spec, m.spec.rect) : m.spec.rect;
}

os::Rect seenWorkAreaLocked(const State& s, const MonitorRecord& m) {
    return virtualized(s, m) ? seenOn(m.spec, workArea(m.spec)) : workArea(m.spec);
}

}  // namespace sim::detail

namespace os {

using namespace sim::detail;
using sim::Fault;

MonitorHandle monitorFromPoint(Point point, std::uint32_t flags) {
    State& s = state();
    Lock lock(s.mutex);
    for (const MonitorRecord& m : s.monitors) {
        if (contains(seenMonitorRectLocked(s, m), point)) return m.handle;
    }
    if (flags == monitorDefaultToPrimary) {
        const MonitorRecord* primary = primaryLocked(s);
        return primary != nullptr ? primary->handle : nullMonitor;
    }
    if (flags == monitorDefaultToNearest) {
        const MonitorRecord* nearest = nullptr;
        DistanceSquared best;
        for (const MonitorRecord& m : s.monitors) {
            const DistanceSquared d = distanceSquared(seenMonitorRectLocked(s, m), point);
            if (nearest == nullptr || d < best) {
                nearest = &m;
                best = d;
            }
        }
        return nearest != nullptr ? nearest->handle : nullMonitor;
    }
    return nullMonitor;
}

bool enumDisplayMonitors(MonitorEnumProc proc, LParam data) {
    if (proc == nullptr) {
        setLastError(errorInvalidParameter);
        return false;
    }
    SysVector<std::pair<MonitorHandle, Rect>> monitors;
    {
        State& s = state();
        Lock lock(s.mutex);
        for (const MonitorRecord& m : s.monitors) monitors.emplace_back(m.handle, seenMonitorRectLocked(s, m));
    }
    // The procedure runs without the lock: it asks for each monitor's details.
    for (const auto& [handle, rect] : monitors) {
        if (!proc(handle, &rect, data)) break;
    }
    return true;
}

bool getMonitorInfoW(MonitorHandle monitor, MonitorInfoEx* info) {
    if (info == nullptr || (info->size != sizeof(MonitorInfoEx) && info->size != monitorInfoSize)) {
        setLastError(errorInvalidParameter);
        return false;
    }
    State& s = state();
    Lock lock(s.mutex);
    if (failNowLocked(s, Fault::monitorInfo)) {
        setLastError(errorInvalidMonitorHandle);
        return false;
    }
    const MonitorRecord* m = findMonitorLocked(s, monitor);
    if (m == nullptr) {
        setLastError(errorInvalidMonitorHandle);
        return false;
    }
    info->monitor = seenMonitorRectLocked(s, *m);
    info->work = seenWorkAreaLocked(s, *m);
    info->flags = primaryLocked(s) == m ? monitorInfoPrimary : 0;
    if (info->size == sizeof(MonitorInfoEx)) copyWide(info->device, m->spec.deviceName);
    return true;
}

bool enumDisplaySettingsW(const wchar_t* deviceName, std::uint32_t modeNumber, DevMode* mode) {
    // Only the current layout is simulated, not the shorter DEVMODEW of older versions.
    if (mode == nullptr || mode->size != sizeof(DevMode)) {
        setLastError(errorInvalidParameter);
        return false;
    }
    State& s = state();
    Lock lock(s.mutex);
    if (failNowLocked(s, Fault::displaySettings)) {
        setLastError(errorInvalidParameter);
        return false;
    }
    // A null name stands for the primary display.
    const MonitorRecord* m = nullptr;
    if (deviceName == nullptr) {
        m = primaryLocked(s);
    } else {
        auto it = std::find_if(s.monitors.begin(), s.monitors.end(), [deviceName](const MonitorRecord& r) {
            return equalFolded(r.spec.deviceName, deviceName);
        });
        if (it != s.monitors.end()) m = &*it;
    }
    // The current mode is also the only mode in the list. It is physical
    // whatever the process's DPI awareness.
    if (m == nullptr || (modeNumber != enumCurrentSettings && modeNumber != enumRegistrySettings && modeNumber != 0)) {
        setLastError(errorInvalidParameter);
        return false;
    }
    copyWide(mode->deviceName, m->spec.deviceName);
    mode->specVersion = dmSpecVersion;
    mode->driverVersion = 0;
    mode->driverExtra = 0;
    mode->fields = dmPosition | dmPelsWidth | dmPelsHeight;
    if (m->spec.reportsOrientationField) mode->fields |= dmDisplayOrientation;
    mode->position = {m->spec.rect.left, m->spec.rect.top};
    mode->displayOrientation = m->spec.orientation;
    mode->displayFixedOutput = 0;
    mode->pelsWidth = extentOf(m->spec.rect.left, m->spec.rect.right);
    mode->pelsHeight = extentOf(m->spec.rect.top, m->spec.rect.bottom);
    return true;
}

}  // namespace os

namespace sim {

using namespace detail;

os::MonitorHandle CQXDesktop::addMonitor(const MonitorSpec& spec) {
    State& s = state();
    Lock lock(s.mutex);
    os::MonitorHandle handle{s.nextMonitorValue};
    s.nextMonitorValue += 2;
    s.monitors.push_back({handle, spec});
    return handle;
}

bool CQXDesktop::setDisplayMode(os::MonitorHandle monitor, const os::Rect& rect, std::uint32_t orientation) {
    constexpr os::WParam bitsPerPixel = 32;
    State& s = state();
    SysVector<std::pair<os::WindowHandle, os::WindowProc>> ownWindows;
    os::LParam screenSize = 0;
    {
        Lock lock(s.mutex);
        auto it = std::find_if(s.monitors.begin(), s.monitors.end(),
                               [monitor](const MonitorRecord& m) { return m.handle == monitor; });
        if (it == s.monitors.end()) return false;
        it->spec.rect = rect;
        it->spec.orientation = orientation;
        const os::Rect screen = seenMonitorRectLocked(s, *primaryLocked(s));
        const std::uint32_t width = extentOf(screen.left, screen.right) & 0xFFFFu;
        const std::uint32_t height = extentOf(screen.top, screen.bottom) & 0xFFFFu;
        screenSize = static_cast<os::LParam>(width | (height << 16));
        const std::uint32_t me = os::getCurrentThreadId();
        for (os::WindowHandle handle : s.topLevel) {
            WindowRecord& w = s.windows.at(os::handleValue(handle));
            if (w.proc == nullptr || w.thread == 0) continue;
            if (w.thread == me) {
                ownWindows.emplace_back(w.handle, w.proc);
            } else {
                queueSentMessageLocked(s, w, os::wmDisplayChange, bitsPerPixel, screenSize);
            }
        }
    }
    // A message sent to a window of the sending thread is a plain call.
    for (const auto& [window, proc] : ownWindows) proc(window, os::wmDisplayChange, bitsPerPixel, screenSize);
    return true;
}

void CQXDesktop::setDpiAwareness(DpiAwareness awareness) {
    State& s = state();
    Lock lock(s.mutex);
    s.dpiAwareness = awareness;
}

}  // namespace sim
