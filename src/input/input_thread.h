// The input thread: its hidden raw-input window, the message loop and the
// teardown.
#pragma once

#include "core/touch_manager.h"

#include <cstdint>

// Wakes the input thread's message loop to find the library's stop request
// (CQXTouchManager::stopRequested). Posted by anyone else, it ends nothing.
constexpr std::uint32_t QXM_STOPINPUT = os::wmUser + 0x80;

// Registers `window` for the raw input of every touch screen (usage page
// Digitizer, usage Touch Screen), also while it is in the background, and
// for their arrivals and removals (WM_INPUT_DEVICE_CHANGE) where the system
// offers them.
bool registerForTouchScreens(os::WindowHandle window);

// The thread routine; the parameter is the manager. Returns 0.
std::uint32_t inputThreadEntry(void* parameter);

// The whole life of the input thread, up to its teardown.
void runInputThread(CQXTouchManager& manager);

os::LResult inputWindowProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam);

// Sees the input window's procedure take each WM_INPUT and finish with it,
// so that a host benchmark can time the whole pass of a report (its read,
// decoding, routing, gesture work and posts) on the real input thread. Both
// calls run on the input thread: they must not block, throw or call the
// exported functions, and they should cost next to nothing, as they are
// inside what they time.
class CQXInputPassObserver {
public:
    virtual void passBegins() noexcept = 0;
    virtual void passEnded() noexcept = 0;

protected:
    ~CQXInputPassObserver() = default;
};

// Installs the observer from the next WM_INPUT on; null (the default, and
// what the DLL always has) removes it. A pass that began under an observer
// ends under the same one. The observer must outlive every pass that may
// have read it: remove it, then wait until the input thread is idle or
// stopped, before destroying it.
void observeInputPasses(CQXInputPassObserver* observer) noexcept;
