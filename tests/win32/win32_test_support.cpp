/*
 * Bounds, observes and launches code for the Windows tests. A watchdog thread ends the process
 * when a guarded scope overruns, and a vectored exception handler collects debug output into a
 * list shared under a lock. Child scenarios register themselves in a map during static
 * initialization; runChildScenario() starts this program again with an option that
 * childScenarioRequested() recognizes and looks up in that map. Both kinds of child process go
 * through runProgram(), which alternates between emptying the output pipe and short waits until
 * the child exits or its time is up.
 */
#include "win32_test_support.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace qxtest {

// ---------------------------------------------------------------- Watchdog

Watchdog::Watchdog(const char* what, DWORD timeoutMs)
    : what_(what), timeoutMs_(timeoutMs), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), thread_(nullptr) {
    // Started last because watch() uses what_, timeoutMs_ and done_ through this pointer right
    // away. what_ is kept as a pointer, so the text must outlive the watchdog.
    thread_ = CreateThread(nullptr, 0, &Watchdog::watch, this, 0, nullptr);
}

// Wakes the thread and waits for it to end before closing the handles, since watch() still uses
// done_ and this object until then.
Watchdog::~Watchdog() {
    SetEvent(done_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(done_);
}

DWORD WINAPI Watchdog::watch(LPVOID raw) {
    auto* self = static_cast<Watchdog*>(raw);
    if (WaitForSingleObject(self->done_, self->timeoutMs_) == WAIT_TIMEOUT) {
        std::fprintf(stderr, "FAILED: %s did not finish within %lu ms\n", self->what_,
                     static_cast<unsigned long>(self->timeoutMs_));
        // TerminateProcess skips the C runtime's cleanup, so buffered text has to be flushed
        // first.
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
}

// ------------------------------------------------------ DebugOutputCapture

namespace {

CRITICAL_SECTION captureLock;
// Null while no capture exists. The handler is static and finds its list here, so captures must
// not overlap: a second one would replace the first one's list.
std::vector<DebugOutputCapture::Line>* capturedLines = nullptr;

// Its constructor runs during static initialization, so the lock is ready before the tests start.
struct CaptureLockInit {
    CaptureLockInit() { InitializeCriticalSection(&captureLock); }
} captureLockInit;

}  // namespace

DebugOutputCapture::DebugOutputCapture() : handle_(nullptr) {
    EnterCriticalSection(&captureLock);
    capturedLines = new std::vector<Line>();
    LeaveCriticalSection(&captureLock);
    // Registered only after the list exists, so no output is missed in between. The 1 puts the
    // handler ahead of those already registered.
    handle_ = AddVectoredExceptionHandler(1, &DebugOutputCapture::handler);
}

DebugOutputCapture::~DebugOutputCapture() {
    // Unregistered before the list goes; a handler call still under way on another thread then
    // finds either the list or null under the lock.
    RemoveVectoredExceptionHandler(handle_);
    EnterCriticalSection(&captureLock);
    delete capturedLines;
    capturedLines = nullptr;
    LeaveCriticalSection(&captureLock);
}

LONG CALLBACK DebugOutputCapture::handler(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    // Parameters: the length of the text including its terminator, then its address.
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2) {
        const auto length = static_cast<std::size_t>(record->ExceptionInformation[0]);
        const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
        EnterCriticalSection(&captureLock);
        // The length includes the terminator: "hi" arrives as 3 and 2 characters are kept.
        // Checking for 0 first keeps length - 1 from wrapping.
        if (capturedLines != nullptr && text != nullptr && length > 0)
            capturedLines->push_back(Line{GetCurrentThreadId(), std::string(text, length - 1)});
        LeaveCriticalSection(&captureLock);
    }
    // The exception is only observed; passing it on lets the system handle the output as usual.
    return EXCEPTION_CONTINUE_SEARCH;
}

// Copies under the lock, so callers can walk the result while other threads go on writing.
std::vector<DebugOutputCapture::Line> DebugOutputCapture::lines() const {
    EnterCriticalSection(&captureLock);
    std::vector<Line> copy = capturedLines != nullptr ? *capturedLines : std::vector<Line>();
    LeaveCriticalSection(&captureLock);
    return copy;
}

std::vector<std::string> DebugOutputCapture::textsFromThread(DWORD threadId) const {
    std::vector<std::string> texts;
    for (const Line& line : lines())
        if (line.threadId == threadId) texts.push_back(line.text);
    return texts;
}

std::vector<std::string> DebugOutputCapture::texts() const {
    std::vector<std::string> texts;
    for (const Line& line : lines()) texts.push_back(line.text);
    return texts;
}

// -------------------------------------------------------- child processes

namespace {

const char childOption[] = "--qxtouch-child=";

// Registrars in other source files run in an unspecified order during static initialization; a
// function-local static is constructed on first use, whichever comes first.
std::map<std::string, ChildScenario>& scenarios() {
    static std::map<std::string, ChildScenario> table;
    return table;
}

}  // namespace

ChildScenarioRegistrar::ChildScenarioRegistrar(const char* name, ChildScenario scenario) {
    // A second registration under the same name replaces the first.
    scenarios()[name] = scenario;
}

namespace {

std::wstring programDirectory() {
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    // A path that does not fit is cut and reported with the buffer's size, so MAX_PATH means
    // failure too.
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    std::wstring path(program, length);
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Whatever the child has written so far, without blocking: a child that
// hangs must not hang the reader, and one that writes much must not stall
// on a full pipe while the bound runs.
void drainPipe(HANDLE pipe, std::string& output) {
    for (;;) {
        DWORD available = 0;
        // Peeking first is what avoids blocking, as ReadFile would wait on an empty pipe. The peek
        // also fails once the write end is closed and nothing is left, which ends the loop as
        // well.
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) return;
        char buffer[4096];
        DWORD read = 0;
        if (!ReadFile(pipe, buffer, available < sizeof(buffer) ? available : sizeof(buffer), &read, nullptr) ||
            read == 0)
            return;
        output.append(buffer, read);
    }
}

ProgramResult runProgram(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs,
                         const std::function<void()>& whileRunning = {}) {
    ProgramResult result{false, false, 0, std::string()};
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof(inheritable);
    inheritable.bInheritHandle = TRUE;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        result.exitCode = GetLastError();
        return result;
    }
    // The pipe was created with both ends inheritable; the child should get only the end it writes
    // to.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line, so it gets the string's own buffer instead of
    // c_str().
    const BOOL created = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    // Saved at once, because the CloseHandle calls that follow may change the last error.
    const DWORD createError = GetLastError();
    CloseHandle(writeEnd);
    if (!created) {
        CloseHandle(readEnd);
        result.exitCode = createError;
        return result;
    }
    result.started = true;
    CloseHandle(process.hThread);

    const DWORD start = GetTickCount();
    // Its time counts towards the bound, but nothing is drained or checked until it returns, so it
    // must end by itself.
    if (whileRunning) whileRunning();
    result.finished = true;
    for (;;) {
        drainPipe(readEnd, result.output);
        // Unsigned subtraction stays right when the tick count wraps to 0.
        const DWORD waited = GetTickCount() - start;
        if (waited >= timeoutMs) {
            TerminateProcess(process.hProcess, 99);
            // Termination is asynchronous; waiting makes sure that the exit code read below is 99
            // and not that of a running process.
            WaitForSingleObject(process.hProcess, INFINITE);
            result.finished = false;
            break;
        }
        // At most 100 ms, so the pipe is emptied regularly, and never past the bound: with 250 ms
        // allowed and 200 gone, the wait is 50.
        const DWORD slice = timeoutMs - waited < 100 ? timeoutMs - waited : 100;
        if (WaitForSingleObject(process.hProcess, slice) == WAIT_OBJECT_0) break;
    }
    // Picks up what the child wrote between the last drain and its exit.
    drainPipe(readEnd, result.output);
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(readEnd);
    return result;
}

}  // namespace

ChildResult runChildScenario(const char* name, DWORD timeoutMs) {
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return ChildResult{false, 0};
    // Must spell the same option as childOption, which the child compares with.
    std::wstring arguments = L"--qxtouch-child=";
    // Widening character by character is enough for ASCII names, which the macro makes from
    // identifiers.
    for (const char* c = name; *c != '\0'; ++c) arguments += static_cast<wchar_t>(*c);
    const ProgramResult child = runProgram(std::wstring(program, length), arguments, timeoutMs);
    std::fwrite(child.output.data(), 1, child.output.size(), stdout);
    std::fflush(stdout);
    if (!child.started) return ChildResult{false, child.exitCode};
    return ChildResult{child.finished, child.exitCode};
}

ProgramResult runProgramBesideThis(const wchar_t* fileName, const std::wstring& arguments, DWORD timeoutMs,
                                   const std::function<void()>& whileRunning) {
    return runProgram(programDirectory() + fileName, arguments, timeoutMs, whileRunning);
}

// The first matching argument decides. An unknown name also returns true, with exit code 2, so
// that main() exits instead of running all the tests in the child.
bool childScenarioRequested(int argc, char** argv, int* exitCode) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], childOption, sizeof(childOption) - 1) != 0) continue;
        // sizeof counts the terminator, so 16 characters are skipped: --qxtouch-child=hang gives
        // hang.
        const std::string name = argv[i] + sizeof(childOption) - 1;
        const auto found = scenarios().find(name);
        if (found == scenarios().end()) {
            std::fprintf(stderr, "no child scenario %s\n", name.c_str());
            *exitCode = 2;
        } else {
            *exitCode = found->second();
        }
        return true;
    }
    return false;
}

// ------------------------------------------------ what a program printed

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // Empty lines are kept, but a final line break adds none: "a\r\n\r\nb\r\n" gives "a", "" and
    // "b".
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out.push_back(static_cast<char>(c));
    return out;
}

MonitorSeen primaryMonitor() {
    const HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFOEXW info{};
    // The size of the extended structure tells GetMonitorInfoW to fill in szDevice as well.
    info.cbSize = sizeof(info);
    GetMonitorInfoW(monitor, &info);
    return MonitorSeen{narrow(info.szDevice), info.rcMonitor};
}

}  // namespace qxtest
