/*
 * Loads the DLL under test, binds its exports to typed pointers and finds the window it makes in
 * this process. A successful load comes before any call through the pointers, and the window
 * searches use no Library object.
 */
#include "loaded_library.h"

#include "win32_test_support.h"

namespace qxtest {

namespace {

template <typename Function>
bool find(HMODULE module, Function& function, const char* name) {
    // The step through void* keeps compilers from warning about a cast between unrelated function
    // types.
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

}  // namespace

bool Library::load() {
    module = LoadLibraryW(dllName);
    if (module == nullptr) return false;
    // The chain stops at the first missing export: later pointers keep their old values and module
    // stays set.
    return find(module, getVersion, "qxTouchGetVersion") && find(module, initialize, "qxTouchInitialize") &&
           find(module, deinitialize, "qxTouchDeinitialize") && find(module, registerWindow, "qxTouchRegisterWindow") &&
           find(module, unregisterWindow, "qxTouchUnregisterWindow") &&
           find(module, defTouchProc, "qxTouchDefTouchProc") && find(module, getTouchCount, "qxTouchGetTouchCount") &&
           find(module, getTouches, "qxTouchGetTouches") && find(module, defGestureProc, "qxTouchDefGestureProc") &&
           find(module, getGestureCount, "qxTouchGetGestureCount") && find(module, getGestures, "qxTouchGetGestures") &&
           find(module, getDigitizerCount, "qxTouchGetDigitizerCount") &&
           find(module, getDigitizers, "qxTouchGetDigitizers");
}

HWND findInputWindow() {
    HWND window = nullptr;
    // Each hit is passed back as the starting point, so the search moves on past windows of other
    // processes.
    while ((window = FindWindowExW(nullptr, window, inputWindowClass, nullptr)) != nullptr) {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        if (processId == GetCurrentProcessId()) return window;
    }
    return nullptr;
}

HWND waitForInputWindow() {
    HWND window = nullptr;
    waitUntil([&] { return (window = findInputWindow()) != nullptr; });
    return window;
}

}  // namespace qxtest
