// Conversions between the seam's 32-bit handle enums and the real Win32
// handle types. Only the win32 backend includes this (it pulls in
// <windows.h>).
#pragma once

#include "platform/os.h"

#include <windows.h>

#include <cstdint>
#include <type_traits>

namespace os::win32 {

static_assert(sizeof(void*) == 4, "the win32 backend is built for 32-bit Windows");

// Every Win32 handle is a pointer-sized value: on this platform a 32-bit one,
// so the round trip through the seam's enums loses nothing.
template <typename Native, typename Enum>
Native toNative(Enum value) {
    static_assert(std::is_enum<Enum>::value, "a seam handle type");
    return reinterpret_cast<Native>(static_cast<std::uintptr_t>(value));
}

template <typename Enum, typename Native>
Enum fromNative(Native value) {
    static_assert(std::is_enum<Enum>::value, "a seam handle type");
    return static_cast<Enum>(reinterpret_cast<std::uintptr_t>(value));
}

inline HWND toNative(WindowHandle window) { return toNative<HWND>(window); }
inline HANDLE toNative(KernelHandle handle) { return toNative<HANDLE>(handle); }
inline HANDLE toNative(DeviceHandle device) { return toNative<HANDLE>(device); }
inline HMODULE toNative(ModuleHandle module) { return toNative<HMODULE>(module); }
inline HMONITOR toNative(MonitorHandle monitor) { return toNative<HMONITOR>(monitor); }
inline HKEY toNative(RegistryKey key) { return toNative<HKEY>(key); }
inline HRAWINPUT toNative(RawInputHandle input) { return toNative<HRAWINPUT>(input); }

inline POINT toNative(Point point) { return POINT{point.x, point.y}; }

}  // namespace os::win32
