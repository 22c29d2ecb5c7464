// The library's pipeline on real windows, beside the real services it calls:
// the DLL's build of the core with the Win32 backend, run under Wine (or on
// Windows), with 1, 8 and 64 windows of its own tiling the screen.
//
// A report's RAWINPUT cannot be made on a system without a digitizer (Wine
// has no way to inject HID input, and GetRawInputData reads only a handle
// that a real WM_INPUT carried), so the pipeline is timed from the stage
// after the read: the block's bytes handed to dispatchRawInput, as the input
// window's procedure hands them on. Everything after that is the DLL's own
// code on the real services: the hit tests, the window rectangles, the client
// points, the critical sections, the posts.
//
// As in the side-by-side benchmark of the host, each round runs a block of
// the pipeline and then a block of the bare sequence of the same service
// calls for the same reports (bench/bare_sequence.h, whose calls the host's
// benchmark checks against the pipeline's on the simulated desktop; the real
// system does not count them). The clients' queues and the windows' posted
// messages are emptied between blocks, untimed.
//
// Per report, in nanoseconds, medians of the rounds: "pipeline", "services"
// (the bare sequence), "own" (of the rounds' differences: the library's
// share), its part of the pipeline in
// percent, the ratio pipeline / services, the fixed reference sequence of
// one client-point call per record (bench/reference_sequence.h) and the
// pipeline's ratio to it, and the heap allocations. Then the own work among
// 64 windows divided by that among one.
//
// QXTOUCH_WINE_BENCH_ROUNDS sets the rounds of each case (default 100).
#include "allocation_counter.h"
#include "api/touch_manager.h"
#include "bare_sequence.h"
#include "clients/client_tables.h"
#include "input/raw_input_dispatch.h"
#include "pipeline_rig.h"
#include "platform/sim/raw_input_block.h"
#include "reference_sequence.h"
#include "round_medians.h"
#include "scenario/library_state.h"
#include "scenario/reports.h"
#include "side_by_side_cases.h"
#include "transform/screen_transform.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace {

using bench::caseName;
using bench::CQXBareSequence;
using bench::CQXReferenceSequence;
using bench::Kind;
using bench::PlannedContact;
using bench::PlannedReport;
using scenario::Layout;

constexpr Layout layout = Layout::report0EEF;
// As on the host: 16 reports a block, so that no client queue outgrows the
// storage it keeps when emptied.
constexpr int blockIterations = 8;
constexpr int reportsPerBlock = 2 * blockIterations;
constexpr int warmUpRounds = 20;
const wchar_t windowClass[] = L"QXTOUCH_BENCH_WINDOW";

os::WindowHandle seamHandle(HWND window) {
    return static_cast<os::WindowHandle>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)));
}

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// `count` visible pop-up windows of this thread tiling the screen, in rows
// and columns as the host's rig lays them out.
class CQXRealWindows {
public:
    CQXRealWindows(int count, int width, int height) {
        for (const os::Rect& cell : bench::tiledCells(count, width, height)) {
            HWND window =
                CreateWindowExW(0, windowClass, L"", WS_POPUP | WS_VISIBLE, cell.left, cell.top, cell.right - cell.left,
                                cell.bottom - cell.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
            if (window == nullptr) continue;
            native.push_back(window);
            cells.push_back(cell);
            windows.push_back(seamHandle(window));
        }
        // The windows reach the display asynchronously under Wine.
        for (int i = 0; i < 10; ++i) {
            pumpMessages();
            Sleep(20);
        }
    }
    ~CQXRealWindows() {
        for (HWND window : native) DestroyWindow(window);
        pumpMessages();
    }
    CQXRealWindows(const CQXRealWindows&) = delete;
    CQXRealWindows& operator=(const CQXRealWindows&) = delete;

    std::vector<HWND> native;
    std::vector<os::Rect> cells;
    std::vector<os::WindowHandle> windows;
};

// A manager of the benchmark's own on the real windows: one digitizer over
// the screen, the windows registered for touches, gestures or both in turn.
struct WineRig {
    scenario::LibraryState manager;
    os::DeviceHandle device{0x10};
    const CQXRealWindows& desktop;
    std::vector<os::WindowHandle> touchWindows;
    std::vector<os::WindowHandle> gestureWindows;

    WineRig(const CQXRealWindows& desktop_, int width, int height) : desktop(desktop_) {
        DigitizerInfo& info = manager.deviceTable[device];
        info.family = Family0EEF;
        info.monitorRect = os::Rect{0, 0, width, height};
        bench::registerInTurn(manager, desktop.windows, touchWindows, gestureWindows);
    }

    // Contact j near the middle of window j (of the window count), a few
    // pixels apart when windows are fewer than contacts, `shift` pixels to
    // the right; each where the library's transform puts its raw values.
    PlannedReport plan(int contacts, bool touching, bool down, std::int32_t shift) {
        const std::uint32_t fullScale = scenario::layoutInfo(layout).fullScale;
        const DigitizerInfo& info = manager.deviceTable.at(device);
        const auto raw = [fullScale](std::int32_t pixel, std::int32_t extent) {
            return static_cast<std::uint16_t>(
                (static_cast<std::uint32_t>(pixel) * fullScale + static_cast<std::uint32_t>(extent) / 2) /
                static_cast<std::uint32_t>(extent));
        };
        const os::Rect& screen = info.monitorRect;
        PlannedReport report{os::RawInputHandle{}, {}, down, !touching, {}};
        std::vector<scenario::Contact> slots;
        for (int j = 0; j < contacts; ++j) {
            const std::size_t cell = static_cast<std::size_t>(j) % desktop.cells.size();
            const os::Point middle = bench::contactPoint(desktop.cells, j, shift);
            const scenario::Contact slot{static_cast<std::uint8_t>(j), touching,
                                         raw(middle.x, screen.right - screen.left),
                                         raw(middle.y, screen.bottom - screen.top)};
            slots.push_back(slot);
            TouchPoint at{};
            digitizerToScreen(fullScale, slot.rawX, slot.rawY, info, at);
            report.contacts.push_back(PlannedContact{os::Point{at.x, at.y}, j + 1, static_cast<int>(cell)});
        }
        report.bytes = sim::rawHidBlock(device, {scenario::encodeReport(layout, slots)});
        return report;
    }

    // False when a contact's point is not over its window: another
    // program's window in the way, or a display smaller than asked for.
    bool pointsOverTheirWindows(const PlannedReport& report) const {
        for (const PlannedContact& c : report.contacts) {
            const POINT point{c.point.x, c.point.y};
            if (WindowFromPoint(point) != desktop.native[static_cast<std::size_t>(c.window)]) return false;
        }
        return true;
    }

    void send(const PlannedReport& report) {
        dispatchRawInput(manager.input, report.bytes.data(), report.bytes.size());
    }

    void drain() {
        bench::discardRecords(manager, touchWindows, gestureWindows);
        pumpMessages();
    }
};

struct CaseResult {
    double pipelineNs, servicesNs, referenceNs, ownNs, allocs;
};

bool runCase(const CQXRealWindows& desktop, int width, int height, Kind kind, int contacts, int rounds,
             CaseResult& result) {
    WineRig rig(desktop, width, height);
    CQXBareSequence bare(desktop.windows, rig.touchWindows, rig.gestureWindows);
    CQXReferenceSequence reference(desktop.windows, rig.touchWindows, rig.gestureWindows);
    const std::array<PlannedReport, 2> reports = bench::plannedReports(rig, kind, contacts, bare, reference);
    if (!rig.pointsOverTheirWindows(reports[0]) || !rig.pointsOverTheirWindows(reports[1])) {
        std::fprintf(stderr, "%s: a contact's point is not over its window\n",
                     caseName(kind, contacts, static_cast<int>(desktop.windows.size())).c_str());
        return false;
    }
    rig.drain();
    bench::CQXRoundMedians medians;
    std::uint64_t allocations = 0;
    for (int round = 0; round < warmUpRounds + rounds; ++round) {
        const std::uint64_t allocationsBefore = allocationsSoFar();
        const double pipelineNs =
            bench::blockNsPerReport(reports, blockIterations, [&](const PlannedReport& r) { rig.send(r); });
        const std::uint64_t allocated = allocationsSoFar() - allocationsBefore;
        rig.drain();
        const double bareNs =
            bench::blockNsPerReport(reports, blockIterations, [&](const PlannedReport& r) { bare.run(r); });
        rig.drain();
        const double referenceNs =
            bench::blockNsPerReport(reports, blockIterations, [&](const PlannedReport& r) { reference.run(r); });
        rig.drain();
        if (round >= warmUpRounds) {
            medians.add(pipelineNs, bareNs, referenceNs);
            allocations += allocated;
        }
    }
    const double reportCount = static_cast<double>(rounds) * reportsPerBlock;
    result = CaseResult{medians.pipelineNs(), medians.bareNs(), medians.referenceNs(), medians.ownNs(),
                        static_cast<double>(allocations) / reportCount};
    return true;
}

int roundsPerCase() {
    const char* text = std::getenv("QXTOUCH_WINE_BENCH_ROUNDS");
    const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 && value < 100000 ? static_cast<int>(value) : 100;
}

}  // namespace

int main() {
    WNDCLASSEXW windowClassInfo{};
    windowClassInfo.cbSize = sizeof(windowClassInfo);
    windowClassInfo.lpfnWndProc = DefWindowProcW;
    windowClassInfo.hInstance = GetModuleHandleW(nullptr);
    windowClassInfo.lpszClassName = windowClass;
    if (RegisterClassExW(&windowClassInfo) == 0) {
        std::fprintf(stderr, "the window class could not be registered\n");
        return 1;
    }
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const int rounds = roundsPerCase();
    std::printf("screen %d x %d, %d rounds of %d reports a case\n", width, height, rounds, reportsPerBlock);
    std::map<std::string, CaseResult> results;
    bool ok = true;
    for (int windows : {1, 8, 64}) {
        const CQXRealWindows desktop(windows, width, height);
        if (static_cast<int>(desktop.windows.size()) != windows) {
            std::fprintf(stderr, "only %zu of %d windows could be created\n", desktop.windows.size(), windows);
            return 1;
        }
        for (Kind kind : {Kind::move, Kind::tap}) {
            for (int contacts : {1, 10}) {
                CaseResult result{};
                if (!runCase(desktop, width, height, kind, contacts, rounds, result)) {
                    ok = false;
                    continue;
                }
                results[caseName(kind, contacts, windows)] = result;
            }
        }
    }
    std::printf(
        "\nper report, ns         pipeline  services       own  share %%     ratio reference ratio ref    allocs\n");
    for (Kind kind : {Kind::move, Kind::tap}) {
        for (int contacts : {1, 10}) {
            for (int windows : {1, 8, 64}) {
                const auto found = results.find(caseName(kind, contacts, windows));
                if (found == results.end()) continue;
                const CaseResult& r = found->second;
                const double own = r.ownNs;
                std::printf("%-22s %9.0f %9.0f %9.0f %8.1f %9.2f %9.0f %9.2f %9.3f\n", found->first.c_str(),
                            r.pipelineNs, r.servicesNs, own, 100.0 * own / r.pipelineNs, r.pipelineNs / r.servicesNs,
                            r.referenceNs, r.pipelineNs / r.referenceNs, r.allocs);
            }
        }
    }
    bench::printOwnRatios(results);
    std::fflush(stdout);
    return ok ? 0 : 1;
}
