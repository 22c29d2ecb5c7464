// Conversions between the seam's handle enums and the real Win32 handle
// types. Only the win32 backend includes this (it pulls in <windows.h>).
#pragma once

#include "platform/os.h"

#include <cstdint>
#include <type_traits>
#include <windows.h>

namespace os::win32 {

static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "the win32 backend is built for 32- or 64-bit Windows");

// Windows keeps window, kernel, registry, monitor, GDI and raw-input handles
// 32-bit significant, so that 32- and 64-bit processes can hand them to one
// another: a 64-bit process sees the same value sign-extended. The seam keeps
// their low 32 bits and gives them back sign-extended, which is the handle
// itself on both platforms (and turns 0xFFFFFFFF back into
// INVALID_HANDLE_VALUE, 0x80000002 into HKEY_LOCAL_MACHINE). A module handle
// is the module's address, which a 64-bit process may have above 4 GB: the
// seam keeps it whole.
template <typename Native, typename Enum>
Native toNative(Enum value) {
    static_assert(std::is_enum<Enum>::value, "a seam handle type");
    using Underlying = std::underlying_type_t<Enum>;
    if constexpr (sizeof(Underlying) == sizeof(std::uintptr_t)) {
        return reinterpret_cast<Native>(static_cast<std::uintptr_t>(value));
    } else {
        static_assert(sizeof(Underlying) == sizeof(std::uint32_t), "a 32-bit handle");
        const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        return reinterpret_cast<Native>(static_cast<std::intptr_t>(low));
    }
}

template <typename Enum, typename Native>
Enum fromNative(Native value) {
    static_assert(std::is_enum<Enum>::value, "a seam handle type");
    using Underlying = std::underlying_type_t<Enum>;
    const auto whole = reinterpret_cast<std::uintptr_t>(value);
    if constexpr (sizeof(Underlying) == sizeof(std::uintptr_t)) {
        return static_cast<Enum>(whole);
    } else {
        return static_cast<Enum>(static_cast<std::uint32_t>(whole));
    }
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
