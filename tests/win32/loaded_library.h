// qxtouch.dll as an application loads it: LoadLibraryW from beside the
// program and its functions found with GetProcAddress; and the hidden
// input window it makes, found as any other program would find it.
#pragma once

#include "qxtouch.h"

#include <windows.h>

namespace qxtest {

inline constexpr wchar_t dllName[] = L"qxtouch.dll";
inline constexpr wchar_t inputWindowClass[] = L"TEST_M_TOUCH";

// The functions of one loaded copy of the DLL, through the header's
// pointer types.
struct Library {
    HMODULE module = nullptr;
    PFN_qxTouchGetVersion getVersion = nullptr;
    PFN_qxTouchInitialize initialize = nullptr;
    PFN_qxTouchDeinitialize deinitialize = nullptr;
    PFN_qxTouchRegisterWindow registerWindow = nullptr;
    PFN_qxTouchUnregisterWindow unregisterWindow = nullptr;
    PFN_qxTouchDefTouchProc defTouchProc = nullptr;
    PFN_qxTouchGetTouchCount getTouchCount = nullptr;
    PFN_qxTouchGetTouches getTouches = nullptr;
    PFN_qxTouchDefGestureProc defGestureProc = nullptr;
    PFN_qxTouchGetGestureCount getGestureCount = nullptr;
    PFN_qxTouchGetGestures getGestures = nullptr;
    PFN_qxTouchGetDigitizerCount getDigitizerCount = nullptr;
    PFN_qxTouchGetDigitizers getDigitizers = nullptr;

    // LoadLibraryW and every export; false when either is missing.
    bool load();
};

// A plain window of this thread, for registering with the library.
class ClientWindow {
public:
    ClientWindow()
        : window_(CreateWindowExW(0, L"STATIC", L"client", WS_OVERLAPPED, 100, 100, 300, 200, nullptr, nullptr, nullptr,
                                  nullptr)) {}
    ~ClientWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;
    HWND get() const { return window_; }

private:
    HWND window_;
};

// The hidden input window of this process, if there is one. Other test
// programs share the desktop and may have one of their own.
HWND findInputWindow();
// The same, polled for until the input thread has made it (bounded).
HWND waitForInputWindow();

}  // namespace qxtest
