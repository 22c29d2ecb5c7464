// The input thread: its hidden raw-input window, the message loop and the
// teardown.
#pragma once

#include "input/input_state.h"

#include <cstdint>

// Wakes the input thread's message loop to find the library's stop request
// (InputState::stopRequested). Posted by anyone else, it ends nothing.
constexpr std::uint32_t QXM_STOPINPUT = os::wmUser + 0x80;

// The input window's timer that publishes what a client's hold kept back
// (carried reports, the digitizer list) should the client's wake not come:
// set while anything is owed, killed when nothing is. Windows makes any
// shorter period 10 ms.
constexpr std::uintptr_t owedTimer = 1;
constexpr std::uint32_t owedTimerMs = 10;

// Registers `window` for the raw input of every touch screen (usage page
// Digitizer, usage Touch Screen), also while it is in the background, and
// for their arrivals and removals (WM_INPUT_DEVICE_CHANGE) where the system
// offers them.
bool registerForTouchScreens(os::WindowHandle window);

// The thread routine; the parameter is the InputState. Returns 0.
std::uint32_t inputThreadEntry(void* parameter);

// The whole life of the input thread, up to its teardown.
void runInputThread(InputState& input);

os::LResult inputWindowProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam);
