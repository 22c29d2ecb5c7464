// Latency under load: the library's real input thread on the simulated
// desktop, fed 1,000 reports a second of three moving contacts over eight
// windows side by side, while 0, 1 or 8 client threads call the exported
// functions on their windows as fast as they can.
//
// "pass" is the input thread's work on one report: from its window
// procedure taking the report's WM_INPUT to the end of its handling (the
// read, decoding, routing, gesture tracks and classification, the posts),
// seen through observeInputPasses. "fetch" is one exported call of a client
// (qxTouchGetTouches, qxTouchGetTouchCount, qxTouchGetGestures or
// qxTouchGetGestureCount, whichever its window is registered for). "wake" is
// how long a report waited between its sending and its pass: the desktop's
// queue and the scheduler waking the input thread, not the library's work,
// but the measure of what any sleep costs on this machine. Each is given as
// p50, p99, p99.9 and max in microseconds, as counters of the
// configuration's run and once more as a table of every run side by side
// when the program ends, with the share of passes in which the input thread
// slept (waited for a lock: the guard, which the clients take too, or now and
// then the simulated desktop's own) and in which it lost its core to another
// thread.
//
// The percentiles come from a histogram whose buckets are less than 1 % wide;
// each is the upper end of its bucket (never above the max, which is exact).
// The first reports of a run are not counted, so that queues, tracks and the
// desktop's bookkeeping have grown to what the stream needs.
//
// QXTOUCH_LATENCY_REPORTS sets how many reports each configuration sends
// (default 4000: four seconds each, enough for the p99.9 of the passes to
// rest on a handful of reports).
#include "input/input_pass_observer.h"
#include "input/input_thread.h"
#include "platform/sim/desktop.h"
#include "qxtouch.h"
#include "scenario/catalogue.h"
#include "scenario/desktop_upkeep.h"
#include "scenario/recorded_desktop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using scenario::Layout;

constexpr std::int32_t screenWidth = 1920;
constexpr std::int32_t screenHeight = 1080;
constexpr int windowCount = 8;
constexpr int contactCount = 3;
constexpr auto reportPeriod = std::chrono::microseconds(1000);
// Reports sent before the counting starts.
constexpr int warmUpReports = 250;
// Every so many reports the pacing thread empties what nobody else would,
// half a period after the report, when the input thread is idle.
constexpr int housekeepingEvery = 50;

int reportsPerRun() {
    if (const char* text = std::getenv("QXTOUCH_LATENCY_REPORTS")) {
        const long n = std::strtol(text, nullptr, 10);
        if (n > 0) return static_cast<int>(std::min<long>(n, 10000000));
    }
    return 4000;
}

// ------------------------------------------------------------- histogram

// Nanosecond durations in buckets 1/128 of a power of two wide: exact below
// 256 ns, within 0.8 % above. Adding costs a few instructions and never
// allocates, so it can run inside what it times.
class Histogram {
public:
    void add(std::uint64_t ns) noexcept {
        ++counts[indexOf(ns)];
        ++total;
        largest = std::max(largest, ns);
    }
    void merge(const Histogram& other) noexcept {
        for (std::size_t i = 0; i < counts.size(); ++i) counts[i] += other.counts[i];
        total += other.total;
        largest = std::max(largest, other.largest);
    }
    std::uint64_t count() const noexcept { return total; }
    // The smallest duration that `fraction` of the samples do not exceed.
    double percentileMicros(double fraction) const noexcept {
        if (total == 0) return 0.0;
        const auto wanted = static_cast<std::uint64_t>(fraction * static_cast<double>(total) + 0.5);
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            seen += counts[i];
            if (seen >= std::max<std::uint64_t>(wanted, 1))
                return static_cast<double>(std::min(upperEnd(i), largest)) / 1000.0;
        }
        return maxMicros();
    }
    double maxMicros() const noexcept { return static_cast<double>(largest) / 1000.0; }

private:
    static constexpr int subBits = 7;
    static constexpr std::size_t sub = std::size_t{1} << subBits;

    static std::size_t indexOf(std::uint64_t ns) noexcept {
        if (ns < 2 * sub) return static_cast<std::size_t>(ns);
        const int shift = 63 - __builtin_clzll(ns) - subBits;
        return sub * static_cast<std::size_t>(shift) + static_cast<std::size_t>(ns >> shift);
    }
    static std::uint64_t upperEnd(std::size_t index) noexcept {
        if (index < 2 * sub) return index;
        const std::size_t shift = index / sub - 1;
        const std::uint64_t mantissa = index - sub * shift;
        return ((mantissa + 1) << shift) - 1;
    }

    std::array<std::uint64_t, sub*(64 - subBits) + sub> counts{};
    std::uint64_t total = 0;
    std::uint64_t largest = 0;
};

std::uint64_t nanosBetween(Clock::time_point from, Clock::time_point to) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count());
}

// ----------------------------------------------------------- the desktop

// Eight windows of 240 x 1080 side by side across the monitor, registered
// in turn for touches and gestures, touches, and gestures.
recording::RecordedDesktop eightWindows() {
    recording::RecordedDesktop desktop;
    const std::int32_t width = screenWidth / windowCount;
    for (int i = 0; i < windowCount; ++i) {
        recording::RecordedWindow w;
        w.name = "window" + std::to_string(i);
        w.rect = os::Rect{i * width, 0, (i + 1) * width, screenHeight};
        w.touches = i % 3 != 2;
        w.gestures = i % 3 != 1;
        desktop.windows.push_back(w);
    }
    return desktop;
}

// Folds a position running on for ever into 0 ... length and back.
std::int32_t bounce(std::int32_t position, std::int32_t length) {
    const std::int32_t at = position % (2 * length);
    return at <= length ? at : 2 * length - at;
}

// Report k of the stream: three contacts a third of the screen apart,
// sweeping to and fro across it at 5 pixels a report (so each crosses into
// another window every 48 reports) and drifting up and down. Each stroke
// lasts 400 reports and ends with one report that says lifted; the three
// strokes are out of step, so that downs and ups fall on different reports.
scenario::Bytes reportAt(int k) {
    constexpr int strokeLength = 400;
    std::vector<scenario::Contact> contacts;
    for (int j = 0; j < contactCount; ++j) {
        const std::int32_t x = 4 + bounce(j * 640 + 120 + 5 * k, screenWidth - 8);
        const std::int32_t y = 150 + 300 * j + bounce(3 * k, 150);
        const bool touching = (k + j * strokeLength / contactCount) % strokeLength != strokeLength - 1;
        contacts.push_back(scenario::Contact{static_cast<std::uint8_t>(j), touching,
                                             scenario::rawForPixel(Layout::report0EEF, screenWidth, x),
                                             scenario::rawForPixel(Layout::report0EEF, screenHeight, y)});
    }
    return scenario::encodeReport(Layout::report0EEF, contacts);
}

// ---------------------------------------------------------- measurement

// Context switches of the calling thread so far: voluntary ones (it slept,
// in a pass on a lock) and involuntary ones (the scheduler took its core).
struct Switches {
    long slept = 0;
    long preempted = 0;
    static Switches now() noexcept {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return Switches{usage.ru_nvcsw, usage.ru_nivcsw};
    }
};

// Times each pass on the input thread once counting has started, and how
// long its report waited to be taken. The context switches are read outside
// the timed span.
class PassTimer final : public CQXInputPassObserver {
public:
    PassTimer(const std::atomic<bool>& countingFlag, std::size_t reports) : sentAt(reports), counting(countingFlag) {}
    void passBegins() noexcept override {
        before = Switches::now();
        began = Clock::now();
        const std::uint64_t k = passes.load(std::memory_order_relaxed);
        if (counting.load(std::memory_order_relaxed) && k < sentAt.size()) wake.add(nanosBetween(sentAt[k], began));
    }
    void passEnded() noexcept override {
        const Clock::time_point ended = Clock::now();
        const Switches after = Switches::now();
        if (counting.load(std::memory_order_relaxed)) {
            pass.add(nanosBetween(began, ended));
            slept += after.slept != before.slept ? 1 : 0;
            preempted += after.preempted != before.preempted ? 1 : 0;
        }
        passes.fetch_add(1, std::memory_order_relaxed);
    }
    // When report k was handed to the desktop: written by the pacing thread
    // before it sends the report, read by the input thread after taking it
    // (the desktop's lock orders the two).
    std::vector<Clock::time_point> sentAt;
    // Read once the input thread is idle or stopped.
    Histogram pass;
    Histogram wake;
    std::uint64_t slept = 0;      // passes in which the input thread slept
    std::uint64_t preempted = 0;  // passes in which it lost its core
    std::atomic<std::uint64_t> passes{0};

private:
    const std::atomic<bool>& counting;
    Clock::time_point began;
    Switches before;
};

// A client thread: the exported calls of its window's registrations, in a
// loop, each call timed.
class Client {
public:
    Client(const scenario::PlacedWindow& own, const std::atomic<bool>& countingFlag,
           const std::atomic<bool>& runningFlag)
        : window(own), counting(countingFlag), running(runningFlag), thread([this] { run(); }) {}
    ~Client() { join(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void join() {
        if (thread.joinable()) thread.join();
    }
    // Read after join().
    Histogram histogram;
    std::uint64_t records = 0;

private:
    template <typename Call>
    std::uint32_t timed(Call call) {
        const Clock::time_point from = Clock::now();
        const std::uint32_t result = call();
        const Clock::time_point to = Clock::now();
        if (counting.load(std::memory_order_relaxed)) histogram.add(nanosBetween(from, to));
        return result;
    }

    void run() {
        const QXWindow hwnd = scenario::qxWindow(window.handle);
        TouchPoint touches[64];
        GestureEvent gestures[64];
        while (running.load(std::memory_order_relaxed)) {
            if (window.touches) {
                records += timed([&] { return qxTouchGetTouches(hwnd, touches, 64); });
                timed([&] { return qxTouchGetTouchCount(hwnd); });
            }
            if (window.gestures) {
                records += timed([&] { return qxTouchGetGestures(hwnd, gestures, 64); });
                timed([&] { return qxTouchGetGestureCount(hwnd); });
            }
        }
    }

    const scenario::PlacedWindow window;
    const std::atomic<bool>& counting;
    const std::atomic<bool>& running;
    std::thread thread;  // last: started once the members above exist
};

// The calling thread takes the windows' messages, as the application's
// threads would, so that the notifications are posted into queues that
// are read and not into full ones that refuse them.
void adoptWindows(const scenario::PlacedDesktop& placed) {
    for (const scenario::PlacedWindow& w : placed.windows) scenario::adoptWindow(w.handle);
}

// What a reading application would have taken: the messages posted to the
// windows, the desktop's logs, and the records queued for the windows from
// `unread` on, which no client fetches and which would otherwise grow for
// the whole run.
void houseKeep(const scenario::PlacedDesktop& placed, std::size_t unread) {
    scenario::drainMessages();
    scenario::clearDesktopLogs();
    for (std::size_t i = unread; i < placed.windows.size(); ++i) {
        const scenario::PlacedWindow& w = placed.windows[i];
        if (w.touches) qxTouchDefTouchProc(scenario::qxWindow(w.handle));
        if (w.gestures) qxTouchDefGestureProc(scenario::qxWindow(w.handle));
    }
}

struct Row {
    int clients;
    int reports;
    double reportsPerSecond;
    Histogram pass;
    Histogram fetch;
    Histogram wake;
    double slept;  // shares of the counted passes
    double preempted;
};
std::vector<std::unique_ptr<Row>>& rows() {
    static std::vector<std::unique_ptr<Row>> all;
    return all;
}

void setCounters(benchmark::State& state, const char* prefix, const Histogram& h) {
    const std::string p(prefix);
    state.counters[p + "_p50_us"] = h.percentileMicros(0.50);
    state.counters[p + "_p99_us"] = h.percentileMicros(0.99);
    state.counters[p + "_p99.9_us"] = h.percentileMicros(0.999);
    state.counters[p + "_max_us"] = h.maxMicros();
}

void BM_LatencyUnderLoad(benchmark::State& state) {
    // One client a window, at most.
    const int clients = static_cast<int>(std::min<std::int64_t>(state.range(0), windowCount));
    const int reports = reportsPerRun();
    std::vector<scenario::Bytes> stream;
    for (int k = 0; k < warmUpReports + reports; ++k) stream.push_back(reportAt(k));

    for (auto _ : state) {
        sim::CQXDesktop& desktop = sim::desktop();
        qxTouchDeinitialize();
        desktop.reset();
        scenario::addMonitors(scenario::singleMonitor());
        const os::DeviceHandle device = desktop.plugDevice(scenario::digitizerNamed("panel0EEF").device);
        const scenario::PlacedDesktop placed = scenario::placeDesktop(eightWindows());
        scenario::registerWindows(placed);
        adoptWindows(placed);

        std::atomic<bool> counting{false};
        std::atomic<bool> running{true};
        PassTimer timer(counting, stream.size());
        observeInputPasses(&timer);
        if (!qxTouchInitialize() || !desktop.waitUntilIdle()) {
            observeInputPasses(nullptr);
            state.SkipWithError("the library did not start");
            return;
        }
        std::vector<std::unique_ptr<Client>> threads;
        for (int c = 0; c < clients; ++c) {
            threads.push_back(std::make_unique<Client>(placed.windows[static_cast<std::size_t>(c)], counting, running));
        }

        const Clock::time_point start = Clock::now() + 10 * reportPeriod;
        Clock::time_point countingFrom = start;
        for (int k = 0; k < static_cast<int>(stream.size()); ++k) {
            const Clock::time_point due = start + k * reportPeriod;
            std::this_thread::sleep_until(due);
            if (k == warmUpReports) {
                counting.store(true);
                countingFrom = Clock::now();
            }
            timer.sentAt[static_cast<std::size_t>(k)] = Clock::now();
            desktop.sendReport(device, stream[static_cast<std::size_t>(k)]);
            if (k % housekeepingEvery == housekeepingEvery - 1) {
                std::this_thread::sleep_until(due + reportPeriod / 2);
                houseKeep(placed, static_cast<std::size_t>(clients));
            }
        }
        const bool idle = desktop.waitUntilIdle();
        const double seconds = std::chrono::duration<double>(Clock::now() - countingFrom).count();
        counting.store(false);
        running.store(false);
        for (auto& client : threads) client->join();
        qxTouchDeinitialize();
        observeInputPasses(nullptr);

        auto row = std::make_unique<Row>();
        row->clients = clients;
        row->reports = reports;
        row->reportsPerSecond = static_cast<double>(reports) / seconds;
        row->pass = timer.pass;
        row->wake = timer.wake;
        const auto counted = static_cast<double>(std::max<std::uint64_t>(timer.pass.count(), 1));
        row->slept = static_cast<double>(timer.slept) / counted;
        row->preempted = static_cast<double>(timer.preempted) / counted;
        std::uint64_t records = 0;
        for (auto& client : threads) {
            row->fetch.merge(client->histogram);
            records += client->records;
        }
        if (!idle || timer.passes.load() != stream.size()) {
            state.SkipWithError("the input thread did not handle every report");
            return;
        }
        setCounters(state, "pass", row->pass);
        setCounters(state, "fetch", row->fetch);
        setCounters(state, "wake", row->wake);
        state.counters["pass_slept_%"] = 100.0 * row->slept;
        state.counters["pass_preempted_%"] = 100.0 * row->preempted;
        state.counters["reports/s"] = row->reportsPerSecond;
        state.counters["fetches"] = static_cast<double>(row->fetch.count());
        state.counters["records"] = static_cast<double>(records);
        rows().push_back(std::move(row));
    }
}
// One iteration is one whole run of the stream; its time is the run's.
BENCHMARK(BM_LatencyUnderLoad)
    ->ArgName("clients")
    ->Arg(0)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

void printDistribution(const Histogram& h) {
    if (h.count() == 0) {
        std::printf(" %7s %7s %7s %7s |", "-", "-", "-", "-");
        return;
    }
    std::printf(" %7.2f %7.2f %7.1f %7.1f |", h.percentileMicros(0.5), h.percentileMicros(0.99),
                h.percentileMicros(0.999), h.maxMicros());
}

double ratio(double value, double base) { return base > 0.0 ? value / base : 0.0; }

void printTable() {
    if (rows().empty()) return;
    std::printf("\nMicroseconds: p50, p99, p99.9 and max of each\n");
    std::printf("%7s %9s | %-31s | %-12s | %-31s | %-31s\n", "", "", "pass (input thread, per report)", "passes that",
                "fetch (one exported call)", "wake (report sent -> pass)");
    const auto quantiles = [] { std::printf(" %7s %7s %7s %7s |", "p50", "p99", "p99.9", "max"); };
    std::printf("%7s %9s |", "clients", "reports/s");
    quantiles();
    std::printf(" %5s %6s |", "slept", "lost");
    quantiles();
    quantiles();
    std::printf("\n");
    for (const auto& row : rows()) {
        std::printf("%7d %9.0f |", row->clients, row->reportsPerSecond);
        printDistribution(row->pass);
        std::printf(" %4.1f%% %5.1f%% |", 100.0 * row->slept, 100.0 * row->preempted);
        printDistribution(row->fetch);
        printDistribution(row->wake);
        std::printf("\n");
    }
    const Row* quiet = nullptr;
    for (const auto& row : rows()) {
        if (row->clients == 0 && quiet == nullptr) quiet = row.get();
    }
    if (quiet == nullptr) return;
    std::printf("\nThe pass against the run without clients\n%7s | %7s %7s %7s %7s\n", "clients", "p50", "p99", "p99.9",
                "max");
    for (const auto& row : rows()) {
        std::printf("%7d |", row->clients);
        for (const double q : {0.5, 0.99, 0.999}) {
            std::printf(" %6.1fx", ratio(row->pass.percentileMicros(q), quiet->pass.percentileMicros(q)));
        }
        std::printf(" %6.1fx\n", ratio(row->pass.maxMicros(), quiet->pass.maxMicros()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return 0;
}
