// What each window service the report pipeline calls costs under Wine, per
// call: the profile behind the pipeline benchmark's ratios, where the
// library's own work is a percent or two of a report and the rest is these
// calls. Each service is timed on 64 real windows tiling the screen, owned
// by this thread (as in qxtouch_wine_pipeline_bench, whose pipeline runs on
// the windows' thread) and owned by another thread (as the library's input
// thread finds its clients' windows). Prints the median over rounds of the
// ns per call.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>
#include <windows.h>

namespace {

const wchar_t windowClass[] = L"QXTOUCH_SERVICE_COST_WINDOW";
constexpr int windowCount = 64;
constexpr int callsPerRound = 512;

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

std::vector<HWND> tiledWindows(int width, int height) {
    std::vector<HWND> windows;
    const int columns = 8;
    const int rows = windowCount / columns;
    for (int i = 0; i < windowCount; ++i) {
        const int left = (i % columns) * width / columns;
        const int top = (i / columns) * height / rows;
        windows.push_back(CreateWindowExW(0, windowClass, L"", WS_POPUP | WS_VISIBLE, left, top, width / columns,
                                          height / rows, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    }
    for (int i = 0; i < 10; ++i) {
        pumpMessages();
        Sleep(20);
    }
    return windows;
}

double nsPerCall(int rounds, const std::function<void(int)>& call, const std::function<void()>& between = {}) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> perCall;
    for (int round = 0; round < rounds; ++round) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        for (int i = 0; i < callsPerRound; ++i) call(i);
        QueryPerformanceCounter(&end);
        if (between) between();
        perCall.push_back(static_cast<double>(end.QuadPart - start.QuadPart) * 1e9 /
                          static_cast<double>(frequency.QuadPart) / callsPerRound);
    }
    std::nth_element(perCall.begin(), perCall.begin() + rounds / 2, perCall.end());
    return perCall[static_cast<std::size_t>(rounds / 2)];
}

void printCosts(const char* owner, const std::vector<HWND>& windows, int width, int height, int rounds) {
    const auto window = [&](int i) { return windows[static_cast<std::size_t>(i % windowCount)]; };
    const auto middle = [&](int i) {
        const int cell = i % windowCount;
        return POINT{(cell % 8) * width / 8 + width / 16, (cell / 8) * height / 8 + height / 16};
    };
    volatile LONG_PTR sink = 0;
    std::printf("%-22s %14s\n", owner, "ns per call");
    std::printf("%-22s %14.0f\n", "WindowFromPoint", nsPerCall(rounds, [&](int i) {
                    sink = sink + reinterpret_cast<LONG_PTR>(WindowFromPoint(middle(i)));
                }));
    std::printf("%-22s %14.0f\n", "ScreenToClient", nsPerCall(rounds, [&](int i) {
                    POINT p = middle(i);
                    ScreenToClient(window(i), &p);
                    sink = sink + p.x;
                }));
    std::printf("%-22s %14.0f\n", "GetWindowRect", nsPerCall(rounds, [&](int i) {
                    RECT r;
                    GetWindowRect(window(i), &r);
                    sink = sink + r.left;
                }));
    std::printf("%-22s %14.0f\n", "GetWindowLongW",
                nsPerCall(rounds, [&](int i) { sink = sink + GetWindowLongW(window(i), GWL_EXSTYLE); }));
    std::printf("%-22s %14.0f\n", "IsWindow", nsPerCall(rounds, [&](int i) { sink = sink + IsWindow(window(i)); }));
    std::printf(
        "%-22s %14.0f\n", "PostMessageW",
        nsPerCall(
            rounds, [&](int i) { sink = sink + PostMessageW(window(i), WM_APP, 0, 0); }, [] { pumpMessages(); }));
    std::printf("%-22s %14.0f\n\n", "GetTickCount", nsPerCall(rounds, [&](int) { sink = sink + GetTickCount(); }));
}

// The other thread: makes its windows, then pumps its queue until told to end.
struct Owner {
    int width, height;
    std::vector<HWND> windows;
    HANDLE made;
    volatile LONG done;
};

DWORD WINAPI ownWindows(void* parameter) {
    auto& o = *static_cast<Owner*>(parameter);
    o.windows = tiledWindows(o.width, o.height);
    SetEvent(o.made);
    while (InterlockedCompareExchange(&o.done, 0, 0) == 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        pumpMessages();
    }
    for (HWND w : o.windows) DestroyWindow(w);
    pumpMessages();
    return 0;
}

}  // namespace

int main() {
    const char* const asked = std::getenv("QXTOUCH_WINE_BENCH_ROUNDS");
    const int rounds = std::max(3, std::atoi(asked != nullptr ? asked : "31"));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = windowClass;
    if (RegisterClassExW(&wc) == 0) {
        std::fprintf(stderr, "qxtouch_wine_service_costs: RegisterClassExW failed\n");
        return 1;
    }
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    {
        const std::vector<HWND> windows = tiledWindows(width, height);
        printCosts("windows of this thread", windows, width, height, rounds);
        for (HWND w : windows) DestroyWindow(w);
        pumpMessages();
    }
    // Windows of another thread, which keeps pumping its queue, as a
    // client's thread does while the input thread calls these services.
    Owner owner{width, height, {}, CreateEventW(nullptr, TRUE, FALSE, nullptr), 0};
    HANDLE thread = CreateThread(nullptr, 0, ownWindows, &owner, 0, nullptr);
    if (thread == nullptr) {
        std::fprintf(stderr, "qxtouch_wine_service_costs: CreateThread failed\n");
        return 1;
    }
    WaitForSingleObject(owner.made, INFINITE);
    printCosts("windows of another", owner.windows, width, height, rounds);
    InterlockedExchange(&owner.done, 1);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(owner.made);
    return 0;
}
