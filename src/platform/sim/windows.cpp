// Windows of the simulated desktop: creation and destruction, the window
// tree and z-order, window longs and ancestors.
#include "platform/sim/desktop.h"
#include "platform/sim/state.h"

#include <algorithm>

namespace sim::detail {
namespace {

// Keeps the simulated windows as records in one map by handle, with the z-order in separate handle
// lists: one for the top-level windows and one in each parent for its children. Both ways of
// creating a window end in insertWindowLocked, which gives out the handle and the place in the
// z-order. Destruction marks and collects the tree, sends WM_DESTROY without the lock, then
// removes the records children first. Functions ending in Locked expect the caller to hold the
// state's mutex, while window procedures are called with it released. The desktop window has no
// record and is handled apart.
constexpr std::uint32_t csGlobalClass = 0x4000;
constexpr std::int32_t cwUseDefault = static_cast<std::int32_t>(0x80000000u);
constexpr std::uint32_t wsPopup = 0x80000000u;
constexpr std::uint32_t wsClipSiblings = 0x04000000u;
constexpr std::uint32_t wsClipChildren = 0x02000000u;
constexpr std::uint32_t wsExTopmost = 0x00000008u;
// The desktop window has no record to read a style from, so getWindowLongW answers with this
// constant.
constexpr std::uint32_t desktopStyle = wsPopup | os::wsVisible | wsClipSiblings | wsClipChildren;
constexpr std::int32_t gwlpWndProc = -4;
constexpr std::int32_t gwlpHInstance = -6;
constexpr std::int32_t gwlpHwndParent = -8;
constexpr std::int32_t gwlId = -12;

// What WM_CREATE's lParam points to, in CREATESTRUCTW's order.
struct CreateStruct {
    void* createParams;
    os::ModuleHandle instance;
    std::uint32_t menu;
    os::WindowHandle parent;
    // Height comes before width and y before x, so the initializer in createWindowExW has to pass
    // them in that order too.
    std::int32_t cy;
    std::int32_t cx;
    std::int32_t y;
    std::int32_t x;
    std::uint32_t style;
    const wchar_t* name;
    const wchar_t* className;
    std::uint32_t exStyle;
};

bool isTopmost(const WindowRecord& w) { return (w.exStyle & wsExTopmost) != 0; }

// The list that holds the window's place in the z-order, topmost first. A child's parent must
// still have its record, or at() throws; creation checks the parent and destruction removes
// children before it.
SysVector<os::WindowHandle>& siblingsLocked(State& s, const WindowRecord& w) {
    if (isChild(w)) return s.windows.at(os::handleValue(w.parent)).children;
    return s.topLevel;
}

// A child shows only if it and each parent up to the top-level window have the visible style. The
// climb ends at the first window that is no child, so a hidden owner does not hide the windows it
// owns.
bool visibleLocked(State& s, const WindowRecord& w) {
    for (const WindowRecord* p = &w;;) {
        if ((p->style & os::wsVisible) == 0) return false;
        if (!isChild(*p)) return true;
        p = &s.windows.at(os::handleValue(p->parent));
    }
}

WindowRecord& insertWindowLocked(State& s, WindowRecord record) {
    record.handle = os::WindowHandle{s.nextWindowValue};
    s.nextWindowValue += 2;
    // Folded once here, so that windowsOfClass and the class lookup in destroyTreeLocked can
    // compare it directly.
    record.classKey = foldCase(record.className);
    record.serial = ++s.windowSerial;
    // Read out before the record is moved into the map.
    auto handle = os::handleValue(record.handle);
    WindowRecord& w = s.windows.emplace(handle, std::move(record)).first->second;
    auto& siblings = siblingsLocked(s, w);
    if (isChild(w)) {
        // Below its older siblings, so that controls keep their creation
        // order from the top (measured under Wine).
        siblings.push_back(w.handle);
    } else {
        // On top of the windows of its kind: a topmost window above all, any
        // other one right below the topmost windows.
        auto place = siblings.begin();
        // With topmost windows T1 and T2 above an ordinary window A, a new ordinary window goes
        // between T2 and A, and a new topmost one goes before T1.
        if (!isTopmost(w)) {
            while (place != siblings.end() && isTopmost(s.windows.at(os::handleValue(*place)))) ++place;
        }
        siblings.insert(place, w.handle);
    }
    return w;
}

// Removes a window with its children and owned windows, children first; no
// procedure is called.
void destroyTreeLocked(State& s, os::WindowHandle handle) {
    WindowRecord* w = findWindowLocked(s, handle);
    if (w == nullptr) return;
    // A copy, because each child removed below erases itself from the parent's own list.
    SysVector<os::WindowHandle> dependents = w->children;
    // An owner keeps no list of what it owns, so the whole map is searched. The handles are
    // gathered first, as the recursion erases from the map being walked here.
    for (const auto& entry : s.windows) {
        if (entry.second.owner == handle) dependents.push_back(entry.second.handle);
    }
    for (os::WindowHandle d : dependents) destroyTreeLocked(s, d);
    // The recursion has erased records since the first lookup, so the window is looked up afresh.
    w = findWindowLocked(s, handle);
    if (w == nullptr) return;
    auto& siblings = siblingsLocked(s, *w);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
    // createWindowExW sets hasClass and counts the window in its class; a window made through
    // CQXDesktop::createWindow was not counted and must not lower the count.
    if (w->hasClass) {
        auto c = s.classes.find({w->classKey, static_cast<std::uint32_t>(w->instance)});
        if (c != s.classes.end() && c->second.windows > 0) --c->second.windows;
    }
    auto q = s.queues.find(w->thread);
    if (q != s.queues.end()) {
        // Messages still waiting for the window go with it, from all three lists of its thread's
        // queue. A message with raw input also has a block in rawBlocks, which is released here
        // because the message holding its key is about to disappear.
        for (auto* list : {&q->second.posted, &q->second.input, &q->second.sent}) {
            for (auto it = list->begin(); it != list->end();) {
                if (it->message.window == handle) {
                    if (it->rawInput != 0) s.rawBlocks.erase(it->rawInput);
                    it = list->erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    // Timers are kept under the window's handle in a map of their own, so erasing the window would
    // not remove them.
    forgetTimersLocked(s, handle);
    s.windows.erase(os::handleValue(handle));
}

// Lists the window before its children and owned windows, the order in which WM_DESTROY is sent.
// For a window A with child B and owned window O it gives A, B, O, whereas destroyTreeLocked
// removes B, O, A. The destroying mark keeps a window from being listed twice and makes a nested
// destroyWindow on it fail.
void collectForDestroyLocked(State& s, os::WindowHandle handle, SysVector<os::WindowHandle>& out) {
    WindowRecord* w = findWindowLocked(s, handle);
    if (w == nullptr || w->destroying) return;
    w->destroying = true;
    out.push_back(handle);
    SysVector<os::WindowHandle> dependents = w->children;
    for (const auto& entry : s.windows) {
        if (entry.second.owner == handle) dependents.push_back(entry.second.handle);
    }
    for (os::WindowHandle d : dependents) collectForDestroyLocked(s, d, out);
}

}  // namespace

// The pointer leads into the map itself, so it must not be used once the lock is released or the
// window erased.
WindowRecord* findWindowLocked(State& s, os::WindowHandle window) {
    auto it = s.windows.find(os::handleValue(window));
    return it == s.windows.end() ? nullptr : &it->second;
}

// Removes the thread's windows without calling their procedures. Handles are gathered before
// anything is erased; one that already went with an earlier tree is simply not found. Children and
// owned windows go too, even those of other threads.
void destroyWindowsOfThreadLocked(State& s, std::uint32_t thread) {
    SysVector<os::WindowHandle> owned;
    for (const auto& entry : s.windows) {
        if (entry.second.thread == thread) owned.push_back(entry.second.handle);
    }
    for (os::WindowHandle w : owned) destroyTreeLocked(s, w);
}

}  // namespace sim::detail

namespace os {

using namespace sim::detail;
using sim::desktopWindow;
using sim::Fault;
using sim::Service;

WindowHandle createWindowExW(std::uint32_t exStyle, const wchar_t* className, const wchar_t* windowName,
                             std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height, WindowHandle parent, std::uint32_t menu, ModuleHandle instance,
                             void* parameter) {
    if (className == nullptr) {
        setLastError(errorInvalidParameter);
        return nullWindow;
    }
    State& s = state();
    WindowHandle handle;
    WindowProc proc;
    {
        Lock lock(s.mutex);
        if (failNowLocked(s, Fault::createWindow)) {
            setLastError(errorNotEnoughQuota);
            return nullWindow;
        }
        // An application-local class of this instance first, then a global one.
        SysWString key = foldCase(className);
        auto c = s.classes.find({key, static_cast<std::uint32_t>(instance)});
        if (c == s.classes.end()) {
            c = std::find_if(s.classes.begin(), s.classes.end(), [&key](const auto& entry) {
                return entry.first.first == key && (entry.second.style & csGlobalClass) != 0;
            });
        }
        if (c == s.classes.end()) {
            setLastError(errorCannotFindWndClass);
            return nullWindow;
        }
        // Only a child can have the desktop as its parent; for other windows it means no owner.
        if (parent == desktopWindow && (style & wsChild) == 0) parent = nullWindow;
        if (parent != nullWindow && findWindowLocked(s, parent) == nullptr) {
            setLastError(errorInvalidWindowHandle);
            return nullWindow;
        }
        // A child without a parent would leave siblingsLocked no list to put it in.
        if ((style & wsChild) != 0 && parent == nullWindow) {
            setLastError(errorTlwWithWsChild);
            return nullWindow;
        }
        // The default marker in x discards y as well, and in width it discards height; no default
        // place or size is worked out.
        if (x == cwUseDefault) x = y = 0;
        if (width == cwUseDefault) width = height = 0;
        width = std::max(width, 0);
        height = std::max(height, 0);
        // What the system adds of its own: a top-level window always clips
        // its siblings, and an overlapped one (neither popup nor child) always
        // has a caption.
        if ((style & wsChild) == 0) style |= wsClipSiblings;
        if ((style & (wsChild | wsPopup)) == 0) style |= wsCaption;

        WindowRecord record;
        record.className = c->second.name;
        record.hasClass = true;
        // The instance of the class found, not the caller's: a global class may belong to another
        // instance, and destroyTreeLocked needs the class's own key to lower its count.
        record.instance = c->second.instance;
        record.proc = c->second.proc;
        record.title = windowName != nullptr ? windowName : L"";
        record.style = style;
        record.exStyle = exStyle;
        record.rect = {x, y, longSum(x, width), longSum(y, height)};
        // Must follow the style additions above, since the caption moves the client area. An
        // overlapped window of style 0, 200 by 100, gains the caption: the edge is 3, the top 3 +
        // 23 = 26, and the client area {3, 26, 197, 97}.
        record.client = clientAreaOf(style, exStyle, width, height);
        if ((style & wsChild) != 0) {
            record.parent = parent;
            const WindowRecord* p = findWindowLocked(s, parent);
            // A child takes over its parent's mirrored layout unless the parent forbids inheriting
            // it. Owned windows do not inherit it.
            if (p != nullptr && mirrored(*p) && (p->exStyle & wsExNoInheritLayout) == 0) {
                record.exStyle |= wsExLayoutRtl;
            }
        } else {
            record.owner = parent;
        }
        record.id = menu;
        record.thread = getCurrentThreadId();
        threadRecordLocked(s, record.thread);
        ++c->second.windows;
        WindowRecord& w = insertWindowLocked(s, std::move(record));
        // Handle and procedure are copied out because the record must not be touched after the
        // lock is released.
        handle = w.handle;
        proc = w.proc;
    }
    // Position, size, parent and style go out as adjusted above. The struct and the caller's name
    // pointers are lent for the length of the WM_CREATE call only.
    CreateStruct create{parameter, instance, menu, parent, height, width, y, x, style, windowName, className, exStyle};
    // The window is already in the tree and the lock is free, so the procedure can use its handle
    // and call these functions. A result of -1 cancels the creation: the window goes through
    // destroyWindow, WM_DESTROY included.
    if (proc != nullptr && proc(handle, wmCreate, 0, reinterpret_cast<LParam>(&create)) == -1) {
        destroyWindow(handle);
        return nullWindow;
    }
    return handle;
}

bool destroyWindow(WindowHandle window) {
    State& s = state();
    SysVector<WindowHandle> doomed;
    // Runs parallel to doomed, with a null entry where no call is made. The procedures are read
    // before the first WM_DESTROY, so one replaced by a handler meanwhile is not picked up.
    SysVector<WindowProc> procs;
    {
        Lock lock(s.mutex);
        if (window == desktopWindow) {
            setLastError(errorAccessDenied);
            return false;
        }
        WindowRecord* w = findWindowLocked(s, window);
        if (w == nullptr || w->destroying) {
            setLastError(errorInvalidWindowHandle);
            return false;
        }
        std::uint32_t me = getCurrentThreadId();
        // A window whose thread is 0 can be destroyed from any thread; otherwise only the thread
        // that created it may do so.
        if (w->thread != 0 && w->thread != me) {
            setLastError(errorAccessDenied);
            return false;
        }
        collectForDestroyLocked(s, window, doomed);
        for (WindowHandle d : doomed) {
            const WindowRecord& r = s.windows.at(handleValue(d));
            // Windows of other threads get their WM_DESTROY on their own thread,
            // which the simulation does not run; they are removed all the same.
            procs.push_back(r.thread == me ? r.proc : nullptr);
        }
    }
    // WM_DESTROY goes to the window first and then to its children, while
    // they all still exist.
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        if (procs[i] != nullptr) procs[i](doomed[i], wmDestroy, 0, 0);
    }
    Lock lock(s.mutex);
    // Walks the tree as it is now, not the doomed list, so a child that a handler added to the
    // window meanwhile is removed as well, without a WM_DESTROY.
    destroyTreeLocked(s, window);
    s.changed.notify_all();
    return true;
}

// A window being destroyed still counts until its record is erased, so handlers of WM_DESTROY see
// it as existing.
bool isWindow(WindowHandle window) {
    if (window == desktopWindow) return true;
    State& s = state();
    Lock lock(s.mutex);
    return findWindowLocked(s, window) != nullptr;
}

// Returns the value replaced. A 0 may be that value or a failure, and success leaves the last
// error as it was.
LongPtr setWindowLongW(WindowHandle window, std::int32_t index, LongPtr value) {
    if (window == desktopWindow) {
        setLastError(errorAccessDenied);
        return 0;
    }
    State& s = state();
    Lock lock(s.mutex);
    WindowRecord* w = findWindowLocked(s, window);
    if (w == nullptr) {
        setLastError(errorInvalidWindowHandle);
        return 0;
    }
    LongPtr previous;
    switch (index) {
        case gwlUserData:
            previous = w->userData;
            w->userData = value;
            return previous;
        case gwlStyle:
            // Goes through the signed 32-bit type so that the result matches getWindowLongW: style
            // 0x90000000 comes back as -1879048192.
            previous = static_cast<LongPtr>(static_cast<std::int32_t>(w->style));
            w->style = static_cast<std::uint32_t>(value);
            return previous;
        case gwlExStyle:
            previous = static_cast<LongPtr>(static_cast<std::int32_t>(w->exStyle));
            // The geometry functions read this word at each call, so a change of the mirroring bit
            // takes effect at once. The z-order list is not rearranged for a changed topmost bit.
            w->exStyle = static_cast<std::uint32_t>(value);
            return previous;
        case gwlId:
            previous = static_cast<LongPtr>(w->id);
            w->id = static_cast<std::uint32_t>(value);
            return previous;
        case gwlpWndProc:
            previous = reinterpret_cast<LongPtr>(w->proc);
            w->proc = reinterpret_cast<WindowProc>(value);
            return previous;
        // The instance and the parent can be read by getWindowLongW but not set, so their indexes
        // end here too.
        default: setLastError(errorInvalidIndex); return 0;
    }
}

LongPtr getWindowLongW(WindowHandle window, std::int32_t index) {
    countCall(Service::getWindowLongW);
    if (window == desktopWindow) {
        // For the desktop window, indexes other than the style give 0 without setting an error.
        if (index == gwlStyle) return static_cast<LongPtr>(static_cast<std::int32_t>(desktopStyle));
        return 0;
    }
    State& s = state();
    Lock lock(s.mutex);
    WindowRecord* w = findWindowLocked(s, window);
    if (w == nullptr) {
        setLastError(errorInvalidWindowHandle);
        return 0;
    }
    switch (index) {
        case gwlUserData: return w->userData;
        // The style words are 32-bit LONGs, sign-extended as Windows hands them out.
        case gwlStyle: return static_cast<LongPtr>(static_cast<std::int32_t>(w->style));
        case gwlExStyle: return static_cast<LongPtr>(static_cast<std::int32_t>(w->exStyle));
        case gwlId: return static_cast<LongPtr>(w->id);
        case gwlpWndProc: return reinterpret_cast<LongPtr>(w->proc);
        case gwlpHInstance: return static_cast<LongPtr>(static_cast<std::uint32_t>(w->instance));
        // One index serves both relations: a child reports its parent, any other window its owner.
        case gwlpHwndParent: return static_cast<LongPtr>(handleValue(isChild(*w) ? w->parent : w->owner));
        default: setLastError(errorInvalidIndex); return 0;
    }
}

WindowHandle getAncestor(WindowHandle window, std::uint32_t flags) {
    countCall(Service::getAncestor);
    // The desktop window has no ancestors, not even itself as its root (Wine).
    if (window == desktopWindow) return nullWindow;
    State& s = state();
    Lock lock(s.mutex);
    const WindowRecord* w = findWindowLocked(s, window);
    if (w == nullptr) {
        setLastError(errorInvalidWindowHandle);
        return nullWindow;
    }
    switch (flags) {
        // A top-level window's parent is the desktop, even when it has an owner.
        case gaParent: return isChild(*w) ? w->parent : desktopWindow;
        // Climbs from child to parent until a window that is no child; a top-level window is its
        // own root.
        case gaRoot:
            while (isChild(*w)) w = &s.windows.at(handleValue(w->parent));
            return w->handle;
        default: setLastError(errorInvalidParameter); return nullWindow;
    }
}

}  // namespace os

namespace sim {

using namespace detail;

// Places a window directly, for a caller outside the simulated API: no class has to be registered,
// no procedure is set or called, and the style is taken as given. A bad parent gives the null
// window without setting the last error.
os::WindowHandle CQXDesktop::createWindow(const WindowSpec& spec) {
    State& s = state();
    Lock lock(s.mutex);
    bool child = (spec.style & os::wsChild) != 0;
    if (spec.parent != os::nullWindow && findWindowLocked(s, spec.parent) == nullptr) return os::nullWindow;
    if (child && spec.parent == os::nullWindow) return os::nullWindow;
    WindowRecord record;
    record.className.assign(spec.className.begin(), spec.className.end());
    record.title.assign(spec.title.begin(), spec.title.end());
    record.style = spec.style;
    record.exStyle = spec.exStyle;
    record.rect = spec.rect;
    // An empty client rectangle stands for a window without a frame. The client area is relative
    // to the window's corner, so a rect of {10, 20, 110, 70} gives {0, 0, 100, 50}.
    record.client = emptyRect(spec.client) ? os::Rect{0, 0, longDifference(spec.rect.right, spec.rect.left),
                                                      longDifference(spec.rect.bottom, spec.rect.top)}
                                           : spec.client;
    if (child) {
        record.parent = spec.parent;
    } else {
        record.owner = spec.parent;
    }
    return insertWindowLocked(s, std::move(record)).handle;
}

std::vector<os::WindowHandle> CQXDesktop::windowsOfClass(const std::wstring& className) const {
    State& s = state();
    Lock lock(s.mutex);
    SysWString key = foldCase(className);
    std::vector<const WindowRecord*> found;
    for (const auto& entry : s.windows) {
        if (entry.second.classKey == key) found.push_back(&entry.second);
    }
    // The serial rises with each insertion, so the handles come out in order of creation, whatever
    // the z-order.
    std::sort(found.begin(), found.end(),
              [](const WindowRecord* a, const WindowRecord* b) { return a->serial < b->serial; });
    std::vector<os::WindowHandle> handles;
    for (const WindowRecord* w : found) handles.push_back(w->handle);
    return handles;
}

// An unknown handle counts as not visible.
bool CQXDesktop::windowIsVisible(os::WindowHandle window) const {
    State& s = state();
    Lock lock(s.mutex);
    WindowRecord* w = findWindowLocked(s, window);
    return w != nullptr && visibleLocked(s, *w);
}

}  // namespace sim
