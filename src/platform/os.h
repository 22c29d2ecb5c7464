// The platform services qxtouch relies on, and nothing else.
//
// Every function here stands for the Win32 service of the same name (in lower
// camel case) and keeps its contract: the same results, failure values,
// message numbers, flags and structure layouts. Two backends implement it:
// src/platform/win32 forwards to the real services, src/platform/sim runs a
// simulated desktop in memory for host builds. Nothing above src/platform may
// include <windows.h>; this header is the only way down.
//
// Handles are distinct enum types. All but the module handle keep 32 bits on
// both backends: Windows keeps its handles 32-bit significant for 32- and
// 64-bit processes alike (the real backend sign-extends them back), and the
// records that cross the exported interface carry device handles in 32 bits.
// A module handle is the module's address, as wide as a pointer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// ---------------------------------------------------------------- handle types
enum class WindowHandle : std::uint32_t {};    // HWND
enum class DeviceHandle : std::uint32_t {};    // raw-input device HANDLE
enum class KernelHandle : std::uint32_t {};    // thread and other kernel object HANDLE
enum class ModuleHandle : std::uintptr_t {};   // HMODULE / HINSTANCE, an address
enum class MonitorHandle : std::uint32_t {};   // HMONITOR
enum class RegistryKey : std::uint32_t {};     // HKEY
enum class GdiObject : std::uint32_t {};       // HGDIOBJ (brushes)
enum class RawInputHandle : std::uint32_t {};  // HRAWINPUT, the lParam of WM_INPUT

constexpr WindowHandle nullWindow{};
constexpr DeviceHandle nullDevice{};
constexpr KernelHandle nullHandle{};
constexpr KernelHandle invalidHandleValue{0xFFFFFFFFu};
constexpr ModuleHandle nullModule{};
constexpr MonitorHandle nullMonitor{};
constexpr GdiObject nullGdiObject{};

constexpr std::uint32_t handleValue(WindowHandle h) { return static_cast<std::uint32_t>(h); }
constexpr std::uint32_t handleValue(DeviceHandle h) { return static_cast<std::uint32_t>(h); }
constexpr std::uint32_t handleValue(KernelHandle h) { return static_cast<std::uint32_t>(h); }

// Message parameters are pointer-sized on every platform.
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
// The value stored by setWindowLongW, which stands for SetWindowLongPtrW
// (SetWindowLongW on 32-bit Windows): pointer sized on every backend, so that
// the user-data slot can hold an address.
using LongPtr = std::intptr_t;

// ----------------------------------------------------------------- structures
struct Point {
    std::int32_t x;
    std::int32_t y;
};

struct Rect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

struct Message {  // MSG
    WindowHandle window;
    std::uint32_t message;
    WParam wParam;
    LParam lParam;
    std::uint32_t time;
    Point point;
};

using WindowProc = LResult (*)(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
using ThreadRoutine = std::uint32_t (*)(void* parameter);
// MonitorEnumProc without its device context, which the seam never has: the
// monitor, its rectangle as the process sees it, the caller's value. False
// ends the enumeration.
using MonitorEnumProc = bool (*)(MonitorHandle monitor, const Rect* monitorRect, LParam data);
// HandlerRoutine of SetConsoleCtrlHandler: true when the event was handled.
using ConsoleCtrlRoutine = bool (*)(std::uint32_t ctrlType);

struct WndClassEx {  // WNDCLASSEXW: its 32-bit layout (48 bytes), copied field by field on 64-bit
    std::uint32_t size;
    std::uint32_t style;
    WindowProc windowProc;
    std::int32_t classExtra;
    std::int32_t windowExtra;
    ModuleHandle instance;
    std::uint32_t icon;
    std::uint32_t cursor;
    GdiObject background;
    const wchar_t* menuName;
    const wchar_t* className;
    std::uint32_t iconSmall;
};

// Raw input. These are read out of byte buffers, so they have the published
// 32-bit layouts exactly, on both backends; the real backend of a 64-bit
// build converts the platform's wider ones, keeping each handle's low 32 bits.
struct RawInputDevice {  // RAWINPUTDEVICE
    std::uint16_t usagePage;
    std::uint16_t usage;
    std::uint32_t flags;
    WindowHandle target;
};
static_assert(sizeof(RawInputDevice) == 12, "RAWINPUTDEVICE is 12 bytes");

struct RawInputDeviceList {  // RAWINPUTDEVICELIST
    DeviceHandle device;
    std::uint32_t type;
};
static_assert(sizeof(RawInputDeviceList) == 8, "RAWINPUTDEVICELIST is 8 bytes");

struct RawInputHeader {  // RAWINPUTHEADER
    std::uint32_t type;
    std::uint32_t size;
    DeviceHandle device;
    std::uint32_t wParam;
};
static_assert(sizeof(RawInputHeader) == 16, "RAWINPUTHEADER is 16 bytes");

struct RawHid {  // RAWHID without its trailing bytes: dwCount reports of dwSizeHid bytes follow
    std::uint32_t sizeHid;
    std::uint32_t count;
};
static_assert(sizeof(RawHid) == 8, "RAWHID starts with two 32-bit sizes");
constexpr std::size_t rawHidOffset = sizeof(RawInputHeader);             // 16
constexpr std::size_t rawHidDataOffset = rawHidOffset + sizeof(RawHid);  // 24

struct RidDeviceInfoHid {  // RID_DEVICE_INFO_HID
    std::uint32_t vendorId;
    std::uint32_t productId;
    std::uint32_t versionNumber;
    std::uint16_t usagePage;
    std::uint16_t usage;
};

struct RidDeviceInfo {  // RID_DEVICE_INFO; the union is as large as its keyboard member
    std::uint32_t size;
    std::uint32_t type;
    union {
        RidDeviceInfoHid hid;
        std::uint32_t raw[6];
    };
};
static_assert(sizeof(RidDeviceInfo) == 32, "RID_DEVICE_INFO is 32 bytes");

// Monitors and display modes. Wide characters are UTF-16 code units (held in
// wchar_t, which is wider on the host; the simulation never stores more).
struct MonitorInfoEx {  // MONITORINFOEXW
    std::uint32_t size;
    Rect monitor;
    Rect work;
    std::uint32_t flags;
    wchar_t device[32];
};

struct DevMode {  // DEVMODEW, display variant of its unions
    wchar_t deviceName[32];
    std::uint16_t specVersion;
    std::uint16_t driverVersion;
    std::uint16_t size;
    std::uint16_t driverExtra;
    std::uint32_t fields;
    Point position;
    std::uint32_t displayOrientation;
    std::uint32_t displayFixedOutput;
    std::int16_t color;
    std::int16_t duplex;
    std::int16_t yResolution;
    std::int16_t ttOption;
    std::int16_t collate;
    wchar_t formName[32];
    std::uint16_t logPixels;
    std::uint32_t bitsPerPel;
    std::uint32_t pelsWidth;
    std::uint32_t pelsHeight;
    std::uint32_t displayFlags;
    std::uint32_t displayFrequency;
    std::uint32_t icmMethod;
    std::uint32_t icmIntent;
    std::uint32_t mediaType;
    std::uint32_t ditherType;
    std::uint32_t reserved1;
    std::uint32_t reserved2;
    std::uint32_t panningWidth;
    std::uint32_t panningHeight;
};

struct CriticalSection {  // CRITICAL_SECTION, opaque: each backend keeps its own state inside
    alignas(16) unsigned char opaque[64];
};

// ------------------------------------------------------------------ constants
constexpr std::uint32_t infinite = 0xFFFFFFFFu;
constexpr std::uint32_t waitObject0 = 0x0;
constexpr std::uint32_t waitTimeout = 0x102;
constexpr std::uint32_t waitFailed = 0xFFFFFFFFu;

constexpr std::uint32_t errorSuccess = 0;
constexpr std::uint32_t errorFileNotFound = 2;
constexpr std::uint32_t errorPathNotFound = 3;
constexpr std::uint32_t errorAccessDenied = 5;
constexpr std::uint32_t errorInvalidHandle = 6;
constexpr std::uint32_t errorNotEnoughMemory = 8;
constexpr std::uint32_t errorFileExists = 80;
constexpr std::uint32_t errorInvalidParameter = 87;
constexpr std::uint32_t errorDiskFull = 112;
constexpr std::uint32_t errorInsufficientBuffer = 122;
constexpr std::uint32_t errorAlreadyExists = 183;
constexpr std::uint32_t errorMoreData = 234;
constexpr std::uint32_t errorNoMoreItems = 259;
constexpr std::uint32_t errorNoUnicodeTranslation = 1113;
constexpr std::uint32_t errorClassAlreadyExists = 1410;
constexpr std::uint32_t errorClassDoesNotExist = 1411;
constexpr std::uint32_t errorInvalidWindowHandle = 1400;
constexpr std::uint32_t errorCannotFindWndClass = 1407;
constexpr std::uint32_t errorNotEnoughQuota = 1816;

constexpr std::uint32_t wmNull = 0x0000;
constexpr std::uint32_t wmCreate = 0x0001;
constexpr std::uint32_t wmDestroy = 0x0002;
constexpr std::uint32_t wmClose = 0x0010;
constexpr std::uint32_t wmQuit = 0x0012;
constexpr std::uint32_t wmDisplayChange = 0x007E;      // sent to top-level windows only
constexpr std::uint32_t wmInputDeviceChange = 0x00FE;  // wParam gidcArrival or gidcRemoval, lParam the device
constexpr std::uint32_t wmInput = 0x00FF;
constexpr std::uint32_t wmTimer = 0x0113;  // wParam the timer's id, lParam 0 (no TIMERPROC)
constexpr std::uint32_t wmUser = 0x0400;

constexpr std::uint32_t csVRedraw = 0x0001;
constexpr std::uint32_t csHRedraw = 0x0002;
constexpr std::int32_t blackBrush = 4;

constexpr std::int32_t gwlStyle = -16;
constexpr std::int32_t gwlExStyle = -20;
constexpr std::int32_t gwlUserData = -21;
constexpr std::uint32_t wsChild = 0x40000000u;
constexpr std::uint32_t wsVisible = 0x10000000u;
constexpr std::uint32_t gaParent = 1;
constexpr std::uint32_t gaRoot = 2;

constexpr std::uint32_t rimInput = 0;      // WM_INPUT wParam: window in the foreground
constexpr std::uint32_t rimInputSink = 1;  // WM_INPUT wParam: input reached a background sink
constexpr std::uint32_t rimTypeMouse = 0;
constexpr std::uint32_t rimTypeKeyboard = 1;
constexpr std::uint32_t rimTypeHid = 2;
constexpr std::uint32_t ridInput = 0x10000003u;
constexpr std::uint32_t ridHeader = 0x10000005u;
constexpr std::uint32_t ridiDeviceName = 0x20000007u;
constexpr std::uint32_t ridiDeviceInfo = 0x2000000Bu;
constexpr std::uint32_t ridevRemove = 0x00000001u;
constexpr std::uint32_t ridevInputSink = 0x00000100u;
// WM_INPUT_DEVICE_CHANGE for every arrival and removal of a device of the
// usage, and an arrival for each device present when the registration is made.
// Refused by systems older than Vista.
constexpr std::uint32_t ridevDevNotify = 0x00002000u;
constexpr std::uint32_t gidcArrival = 1;
constexpr std::uint32_t gidcRemoval = 2;
constexpr std::uint32_t rawInputError = 0xFFFFFFFFu;  // (UINT)-1 from the raw-input queries

constexpr std::uint32_t monitorDefaultToNull = 0;
constexpr std::uint32_t monitorDefaultToPrimary = 1;
constexpr std::uint32_t monitorDefaultToNearest = 2;
constexpr std::uint32_t monitorInfoPrimary = 1;  // MONITORINFOF_PRIMARY
constexpr std::uint32_t enumCurrentSettings = 0xFFFFFFFFu;
constexpr std::uint32_t dmPosition = 0x00000020u;
constexpr std::uint32_t dmDisplayOrientation = 0x00000080u;
constexpr std::uint32_t dmPelsWidth = 0x00080000u;
constexpr std::uint32_t dmPelsHeight = 0x00100000u;
constexpr std::uint32_t dmdoDefault = 0;
constexpr std::uint32_t dmdo90 = 1;
constexpr std::uint32_t dmdo180 = 2;
constexpr std::uint32_t dmdo270 = 3;

constexpr RegistryKey hkeyCurrentUser{0x80000001u};
constexpr RegistryKey hkeyLocalMachine{0x80000002u};
constexpr std::uint32_t keyRead = 0x00020019u;
constexpr std::uint32_t keyWow64_64Key = 0x00000100u;
constexpr std::uint32_t keyWow64_32Key = 0x00000200u;
constexpr std::uint32_t keyWrite = 0x00020006u;
constexpr std::uint32_t regNone = 0;
constexpr std::uint32_t regSz = 1;
constexpr std::uint32_t regExpandSz = 2;
constexpr std::uint32_t regBinary = 3;
constexpr std::uint32_t regDword = 4;
constexpr std::uint32_t regMultiSz = 7;

constexpr std::uint32_t cpAcp = 0;

constexpr std::uint32_t ctrlCEvent = 0;
constexpr std::uint32_t ctrlBreakEvent = 1;
constexpr std::uint32_t ctrlCloseEvent = 2;

constexpr std::uint32_t getModuleHandleExFlagFromAddress = 0x00000004u;

constexpr std::uint32_t genericWrite = 0x40000000u;
constexpr std::uint32_t fileShareRead = 0x00000001u;
constexpr std::uint32_t createNew = 1;     // fails with errorFileExists when the name exists
constexpr std::uint32_t createAlways = 2;  // truncates a file that exists, with errorAlreadyExists
constexpr std::uint32_t fileAttributeNormal = 0x00000080u;

// ------------------------------------------------------------- kernel services
KernelHandle createThread(const void* securityAttributes, std::size_t stackSize, ThreadRoutine routine, void* parameter,
                          std::uint32_t creationFlags, std::uint32_t* threadId);
std::uint32_t waitForSingleObject(KernelHandle handle, std::uint32_t milliseconds);
bool closeHandle(KernelHandle handle);
std::uint32_t getCurrentThreadId();
std::uint32_t getLastError();
void setLastError(std::uint32_t error);

void initializeCriticalSection(CriticalSection* section);
void enterCriticalSection(CriticalSection* section);
bool tryEnterCriticalSection(CriticalSection* section);
void leaveCriticalSection(CriticalSection* section);
void deleteCriticalSection(CriticalSection* section);

void sleep(std::uint32_t milliseconds);
bool queryPerformanceFrequency(std::int64_t* frequency);
bool queryPerformanceCounter(std::int64_t* count);
std::uint32_t getTickCount();

void outputDebugStringA(const char* text);
void outputDebugStringW(const wchar_t* text);

// Adds or removes a handler of the console's control events (Ctrl+C,
// Ctrl+Break, the console window closed). Handlers run on a thread of the
// system's, the last added first, until one returns true. For the tools
// that run in a console: the DLL's backend is built without it.
bool setConsoleCtrlHandler(ConsoleCtrlRoutine routine, bool add);

// Files, for the tools that write them (the library itself writes none, and
// the DLL's backend is built without them).
// The name is in the ANSI code page, as a console program's arguments come;
// invalidHandleValue on failure. closeHandle closes the file.
KernelHandle createFileA(const char* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                         const void* securityAttributes, std::uint32_t creationDisposition,
                         std::uint32_t flagsAndAttributes, KernelHandle templateFile);
// The same with a UTF-16 name: it reaches every name the file system can
// hold, where an ANSI name loses what its code page lacks (or is mapped to
// another, existing name).
KernelHandle createFileW(const wchar_t* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                         const void* securityAttributes, std::uint32_t creationDisposition,
                         std::uint32_t flagsAndAttributes, KernelHandle templateFile);
bool writeFile(KernelHandle file, const void* buffer, std::uint32_t bytesToWrite, std::uint32_t* bytesWritten,
               void* overlapped);
// Puts what was written to the file on the disk: what writeFile hands the
// system survives the process, this survives the machine losing power.
bool flushFileBuffers(KernelHandle file);

// On the process heap (HeapAlloc / HeapFree); null when memory runs out.
void* heapAlloc(std::size_t bytes);
bool heapFree(void* block);

int multiByteToWideChar(std::uint32_t codePage, std::uint32_t flags, const char* source, int sourceLength,
                        wchar_t* target, int targetLength);
int wideCharToMultiByte(std::uint32_t codePage, std::uint32_t flags, const wchar_t* source, int sourceLength,
                        char* target, int targetLength, const char* defaultChar, int* usedDefaultChar);

// The module that holds the library's code. getModuleHandleExW with
// getModuleHandleExFlagFromAddress takes a reference that keeps the module
// mapped until it is released by freeLibrary or freeLibraryAndExitThread.
ModuleHandle currentModule();
bool getModuleHandleExW(std::uint32_t flags, const void* address, ModuleHandle* module);
bool freeLibrary(ModuleHandle module);
// Releases the reference and ends the calling thread with exitCode. The real
// backend does not return; the simulation records the release and returns,
// and the thread routine then returns exitCode itself.
void freeLibraryAndExitThread(ModuleHandle module, std::uint32_t exitCode);
// True while the process is exiting (the library is detached with the other
// threads already gone), false for an unload by FreeLibrary.
bool dllShutdownInProgress();

// ------------------------------------------------ windows, messages, raw input
std::uint16_t registerClassExW(const WndClassEx* windowClass);
bool unregisterClassW(const wchar_t* className, ModuleHandle instance);
WindowHandle createWindowExW(std::uint32_t exStyle, const wchar_t* className, const wchar_t* windowName,
                             std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height, WindowHandle parent, std::uint32_t menu, ModuleHandle instance,
                             void* parameter);
bool destroyWindow(WindowHandle window);
bool isWindow(WindowHandle window);
LongPtr setWindowLongW(WindowHandle window, std::int32_t index, LongPtr value);
LongPtr getWindowLongW(WindowHandle window, std::int32_t index);
GdiObject getStockObject(std::int32_t object);

// >0 for a message, 0 for WM_QUIT, -1 on error; as GetMessageW.
std::int32_t getMessageW(Message* message, WindowHandle window, std::uint32_t filterMin, std::uint32_t filterMax);
bool translateMessage(const Message* message);
LResult dispatchMessageW(const Message* message);
LResult defWindowProcW(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
bool postMessageW(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

// SetTimer for a window, without a TIMERPROC: every elapseMs, held to 10 ms
// at least and 0x7FFFFFFF at most, the window's thread gets WM_TIMER with the
// id in wParam until the timer is killed or the window destroyed. WM_TIMER is
// made when the queue is read and no other message waits, and one at a time
// per timer however many elapses have passed. Setting an id that the window
// has again replaces its timer, which starts afresh. Window timers only: a
// null window fails with ERROR_INVALID_WINDOW_HANDLE where SetTimer would
// make a thread timer of another id.
bool setTimer(WindowHandle window, std::uintptr_t id, std::uint32_t elapseMs);
// KillTimer: false when the window has no timer of that id (a null window
// fails as for setTimer). A WM_TIMER of the timer not yet retrieved never
// comes.
bool killTimer(WindowHandle window, std::uintptr_t id);

bool registerRawInputDevices(const RawInputDevice* devices, std::uint32_t count, std::uint32_t size);
std::uint32_t getRawInputData(RawInputHandle rawInput, std::uint32_t command, void* data, std::uint32_t* size,
                              std::uint32_t headerSize);
LResult defRawInputProc(void* const* rawInputs, std::int32_t count, std::uint32_t headerSize);
std::uint32_t getRawInputDeviceList(RawInputDeviceList* list, std::uint32_t* count, std::uint32_t size);
std::uint32_t getRawInputDeviceInfoA(DeviceHandle device, std::uint32_t command, void* data, std::uint32_t* size);

// ------------------------------------------------------------ window geometry
bool getWindowRect(WindowHandle window, Rect* rect);
WindowHandle windowFromPoint(Point point);
WindowHandle getAncestor(WindowHandle window, std::uint32_t flags);
bool ptInRect(const Rect* rect, Point point);
bool screenToClient(WindowHandle window, Point* point);

// ------------------------------------------------- monitors, display settings
MonitorHandle monitorFromPoint(Point point, std::uint32_t flags);
// EnumDisplayMonitors over the whole virtual screen (no device context, no
// clipping rectangle).
bool enumDisplayMonitors(MonitorEnumProc proc, LParam data);
bool getMonitorInfoW(MonitorHandle monitor, MonitorInfoEx* info);
bool enumDisplaySettingsW(const wchar_t* deviceName, std::uint32_t modeNumber, DevMode* mode);

// ------------------------------------------------------------------- registry
// Results are Win32 error codes (errorSuccess on success).
std::int32_t regOpenKeyExW(RegistryKey key, const wchar_t* subKey, std::uint32_t options, std::uint32_t access,
                           RegistryKey* result);
// RegQueryInfoKeyW with the outputs the library reads; any may be null.
std::int32_t regQueryInfoKeyW(RegistryKey key, std::uint32_t* subKeys, std::uint32_t* values,
                              std::uint32_t* maxValueNameLength);
std::int32_t regEnumValueW(RegistryKey key, std::uint32_t index, wchar_t* name, std::uint32_t* nameLength,
                           std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataLength);
// RegEnumKeyExW with the subkey's name alone. On entry *nameLength is the
// buffer's size in characters, terminator included; on success the name's
// length without it. Subkeys come in the order of their names, compared
// without regard to case.
std::int32_t regEnumKeyExW(RegistryKey key, std::uint32_t index, wchar_t* name, std::uint32_t* nameLength);
// RegQueryValueExW: one value by name (null or empty: the key's default
// value). With data null, *dataLength gets the size the data needs; any of
// type, data and dataLength may be null, data only with dataLength.
std::int32_t regQueryValueExW(RegistryKey key, const wchar_t* valueName, std::uint32_t* type, std::uint8_t* data,
                              std::uint32_t* dataLength);
std::int32_t regCloseKey(RegistryKey key);

// Registry writes, for the tools that keep a setting (the library itself
// writes none, and the DLL's backend is built without them).
// RegCreateKeyExW: opens the key, making it and the keys on its path where
// they are missing (a non-volatile key of no class, default security).
std::int32_t regCreateKeyExW(RegistryKey key, const wchar_t* subKey, std::uint32_t access, RegistryKey* result);
std::int32_t regSetValueExW(RegistryKey key, const wchar_t* valueName, std::uint32_t type, const std::uint8_t* data,
                            std::uint32_t dataLength);
// RegDeleteTreeW: the subkey itself (or, with subKey null, what is in key)
// with everything below it.
std::int32_t regDeleteTreeW(RegistryKey key, const wchar_t* subKey);

}  // namespace os
