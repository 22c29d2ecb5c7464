// A DLL of the same toolchain and runtime libraries as qxtouch.dll, with none
// of the library in it: what loading and unloading it keeps in a process is
// the runtime's own cost, which the lifecycle cycles tell apart from the
// library's.
#include <map>
#include <windows.h>

namespace {
// A static object with a destructor and a container that may throw: the
// parts of the C++ runtime every C++ DLL brings along.
std::map<int, int> table;
}  // namespace

extern "C" __declspec(dllexport) int runtimeOnlyUse(int key) {
    table[key] = key;
    return static_cast<int>(table.size());
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
