// The seam's raw-input structures beside the platform's own. The seam keeps
// the 32-bit layouts on every backend (the library reads its blocks out of
// byte buffers); a 64-bit process gets the platform's wider ones, whose
// handles take eight bytes. These turn one into the other, keeping each
// handle's low 32 bits (win32_handles.h says why that loses nothing).
#pragma once

#include "platform/os.h"

#include <cstdint>
#include <windows.h>

namespace os::win32 {

// How much longer the platform's RAWINPUTHEADER is than the seam's: 0 on
// 32-bit Windows, 8 on 64-bit (two pointer-sized fields).
constexpr std::uint32_t rawInputHeaderGrowth =
    static_cast<std::uint32_t>(sizeof(RAWINPUTHEADER) - sizeof(RawInputHeader));

// A block of `nativeSize` bytes as GetRawInputData wrote it (a RAWINPUT, or
// a RAWINPUTHEADER alone) written to `seam` in the seam's layout: its header,
// then the rest unchanged. `seam` holds nativeSize - rawInputHeaderGrowth
// bytes and may be `native` itself. A block too short for the header is
// copied as it is. Returns the bytes written.
std::uint32_t toSeamRawInput(const void* native, std::uint32_t nativeSize, void* seam);

RAWINPUTDEVICE toNativeDevice(const RawInputDevice& device);
RawInputDeviceList fromNativeListEntry(const RAWINPUTDEVICELIST& entry);

}  // namespace os::win32
