// What the DLL's entry point tells the win32 backend.
#pragma once

namespace os::win32 {

// Called by DllMain on DLL_PROCESS_DETACH: `exiting` is true when the process
// is ending (lpReserved non-null), false for an unload by FreeLibrary.
// os::dllShutdownInProgress reports the last value; it is false before any
// detach and in programs that link the backend without the DLL.
void noteProcessDetach(bool exiting);

}  // namespace os::win32
