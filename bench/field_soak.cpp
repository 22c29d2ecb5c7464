// A month in an hour: one process drives the library on the simulated
// desktop as a kiosk drives it for weeks. Five panels of both families have
// fingers coming and going (scenario::CQXFieldPanel); one is unplugged
// and plugged in again every few thousand reports; the displays change mode
// and orientation; the configuration is rewritten, bad values among it;
// dialogs are opened and destroyed; and the library's real input thread
// serves client threads that fetch through the exported functions at
// paces of their own, one of them never. The clock runs about a month per
// 10^7 reports, through the tick count's wrap.
//
// Every hundredth of the run comes a quiet moment: every finger lifts, the
// unplugged panel is back, the dialogs are closed, every report is handled
// and every client has read its queues. Then every down must have had its
// up in every window that reads its records, and the program prints the
// heap in use, the handles, the threads and the records the library holds.
// The first tenth of the run is the warm-up; a figure above its warm-up
// level by more than its tolerance later (soak_figures.cpp), a down without
// an up (or a second down before it), a gesture without its end, or a
// never-fetching queue beyond its limit ends the program with status 1 once
// the run is over. bench/README.md has the run line.
#include "platform/sim/desktop.h"
#include "qxtouch.h"
#include "scenario/catalogue.h"
#include "scenario/configuration.h"
#include "scenario/desktop_upkeep.h"
#include "scenario/draw.h"
#include "scenario/field_panel.h"
#include "scenario/library_state.h"
#include "scenario/process_figures.h"
#include "scenario/registry_data.h"
#include "soak_clients.h"
#include "soak_figures.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using soak::Pace;
using soak::WindowPlan;

struct Options {
    std::uint64_t reports = 10000000;
    std::uint64_t every = 0;  // reports between quiet moments; 0: a hundredth of the run
    std::uint32_t seed = 1;
};

const char usage[] =
    "usage: qxtouch_field_soak [--reports N] [--every N] [--seed N]\n"
    "  --reports N  reports to send (10000000 by default; 100000000 for a longer soak)\n"
    "  --every N    reports between two quiet moments (a hundredth of the run by default)\n"
    "  --seed N     the fingers', the events' and the clients' random numbers (1 by default)\n";

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        char* end = nullptr;
        const unsigned long long value = hasValue ? std::strtoull(argv[i + 1], &end, 10) : 0;
        if (!hasValue || end == argv[i + 1] || *end != '\0' || value == 0) return false;
        if (std::strcmp(argv[i], "--reports") == 0) {
            options.reports = value;
        } else if (std::strcmp(argv[i], "--every") == 0) {
            options.every = value;
        } else if (std::strcmp(argv[i], "--seed") == 0 && value <= 0xFFFFFFFFull) {
            options.seed = static_cast<std::uint32_t>(value);
        } else {
            return false;
        }
        ++i;
    }
    if (options.every == 0) options.every = std::max<std::uint64_t>(options.reports / 100, 100);
    return true;
}

constexpr int quietMomentsOfWarmUp = 10;
// Ten days before the tick count wraps.
constexpr std::uint32_t firstTick = 0xFFFFFFFFu - 864000000u + 1u;
constexpr std::uint32_t settleMs = 60000;

const char* const panelNames[] = {"panel0EEF", "panel0596", "panel0EEFReport6", "panel0596Report19",
                                  "panel0EEFSingleTouch"};

// Display modes the monitors take in turn: DISPLAY1 turned over and at a
// smaller resolution, DISPLAY2 turned to portrait and over.
struct Mode {
    std::size_t monitor;
    os::Rect rect;
    std::uint32_t orientation;
};
const Mode modes[] = {
    {0, {0, 0, 1920, 1080}, os::dmdoDefault}, {0, {0, 0, 1920, 1080}, os::dmdo180},
    {0, {0, 0, 1680, 1050}, os::dmdoDefault}, {1, {1920, 0, 3840, 1080}, os::dmdoDefault},
    {1, {1920, 0, 3000, 1920}, os::dmdo90},   {1, {1920, 0, 3840, 1080}, os::dmdo180},
};

// What the configuration's entries match: kinds of panel, one panel's whole
// path, the text of no panel.
std::vector<std::wstring> matchTexts() {
    const std::string& path = scenario::digitizerNamed("panel0EEFReport6").device.name;
    return {L"VID_0EEF&PID_7200",
            L"vid_0596&pid_0500",
            L"VID_0EEF&PID_7300",
            L"VID_0596&PID_0520",
            L"VID_0EEF&PID_0001",
            L"HID#VID_0EEF",
            std::wstring(path.begin(), path.end()),
            L"VID_FFFF&PID_FFFF"};
}

const wchar_t* const calibrations[] = {L"1 0 0 0 1 0", L"-1 0 1 0 1 0",  L"1 0 0.005693 0 1 -0.006757",
                                       L"0 1 0 1 0 0", L"1 0 0.8 0 1 0", L"1 0 0 0 -1 1"};

// The values no entry should hold, one of them now and then.
void writeBadValue(scenario::CQXDraw& draw, os::RegistryKey root, const std::wstring& entry) {
    sim::CQXDesktop& desktop = sim::desktop();
    const std::wstring key = scenario::configurationKey(root, entry);
    switch (draw.below(9)) {
        case 0: desktop.setRegistryString(root, key, L"Monitor", L"\\\\.\\DISPLAY9"); break;
        case 1: desktop.setRegistryString(root, key, L"Calibration", L"1 0 0 0 1"); break;
        case 2: desktop.setRegistryString(root, key, L"Calibration", L"1 2 0 2 4 0"); break;
        case 3: desktop.setRegistryString(root, key, L"Calibration", L"1 0 zero 0 1 0"); break;
        case 4: desktop.setRegistryString(root, key, L"Calibration", std::wstring(2100, L'1')); break;
        case 5:
            desktop.setRegistryValue(root, key, L"Orientation", os::regDword, scenario::registryDwordData(7));
            break;
        case 6: desktop.setRegistryValue(root, key, L"Monitor", os::regDword, scenario::registryDwordData(2)); break;
        case 7: desktop.setRegistryString(root, key, L"Match", L""); break;
        default: desktop.setRegistryValue(root, key, L"Match", os::regDword, scenario::registryDwordData(1)); break;
    }
}

// One entry of the current user's or the machine's written anew or removed.
void changeConfiguration(scenario::CQXDraw& draw, const std::vector<std::wstring>& matches) {
    const os::RegistryKey root = draw.oneIn(4) ? os::hkeyLocalMachine : os::hkeyCurrentUser;
    const std::wstring entry = draw.oneIn(2) ? L"soak-a" : L"soak-b";
    scenario::removeConfiguration(root, entry);
    if (draw.oneIn(4)) return;
    scenario::ConfigurationSpec spec{entry, matches[draw.below(static_cast<std::uint32_t>(matches.size()))]};
    switch (draw.below(3)) {
        case 0: spec.monitor = draw.oneIn(2) ? L"\\\\.\\DISPLAY1" : L"\\\\.\\DISPLAY2"; break;
        case 1: spec.orientation = draw.below(4); break;
        default:
            spec.calibration = calibrations[draw.below(static_cast<std::uint32_t>(std::size(calibrations)))];
            break;
    }
    scenario::writeConfiguration(root, spec);
    if (draw.oneIn(3)) writeBadValue(draw, root, entry);
}

WindowPlan dialogPlan(scenario::CQXDraw& draw, std::uint64_t serial) {
    const std::int32_t width = draw.between(240, 640);
    const std::int32_t height = draw.between(160, 480);
    const std::int32_t x = draw.between(0, 3840 - width);
    const std::int32_t y = draw.between(0, 1080 - height);
    const std::uint32_t kind = draw.below(3);
    return WindowPlan{"dialog" + std::to_string(serial), os::Rect{x, y, x + width, y + height}, draw.oneIn(2),
                      kind != 1, kind != 0};
}

// What happened between two quiet moments.
struct Tally {
    std::uint64_t replugs = 0;
    std::uint64_t displayChanges = 0;
    std::uint64_t configurationChanges = 0;
    std::uint64_t windowsOpened = 0;
    std::uint64_t windowsClosed = 0;
    std::uint64_t debuggerLines = 0;
    std::uint64_t deviceListReads = 0;  // GetRawInputDeviceList calls
    std::uint64_t recordsFetched = 0;
};

class Kiosk {
public:
    explicit Kiosk(const Options& options);
    ~Kiosk();
    // The whole run; the program's exit status.
    int run();

private:
    struct Panel {
        scenario::CQXFieldPanel field;
        os::DeviceHandle handle;
        bool plugged;
    };

    void advance(std::uint32_t ms);
    void send(os::DeviceHandle device, const scenario::Bytes& report);
    void settle();
    void moment(Panel& panel, bool arrivals);
    void idleGap();
    void events();
    void unplug(Panel& panel);
    void plugBack(Panel& panel);
    void drainLogs();
    void quietMoment(int index, soak::Levels& levels);

    const Options options_;
    sim::CQXDesktop& desktop_;
    scenario::CQXDraw draw_;
    const std::vector<std::wstring> matches_ = matchTexts();
    std::vector<os::MonitorHandle> monitors_;
    std::vector<Panel> panels_;
    os::DeviceHandle otherVendor_{};
    os::DeviceHandle leftOut_{};
    std::vector<std::unique_ptr<soak::Client>> clients_;
    soak::Client* dialogs_ = nullptr;
    os::WindowHandle neverFetching_{};

    std::uint32_t tick_ = firstTick;
    std::uint64_t elapsedMs_ = 0;
    std::uint64_t reports_ = 0;
    std::uint64_t nextReplug_ = 0;
    Panel* unplugged_ = nullptr;
    std::uint64_t plugBackAt_ = 0;
    std::uint64_t nextDisplayChange_ = 0;
    std::uint64_t nextConfigurationChange_ = 0;
    std::uint64_t nextWindowChange_ = 0;
    std::uint64_t dialogSerial_ = 0;
    std::size_t modeAt_ = 0;
    Tally tally_;
    // Each kind of debugger line (its text with the numbers left out), at
    // most 16 kinds, and how many of it.
    std::map<std::string, std::uint64_t> debuggerKinds_;
    std::uint64_t unended_ = 0;    // downs without their up, gestures without their end
    std::uint64_t unmatched_ = 0;  // downs of contacts already down, ends without a begin
};

Kiosk::Kiosk(const Options& options) : options_(options), desktop_(sim::desktop()), draw_(options.seed) {
    desktop_.reset();
    desktop_.setTickCount(tick_);
    monitors_ = scenario::addMonitors(scenario::sideBySideMonitors());
    // The machine's own placement of the panels of two kinds on DISPLAY2;
    // the changing entries come on top of it.
    scenario::writeConfiguration(os::hkeyLocalMachine,
                                 {L"second-monitor-19", L"VID_0596&PID_0520", L"\\\\.\\DISPLAY2"});
    scenario::writeConfiguration(os::hkeyLocalMachine, {L"second-monitor-6", L"VID_0EEF&PID_7300", L"\\\\.\\DISPLAY2"});
    std::uint32_t seed = options.seed * 7919u;
    for (const char* name : panelNames) {
        const scenario::Digitizer& digitizer = scenario::digitizerNamed(name);
        panels_.push_back(
            Panel{scenario::CQXFieldPanel(digitizer, ++seed), desktop_.plugDevice(digitizer.device), true});
    }
    otherVendor_ = desktop_.plugDevice(scenario::digitizerNamed("otherVendor").device);
    // An entry of the device list that is no HID device and still reports
    // to the touch screens' usage: the enumeration leaves it out.
    sim::DeviceSpec notHid = scenario::digitizerNamed("otherVendor").device;
    notHid.type = os::rimTypeMouse;
    notHid.name = "\\\\?\\HID#VID_1234&PID_0002#9&5e6f7081&0&0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
    leftOut_ = desktop_.plugDevice(notHid);
    if (!qxTouchInitialize()) throw std::runtime_error("qxTouchInitialize failed");
    settle();

    soak::registerClientWindowClass();
    // In the order of the z-order, from the bottom: the kiosk's full-screen
    // window first.
    clients_.push_back(std::make_unique<soak::Client>(
        "kiosk", Pace::everyNotice, std::vector<WindowPlan>{{"kiosk", os::Rect{0, 0, 1920, 1080}, false, true, true}}));
    clients_.push_back(std::make_unique<soak::Client>(
        "keypad", Pace::smallBuffer,
        std::vector<WindowPlan>{{"keypad", os::Rect{120, 560, 760, 1000}, false, true, false}}));
    clients_.push_back(std::make_unique<soak::Client>(
        "map", Pace::sluggish, std::vector<WindowPlan>{{"map", os::Rect{1000, 80, 1840, 760}, false, false, true}}));
    clients_.push_back(std::make_unique<soak::Client>(
        "framed", Pace::frame, std::vector<WindowPlan>{{"framed", os::Rect{2000, 60, 2900, 1000}, true, true, true}}));
    clients_.push_back(std::make_unique<soak::Client>(
        "forgotten", Pace::never,
        std::vector<WindowPlan>{{"forgotten", os::Rect{2940, 100, 3800, 1000}, false, true, true}}));
    neverFetching_ = clients_.back()->window(0);
    clients_.push_back(std::make_unique<soak::Client>("dialogs", Pace::everyNotice, std::vector<WindowPlan>{}));
    dialogs_ = clients_.back().get();

    nextReplug_ = 1000 + draw_.below(4000);
    nextDisplayChange_ = 20000 + draw_.below(40000);
    nextConfigurationChange_ = 5000 + draw_.below(15000);
    nextWindowChange_ = 300 + draw_.below(2700);
}

Kiosk::~Kiosk() {
    clients_.clear();
    qxTouchDeinitialize();
}

void Kiosk::advance(std::uint32_t ms) {
    tick_ += ms;
    elapsedMs_ += ms;
    desktop_.setTickCount(tick_);
}

void Kiosk::settle() {
    // An idle input thread may still owe reports that a client's hold kept
    // back: that client's release wakes it, and the clients' threads are
    // not among those the desktop waits for. So the wait goes on until
    // nothing is owed.
    const scenario::LibraryView library{touchManager()};
    for (;;) {
        if (!desktop_.waitUntilIdle(settleMs)) {
            std::fprintf(stderr, "field soak: the input thread did not settle within %u ms after %llu reports\n",
                         settleMs, static_cast<unsigned long long>(reports_));
            std::fflush(stderr);
            std::_Exit(3);
        }
        if (!library.input.owedWhenIdle.load()) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Kiosk::send(os::DeviceHandle device, const scenario::Bytes& report) {
    desktop_.sendReport(device, report);
    ++reports_;
    // The input thread is never far behind: a panel's reports are queued
    // for it a handful at a time, as a busy machine would.
    if (reports_ % 32 == 0) settle();
    if (reports_ % 1024 == 0) drainLogs();
}

void Kiosk::moment(Panel& panel, bool arrivals) {
    for (const scenario::Bytes& report : panel.field.moment(arrivals)) send(panel.handle, report);
    advance(1 + draw_.below(8));
}

// Nobody touches the kiosk for a while: the same person thinks, the next one
// comes, or the night falls.
void Kiosk::idleGap() {
    if (draw_.oneIn(1500)) {
        advance(8 * 3600000u + draw_.below(4 * 3600000u));
    } else if (draw_.oneIn(10)) {
        advance(40000 + draw_.below(4800000));
    } else {
        advance(200 + draw_.below(2800));
    }
}

void Kiosk::unplug(Panel& panel) {
    settle();
    desktop_.unplugDevice(panel.handle);
    panel.field.unplugged();
    panel.plugged = false;
    ++tally_.replugs;
}

void Kiosk::plugBack(Panel& panel) {
    settle();
    // A new handle, as Windows gives a device plugged in again.
    panel.handle = desktop_.plugDevice(panel.field.digitizer().device);
    panel.plugged = true;
}

// What happens to the kiosk now and then, by the count of reports.
void Kiosk::events() {
    if (unplugged_ == nullptr && reports_ >= nextReplug_) {
        unplugged_ = &panels_[draw_.below(static_cast<std::uint32_t>(panels_.size()))];
        unplug(*unplugged_);
        plugBackAt_ = reports_ + 20 + draw_.below(380);
        nextReplug_ = reports_ + 1000 + draw_.below(4000);
    }
    if (unplugged_ != nullptr && reports_ >= plugBackAt_) {
        plugBack(*unplugged_);
        unplugged_ = nullptr;
    }
    if (reports_ >= nextDisplayChange_) {
        modeAt_ = (modeAt_ + 1 + draw_.below(static_cast<std::uint32_t>(std::size(modes)) - 1)) % std::size(modes);
        const Mode& mode = modes[modeAt_];
        desktop_.setDisplayMode(monitors_[mode.monitor], mode.rect, mode.orientation);
        ++tally_.displayChanges;
        nextDisplayChange_ = reports_ + 20000 + draw_.below(40000);
    }
    if (reports_ >= nextConfigurationChange_) {
        changeConfiguration(draw_, matches_);
        ++tally_.configurationChanges;
        nextConfigurationChange_ = reports_ + 5000 + draw_.below(15000);
    }
    if (reports_ >= nextWindowChange_) {
        const std::size_t open = dialogs_->windows();
        if (open < 3 && (open == 0 || draw_.oneIn(2))) {
            dialogs_->openWindow(dialogPlan(draw_, ++dialogSerial_));
            ++tally_.windowsOpened;
        } else {
            dialogs_->closeOldestWindow(draw_.oneIn(2));
            ++tally_.windowsClosed;
        }
        nextWindowChange_ = reports_ + 300 + draw_.below(2700);
    }
    // A touch screen of another vendor, whose reports the library ignores,
    // and the device it leaves out.
    if (draw_.oneIn(1000)) {
        send(draw_.oneIn(2) ? otherVendor_ : leftOut_, scenario::digitizerNamed("otherVendor").samples[0].bytes);
    }
}

// What a debugger would have shown, and what the simulated desktop keeps of
// every post for tests: taken away, so that neither grows with the run.
void Kiosk::drainLogs() {
    const std::vector<std::string> lines = desktop_.debugOutput();
    scenario::clearDesktopLogs();
    tally_.debuggerLines += lines.size();
    for (const std::string& line : lines) {
        // A kind of line is its text with the numbers left out.
        std::string kind;
        for (std::size_t i = 0; i < line.size() && kind.size() < 64; ++i) {
            if (line[i] < '0' || line[i] > '9') {
                kind += line[i] == '\n' ? ' ' : line[i];
                continue;
            }
            while (i + 1 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i + 1])) != 0) ++i;
            if (i + 1 < line.size() && line[i + 1] == 'x') ++i;  // 0x...
            while (i + 1 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i + 1])) != 0) ++i;
            kind += '#';
        }
        const auto known = debuggerKinds_.find(kind);
        if (known != debuggerKinds_.end()) {
            ++known->second;
        } else if (debuggerKinds_.size() < 16) {
            debuggerKinds_.emplace(std::move(kind), 1);
        }
    }
}

std::string kilobytes(std::size_t bytes) { return std::to_string((bytes + 512) / 1024); }

void printHeader() {
    std::printf(
        "%11s %6s %8s %8s | %5s %4s %6s %4s %7s | %6s %13s %6s %4s %4s %6s %4s %4s | %4s %4s %4s %7s %8s %5s %9s\n",
        "reports", "days", "heap KB", "kept KB", "kern", "keys", "blocks", "wins", "threads", "queued", "unfetched t/g",
        "tracks", "gone", "open", "active", "devs", "regs", "plug", "disp", "conf", "windows", "dbg", "lists",
        "fetched");
    std::fflush(stdout);
}

void Kiosk::quietMoment(int index, soak::Levels& levels) {
    if (unplugged_ != nullptr) {
        plugBack(*unplugged_);
        unplugged_ = nullptr;
    }
    for (Panel& panel : panels_) {
        panel.field.liftEveryFinger();
        while (panel.field.busy()) moment(panel, false);
    }
    tally_.windowsClosed += dialogs_->windows();
    dialogs_->closeEveryWindow();
    // A second later a report without contacts: its pass forgets the
    // dialogs destroyed without unregistering, as every pass a second after
    // the last sweep does.
    advance(1100);
    send(panels_[1].handle, scenario::encodeReport(scenario::Layout::report0596Id16, {}));
    settle();

    std::vector<soak::Unended> unended;
    std::vector<std::string> overflowed;
    std::uint64_t downsAgain = 0;
    std::uint64_t endsWithoutBegin = 0;
    for (const auto& client : clients_) {
        soak::Sync sync = client->sync();
        unended.insert(unended.end(), sync.unended.begin(), sync.unended.end());
        overflowed.insert(overflowed.end(), sync.overflowed.begin(), sync.overflowed.end());
        downsAgain += sync.downsAgain;
        endsWithoutBegin += sync.endsWithoutBegin;
        tally_.recordsFetched += sync.records;
    }
    drainLogs();
    tally_.deviceListReads = desktop_.serviceCalls(sim::Service::getRawInputDeviceList);
    desktop_.resetServiceCalls();
    const soak::Figures f = soak::readFigures(neverFetching_);

    std::printf(
        "%11llu %6.2f %8s %8s | %5zu %4zu %6zu %4zu %7zu | %6zu %6zu/%6zu %6zu %4zu %4zu %6zu %4zu %4zu | %4llu %4llu "
        "%4llu %3llu/%3llu %8llu %5llu %9llu\n",
        static_cast<unsigned long long>(reports_), static_cast<double>(elapsedMs_) / 86400000.0,
        kilobytes(f.heap).c_str(), kilobytes(f.kept).c_str(), f.kernelHandles, f.registryKeys, f.rawInputBlocks,
        f.windows, f.threads, f.queued, f.unfetchedTouches, f.unfetchedGestures, f.tracks, f.goneTracks, f.openGestures,
        f.activeContacts, f.devices, f.clientEntries, static_cast<unsigned long long>(tally_.replugs),
        static_cast<unsigned long long>(tally_.displayChanges),
        static_cast<unsigned long long>(tally_.configurationChanges),
        static_cast<unsigned long long>(tally_.windowsOpened), static_cast<unsigned long long>(tally_.windowsClosed),
        static_cast<unsigned long long>(tally_.debuggerLines), static_cast<unsigned long long>(tally_.deviceListReads),
        static_cast<unsigned long long>(tally_.recordsFetched));
    tally_ = Tally{};
    for (const std::string& window : overflowed) {
        std::printf("    %s: its queue reached the limit, its downs are not judged this time\n", window.c_str());
    }
    for (std::size_t i = 0; i < unended.size() && i < 5; ++i) {
        const soak::Unended& u = unended[i];
        if (u.gesture) {
            std::printf("    %s: a gesture of contact %d begun and never ended\n", u.window.c_str(), u.contactId);
        } else {
            std::printf("    %s: the down of contact %d of device 0x%x at tick %u had no up\n", u.window.c_str(),
                        u.contactId, u.device, u.tick);
        }
    }
    if (unended.size() > 5) std::printf("    ... and %zu more without their end\n", unended.size() - 5);
    if (downsAgain + endsWithoutBegin > 0) {
        std::printf("    %llu downs of contacts already down, %llu ends of gestures that never began\n",
                    static_cast<unsigned long long>(downsAgain), static_cast<unsigned long long>(endsWithoutBegin));
    }
    unended_ += unended.size();
    unmatched_ += downsAgain + endsWithoutBegin;

    if (index < quietMomentsOfWarmUp) {
        levels.take(f);
        if (index == quietMomentsOfWarmUp - 1) {
            std::printf("---------- warm-up over: the levels above are the highest of its %d quiet moments\n",
                        quietMomentsOfWarmUp);
        }
    } else {
        const std::vector<std::string> grown = levels.judge(f, reports_);
        if (!grown.empty()) {
            std::string names;
            for (const std::string& name : grown) names += (names.empty() ? "" : ", ") + name;
            std::printf("    beyond the warm-up: %s\n", names.c_str());
        }
    }
    std::fflush(stdout);
}

int Kiosk::run() {
    const auto started = std::chrono::steady_clock::now();
    std::printf("field soak: %llu reports, a quiet moment every %llu, warm-up the first %d; seed %u\n",
                static_cast<unsigned long long>(options_.reports), static_cast<unsigned long long>(options_.every),
                quietMomentsOfWarmUp, options_.seed);
    printHeader();
    soak::Levels levels;
    int quiet = 0;
    std::uint64_t nextQuiet = options_.every;
    while (reports_ < options_.reports) {
        events();
        std::vector<Panel*> busy;
        for (Panel& panel : panels_) {
            if (panel.plugged && panel.field.busy()) busy.push_back(&panel);
        }
        if (busy.empty()) {
            idleGap();
            Panel& next = panels_[draw_.below(static_cast<std::uint32_t>(panels_.size()))];
            if (next.plugged) next.field.touch();
            continue;
        }
        // Now and then someone touches another panel at the same time.
        if (draw_.oneIn(300)) {
            Panel& other = panels_[draw_.below(static_cast<std::uint32_t>(panels_.size()))];
            if (other.plugged) other.field.touch();
        }
        moment(*busy[draw_.below(static_cast<std::uint32_t>(busy.size()))], true);
        if (reports_ >= nextQuiet || reports_ >= options_.reports) {
            quietMoment(quiet++, levels);
            nextQuiet += options_.every;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf("\n%llu reports in %.1f s (%.0f a second), %.1f days of the kiosk's clock\n",
                static_cast<unsigned long long>(reports_), seconds, static_cast<double>(reports_) / seconds,
                static_cast<double>(elapsedMs_) / 86400000.0);
    if (quiet > quietMomentsOfWarmUp) {
        std::printf("the watched figures at the quiet moments (heap in bytes):\n");
        for (const std::string& line : levels.table()) std::printf("  %s\n", line.c_str());
    }
    std::printf("debugger lines by kind:\n");
    for (const auto& [kind, count] : debuggerKinds_) {
        std::printf("  %9llu  %s\n", static_cast<unsigned long long>(count), kind.c_str());
    }
    if (quiet <= quietMomentsOfWarmUp) {
        std::printf("too short to judge: %d quiet moments, the warm-up alone takes %d\n", quiet, quietMomentsOfWarmUp);
        return 2;
    }
    std::vector<std::string> failures = levels.summary();
    if (unended_ > 0) failures.push_back(std::to_string(unended_) + " downs or gestures without their end");
    if (unmatched_ > 0) {
        failures.push_back(std::to_string(unmatched_) + " downs of contacts already down or ends never begun");
    }
    if (failures.empty()) {
        std::printf("PASS: every down had its up, nothing grew beyond its warm-up level\n");
        return 0;
    }
    std::printf("FAIL:\n");
    for (const std::string& f : failures) std::printf("  %s\n", f.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    scenario::runWithoutThreadCaches(argv);
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fputs(usage, stderr);
        return 2;
    }
    int status = 0;
    try {
        Kiosk kiosk(options);
        status = kiosk.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "field soak: %s\n", e.what());
        status = 3;
    }
    std::fflush(stdout);
    return status;
}
