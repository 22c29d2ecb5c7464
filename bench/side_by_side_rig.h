// What the side-by-side benchmarks of the simulated desktop share: the
// services whose calls a pipeline's block and a sequence's block must make
// alike, and the rig of bench::Rig with what the input thread has around it.
#pragma once

#include "input/input_thread.h"
#include "pipeline_rig.h"
#include "platform/sim/desktop.h"
#include "scenario/reports.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace bench {

// The services the pipeline calls for a report, as the desktop counts them.
struct CountedService {
    sim::Service service;
    const char* name;
};
constexpr std::array<CountedService, 10> countedServices{{
    {sim::Service::getRawInputData, "GetRawInputData"},
    {sim::Service::defRawInputProc, "DefRawInputProc"},
    {sim::Service::getTickCount, "GetTickCount"},
    {sim::Service::windowFromPoint, "WindowFromPoint"},
    {sim::Service::getWindowLongW, "GetWindowLongW"},
    {sim::Service::getAncestor, "GetAncestor"},
    {sim::Service::getWindowRect, "GetWindowRect"},
    {sim::Service::ptInRect, "PtInRect"},
    {sim::Service::screenToClient, "ScreenToClient"},
    {sim::Service::postMessageW, "PostMessageW"},
}};
using Calls = std::array<std::uint64_t, countedServices.size()>;

inline Calls callsSoFar() {
    Calls calls{};
    for (std::size_t i = 0; i < countedServices.size(); ++i) {
        calls[i] = sim::desktop().serviceCalls(countedServices[i].service);
    }
    return calls;
}

inline Calls callsSince(const Calls& before) {
    Calls calls = callsSoFar();
    for (std::size_t i = 0; i < calls.size(); ++i) calls[i] -= before[i];
    return calls;
}

inline std::uint64_t total(const Calls& calls) {
    std::uint64_t sum = 0;
    for (std::uint64_t n : calls) sum += n;
    return sum;
}

// The rig of bench::Rig with what the input thread has around it: its
// window, whose user data is the input state, and the rig's windows owned by
// this thread, so that what is posted to them can be taken off again.
struct SideBySideRig {
    bench::Rig rig;
    scenario::Layout layout;
    os::WindowHandle inputWindow;

    explicit SideBySideRig(int windows, scenario::Layout layout_ = scenario::Layout::report0EEF)
        : rig(familyOf(layout_), windows), layout(layout_) {
        sim::desktop().setTickCount(5000);
        sim::WindowSpec spec;  // not visible: never under a point
        spec.rect = os::Rect{0, 0, 10, 10};
        inputWindow = sim::desktop().createWindow(spec);
        os::setWindowLongW(inputWindow, os::gwlUserData, reinterpret_cast<os::LongPtr>(&rig.manager.input));
        os::Message message{};
        for (os::WindowHandle w : rig.windows) {
            os::postMessageW(w, os::wmNull, 0, 0);
            os::getMessageW(&message, w, 0, 0);
        }
        sim::desktop().clearPostedMessages();
    }

    // One report holding every contact of the moment.
    PlannedReport plan(int contacts, bool touching, bool down, std::int32_t shift) {
        PlannedReport report{
            sim::desktop().holdRawInputBlock(rig.block(layout, contacts, touching, shift)), {}, down, !touching, {}};
        for (int j = 0; j < contacts; ++j) report.contacts.push_back(planned(j, shift));
        return report;
    }

    // The moment as the panel sends it: one report, or the reports of a
    // hybrid frame, each holding the next of the contacts.
    std::vector<PlannedReport> planFrame(int contacts, bool touching, bool down, std::int32_t shift) {
        std::vector<PlannedReport> frame;
        int next = 0;
        const int slots = static_cast<int>(scenario::layoutInfo(layout).slots);
        for (const std::vector<std::uint8_t>& block : rig.frameBlocks(layout, contacts, touching, shift)) {
            PlannedReport report{sim::desktop().holdRawInputBlock(block), {}, down, !touching, {}};
            for (int j = next; j < contacts && j < next + slots; ++j) report.contacts.push_back(planned(j, shift));
            next += slots;
            frame.push_back(std::move(report));
        }
        return frame;
    }

    PlannedContact planned(int j, std::int32_t shift) const {
        const int cell = static_cast<int>(static_cast<std::size_t>(j) % rig.cells.size());
        return PlannedContact{bench::contactPoint(rig.cells, j, shift), j + 1, cell};
    }

    void send(const PlannedReport& report) {
        inputWindowProc(inputWindow, os::wmInput, os::rimInputSink,
                        static_cast<os::LParam>(static_cast<std::uint32_t>(report.block)));
    }

    // The clients' queues, the windows' messages and the desktop's list of
    // posts emptied.
    void drain() {
        rig.drain();
        std::size_t delivered = 0;
        for (const sim::PostedMessage& posted : sim::desktop().postedMessages()) delivered += posted.delivered ? 1 : 0;
        sim::desktop().clearPostedMessages();
        os::Message message{};
        for (std::size_t i = 0; i < delivered; ++i) os::getMessageW(&message, os::nullWindow, 0, 0);
    }
};

inline void printCalls(const char* who, const Calls& calls) {
    std::fprintf(stderr, "  %-8s", who);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        std::fprintf(stderr, " %s %llu", countedServices[i].name, static_cast<unsigned long long>(calls[i]));
    }
    std::fprintf(stderr, "\n");
}

}  // namespace bench
