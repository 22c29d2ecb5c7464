#include "platform/win32/raw_input_layout.h"

#include "platform/win32/win32_handles.h"

#include <cstring>

namespace os::win32 {

std::uint32_t toSeamRawInput(const void* native, std::uint32_t nativeSize, void* seam) {
    if (nativeSize < sizeof(RAWINPUTHEADER)) {
        if (seam != native) std::memmove(seam, native, nativeSize);
        return nativeSize;
    }
    RAWINPUTHEADER header;
    std::memcpy(&header, native, sizeof(header));
    const std::uint32_t seamSize = nativeSize - rawInputHeaderGrowth;
    RawInputHeader ours{};
    ours.type = header.dwType;
    // dwSize counts the whole block: the seam's is as much shorter.
    ours.size = header.dwSize >= rawInputHeaderGrowth ? header.dwSize - rawInputHeaderGrowth : header.dwSize;
    ours.device = fromNative<DeviceHandle>(header.hDevice);
    ours.wParam = static_cast<std::uint32_t>(header.wParam);
    // The body moves towards the start, so it goes before the header is
    // written over the native one's first bytes.
    std::memmove(static_cast<unsigned char*>(seam) + sizeof(RawInputHeader),
                 static_cast<const unsigned char*>(native) + sizeof(RAWINPUTHEADER),
                 nativeSize - sizeof(RAWINPUTHEADER));
    std::memcpy(seam, &ours, sizeof(ours));
    return seamSize;
}

RAWINPUTDEVICE toNativeDevice(const RawInputDevice& device) {
    RAWINPUTDEVICE native{};
    native.usUsagePage = device.usagePage;
    native.usUsage = device.usage;
    native.dwFlags = device.flags;
    native.hwndTarget = toNative(device.target);
    return native;
}

RawInputDeviceList fromNativeListEntry(const RAWINPUTDEVICELIST& entry) {
    return RawInputDeviceList{fromNative<DeviceHandle>(entry.hDevice), entry.dwType};
}

}  // namespace os::win32
