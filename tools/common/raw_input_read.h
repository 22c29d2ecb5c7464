// The raw input of touch screens as the tools' own windows take it: a
// WM_INPUT's block read whole, as the library's input window reads it, and
// the registration taken back when the window goes.
#pragma once

#include "input/raw_input_dispatch.h"
#include "platform/os.h"
#include "support/heap_buffer.h"

#include <cstddef>
#include <cstdint>

namespace tools {

// One WM_INPUT's block, read into the process heap. A short or failed read
// holds nothing, as the library passes such a block over.
class CQXRawInputRead {
public:
    explicit CQXRawInputRead(os::LParam lParam);
    CQXRawInputRead(const CQXRawInputRead&) = delete;
    CQXRawInputRead& operator=(const CQXRawInputRead&) = delete;

    // False when there was no memory for the block: nothing else holds.
    bool allocated() const { return static_cast<bool>(buffer_); }
    // A HID block with its header read whole.
    bool isHid() const { return hid_; }
    os::DeviceHandle device() const { return header_.device; }
    // The block's whole reports (isHid only).
    RawHidReports reports() const;
    // The block handed on to the system's default handling, as a window
    // procedure that has taken it does.
    void passOn() const;

private:
    std::uint32_t size_;  // as the system gave it before the read; first, for buffer_
    CQXHeapBuffer buffer_;
    std::size_t filled_ = 0;
    os::RawInputHeader header_{};
    bool hid_ = false;
};

// After registerForTouchScreens: no input goes to a window that is gone.
void unregisterTouchScreens();

}  // namespace tools
