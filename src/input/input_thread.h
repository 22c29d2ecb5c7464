// The input thread: its hidden raw-input window, the message loop and the
// teardown.
#pragma once

#include "api/touch_manager.h"

#include <cstdint>

// Class of the hidden raw-input window.
extern const wchar_t inputWindowClass[];

// The thread routine; the parameter is the manager. Returns 0.
std::uint32_t inputThreadEntry(void* parameter);

// The whole life of the input thread.
void runInputThread(CQXTouchManager& manager);

// Registers the window class and creates the input window.
bool createInputWindow(CQXTouchManager& manager);

os::LResult inputWindowProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam);
