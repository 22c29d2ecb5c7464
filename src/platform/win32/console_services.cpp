// Console services of the seam on the real system, for the tools that run
// in a console (qxtouch-capture's Ctrl+C). The DLL has no console of its own
// and is built without them.
#include "platform/os.h"

#include <cstddef>
#include <windows.h>

namespace os {

namespace {

// os::ConsoleCtrlRoutine is a plain function; the console calls a __stdcall
// one. One trampoline is registered while any routine is, and walks the
// routines as the console walks its handlers: the last added first.
constexpr std::size_t maxConsoleRoutines = 8;
SRWLOCK consoleLock = SRWLOCK_INIT;
ConsoleCtrlRoutine consoleRoutines[maxConsoleRoutines];
std::size_t consoleRoutineCount = 0;

BOOL WINAPI consoleTrampoline(DWORD ctrlType) {
    ConsoleCtrlRoutine routines[maxConsoleRoutines];
    AcquireSRWLockShared(&consoleLock);
    const std::size_t count = consoleRoutineCount;
    for (std::size_t i = 0; i < count; ++i) routines[i] = consoleRoutines[i];
    ReleaseSRWLockShared(&consoleLock);
    for (std::size_t i = count; i-- > 0;) {
        if (routines[i](ctrlType)) return TRUE;
    }
    return FALSE;
}

}  // namespace

bool setConsoleCtrlHandler(ConsoleCtrlRoutine routine, bool add) {
    if (routine == nullptr) {
        return SetConsoleCtrlHandler(nullptr, add ? TRUE : FALSE) != FALSE;
    }
    AcquireSRWLockExclusive(&consoleLock);
    bool done = false;
    if (add) {
        if (consoleRoutineCount == maxConsoleRoutines) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        } else if (consoleRoutineCount > 0 || SetConsoleCtrlHandler(consoleTrampoline, TRUE) != FALSE) {
            consoleRoutines[consoleRoutineCount++] = routine;
            done = true;
        }
    } else {
        for (std::size_t i = consoleRoutineCount; i-- > 0 && !done;) {
            if (consoleRoutines[i] != routine) continue;
            for (std::size_t k = i + 1; k < consoleRoutineCount; ++k) consoleRoutines[k - 1] = consoleRoutines[k];
            --consoleRoutineCount;
            done = true;
        }
        if (!done) {
            SetLastError(ERROR_INVALID_PARAMETER);
        } else if (consoleRoutineCount == 0) {
            SetConsoleCtrlHandler(consoleTrampoline, FALSE);
        }
    }
    ReleaseSRWLockExclusive(&consoleLock);
    return done;
}

}  // namespace os
