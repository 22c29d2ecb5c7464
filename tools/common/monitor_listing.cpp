/*
 * Collects the monitors through a system callback and formats the result. The walk passes a small
 * structure through the callback's integer parameter, and the callback appends one record per
 * monitor to the caller's vector. An exception inside the callback is turned into a flag that ends
 * the walk, and the reader throws again once the system call has returned. The two printing
 * functions work on any such list, so they also serve one read earlier.
 */
#include "common/monitor_listing.h"

#include "common/printed_text.h"
#include "devices/rect_text.h"
#include "platform/os.h"

#include <exception>
#include <new>
#include <utility>

namespace tools {

namespace {

// The length is checked before the character is read, so an array filled to its end without a
// terminator is not overrun.
std::wstring wideUpTo(const wchar_t* text, std::size_t most) {
    std::size_t length = 0;
    while (length < most && text[length] != L'\0') ++length;
    return std::wstring(text, length);
}

// Lives on the stack of readMonitors for the length of the walk; the vector is borrowed, not
// owned.
struct MonitorWalk {
    std::vector<recording::RecordedMonitor>* monitors;
    bool failed;
};

// Returning true continues with the next monitor, false ends the walk.
bool addMonitor(os::MonitorHandle monitor, const os::Rect* seen, os::LParam data) {
    auto& walk = *reinterpret_cast<MonitorWalk*>(data);
    // Called by the system: nothing may be thrown through it.
    try {
        os::MonitorInfoEx info{};
        // The system requires the size to be set before the call; it tells the extended structure
        // with the device name from the shorter one.
        info.size = sizeof(info);
        if (!os::getMonitorInfoW(monitor, &info)) {
            return true;
        }
        recording::RecordedMonitor recorded;
        recorded.device = wideUpTo(info.device, sizeof(info.device) / sizeof(info.device[0]));
        recorded.primary = (info.flags & os::monitorInfoPrimary) != 0;
        // The library places digitizers by the display mode, not by what
        // the process sees of the monitor: the mode is what is recorded.
        os::DevMode mode{};
        mode.size = sizeof(mode);
        if (os::enumDisplaySettingsW(info.device, os::enumCurrentSettings, &mode)) {
            // The mode gives a position and a size, so right and bottom are sums: position 1920,0
            // with 1280 by 1024 becomes 1920,0,3200,1024.
            recorded.rect =
                os::Rect{mode.position.x, mode.position.y, mode.position.x + static_cast<std::int32_t>(mode.pelsWidth),
                         mode.position.y + static_cast<std::int32_t>(mode.pelsHeight)};
            recorded.reportsOrientation = (mode.fields & os::dmDisplayOrientation) != 0;
            // The orientation field counts only when the driver flags it as filled in; otherwise 0
            // is recorded.
            recorded.orientation = recorded.reportsOrientation ? mode.displayOrientation : 0;
        } else {
            // Without a current mode, the rectangle the system passed to the callback is the
            // fallback.
            recorded.rect = *seen;
        }
        walk.monitors->push_back(std::move(recorded));
        return true;
    } catch (const std::exception&) {
        walk.failed = true;
        return false;
    }
}

}  // namespace

std::vector<recording::RecordedMonitor> readMonitors() {
    std::vector<recording::RecordedMonitor> monitors;
    MonitorWalk walk{&monitors, false};
    os::enumDisplayMonitors(&addMonitor, reinterpret_cast<os::LParam>(&walk));
    // Checked only after the enumeration is over, so the exception starts in this function and
    // does not cross the system's frames. The partly filled list is discarded with it.
    if (walk.failed) {
        throw std::bad_alloc();
    }
    return monitors;
}

void listMonitors(const std::vector<recording::RecordedMonitor>& monitors, std::ostream& out) {
    out << monitors.size() << (monitors.size() == 1 ? " monitor" : " monitors") << ":\n";
    for (const recording::RecordedMonitor& m : monitors) {
        out << "   " << utf8FromWide(m.device) << rectText(m.rect) << ", orientation " << m.orientation
            << (m.reportsOrientation ? "" : " (not reported by the display driver)") << (m.primary ? ", primary" : "")
            << "\n";
    }
}

std::string monitorNames(const std::vector<recording::RecordedMonitor>& monitors) {
    std::string names;
    // The comma precedes each name but the first, and an empty list gives an empty string.
    for (const recording::RecordedMonitor& m : monitors) names += (names.empty() ? "" : ", ") + utf8FromWide(m.device);
    return names;
}

}  // namespace tools
