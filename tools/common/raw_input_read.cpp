/*
 * Reads one raw-input block in two calls, the first for its size and the second for its bytes, and
 * copies the header out so that type and device can be asked without going through the buffer.
 */
#include "raw_input_read.h"

#include "devices/digitizer_enumeration.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tools {

namespace {

constexpr std::uint32_t headerSize = sizeof(os::RawInputHeader);

os::RawInputHandle rawInputOf(os::LParam lParam) {
    return static_cast<os::RawInputHandle>(static_cast<std::uint32_t>(lParam));
}

std::uint32_t blockSize(os::LParam lParam) {
    std::uint32_t size = 0;
    os::getRawInputData(rawInputOf(lParam), os::ridInput, nullptr, &size, headerSize);
    return size;
}

}  // namespace

CQXRawInputRead::CQXRawInputRead(os::LParam lParam) : size_(blockSize(lParam)), buffer_(size_) {
    if (!buffer_) return;
    const std::uint32_t read = os::getRawInputData(rawInputOf(lParam), os::ridInput, buffer_.get(), &size_, headerSize);
    // The error value is the largest unsigned number, so it is tested before min, which would
    // otherwise turn it into a full read.
    filled_ = read == os::rawInputError ? 0 : std::min(read, size_);
    if (filled_ >= sizeof(header_)) {
        std::memcpy(&header_, buffer_.get(), sizeof(header_));
        hid_ = header_.type == os::rimTypeHid;
    }
}

RawHidReports CQXRawInputRead::reports() const { return wholeReports(buffer_.as<std::uint8_t>(), filled_); }

void CQXRawInputRead::passOn() const {
    void* const blocks[1] = {buffer_.get()};
    os::defRawInputProc(blocks, 1, headerSize);
}

void unregisterTouchScreens() {
    // Windows refuses a removal that names a target window, hence the null one.
    const os::RawInputDevice removal{usagePageDigitizer, usageTouchScreen, os::ridevRemove, os::nullWindow};
    os::registerRawInputDevices(&removal, 1, sizeof(removal));
}

}  // namespace tools
