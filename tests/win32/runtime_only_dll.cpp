// A DLL of the same toolchain and runtime libraries as qxtouch.dll, built as
// it is (with the DLL's own one-time initialisation and thread keys), with
// none of the library in it: the lifecycle cycles check that loading and
// unloading it, and throwing and catching in it, keep nothing in a process.
#include <map>
#include <stdexcept>
#include <windows.h>

namespace {
// A static object with a destructor and a container that may throw: the
// parts of the C++ runtime every C++ DLL brings along.
std::map<int, int> table;

// Throws through a frame of its own and catches: the unwinder's frame
// lookup and the thread's exception state, both set up on first use.
int __attribute__((noinline)) throwAndCatch(int key) {
    try {
        if (key >= 0) throw std::out_of_range("key");
        return 0;
    } catch (const std::out_of_range&) {
        return key + 1;
    }
}

DWORD WINAPI throwOnThread(LPVOID key) { return static_cast<DWORD>(throwAndCatch(*static_cast<int*>(key))); }
}  // namespace

extern "C" __declspec(dllexport) int runtimeOnlyUse(int key) {
    table[key] = key;
    return static_cast<int>(table.size());
}

// key + 1 when an exception thrown and caught in the DLL came through on the
// calling thread and on a thread of the DLL's own, which has ended on return.
extern "C" __declspec(dllexport) int runtimeOnlyThrow(int key) {
    const int here = throwAndCatch(key);
    HANDLE thread = CreateThread(nullptr, 0, throwOnThread, &key, 0, nullptr);
    if (thread == nullptr) return -1;
    DWORD there = 0;
    const bool ended = WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0 && GetExitCodeThread(thread, &there);
    CloseHandle(thread);
    if (!ended || static_cast<int>(there) != here) return -1;
    return here;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
