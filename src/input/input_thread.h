// The input thread: its hidden raw-input window, the message loop and the
// teardown.
#pragma once

#include "api/touch_manager.h"

#include <cstdint>

// Tells the input thread's message loop to end.
constexpr std::uint32_t QXM_STOPINPUT = os::wmUser + 0x80;

// Registers `window` for the raw input of every touch screen (usage page
// Digitizer, usage Touch Screen), also while it is in the background.
bool registerForTouchScreens(os::WindowHandle window);

// The thread routine; the parameter is the manager. Returns 0.
std::uint32_t inputThreadEntry(void* parameter);

// The whole life of the input thread, up to its teardown.
void runInputThread(CQXTouchManager& manager);

os::LResult inputWindowProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam);
