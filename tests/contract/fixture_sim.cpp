// The contract fixture on the simulated desktop.
#include "contract_fixture.h"
#include "platform/sim/desktop.h"

#ifdef _WIN32
#include <filesystem>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace contract {
namespace {

// A primary monitor with a second one to its left, as a desk with a laptop beside it.
const std::vector<sim::MonitorSpec>& layout() {
    static const std::vector<sim::MonitorSpec> monitors = {
        {L"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, true},
        {L"\\\\.\\DISPLAY2", {-1280, 0, 0, 1024}, false},
    };
    return monitors;
}

}  // namespace

void prepareDesktop() {
    sim::desktop().reset();
    for (const sim::MonitorSpec& m : layout()) sim::desktop().addMonitor(m);
}

std::vector<os::Rect> monitorRectangles() {
    std::vector<os::Rect> rects;
    for (const sim::MonitorSpec& m : layout()) rects.push_back(m.rect);
    return rects;
}

bool createTestKey(const std::vector<RegistryValue>& values) {
    deleteTestKey();
    sim::desktop().createRegistryKey(os::hkeyCurrentUser, testKeyPath);
    for (const RegistryValue& v : values) {
        sim::desktop().setRegistryValue(os::hkeyCurrentUser, testKeyPath, v.name, v.type, v.data);
    }
    return true;
}

std::string scratchFilePath(const std::string& name) {
#ifdef _WIN32
    // The simulated desktop's files are the host's: on Windows, in its
    // folder for temporary files.
    const std::string file = "qxtouch-contract-" + std::to_string(::_getpid()) + "-" + name;
    return (std::filesystem::temp_directory_path() / file).string();
#else
    return "/tmp/qxtouch-contract-" + std::to_string(::getpid()) + "-" + name;
#endif
}

void deleteTestKey() { sim::desktop().deleteRegistryKey(os::hkeyCurrentUser, testKeyPath); }

}  // namespace contract
