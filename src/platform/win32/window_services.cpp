// Window classes, windows, the message loop and window timers, raw input,
// window geometry and monitors on the real system.
#include "platform/os.h"
#include "platform/win32/raw_input_layout.h"
#include "platform/win32/win32_handles.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <utility>

namespace os {

using win32::fromNative;
using win32::toNative;

// ------------------------------------------------------- layout agreement
// The monitor and display structures, and the raw-input ones on 32-bit
// Windows, are handed to the system as they are, so they must be the
// platform's own layouts. On 64-bit Windows the raw-input structures hold
// 64-bit handles and are converted (raw_input_layout.h), and MSG and
// WNDCLASSEXW, always copied field by field, are wider.

#define QX_SAME_FIELD(Ours, ourField, Theirs, theirField)                     \
    static_assert(offsetof(Ours, ourField) == offsetof(Theirs, theirField) && \
                      sizeof(Ours::ourField) == sizeof(Theirs::theirField),   \
                  #Ours "::" #ourField " is " #Theirs "::" #theirField)

constexpr bool nativeLayouts = sizeof(void*) == 4;

#if !defined(_WIN64)
static_assert(sizeof(RawInputDevice) == sizeof(RAWINPUTDEVICE), "RAWINPUTDEVICE");
QX_SAME_FIELD(RawInputDevice, usagePage, RAWINPUTDEVICE, usUsagePage);
QX_SAME_FIELD(RawInputDevice, usage, RAWINPUTDEVICE, usUsage);
QX_SAME_FIELD(RawInputDevice, flags, RAWINPUTDEVICE, dwFlags);
QX_SAME_FIELD(RawInputDevice, target, RAWINPUTDEVICE, hwndTarget);

// Here the system writes the array, through the cast in getRawInputDeviceList, so a smaller
// element of ours would let it write past the caller's buffer.
static_assert(sizeof(RawInputDeviceList) == sizeof(RAWINPUTDEVICELIST), "RAWINPUTDEVICELIST");
QX_SAME_FIELD(RawInputDeviceList, device, RAWINPUTDEVICELIST, hDevice);
QX_SAME_FIELD(RawInputDeviceList, type, RAWINPUTDEVICELIST, dwType);

static_assert(sizeof(RawInputHeader) == sizeof(RAWINPUTHEADER), "RAWINPUTHEADER");
QX_SAME_FIELD(RawInputHeader, type, RAWINPUTHEADER, dwType);
QX_SAME_FIELD(RawInputHeader, size, RAWINPUTHEADER, dwSize);
QX_SAME_FIELD(RawInputHeader, device, RAWINPUTHEADER, hDevice);
QX_SAME_FIELD(RawInputHeader, wParam, RAWINPUTHEADER, wParam);
static_assert(offsetof(RAWINPUT, data) == rawHidOffset, "RAWHID follows the header");

static_assert(sizeof(Message) == sizeof(MSG), "MSG");
#else
// What the conversions rely on: the published 64-bit layouts.
static_assert(sizeof(RAWINPUTHEADER) == 24 && offsetof(RAWINPUT, data) == sizeof(RAWINPUTHEADER),
              "RAWHID follows the 24-byte header");
static_assert(sizeof(RAWINPUTDEVICE) == 16 && sizeof(RAWINPUTDEVICELIST) == 16, "64-bit raw-input handles");
static_assert(sizeof(MSG) == 48, "MSG");
#endif

QX_SAME_FIELD(RawHid, sizeHid, RAWHID, dwSizeHid);
QX_SAME_FIELD(RawHid, count, RAWHID, dwCount);
static_assert(offsetof(RAWHID, bRawData) == sizeof(RawHid), "the reports follow RAWHID's two sizes");

// The native structure ends in a union of mouse, keyboard and HID data. Only the HID member is
// checked field by field, but the total size must still cover the largest one: 8 bytes of size and
// type plus 24 for the keyboard make 32.
static_assert(sizeof(RidDeviceInfo) == sizeof(RID_DEVICE_INFO), "RID_DEVICE_INFO");
QX_SAME_FIELD(RidDeviceInfo, size, RID_DEVICE_INFO, cbSize);
QX_SAME_FIELD(RidDeviceInfo, type, RID_DEVICE_INFO, dwType);
static_assert(offsetof(RidDeviceInfo, hid) == offsetof(RID_DEVICE_INFO, hid), "RID_DEVICE_INFO::hid");
QX_SAME_FIELD(RidDeviceInfoHid, vendorId, RID_DEVICE_INFO_HID, dwVendorId);
QX_SAME_FIELD(RidDeviceInfoHid, productId, RID_DEVICE_INFO_HID, dwProductId);
QX_SAME_FIELD(RidDeviceInfoHid, versionNumber, RID_DEVICE_INFO_HID, dwVersionNumber);
QX_SAME_FIELD(RidDeviceInfoHid, usagePage, RID_DEVICE_INFO_HID, usUsagePage);
QX_SAME_FIELD(RidDeviceInfoHid, usage, RID_DEVICE_INFO_HID, usUsage);

// getWindowRect and ptInRect cast Rect pointers straight to RECT.
static_assert(sizeof(Rect) == sizeof(RECT), "RECT");
QX_SAME_FIELD(Rect, left, RECT, left);
QX_SAME_FIELD(Rect, top, RECT, top);
QX_SAME_FIELD(Rect, right, RECT, right);
QX_SAME_FIELD(Rect, bottom, RECT, bottom);

// MONITORINFOEXW derives from MONITORINFO in C++, so its own fields are
// checked on the base and szDevice by where the base ends.
static_assert(sizeof(MonitorInfoEx) == sizeof(MONITORINFOEXW), "MONITORINFOEXW");
QX_SAME_FIELD(MonitorInfoEx, size, MONITORINFO, cbSize);
QX_SAME_FIELD(MonitorInfoEx, monitor, MONITORINFO, rcMonitor);
QX_SAME_FIELD(MonitorInfoEx, work, MONITORINFO, rcWork);
QX_SAME_FIELD(MonitorInfoEx, flags, MONITORINFO, dwFlags);
// MONITORINFO is 40 bytes (two 4-byte fields and two 16-byte rectangles), so the name starts at
// offset 40 and its 32 wide characters take 64 bytes, 104 in all.
static_assert(offsetof(MonitorInfoEx, device) == sizeof(MONITORINFO) &&
                  sizeof(MonitorInfoEx::device) == sizeof(WCHAR) * CCHDEVICENAME,
              "MonitorInfoEx::device is MONITORINFOEXW::szDevice");

static_assert(sizeof(DevMode) == sizeof(DEVMODEW), "DEVMODEW");
QX_SAME_FIELD(DevMode, deviceName, DEVMODEW, dmDeviceName);
QX_SAME_FIELD(DevMode, specVersion, DEVMODEW, dmSpecVersion);
QX_SAME_FIELD(DevMode, driverVersion, DEVMODEW, dmDriverVersion);
QX_SAME_FIELD(DevMode, size, DEVMODEW, dmSize);
QX_SAME_FIELD(DevMode, driverExtra, DEVMODEW, dmDriverExtra);
QX_SAME_FIELD(DevMode, fields, DEVMODEW, dmFields);
QX_SAME_FIELD(DevMode, position, DEVMODEW, dmPosition);
QX_SAME_FIELD(DevMode, displayOrientation, DEVMODEW, dmDisplayOrientation);
QX_SAME_FIELD(DevMode, displayFixedOutput, DEVMODEW, dmDisplayFixedOutput);
QX_SAME_FIELD(DevMode, color, DEVMODEW, dmColor);
QX_SAME_FIELD(DevMode, duplex, DEVMODEW, dmDuplex);
QX_SAME_FIELD(DevMode, yResolution, DEVMODEW, dmYResolution);
QX_SAME_FIELD(DevMode, ttOption, DEVMODEW, dmTTOption);
QX_SAME_FIELD(DevMode, collate, DEVMODEW, dmCollate);
QX_SAME_FIELD(DevMode, formName, DEVMODEW, dmFormName);
QX_SAME_FIELD(DevMode, logPixels, DEVMODEW, dmLogPixels);
QX_SAME_FIELD(DevMode, bitsPerPel, DEVMODEW, dmBitsPerPel);
QX_SAME_FIELD(DevMode, pelsWidth, DEVMODEW, dmPelsWidth);
QX_SAME_FIELD(DevMode, pelsHeight, DEVMODEW, dmPelsHeight);
QX_SAME_FIELD(DevMode, displayFlags, DEVMODEW, dmDisplayFlags);
QX_SAME_FIELD(DevMode, displayFrequency, DEVMODEW, dmDisplayFrequency);
QX_SAME_FIELD(DevMode, icmMethod, DEVMODEW, dmICMMethod);
QX_SAME_FIELD(DevMode, icmIntent, DEVMODEW, dmICMIntent);
QX_SAME_FIELD(DevMode, mediaType, DEVMODEW, dmMediaType);
QX_SAME_FIELD(DevMode, ditherType, DEVMODEW, dmDitherType);
QX_SAME_FIELD(DevMode, reserved1, DEVMODEW, dmReserved1);
QX_SAME_FIELD(DevMode, reserved2, DEVMODEW, dmReserved2);
QX_SAME_FIELD(DevMode, panningWidth, DEVMODEW, dmPanningWidth);
QX_SAME_FIELD(DevMode, panningHeight, DEVMODEW, dmPanningHeight);

// The class description is not passed through (its window procedure is
// replaced), but its size is what the caller states in `size`.
#if !defined(_WIN64)
static_assert(sizeof(WndClassEx) == sizeof(WNDCLASSEXW), "WNDCLASSEXW");
QX_SAME_FIELD(WndClassEx, style, WNDCLASSEXW, style);
QX_SAME_FIELD(WndClassEx, windowProc, WNDCLASSEXW, lpfnWndProc);
QX_SAME_FIELD(WndClassEx, className, WNDCLASSEXW, lpszClassName);
QX_SAME_FIELD(WndClassEx, iconSmall, WNDCLASSEXW, hIconSm);
#endif

#undef QX_SAME_FIELD

static_assert(wmInput == WM_INPUT && wmTimer == WM_TIMER && wmQuit == WM_QUIT && wmClose == WM_CLOSE &&
                  wmUser == WM_USER && wmDisplayChange == WM_DISPLAYCHANGE &&
                  wmInputDeviceChange == WM_INPUT_DEVICE_CHANGE,
              "message numbers");
static_assert(ridInput == RID_INPUT && ridHeader == RID_HEADER && ridiDeviceName == RIDI_DEVICENAME &&
                  ridiDeviceInfo == RIDI_DEVICEINFO && ridevInputSink == RIDEV_INPUTSINK && rimTypeHid == RIM_TYPEHID &&
                  ridevDevNotify == RIDEV_DEVNOTIFY && gidcArrival == GIDC_ARRIVAL && gidcRemoval == GIDC_REMOVAL,
              "raw-input constants");
static_assert(enumCurrentSettings == ENUM_CURRENT_SETTINGS && dmDisplayOrientation == DM_DISPLAYORIENTATION &&
                  monitorDefaultToNearest == MONITOR_DEFAULTTONEAREST,
              "display constants");
static_assert(gwlUserData == GWLP_USERDATA && gwlExStyle == GWL_EXSTYLE && gaRoot == GA_ROOT, "window constants");

// ------------------------------------------------------------ window classes
//
// os::WindowProc is a plain (cdecl) function; the system calls a __stdcall
// WNDPROC. Each registered class gets one of a fixed set of stdcall slot
// procedures, and the slot holds the class's os::WindowProc. The slot is found
// from nothing but the procedure the system calls, so messages that arrive
// before a window has any data of its own (WM_GETMINMAXINFO, WM_NCCREATE, ...)
// reach the right procedure too. A slot is free again once its class is
// unregistered; no window of the class can exist after that.

namespace {

// The number of classes that can be registered through the seam at one time. The seventeenth
// registration fails until another class is unregistered. Both the slot array and the procedure
// table take their length from here.
constexpr std::size_t classSlotCount = 16;

// Entry i is the target of slotWindowProc<i>, and null marks a free slot. The entries are atomic
// because window procedures read them without taking slotLock, possibly while another thread
// registers or unregisters a class.
std::array<std::atomic<WindowProc>, classSlotCount> slotProcs{};
SRWLOCK slotLock = SRWLOCK_INIT;  // guards taking and freeing slots, not the calls through one

// Releases the lock on every return path. An SRW lock is not recursive, so code that runs under
// one of these must not register or unregister a class on the same thread.
struct SlotLockHolder {
    SlotLockHolder() { AcquireSRWLockExclusive(&slotLock); }
    ~SlotLockHolder() { ReleaseSRWLockExclusive(&slotLock); }
    SlotLockHolder(const SlotLockHolder&) = delete;
    SlotLockHolder& operator=(const SlotLockHolder&) = delete;
};

// The slot number is compiled into each instantiation, which is how the procedure's address alone
// identifies the class: a message that arrives at slotWindowProc<3> goes to whatever slotProcs[3]
// holds.
template <std::size_t Slot>
LRESULT CALLBACK slotWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Pairs with the release store in registerClassExW, so what the registering thread wrote
    // before arming the slot is visible here. The pointer is read once, so the null test and the
    // call use the same value.
    const WindowProc proc = slotProcs[Slot].load(std::memory_order_acquire);
    // An empty slot gives the message the system's default handling instead of a call through
    // null.
    if (proc == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return proc(fromNative<WindowHandle>(window), message, wParam, lParam);
}

// Expands to the addresses of slotWindowProc<0>, slotWindowProc<1> and so on in index order, so a
// position in the table is also the slot number.
template <std::size_t... Slots>
constexpr std::array<WNDPROC, sizeof...(Slots)> makeSlotTable(std::index_sequence<Slots...>) {
    return {{&slotWindowProc<Slots>...}};
}

const std::array<WNDPROC, classSlotCount> slotTable = makeSlotTable(std::make_index_sequence<classSlotCount>{});

// Turns the procedure of a registered class back into its slot number. The result is -1 for a
// procedure that is not in the table, such as that of a system class.
int slotOf(WNDPROC proc) {
    for (std::size_t i = 0; i < classSlotCount; ++i)
        if (slotTable[i] == proc) return static_cast<int>(i);
    return -1;
}

// RegisterClassExW and UnregisterClassW treat a null instance as the
// program's own module; GetClassInfoExW would look among the system classes.
HINSTANCE effectiveInstance(HINSTANCE instance) { return instance != nullptr ? instance : GetModuleHandleW(nullptr); }

}  // namespace

// Gives the class a free slot and registers a native class whose procedure is that slot's. Returns
// the class atom, or 0 with the last error set.
std::uint16_t registerClassExW(const WndClassEx* windowClass) {
    if (windowClass == nullptr || windowClass->size != sizeof(WndClassEx)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Held from the search to the end of the registration, so that two threads cannot pick the
    // same free slot.
    const SlotLockHolder lock;
    // Relaxed loads are enough for the search, because slots are written only under the lock held
    // here.
    std::size_t slot = 0;
    while (slot < classSlotCount && slotProcs[slot].load(std::memory_order_relaxed) != nullptr) ++slot;
    if (slot == classSlotCount) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }

    WNDCLASSEXW native{};
    native.cbSize = sizeof(native);
    native.style = windowClass->style;
    // The system is given the slot's stdcall procedure; the caller's own goes into slotProcs
    // below.
    native.lpfnWndProc = slotTable[slot];
    native.cbClsExtra = windowClass->classExtra;
    native.cbWndExtra = windowClass->windowExtra;
    native.hInstance = toNative(windowClass->instance);
    // Icons and cursors are cast in place instead of through the toNative template, which accepts
    // enum types only.
    native.hIcon = reinterpret_cast<HICON>(static_cast<std::uintptr_t>(windowClass->icon));
    native.hCursor = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(windowClass->cursor));
    native.hbrBackground = toNative<HBRUSH>(windowClass->background);
    native.lpszMenuName = windowClass->menuName;
    native.lpszClassName = windowClass->className;
    native.hIconSm = reinterpret_cast<HICON>(static_cast<std::uintptr_t>(windowClass->iconSmall));

    // The slot is armed first: windows of the class may be created the moment
    // the class exists.
    slotProcs[slot].store(windowClass->windowProc, std::memory_order_release);
    const ATOM atom = RegisterClassExW(&native);
    if (atom == 0) {
        // A failed registration, for example of a name already taken, must not use up a slot. The
        // error is saved first and put back, so the caller sees the reason RegisterClassExW gave.
        const DWORD error = GetLastError();
        slotProcs[slot].store(nullptr, std::memory_order_release);
        SetLastError(error);
    }
    return atom;
}

bool unregisterClassW(const wchar_t* className, ModuleHandle instance) {
    const HINSTANCE nativeInstance = toNative(instance);
    const SlotLockHolder lock;
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    const int slot =
        GetClassInfoExW(effectiveInstance(nativeInstance), className, &info) ? slotOf(info.lpfnWndProc) : -1;
    if (!UnregisterClassW(className, nativeInstance)) return false;
    if (slot >= 0) slotProcs[static_cast<std::size_t>(slot)].store(nullptr, std::memory_order_release);
    return true;
}

// ------------------------------------------------------------------ windows

WindowHandle createWindowExW(std::uint32_t exStyle, const wchar_t* className, const wchar_t* windowName,
                             std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height, WindowHandle parent, std::uint32_t menu, ModuleHandle instance,
                             void* parameter) {
    // The system sends WM_NCCREATE and WM_CREATE before this call returns, so the class's
    // procedure runs before the caller knows the handle. The procedure finds parameter in the
    // CREATESTRUCT that these messages carry. For a child window, menu is the child's identifier.
    const HWND window =
        CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, toNative(parent),
                        reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(menu)), toNative(instance), parameter);
    return fromNative<WindowHandle>(window);
}

// The system lets only the thread that created a window destroy it; a call from another thread
// returns false.
bool destroyWindow(WindowHandle window) { return DestroyWindow(toNative(window)) != FALSE; }

// The answer may be out of date at once when another thread owns the window, and the system can
// reuse a handle for a new window.
bool isWindow(WindowHandle window) { return IsWindow(toNative(window)) != FALSE; }

// The pointer-sized forms, so that the user data holds an address on 64-bit
// Windows too (on 32-bit Windows they are SetWindowLongW and GetWindowLongW).
LongPtr setWindowLongW(WindowHandle window, std::int32_t index, LongPtr value) {
    return SetWindowLongPtrW(toNative(window), index, value);
}

LongPtr getWindowLongW(WindowHandle window, std::int32_t index) { return GetWindowLongPtrW(toNative(window), index); }

// Stock objects belong to the system and need not be deleted.
GdiObject getStockObject(std::int32_t object) { return fromNative<GdiObject>(GetStockObject(object)); }

// ----------------------------------------------------------------- messages

namespace {

// Builds a native copy, so the caller's message is never exposed to the system calls that take an
// MSG.
MSG toNative(const Message& message) {
    MSG native{};
    native.hwnd = win32::toNative(message.window);
    native.message = message.message;
    native.wParam = message.wParam;
    native.lParam = message.lParam;
    native.time = message.time;
    native.pt = win32::toNative(message.point);
    return native;
}

// The reverse copy, used for messages that come out of the queue.
Message fromNative(const MSG& native) {
    Message message{};
    message.window = win32::fromNative<WindowHandle>(native.hwnd);
    message.message = native.message;
    message.wParam = native.wParam;
    message.lParam = native.lParam;
    message.time = native.time;
    message.point = Point{native.pt.x, native.pt.y};
    return message;
}

}  // namespace

// The result has three cases and must not be reduced to a bool: positive for an ordinary message,
// 0 for WM_QUIT and -1 for an error. A loop that tests only for nonzero would keep running on
// errors.
std::int32_t getMessageW(Message* message, WindowHandle window, std::uint32_t filterMin, std::uint32_t filterMax) {
    MSG native{};
    const BOOL result = GetMessageW(&native, win32::toNative(window), filterMin, filterMax);
    // WM_QUIT is copied as well, since its wParam carries the exit code. After an error the
    // caller's message keeps its old contents.
    if (result != -1) *message = fromNative(native);
    return result;
}

// Character messages are posted to the queue as new messages and the given one is not changed, so
// nothing has to be copied back.
bool translateMessage(const Message* message) {
    const MSG native = toNative(*message);
    return TranslateMessage(&native) != FALSE;
}

// Runs the window's procedure before returning and passes on its result. For a class registered
// through registerClassExW the call goes by way of slotWindowProc.
LResult dispatchMessageW(const Message* message) {
    const MSG native = toNative(*message);
    return DispatchMessageW(&native);
}

LResult defWindowProcW(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    return DefWindowProcW(win32::toNative(window), message, wParam, lParam);
}

// True means that the message was queued, not that it was handled. Anything wParam or lParam
// points to must therefore outlive this call.
bool postMessageW(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    return PostMessageW(win32::toNative(window), message, wParam, lParam) != FALSE;
}

// A null window would make SetTimer a thread timer, whose WM_TIMER names no
// window and carries an id of the system's choosing; the seam has none.
bool setTimer(WindowHandle window, std::uintptr_t id, std::uint32_t elapseMs) {
    if (window == nullWindow) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return SetTimer(win32::toNative(window), id, elapseMs, nullptr) != 0;
}

bool killTimer(WindowHandle window, std::uintptr_t id) {
    if (window == nullWindow) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return KillTimer(win32::toNative(window), id) != FALSE;
}

// ---------------------------------------------------------------- raw input

namespace {

// Room for the platform's form of what the seam's caller handed over or asked
// for: the caller's own buffer where the layouts agree, the process heap
// where the platform's is longer.
class NativeScratch {
public:
    NativeScratch(void* callers, std::size_t callersBytes, std::size_t nativeBytes)
        : block_(nativeBytes <= callersBytes ? callers : HeapAlloc(GetProcessHeap(), 0, nativeBytes)),
          owned_(block_ != callers) {}
    ~NativeScratch() {
        if (owned_ && block_ != nullptr) HeapFree(GetProcessHeap(), 0, block_);
    }
    NativeScratch(const NativeScratch&) = delete;
    NativeScratch& operator=(const NativeScratch&) = delete;
    void* get() const { return block_; }

private:
    void* block_;
    bool owned_;
};

}  // namespace

bool registerRawInputDevices(const RawInputDevice* devices, std::uint32_t count, std::uint32_t size) {
    if constexpr (nativeLayouts) {
        return RegisterRawInputDevices(reinterpret_cast<const RAWINPUTDEVICE*>(devices), count, size) != FALSE;
    }
    if (size != sizeof(RawInputDevice) || devices == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    NativeScratch scratch(nullptr, 0, sizeof(RAWINPUTDEVICE) * count);
    auto* native = static_cast<RAWINPUTDEVICE*>(scratch.get());
    if (native == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) native[i] = win32::toNativeDevice(devices[i]);
    return RegisterRawInputDevices(native, count, sizeof(RAWINPUTDEVICE)) != FALSE;
}

// The seam's header size stands for the platform's; the sizes asked for and
// returned are those of the seam's layout, which the block is given in.
std::uint32_t getRawInputData(RawInputHandle rawInput, std::uint32_t command, void* data, std::uint32_t* size,
                              std::uint32_t headerSize) {
    if constexpr (nativeLayouts) {
        return GetRawInputData(win32::toNative(rawInput), command, data, size, headerSize);
    }
    if (headerSize != sizeof(RawInputHeader) || size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return rawInputError;
    }
    const HRAWINPUT native = win32::toNative(rawInput);
    UINT nativeSize = 0;
    if (GetRawInputData(native, command, nullptr, &nativeSize, sizeof(RAWINPUTHEADER)) == rawInputError) {
        return rawInputError;
    }
    const std::uint32_t needed =
        nativeSize >= sizeof(RAWINPUTHEADER) ? nativeSize - win32::rawInputHeaderGrowth : nativeSize;
    if (data == nullptr) {
        *size = needed;
        return 0;
    }
    if (*size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return rawInputError;
    }
    NativeScratch scratch(data, *size, nativeSize);
    if (scratch.get() == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return rawInputError;
    }
    const UINT read = GetRawInputData(native, command, scratch.get(), &nativeSize, sizeof(RAWINPUTHEADER));
    if (read == rawInputError) return rawInputError;
    return win32::toSeamRawInput(scratch.get(), read, data);
}

// DefRawInputProc reads nothing but the header size it is told, which must
// be the platform's; the blocks are the seam's. It only reads the array; its
// parameter is not const.
LResult defRawInputProc(void* const* rawInputs, std::int32_t count, std::uint32_t headerSize) {
    const UINT nativeHeaderSize =
        headerSize == sizeof(RawInputHeader) ? static_cast<UINT>(sizeof(RAWINPUTHEADER)) : headerSize;
    return DefRawInputProc(const_cast<PRAWINPUT*>(reinterpret_cast<const PRAWINPUT*>(rawInputs)), count,
                           nativeHeaderSize);
}

std::uint32_t getRawInputDeviceList(RawInputDeviceList* list, std::uint32_t* count, std::uint32_t size) {
    if constexpr (nativeLayouts) {
        return GetRawInputDeviceList(reinterpret_cast<PRAWINPUTDEVICELIST>(list), count, size);
    }
    if (size != sizeof(RawInputDeviceList) || count == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return rawInputError;
    }
    if (list == nullptr) return GetRawInputDeviceList(nullptr, count, sizeof(RAWINPUTDEVICELIST));
    NativeScratch scratch(nullptr, 0, sizeof(RAWINPUTDEVICELIST) * *count);
    auto* native = static_cast<RAWINPUTDEVICELIST*>(scratch.get());
    if (native == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return rawInputError;
    }
    const UINT listed = GetRawInputDeviceList(native, count, sizeof(RAWINPUTDEVICELIST));
    if (listed == rawInputError) return rawInputError;
    for (UINT i = 0; i < listed; ++i) list[i] = win32::fromNativeListEntry(native[i]);
    return listed;
}

// For ridiDeviceName, size counts characters, and this variant gives the name in ANSI. For
// ridiDeviceInfo it counts bytes, and the caller must fill in the structure's own size field
// first.
std::uint32_t getRawInputDeviceInfoA(DeviceHandle device, std::uint32_t command, void* data, std::uint32_t* size) {
    return GetRawInputDeviceInfoA(win32::toNative(device), command, data, size);
}

// ---------------------------------------------------------- window geometry

bool getWindowRect(WindowHandle window, Rect* rect) {
    return GetWindowRect(win32::toNative(window), reinterpret_cast<RECT*>(rect)) != FALSE;
}

// May return a child window; getAncestor with gaRoot leads from there to the top-level window. The
// result is the zero handle if no window is at the point.
WindowHandle windowFromPoint(Point point) {
    return win32::fromNative<WindowHandle>(WindowFromPoint(win32::toNative(point)));
}

WindowHandle getAncestor(WindowHandle window, std::uint32_t flags) {
    return win32::fromNative<WindowHandle>(GetAncestor(win32::toNative(window), flags));
}

// The right and bottom edges lie outside: the rectangle 0, 0, 10, 10 contains the point 9, 9 but
// not 10, 5.
bool ptInRect(const Rect* rect, Point point) {
    return PtInRect(reinterpret_cast<const RECT*>(rect), win32::toNative(point)) != FALSE;
}

bool screenToClient(WindowHandle window, Point* point) {
    // Works on a copy, so a failed conversion leaves the caller's point in screen coordinates.
    // Results can be negative: with the client area's corner at 100, 50, the screen point 90, 60
    // becomes -10, 10.
    POINT native = win32::toNative(*point);
    if (!ScreenToClient(win32::toNative(window), &native)) return false;
    *point = Point{native.x, native.y};
    return true;
}

// ----------------------------------------------------- monitors and displays

MonitorHandle monitorFromPoint(Point point, std::uint32_t flags) {
    // With monitorDefaultToNearest a point outside every monitor still gives one; with flags of 0
    // it gives the zero handle.
    return win32::fromNative<MonitorHandle>(MonitorFromPoint(win32::toNative(point), flags));
}

namespace {

// os::MonitorEnumProc is a plain function without the device context; the
// system calls a __stdcall MONITORENUMPROC.
struct MonitorEnumCall {
    // Called once per monitor until it returns false.
    MonitorEnumProc proc;
    // Handed to proc unchanged. It travels in this structure because the system's single LPARAM is
    // taken up by the structure's address.
    LParam data;
};

// Unpacks the MonitorEnumCall behind raw, converts the arguments to the seam's types and drops the
// device context.
BOOL CALLBACK monitorEnumTrampoline(HMONITOR monitor, HDC, LPRECT rect, LPARAM raw) {
    const auto* call = reinterpret_cast<const MonitorEnumCall*>(raw);
    // This copy lives only for the duration of the callback, so proc must not keep the pointer.
    const Rect seen{rect->left, rect->top, rect->right, rect->bottom};
    return call->proc(win32::fromNative<MonitorHandle>(monitor), &seen, call->data) ? TRUE : FALSE;
}

}  // namespace

// False does not always mean failure: the system also returns it when proc stops the enumeration
// early.
bool enumDisplayMonitors(MonitorEnumProc proc, LParam data) {
    // May live on the stack because EnumDisplayMonitors makes all its callbacks before it returns.
    MonitorEnumCall call{proc, data};
    return EnumDisplayMonitors(nullptr, nullptr, monitorEnumTrampoline, reinterpret_cast<LPARAM>(&call)) != FALSE;
}

// The caller must set info's size field first. The system goes by it to tell the extended
// structure from the plain MONITORINFO, and fills in the device name only for the extended one.
bool getMonitorInfoW(MonitorHandle monitor, MonitorInfoEx* info) {
    return GetMonitorInfoW(win32::toNative(monitor), reinterpret_cast<LPMONITORINFO>(info)) != FALSE;
}

// Modes are numbered from 0, and false marks the end of the list; enumCurrentSettings asks for the
// mode in use instead. The caller sets the size field of mode beforehand.
bool enumDisplaySettingsW(const wchar_t* deviceName, std::uint32_t modeNumber, DevMode* mode) {
    return EnumDisplaySettingsW(deviceName, modeNumber, reinterpret_cast<DEVMODEW*>(mode)) != FALSE;
}

}  // namespace os
