// Helpers shared by the test programs that run under Wine.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qxtest {

// The DLL's export table as applications rely on it: names and ordinals.
struct ExportName {
    WORD ordinal;
    const char* name;
};
inline constexpr ExportName exportTable[] = {
    {1, "qxTouchGetVersion"},      {2, "qxTouchInitialize"},       {3, "qxTouchDeinitialize"},
    {4, "qxTouchRegisterWindow"},  {5, "qxTouchUnregisterWindow"}, {6, "qxTouchDefTouchProc"},
    {7, "qxTouchGetTouchCount"},   {8, "qxTouchGetTouches"},       {9, "qxTouchDefGestureProc"},
    {10, "qxTouchGetGestureCount"}, {11, "qxTouchGetGestures"},   {12, "qxTouchGetDigitizerCount"},
    {13, "qxTouchGetDigitizers"},
};

// The real system has no idle hook to wait on: things another thread does
// (the input thread creating its window) are polled for, with a bound.
template <typename Condition>
bool waitUntil(Condition condition, DWORD timeoutMs = 10000) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(2);
    }
}

// Ends the whole program with a message when the scope it guards has not
// finished after timeoutMs: a hang in the library fails the test at once
// instead of stalling the run until ctest's own timeout.
class Watchdog {
public:
    Watchdog(const char* what, DWORD timeoutMs);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static DWORD WINAPI watch(LPVOID self);
    const char* what_;
    DWORD timeoutMs_;
    HANDLE done_;
    HANDLE thread_;
};

// Debugger output as an attached debugger would see it. OutputDebugStringA
// raises DBG_PRINTEXCEPTION_C before anything else; a vectored handler sees
// it first, on the thread that wrote, and lets it go on to the system.
class DebugOutputCapture {
public:
    struct Line {
        DWORD threadId;
        std::string text;
    };

    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    std::vector<Line> lines() const;
    std::vector<std::string> textsFromThread(DWORD threadId) const;
    std::vector<std::string> texts() const;

private:
    static LONG CALLBACK handler(EXCEPTION_POINTERS* exception);
    void* handle_;
};

// Child processes: a test runs this same program again with
// --qxtouch-child=<scenario>; main() then runs that scenario alone and exits
// with its result. Scenarios are for what may hang or end the process.
using ChildScenario = int (*)();
struct ChildScenarioRegistrar {
    ChildScenarioRegistrar(const char* name, ChildScenario scenario);
};
#define QXTEST_CHILD_SCENARIO(name)                                                       \
    static int childScenario_##name();                                                    \
    static const ::qxtest::ChildScenarioRegistrar childScenarioRegistrar_##name(#name,    \
                                                                                 childScenario_##name); \
    static int childScenario_##name()

struct ChildResult {
    bool finished;      // false: still running after the bound; it was terminated
    DWORD exitCode;
};
// The child's output is written to this program's standard output.
ChildResult runChildScenario(const char* name, DWORD timeoutMs);

// Another program of the build, from the directory this one is in, run with
// a bound and its standard output and error collected; `whileRunning`, if
// given, is called once the program has started (to act on its windows).
struct ProgramResult {
    bool started;   // false: CreateProcessW failed (exitCode holds the error)
    bool finished;  // false: still running after the bound; it was terminated
    DWORD exitCode;
    std::string output;
};
ProgramResult runProgramBesideThis(const wchar_t* fileName, const std::wstring& arguments, DWORD timeoutMs,
                                   const std::function<void()>& whileRunning = {});

// Called by main(): runs the scenario named on the command line, if any.
bool childScenarioRequested(int argc, char** argv, int* exitCode);

// ------------------------------------------------ what a program printed

// Console lines end in CR LF; the lines of `text` without the CRs.
std::vector<std::string> linesOf(const std::string& text);
// Each UTF-16 unit cut to a byte: for the names the tests know to be ASCII
// (device names, arguments, scratch paths).
std::string narrow(const std::wstring& text);
// "(0,0,1280,1024)", as the tools print a rectangle.
template <typename Rect>
std::string rectText(const Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}
// The primary monitor as this process sees it: "\\.\DISPLAY1" and its
// rectangle.
struct MonitorSeen {
    std::string device;
    RECT rect;
};
MonitorSeen primaryMonitor();

}  // namespace qxtest
