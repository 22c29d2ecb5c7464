// Kernel services of the seam on the real system: threads, waits, critical
// sections, time, debugger output, the process heap, code pages and modules.
#include "platform/os.h"
#include "platform/win32/process_detach.h"
#include "platform/win32/win32_handles.h"

#include <atomic>
#include <cstddef>
#include <type_traits>

// The module this code is linked into: the DLL, or the test program that links
// the backend statically.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace os {

using win32::fromNative;
using win32::toNative;

// Forwards the seam's kernel calls to Win32, converting handles and turning BOOL into bool. Most
// wrappers keep no state, and Win32's last error stays readable through getLastError. Two parts do
// more: createThread hands a heap block to a trampoline that adapts the calling convention, and
// noteProcessDetach stores a flag that dllShutdownInProgress reads. The assertions here back the
// pointer casts further down, which let Win32 write straight into the caller's 32-bit integers.
static_assert(std::is_same<UINT, std::uint32_t>::value && std::is_same<INT, std::int32_t>::value,
              "the seam's 32-bit integers are the platform's UINT and INT");
static_assert(sizeof(DWORD) == sizeof(std::uint32_t), "DWORD is 32 bits");
static_assert(sizeof(wchar_t) == sizeof(WCHAR), "wide characters are UTF-16 code units");

// ----------------------------------------------------------------- threads

namespace {

// os::ThreadRoutine is a plain (cdecl) function; CreateThread calls a
// __stdcall one. The routine and its parameter travel on the heap to the new
// thread, which frees them before running the routine: the routine may end
// the thread without returning (FreeLibraryAndExitThread).
struct ThreadStart {
    ThreadRoutine routine;
    void* parameter;
};

DWORD WINAPI threadTrampoline(LPVOID raw) {
    auto* start = static_cast<ThreadStart*>(raw);
    // Copied to the stack because the block is freed before the routine runs.
    const ThreadStart copy = *start;
    HeapFree(GetProcessHeap(), 0, start);
    // The routine's result becomes the thread's exit code.
    return copy.routine(copy.parameter);
}

}  // namespace

// Starts the routine through threadTrampoline. Once CreateThread succeeds, the block belongs to
// the new thread, which may have freed it before this function returns, so start must not be
// touched on that path.
KernelHandle createThread(const void* securityAttributes, std::size_t stackSize, ThreadRoutine routine,
                          void* parameter, std::uint32_t creationFlags, std::uint32_t* threadId) {
    auto* start = static_cast<ThreadStart*>(HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadStart)));
    if (start == nullptr) {
        // HeapAlloc sets no last error of its own, so one is set here for the caller.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullHandle;
    }
    start->routine = routine;
    start->parameter = parameter;
    HANDLE thread = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(const_cast<void*>(securityAttributes)),
                                 stackSize, threadTrampoline, start, creationFlags,
                                 reinterpret_cast<LPDWORD>(threadId));
    if (thread == nullptr) {
        // Saved first, since HeapFree could overwrite the reason CreateThread failed. No thread
        // was started, so the block is still ours to free.
        const DWORD error = GetLastError();
        HeapFree(GetProcessHeap(), 0, start);
        SetLastError(error);
        return nullHandle;
    }
    return fromNative<KernelHandle>(thread);
}

// The raw wait result is returned, so a timeout (WAIT_TIMEOUT) and a failure (WAIT_FAILED) remain
// distinct. A time of 0 tests the handle and returns at once.
std::uint32_t waitForSingleObject(KernelHandle handle, std::uint32_t milliseconds) {
    return WaitForSingleObject(toNative(handle), milliseconds);
}

bool closeHandle(KernelHandle handle) { return CloseHandle(toNative(handle)) != FALSE; }

std::uint32_t getCurrentThreadId() { return GetCurrentThreadId(); }

std::uint32_t getLastError() { return GetLastError(); }

void setLastError(std::uint32_t error) { SetLastError(error); }

// ------------------------------------------------------- critical sections

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(CriticalSection), "CRITICAL_SECTION fits in os::CriticalSection");
static_assert(alignof(CRITICAL_SECTION) <= alignof(CriticalSection), "and is aligned as it needs");

namespace {
// The Windows object lives inside the opaque bytes, which the two assertions above make possible.
// Once initialised, a section must not be copied or moved, and its storage must last until
// deleteCriticalSection.
CRITICAL_SECTION* native(CriticalSection* section) {
    return reinterpret_cast<CRITICAL_SECTION*>(section->opaque);
}
}  // namespace

void initializeCriticalSection(CriticalSection* section) { InitializeCriticalSection(native(section)); }

void enterCriticalSection(CriticalSection* section) { EnterCriticalSection(native(section)); }

// Succeeds as well when the calling thread already owns the section; such an entry also needs its
// own leaveCriticalSection.
bool tryEnterCriticalSection(CriticalSection* section) { return TryEnterCriticalSection(native(section)) != FALSE; }

void leaveCriticalSection(CriticalSection* section) { LeaveCriticalSection(native(section)); }

void deleteCriticalSection(CriticalSection* section) { DeleteCriticalSection(native(section)); }

// -------------------------------------------------------------------- time

void sleep(std::uint32_t milliseconds) { Sleep(milliseconds); }

// On failure the caller's variable is left as it was. The result is in counts per second: at
// 10000000, a difference of 25000 between two counter readings is 2.5 ms.
bool queryPerformanceFrequency(std::int64_t* frequency) {
    LARGE_INTEGER value;
    if (!QueryPerformanceFrequency(&value)) return false;
    *frequency = value.QuadPart;
    return true;
}

bool queryPerformanceCounter(std::int64_t* count) {
    LARGE_INTEGER value;
    if (!QueryPerformanceCounter(&value)) return false;
    *count = value.QuadPart;
    return true;
}

// Wraps to 0 after about 49.7 days. Unsigned subtraction still gives the right interval across the
// wrap: 5 - 0xFFFFFFFB is 10.
std::uint32_t getTickCount() { return GetTickCount(); }

// ---------------------------------------------------------- debugger output

void outputDebugStringA(const char* text) { OutputDebugStringA(text); }

void outputDebugStringW(const wchar_t* text) { OutputDebugStringW(text); }

// --------------------------------------------------------------------- heap

void* heapAlloc(std::size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }

// Takes blocks from heapAlloc, which uses the same process heap; memory from new or malloc does
// not belong here.
bool heapFree(void* block) { return HeapFree(GetProcessHeap(), 0, block) != FALSE; }

// --------------------------------------------------------------- code pages

int multiByteToWideChar(std::uint32_t codePage, std::uint32_t flags, const char* source, int sourceLength,
                        wchar_t* target, int targetLength) {
    // A targetLength of 0 returns the size needed without writing. With a sourceLength of -1 the
    // terminator is converted and counted too; with an explicit length none is added.
    return MultiByteToWideChar(codePage, flags, source, sourceLength, target, targetLength);
}

int wideCharToMultiByte(std::uint32_t codePage, std::uint32_t flags, const wchar_t* source, int sourceLength,
                        char* target, int targetLength, const char* defaultChar, int* usedDefaultChar) {
    // For UTF-8, Windows requires defaultChar and usedDefaultChar to be null.
    return WideCharToMultiByte(codePage, flags, source, sourceLength, target, targetLength, defaultChar,
                               usedDefaultChar);
}

// ------------------------------------------------------------------ modules

ModuleHandle currentModule() { return fromNative<ModuleHandle>(&__ImageBase); }

bool getModuleHandleExW(std::uint32_t flags, const void* address, ModuleHandle* module) {
    HMODULE handle = nullptr;
    // The flags decide whether address is a module name or an address inside the module. Unless
    // they say otherwise, the call adds a reference that freeLibrary has to give back.
    const BOOL found = GetModuleHandleExW(flags, static_cast<LPCWSTR>(address), &handle);
    if (module != nullptr) *module = fromNative<ModuleHandle>(handle);
    return found != FALSE;
}

bool freeLibrary(ModuleHandle module) { return FreeLibrary(toNative(module)) != FALSE; }

void freeLibraryAndExitThread(ModuleHandle module, std::uint32_t exitCode) {
    // Does not return. A thread running code of the module needs this single call, because after a
    // separate FreeLibrary its next instruction could already be unmapped.
    FreeLibraryAndExitThread(toNative(module), exitCode);
}

namespace {
// Set once, by DllMain, when the process detaches the DLL on its way out.
std::atomic<bool> processExiting{false};
}  // namespace

bool dllShutdownInProgress() { return processExiting.load(std::memory_order_acquire); }

namespace win32 {
// The release store pairs with the acquire load in dllShutdownInProgress.
void noteProcessDetach(bool exiting) { processExiting.store(exiting, std::memory_order_release); }
}  // namespace win32

}  // namespace os
