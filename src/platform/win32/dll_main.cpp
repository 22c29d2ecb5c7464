// Entry point of qxtouch.dll; linked into the DLL only.
//
// The library's state is its static manager, built and destroyed by the C++
// runtime around this function (the runtime calls DllMain before it runs the
// static destructors on detach). All it has to do here is tell the library
// whether the detach is the process exiting: the other threads are gone then,
// and nothing may be waited for.
#include "platform/win32/process_detach.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH) os::win32::noteProcessDetach(reserved != nullptr);
    return TRUE;
}
