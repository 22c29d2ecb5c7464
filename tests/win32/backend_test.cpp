// The win32 backend's own work: the stdcall trampolines it puts in front of
// the library's window procedures and thread routines, and the structures it
// hands to the system as they are.
#include "platform/os.h"
#include "platform/win32/raw_input_layout.h"
#include "platform/win32/win32_handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Widens the seam's handle to pointer size before the cast to HWND, so that a test can call the
// system directly, past the backend, with a window the backend made.
HWND native(os::WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }

// One message as a procedure received it. Only the values are kept: whatever an lParam points to
// belongs to the sender and is not copied.
struct Seen {
    os::WindowHandle window;
    std::uint32_t message;
    os::WParam wParam;
    os::LParam lParam;
};

// Each procedure keeps what it saw; WM_USER + 1 is answered with a value made
// from its wParam, so that the answer is seen to come back.
std::vector<Seen> seenByFirst;
// Both lists are at file scope because a window procedure takes no argument through which a test
// could pass its own. They outlive a test, so the WindowProcedures fixture empties them before
// each of its cases.
std::vector<Seen> seenBySecond;

// Shared body of both procedures. Messages other than the answered one go to the default
// procedure, whose result matters: creation stops if WM_NCCREATE is answered with zero. With
// answerBase 0x1000 and wParam 5 the answer to os::wmUser + 1 is 0x1005.
os::LResult record(std::vector<Seen>& seen, os::LResult answerBase, os::WindowHandle window, std::uint32_t message,
                   os::WParam wParam, os::LParam lParam) {
    // Noted before the default handling, which may itself send further messages to the window; the
    // list therefore stays in order of arrival.
    seen.push_back(Seen{window, message, wParam, lParam});
    if (message == os::wmUser + 1) return answerBase + static_cast<os::LResult>(wParam);
    return os::defWindowProcW(window, message, wParam, lParam);
}

os::LResult firstProc(os::WindowHandle w, std::uint32_t m, os::WParam wp, os::LParam lp) {
    return record(seenByFirst, 0x1000, w, m, wp, lp);
}

// Differs from firstProc in its list and its base, so an answer alone tells which procedure a
// message reached: 0x1000 and up for the first, 0x2000 and up for the second.
os::LResult secondProc(os::WindowHandle w, std::uint32_t m, os::WParam wp, os::LParam lp) {
    return record(seenBySecond, 0x2000, w, m, wp, lp);
}

// Fills in a description with the size a registration has to state; fields not named here stay
// zero. It holds the name by pointer, so the string must live until the registration is done.
os::WndClassEx classOf(const wchar_t* name, os::WindowProc proc) {
    os::WndClassEx description{};
    description.size = sizeof(os::WndClassEx);
    description.style = os::csHRedraw | os::csVRedraw;
    description.windowProc = proc;
    description.instance = os::currentModule();
    description.background = os::getStockObject(os::blackBrush);
    description.className = name;
    return description;
}

// Creates a window with no style bits, hence not visible, under a class registered for the current
// module. The messages of creation reach the procedure before the call returns, with the parameter
// in the creation structure.
os::WindowHandle createOf(const wchar_t* className, void* parameter = nullptr) {
    return os::createWindowExW(0, className, L"", 0, 10, 10, 10, 10, os::nullWindow, 0, os::currentModule(), parameter);
}

std::vector<std::uint32_t> messagesIn(const std::vector<Seen>& seen) {
    std::vector<std::uint32_t> messages;
    for (const Seen& s : seen) messages.push_back(s.message);
    return messages;
}

// Index of the first occurrence, or -1 when the message never came. Callers check for a negative
// result before they use it as an index or compare two positions.
std::ptrdiff_t positionOf(const std::vector<std::uint32_t>& messages, std::uint32_t message) {
    const auto found = std::find(messages.begin(), messages.end(), message);
    return found == messages.end() ? -1 : found - messages.begin();
}

// Keeps the windows and class names that a test still has to give back. A test that destroys a
// window or unregisters a class itself must also take it off the list, or not put it there.
class WindowProcedures : public testing::Test {
protected:
    void SetUp() override {
        seenByFirst.clear();
        seenBySecond.clear();
    }
    // Windows go first: the system refuses to unregister a class while a window of it exists, and
    // a class left behind would make the next test's registration of the same name fail.
    void TearDown() override {
        for (os::WindowHandle window : windows) os::destroyWindow(window);
        for (const std::wstring& name : classes) os::unregisterClassW(name.c_str(), os::currentModule());
    }
    // Notes the name only after a successful registration, so that TearDown does not try to
    // unregister a class this test never got.
    bool registerClass(const wchar_t* name, os::WindowProc proc) {
        const os::WndClassEx description = classOf(name, proc);
        if (os::registerClassExW(&description) == 0) return false;
        classes.push_back(name);
        return true;
    }
    std::vector<os::WindowHandle> windows;
    std::vector<std::wstring> classes;
};

// Follows one window through its life: creation, a sent message, a posted and dispatched one, and
// destruction. Each stage is a separate way for the system to enter the procedure through the
// trampoline.
TEST_F(WindowProcedures, EveryMessageFromTheFirstReachesTheProcedureWithItsParameters) {
    ASSERT_TRUE(registerClass(L"QX_BACKEND_FIRST", firstProc));
    int creationParameter = 0;
    const os::WindowHandle window = createOf(L"QX_BACKEND_FIRST", &creationParameter);
    ASSERT_NE(window, os::nullWindow);
    windows.push_back(window);

    // WM_NCCREATE and what comes before it arrive while the window has no
    // data of its own yet.
    const std::vector<std::uint32_t> creation = messagesIn(seenByFirst);
    const std::ptrdiff_t ncCreate = positionOf(creation, 0x0081);
    const std::ptrdiff_t create = positionOf(creation, os::wmCreate);
    // Asserted and not merely expected, because the position is used as an index further down and
    // -1 would reach outside the list.
    ASSERT_GE(ncCreate, 0);
    ASSERT_GT(create, ncCreate);
    // Holds for the earliest messages too, which arrive before createOf has returned the handle to
    // the test.
    for (const Seen& s : seenByFirst) EXPECT_EQ(s.window, window);
    const auto* createStruct = reinterpret_cast<const CREATESTRUCTW*>(seenByFirst[ncCreate].lParam);
    EXPECT_EQ(createStruct->lpCreateParams, &creationParameter);

    // The window belongs to this thread, so SendMessageW calls the procedure directly, without a
    // message loop, and the answer is 0x1000 + 5. The message is then the last one noted.
    EXPECT_EQ(SendMessageW(native(window), WM_USER + 1, 5, 0), 0x1005);
    EXPECT_EQ(seenByFirst.back().message, os::wmUser + 1);

    // A posted message waits in the thread's queue until it is fetched. The negative lParam shows
    // that the sign survives the way through the queue and the dispatch.
    ASSERT_TRUE(os::postMessageW(window, os::wmUser + 2, 7, -3));
    os::Message message{};
    // The filter admits this one message number, so other queued messages cannot be taken in its
    // place. The result is compared with zero because getMessageW reports failure as -1, which
    // would count as true.
    ASSERT_GT(os::getMessageW(&message, window, os::wmUser + 2, os::wmUser + 2), 0);
    EXPECT_EQ(message.window, window);
    EXPECT_EQ(message.message, os::wmUser + 2);
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(message.lParam, -3);
    // Emptied so that the dispatch alone accounts for the single entry checked next.
    seenByFirst.clear();
    os::dispatchMessageW(&message);
    ASSERT_EQ(seenByFirst.size(), 1u);
    EXPECT_EQ(seenByFirst[0].message, os::wmUser + 2);
    EXPECT_EQ(seenByFirst[0].wParam, 7u);
    EXPECT_EQ(seenByFirst[0].lParam, -3);

    seenByFirst.clear();
    ASSERT_TRUE(os::destroyWindow(window));
    // The window is already gone; TearDown must not destroy it a second time.
    windows.clear();
    const std::vector<std::uint32_t> destruction = messagesIn(seenByFirst);
    EXPECT_GE(positionOf(destruction, os::wmDestroy), 0);
    EXPECT_GE(positionOf(destruction, 0x0082), 0);  // WM_NCDESTROY, the last one
}

// Two classes are registered at the same time. If their trampolines shared a target, one answer
// would carry the other's base or both messages would land in one list.
TEST_F(WindowProcedures, EachClassReachesItsOwnProcedure) {
    ASSERT_TRUE(registerClass(L"QX_BACKEND_FIRST", firstProc));
    ASSERT_TRUE(registerClass(L"QX_BACKEND_SECOND", secondProc));
    const os::WindowHandle first = createOf(L"QX_BACKEND_FIRST");
    const os::WindowHandle second = createOf(L"QX_BACKEND_SECOND");
    ASSERT_NE(first, os::nullWindow);
    ASSERT_NE(second, os::nullWindow);
    windows = {first, second};

    seenByFirst.clear();
    seenBySecond.clear();
    // Sent to the second window first, so the order of the calls does not match the order of
    // registration. The differing wParams give 0x2001 here and 0x1002 for the first window.
    EXPECT_EQ(SendMessageW(native(second), WM_USER + 1, 1, 0), 0x2001);
    EXPECT_EQ(SendMessageW(native(first), WM_USER + 1, 2, 0), 0x1002);
    ASSERT_EQ(seenByFirst.size(), 1u);
    ASSERT_EQ(seenBySecond.size(), 1u);
    EXPECT_EQ(seenByFirst[0].window, first);
    EXPECT_EQ(seenBySecond[0].window, second);
}

// Registers, uses and unregisters one class name again and again. The procedure changes each
// round, so a place that still led to the previous owner would answer with the wrong base.
TEST_F(WindowProcedures, AnUnregisteredClassGivesItsPlaceToTheNext) {
    // Many more registrations than the backend has procedures for classes.
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const bool odd = round % 2 != 0;
        const os::WndClassEx description = classOf(L"QX_BACKEND_REUSED", odd ? secondProc : firstProc);
        // Registered directly and not through the fixture's helper: each round gives its class
        // back itself, and the name must not pile up in the list for TearDown.
        ASSERT_NE(os::registerClassExW(&description), 0);
        const os::WindowHandle window = createOf(L"QX_BACKEND_REUSED");
        ASSERT_NE(window, os::nullWindow);
        EXPECT_EQ(SendMessageW(native(window), WM_USER + 1, 0, 0), odd ? 0x2000 : 0x1000);
        // Must come before the unregistering, which fails while the window exists.
        ASSERT_TRUE(os::destroyWindow(window));
        ASSERT_TRUE(os::unregisterClassW(L"QX_BACKEND_REUSED", os::currentModule()));
    }
}

// Takes places until a registration is refused, then frees a single one and checks that a
// registration refused for another reason does not use it up.
TEST_F(WindowProcedures, RegistrationFailsCleanlyWhenEveryPlaceIsTaken) {
    std::vector<std::wstring> names;
    for (int i = 0;; ++i) {
        // Bounds the loop, which has no end of its own if the backend never refuses.
        ASSERT_LT(i, 1000) << "registration never ran out";
        names.push_back(L"QX_BACKEND_MANY_" + std::to_wstring(i));
        const os::WndClassEx description = classOf(names.back().c_str(), firstProc);
        // Leaves the refused name as the last of names but out of classes. That name is free in
        // the system and is registered further down, once a place is open.
        if (os::registerClassExW(&description) == 0) break;
        classes.push_back(names.back());
    }
    // Read straight after the refused call, before any other system call can replace the thread's
    // last error.
    EXPECT_EQ(os::getLastError(), os::errorNotEnoughMemory);
    ASSERT_GE(classes.size(), 8u) << "room for the library's class and a few of a host program's";

    // A failed registration of a taken name keeps nothing either.
    ASSERT_TRUE(os::unregisterClassW(classes.back().c_str(), os::currentModule()));
    // Keeps the list in step with the unregistering above; exactly one place is open from here on.
    classes.pop_back();
    const os::WndClassEx duplicate = classOf(classes.front().c_str(), secondProc);
    EXPECT_EQ(os::registerClassExW(&duplicate), 0);
    EXPECT_EQ(os::getLastError(), os::errorClassAlreadyExists);
    // Succeeds only if the refused duplicate left the open place alone. It uses the other
    // procedure, so the answer 0x2003 below shows that the place was bound anew and does not still
    // lead to firstProc.
    ASSERT_TRUE(registerClass(names.back().c_str(), secondProc));
    const os::WindowHandle window = createOf(names.back().c_str());
    ASSERT_NE(window, os::nullWindow);
    windows.push_back(window);
    EXPECT_EQ(SendMessageW(native(window), WM_USER + 1, 3, 0), 0x2003);
}

// The seam's class description, with its pointer-sized fields.
constexpr std::uint32_t classDescriptionSize = sizeof(void*) == 8 ? 72u : 48u;

// Tries zero and sizes just beside the right one: 71, 73 and 76 bytes where pointers have eight
// bytes, 47, 49 and 52 where they have four.
TEST_F(WindowProcedures, TheClassDescriptionMustStateItsSize) {
    for (std::uint32_t size : {0u, classDescriptionSize - 1, classDescriptionSize + 1, classDescriptionSize + 4}) {
        SCOPED_TRACE(size);
        os::WndClassEx description = classOf(L"QX_BACKEND_SIZED", firstProc);
        description.size = size;
        // Cleared so that the error read after the call cannot be left over from an earlier round.
        os::setLastError(0);
        EXPECT_EQ(os::registerClassExW(&description), 0);
        EXPECT_EQ(os::getLastError(), os::errorInvalidParameter);
        // Asks the system itself whether the class exists, since a refusal by the backend should
        // leave nothing registered.
        WNDCLASSEXW info{};
        info.cbSize = sizeof(info);
        EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), L"QX_BACKEND_SIZED", &info));
    }
    EXPECT_EQ(sizeof(os::WndClassEx), classDescriptionSize);
}

TEST_F(WindowProcedures, UnregisteringAnUnknownClassFails) {
    EXPECT_FALSE(os::unregisterClassW(L"QX_BACKEND_NEVER", os::currentModule()));
    EXPECT_EQ(os::getLastError(), os::errorClassDoesNotExist);
}

// ------------------------------------------------------------------ threads

struct ThreadState {
    // Written by the new thread and read by the test before that thread is resumed and after it
    // has ended, so it needs no lock. Zero means the routine has not run.
    std::uint32_t ranOn = 0;
    std::uint32_t exitCode = 0;
};

std::uint32_t threadRoutine(void* parameter) {
    auto* state = static_cast<ThreadState*>(parameter);
    state->ranOn = os::getCurrentThreadId();
    return state->exitCode;
}

// Starting suspended gives the test a moment at which the thread exists but its routine cannot
// have run, which makes the check for zero certain and not a matter of timing.
TEST(Threads, TheRoutineRunsWithItsParameterAndItsResultIsTheExitCode) {
    ThreadState state;
    state.exitCode = 0xC0FFEEu;
    std::uint32_t threadId = 0;
    const os::KernelHandle thread = os::createThread(nullptr, 0, threadRoutine, &state, CREATE_SUSPENDED, &threadId);
    ASSERT_NE(thread, os::nullHandle);
    EXPECT_NE(threadId, 0u);
    EXPECT_EQ(state.ranOn, 0u) << "created suspended";
    // ResumeThread returns the previous suspend count, here a success value, and the largest DWORD
    // on failure.
    ASSERT_NE(ResumeThread(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(thread))), static_cast<DWORD>(-1));
    // The exit code and the routine's writes may be relied on only once the thread has ended; the
    // wait is limited to ten seconds so that a hang becomes a failure.
    ASSERT_EQ(os::waitForSingleObject(thread, 10000), os::waitObject0);
    EXPECT_EQ(state.ranOn, threadId);
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeThread(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(thread)), &exitCode));
    EXPECT_EQ(exitCode, 0xC0FFEEu);
    EXPECT_TRUE(os::closeHandle(thread));
}

TEST(Threads, AThreadThatCannotBeMadeGivesANullHandleAndAnError) {
    // No 32-bit process has two gigabytes of address space to reserve for one
    // stack, and no 64-bit one eight exabytes.
    const std::size_t tooLarge = sizeof(void*) == 8 ? static_cast<std::size_t>(0x7FFF000000000000ull) : 0x7FFF0000u;
    ThreadState state;
    os::setLastError(0);
    // The flag makes the size a reservation of address space and not an amount to commit, so the
    // request fails for want of addresses and does not depend on free memory.
    const os::KernelHandle thread =
        os::createThread(nullptr, tooLarge, threadRoutine, &state, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    EXPECT_EQ(thread, os::nullHandle);
    EXPECT_NE(os::getLastError(), 0u);
    EXPECT_EQ(state.ranOn, 0u);
}

// ------------------------------------------------------------ handle values
//
// The seam keeps a handle's low 32 bits and gives the handle back
// sign-extended, as 64-bit Windows shows a 32-bit process's handle values; a
// module handle, an address, it keeps whole.

TEST(HandleValues, AreTheLowBitsAndComeBackSignExtended) {
    struct Case {
        std::uint32_t seam;
        std::intptr_t native;
    };
    // The third value is the telling one: in a 64-bit process 0x80000002 has to become
    // 0xFFFFFFFF80000002, where widening without the sign would leave the upper half zero.
    const Case cases[] = {
        {0x00000000u, 0},
        {0x0001002Au, 0x1002A},
        {0x80000002u, static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000002u))},
        {0xFFFFFFFFu, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seam);
        const auto handle = reinterpret_cast<HANDLE>(c.native);
        EXPECT_EQ(os::win32::toNative(static_cast<os::KernelHandle>(c.seam)), handle);
        EXPECT_EQ(os::win32::fromNative<os::KernelHandle>(handle), static_cast<os::KernelHandle>(c.seam));
        EXPECT_EQ(os::win32::toNative(static_cast<os::DeviceHandle>(c.seam)), handle);
        EXPECT_EQ(os::win32::fromNative<os::WindowHandle>(reinterpret_cast<HWND>(c.native)),
                  static_cast<os::WindowHandle>(c.seam));
    }
    // The predefined registry keys and INVALID_HANDLE_VALUE have the top bit of their low half
    // set, so on 64-bit Windows they match the system's constants only through sign extension.
    EXPECT_EQ(os::win32::toNative(os::hkeyLocalMachine), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(os::win32::toNative(os::hkeyCurrentUser), HKEY_CURRENT_USER);
    EXPECT_EQ(os::win32::toNative(os::invalidHandleValue), INVALID_HANDLE_VALUE);
}

#if defined(_WIN64)
// The address needs more than 32 bits. Treated like the other handles it would come back as
// 0xFFFFFFFF9EDD0000, so module handles need a path of their own in both directions.
TEST(HandleValues, AModuleAboveFourGigabytesKeepsItsAddress) {
    // Where wine64 loaded the 64-bit DLL.
    const auto module = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x39EDD0000ull));
    EXPECT_EQ(os::win32::toNative(os::win32::fromNative<os::ModuleHandle>(module)), module);
}
#endif

// ------------------------------------------------------- raw-input layouts

std::vector<std::uint8_t> bytesOf(const void* data, std::size_t size) {
    const auto* first = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(first, first + size);
}

// A block as GetRawInputData writes it, and its form in the seam's 32-bit
// layout: the header's handle in 32 bits, its size less what the platform's
// header is longer, the two sizes of RAWHID and the reports as they were.
TEST(RawInputLayout, ABlockKeepsItsReportsAndItsDevicesLowBits) {
    struct Case {
        const char* what;
        std::intptr_t device;
        // The low 32 bits in little-endian order: 0x00010045 is stored as 45 00 01 00.
        std::uint8_t seamDevice[4];
    };
    const Case cases[] = {
        {"a small handle", 0x00010045, {0x45, 0x00, 0x01, 0x00}},
        {"a handle with the top bit set",
         static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000123u)),
         {0x23, 0x01, 0x00, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint8_t reports[6] = {1, 2, 3, 4, 5, 6};
        // Measured to the start of the report bytes and not with sizeof(RAWINPUT), whose union
        // also has room for mouse and keyboard data. That gives 24 + 8 + 6 = 38 bytes in a 64-bit
        // build and 16 + 8 + 6 = 30 in a 32-bit one.
        const std::size_t nativeSize = offsetof(RAWINPUT, data.hid.bRawData) + sizeof(reports);
        std::vector<std::uint8_t> native(nativeSize);
        RAWINPUTHEADER header{};
        header.dwType = RIM_TYPEHID;
        header.dwSize = static_cast<DWORD>(nativeSize);
        header.hDevice = reinterpret_cast<HANDLE>(c.device);
        header.wParam = RIM_INPUTSINK;
        const DWORD hid[2] = {3, 2};  // two reports of three bytes
        std::memcpy(native.data(), &header, sizeof(header));
        std::memcpy(native.data() + offsetof(RAWINPUT, data), hid, sizeof(hid));
        std::memcpy(native.data() + offsetof(RAWINPUT, data.hid.bRawData), reports, sizeof(reports));

        // Four header fields of four bytes, two sizes of four and six report bytes make 30,
        // whichever build runs the test.
        const std::vector<std::uint8_t> expected = {
            0x02,
            0x00,
            0x00,
            0x00,  // RIM_TYPEHID
            0x1E,
            0x00,
            0x00,
            0x00,  // 30 bytes in all
            c.seamDevice[0],
            c.seamDevice[1],
            c.seamDevice[2],
            c.seamDevice[3],
            0x01,
            0x00,
            0x00,
            0x00,  // RIM_INPUTSINK
            0x03,
            0x00,
            0x00,
            0x00,
            0x02,
            0x00,
            0x00,
            0x00,
            1,
            2,
            3,
            4,
            5,
            6,
        };
        std::vector<std::uint8_t> seam(expected.size());
        EXPECT_EQ(os::win32::toSeamRawInput(native.data(), static_cast<std::uint32_t>(nativeSize), seam.data()),
                  expected.size());
        EXPECT_EQ(seam, expected);
        // In the buffer it was read into, as the 32-bit backend does.
        std::vector<std::uint8_t> inPlace = native;
        // Source and destination are the same memory. Where the native header is longer, the
        // fields move towards the front, so each has to be read before something is written over
        // it.
        EXPECT_EQ(os::win32::toSeamRawInput(inPlace.data(), static_cast<std::uint32_t>(nativeSize), inPlace.data()),
                  expected.size());
        // The buffer still has its native length; what lies behind the converted block is not part
        // of the result and is cut off before the comparison.
        inPlace.resize(expected.size());
        EXPECT_EQ(inPlace, expected);
    }
}

// Six bytes cannot hold even a header, though the first four read as RIM_TYPEHID. Length and
// content come back unchanged, with no field converted.
TEST(RawInputLayout, AShortBlockIsCopiedAsItIs) {
    const std::uint8_t partial[6] = {2, 0, 0, 0, 9, 9};
    std::uint8_t seam[6] = {};
    EXPECT_EQ(os::win32::toSeamRawInput(partial, sizeof(partial), seam), 6u);
    EXPECT_EQ(bytesOf(seam, sizeof(seam)), bytesOf(partial, sizeof(partial)));
}

TEST(RawInputLayout, RegistrationAndListEntriesKeepTheirFields) {
    // The target window has the top bit set, so the entry also goes through the sign extension:
    // 0xFFFFFFFF80000456 in a 64-bit build.
    const os::RawInputDevice ours{0x0D, 0x04, os::ridevInputSink, static_cast<os::WindowHandle>(0x80000456u)};
    const RAWINPUTDEVICE native = os::win32::toNativeDevice(ours);
    EXPECT_EQ(native.usUsagePage, 0x0D);
    EXPECT_EQ(native.usUsage, 0x04);
    EXPECT_EQ(native.dwFlags, static_cast<DWORD>(RIDEV_INPUTSINK));
    EXPECT_EQ(native.hwndTarget,
              reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000456u))));

    const RAWINPUTDEVICELIST entry{reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x2004D)), RIM_TYPEHID};
    const os::RawInputDeviceList listed = os::win32::fromNativeListEntry(entry);
    EXPECT_EQ(os::handleValue(listed.device), 0x2004Du);
    EXPECT_EQ(listed.type, os::rimTypeHid);
}

// ------------------------------------------------------------------ modules

TEST(Modules, TheCurrentModuleHoldsTheBackendsCode) {
    // Linked statically, the backend is part of this program.
    EXPECT_EQ(reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(os::currentModule())), GetModuleHandleW(nullptr));
    os::ModuleHandle module{};
    ASSERT_TRUE(os::getModuleHandleExW(os::getModuleHandleExFlagFromAddress,
                                       reinterpret_cast<const void*>(&os::currentModule), &module));
    EXPECT_EQ(module, os::currentModule());
    // Gives back the reference that the lookup by address added to the module's count.
    EXPECT_TRUE(os::freeLibrary(module));
    EXPECT_FALSE(os::dllShutdownInProgress());
}

// ---------------------------------------------- structures passed through

class Passthrough : public testing::Test {
protected:
    void SetUp() override {
        const os::WndClassEx description = classOf(L"QX_BACKEND_PLAIN", firstProc);
        ASSERT_NE(os::registerClassExW(&description), 0);
        // A popup has no caption or border here, so the window gets exactly the size asked for and
        // its client area starts at its own corner. The geometry test counts on both.
        window = os::createWindowExW(0, L"QX_BACKEND_PLAIN", L"", WS_POPUP, 10, 20, 110, 70, os::nullWindow, 0,
                                     os::currentModule(), nullptr);
        ASSERT_NE(window, os::nullWindow);
    }
    void TearDown() override {
        os::destroyWindow(window);
        os::unregisterClassW(L"QX_BACKEND_PLAIN", os::currentModule());
    }
    os::WindowHandle window{};
};

TEST_F(Passthrough, RawInputRegistrationIsTheSystemsOwn) {
    const os::RawInputDevice touchScreen{0x0D, 0x04, os::ridevInputSink, window};
    ASSERT_TRUE(os::registerRawInputDevices(&touchScreen, 1, sizeof(os::RawInputDevice)));

    UINT count = 0;
    // With no buffer the call returns zero and writes the number of entries to count; the second
    // call fills a vector of that length.
    ASSERT_EQ(GetRegisteredRawInputDevices(nullptr, &count, sizeof(RAWINPUTDEVICE)), 0u);
    std::vector<RAWINPUTDEVICE> registered(count);
    ASSERT_EQ(GetRegisteredRawInputDevices(registered.data(), &count, sizeof(RAWINPUTDEVICE)), count);
    // Searched by usage page and usage, because the process may have other registrations and their
    // order is not relied on.
    const auto entry = std::find_if(registered.begin(), registered.end(),
                                    [](const RAWINPUTDEVICE& d) { return d.usUsagePage == 0x0D && d.usUsage == 0x04; });
    ASSERT_NE(entry, registered.end());
    EXPECT_EQ(entry->dwFlags, static_cast<DWORD>(RIDEV_INPUTSINK));
    EXPECT_EQ(entry->hwndTarget, native(window));

    // A removal must name no target window; the system rejects it otherwise. It also ends the
    // registration before TearDown destroys the window it points to.
    const os::RawInputDevice removal{0x0D, 0x04, os::ridevRemove, os::nullWindow};
    EXPECT_TRUE(os::registerRawInputDevices(&removal, 1, sizeof(os::RawInputDevice)));
}

TEST_F(Passthrough, DeviceListEntriesAndTheirInformationAgree) {
    std::uint32_t count = 0;
    ASSERT_EQ(os::getRawInputDeviceList(nullptr, &count, sizeof(os::RawInputDeviceList)), 0u);
    std::vector<os::RawInputDeviceList> list(count);
    // A machine without raw-input devices is no failure; there is just nothing to compare.
    if (count == 0) return;
    ASSERT_EQ(os::getRawInputDeviceList(list.data(), &count, sizeof(os::RawInputDeviceList)), count);
    for (const os::RawInputDeviceList& entry : list) {
        SCOPED_TRACE(os::handleValue(entry.device));
        os::RidDeviceInfo info{};
        // The structure states its own size before the call, and the size argument separately
        // gives the room in the buffer.
        info.size = sizeof(info);
        std::uint32_t size = sizeof(info);
        EXPECT_EQ(os::getRawInputDeviceInfoA(entry.device, os::ridiDeviceInfo, &info, &size), sizeof(info));
        EXPECT_EQ(info.type, entry.type);
    }
}

TEST_F(Passthrough, MonitorAndDisplayModeDescribeTheSameScreen) {
    // The primary monitor's top left corner is the origin of screen coordinates, so this point
    // finds the primary one, which the flag and the system metrics below describe too.
    const os::MonitorHandle monitor = os::monitorFromPoint(os::Point{0, 0}, os::monitorDefaultToNearest);
    ASSERT_NE(monitor, os::nullMonitor);
    os::MonitorInfoEx info{};
    info.size = sizeof(info);
    ASSERT_TRUE(os::getMonitorInfoW(monitor, &info));
    EXPECT_EQ(info.flags & os::monitorInfoPrimary, os::monitorInfoPrimary);
    ASSERT_NE(info.device[0], L'\0');

    os::DevMode mode{};
    mode.size = sizeof(mode);
    ASSERT_TRUE(os::enumDisplaySettingsW(info.device, os::enumCurrentSettings, &mode));
    EXPECT_EQ(mode.pelsWidth, static_cast<std::uint32_t>(GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ(mode.pelsHeight, static_cast<std::uint32_t>(GetSystemMetrics(SM_CYSCREEN)));
    EXPECT_EQ(info.monitor.left, mode.position.x);
    EXPECT_EQ(info.monitor.top, mode.position.y);
    EXPECT_EQ(info.monitor.right, mode.position.x + static_cast<std::int32_t>(mode.pelsWidth));
    EXPECT_EQ(info.monitor.bottom, mode.position.y + static_cast<std::int32_t>(mode.pelsHeight));

    // The point lies far outside any screen. With this flag the answer is no monitor, where the
    // flag used above would give the nearest.
    EXPECT_EQ(os::monitorFromPoint(os::Point{100000, 100000}, os::monitorDefaultToNull), os::nullMonitor);
}

TEST_F(Passthrough, WindowGeometryInScreenCoordinates) {
    os::Rect rect{};
    ASSERT_TRUE(os::getWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    // Right and bottom are position plus size: 10 + 110 and 20 + 70.
    EXPECT_EQ(rect.right, 120);
    EXPECT_EQ(rect.bottom, 90);

    // The window's corner is at 10, 20 and it has no frame, so 15, 27 becomes 5, 7 in client
    // coordinates.
    os::Point point{15, 27};
    ASSERT_TRUE(os::screenToClient(window, &point));
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 7);

    struct Case {
        os::Point point;
        bool inside;
    };
    // Left and top edges belong to the rectangle, right and bottom do not: 119, 89 is the last
    // point inside, while x = 120 or y = 90 is already out.
    const Case cases[] = {{{10, 20}, true}, {{119, 89}, true}, {{120, 50}, false}, {{50, 90}, false}, {{9, 50}, false}};
    for (const Case& c : cases) EXPECT_EQ(os::ptInRect(&rect, c.point), c.inside) << c.point.x << "," << c.point.y;

    // A direct child of a top-level window, so its parent and its root are the same window and
    // both queries must name it.
    const os::WindowHandle child = os::createWindowExW(0, L"QX_BACKEND_PLAIN", L"", os::wsChild, 1, 1, 5, 5, window, 0,
                                                       os::currentModule(), nullptr);
    ASSERT_NE(child, os::nullWindow);
    EXPECT_EQ(os::getAncestor(child, os::gaRoot), window);
    EXPECT_EQ(os::getAncestor(child, os::gaParent), window);
    EXPECT_TRUE(os::destroyWindow(child));
}

}  // namespace
