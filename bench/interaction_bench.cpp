// What the interaction recognizer costs per report: ten fingers of one
// panel pinching and turning over a window, every finger moving in every
// report, so that each report settles a manipulation of ten contacts; and
// a tap, whose reports settle no group.
#include "interactions/interaction_recognizer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t panel = 0x20001;
constexpr os::WindowHandle window{0x10010};
constexpr os::Rect windowRect{100, 100, 900, 700};
constexpr std::int32_t fingers = 10;
constexpr std::int32_t steps = 100;

// Finger `id` at step k of a turn and a spread about the window's middle.
InteractionContact fingerAt(std::int32_t id, std::int32_t k, std::int32_t state, std::uint32_t tick) {
    const double angle = 0.6283185307 * id + 0.01 * k;
    const double radius = 100.0 + k;
    const os::Point client{400 + static_cast<std::int32_t>(radius * std::cos(angle)),
                           300 + static_cast<std::int32_t>(radius * std::sin(angle))};
    const os::Point screen{client.x + windowRect.left, client.y + windowRect.top};
    return InteractionContact{panel, window, id, state, screen, client, windowRect, tick, false};
}

void BM_InteractionTenFingerManipulation(benchmark::State& state) {
    std::vector<std::vector<InteractionContact>> reports;
    for (std::int32_t k = 0; k < steps; ++k) {
        const std::int32_t phase = k == 0 ? TOUCH_DOWN : k == steps - 1 ? TOUCH_UP : TOUCH_MOVE;
        std::vector<InteractionContact>& report = reports.emplace_back();
        for (std::int32_t id = 1; id <= fingers; ++id) {
            report.push_back(fingerAt(id, k, phase, 1000u + 8u * static_cast<std::uint32_t>(k)));
        }
    }
    CQXInteractionRecognizer recognizer;
    std::uint32_t shift = 0;
    for (auto _ : state) {
        for (std::vector<InteractionContact>& report : reports) {
            for (InteractionContact& contact : report) contact.tick += shift;
            const InteractionReport input{report.front().tick, report.data(), report.size()};
            benchmark::DoNotOptimize(recognizer.report(input).size());
        }
        shift = 8u * steps;
    }
    state.SetItemsProcessed(state.iterations() * steps);
    state.counters["per_report"] =
        benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InteractionTenFingerManipulation);

void BM_InteractionTap(benchmark::State& state) {
    CQXInteractionRecognizer recognizer;
    std::uint32_t tick = 1000;
    for (auto _ : state) {
        const InteractionContact down = fingerAt(1, 0, TOUCH_DOWN, tick);
        InteractionContact up = down;
        up.state = TOUCH_UP;
        up.tick = tick + 50;
        benchmark::DoNotOptimize(recognizer.report(InteractionReport{down.tick, &down, 1}).size());
        benchmark::DoNotOptimize(recognizer.report(InteractionReport{up.tick, &up, 1}).size());
        tick += 1000;
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_InteractionTap);

}  // namespace
