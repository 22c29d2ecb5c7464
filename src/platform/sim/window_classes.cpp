// Window classes and stock objects of the simulated desktop.
#include "platform/sim/desktop.h"
#include "platform/sim/state.h"

#include <algorithm>

namespace os {

using namespace sim::detail;
using sim::Fault;

// Keeps the registry of window classes, keyed by the case-folded name together with the instance
// cut to 32 bits. createWindowExW finds its class under the same key and raises the record's
// window count, which destroyTreeLocked lowers again, and unregistering depends on that count. The
// registry is read and changed under the state's mutex; the stock objects are computed from their
// number and need no state.
std::uint16_t registerClassExW(const WndClassEx* windowClass) {
    if (windowClass == nullptr || windowClass->size != sizeof(WndClassEx) || windowClass->className == nullptr ||
        windowClass->className[0] == L'\0') {
        setLastError(errorInvalidParameter);
        return 0;
    }
    State& s = state();
    Lock lock(s.mutex);
    if (failNowLocked(s, Fault::registerClass)) {
        setLastError(errorNotEnoughMemory);
        return 0;
    }
    SysWString name(windowClass->className);
    auto key = std::make_pair(foldCase(name), static_cast<std::uint32_t>(windowClass->instance));
    if (s.classes.count(key) != 0) {
        setLastError(errorClassAlreadyExists);
        return 0;
    }
    ClassRecord record;
    record.name = name;
    record.instance = windowClass->instance;
    record.style = windowClass->style;
    record.proc = windowClass->windowProc;
    record.atom = s.nextAtom;
    // Reached only by a registration that succeeds, so a refused one uses up no atom. After 0xFFFF
    // comes 0xC000, since adding 1 would give 0, the failure result.
    s.nextAtom = s.nextAtom == 0xFFFF ? 0xC000 : static_cast<std::uint16_t>(s.nextAtom + 1);
    s.classes.emplace(key, record);
    return record.atom;
}

bool unregisterClassW(const wchar_t* className, ModuleHandle instance) {
    if (className == nullptr) {
        setLastError(errorInvalidParameter);
        return false;
    }
    State& s = state();
    Lock lock(s.mutex);
    auto it = s.classes.find({foldCase(className), static_cast<std::uint32_t>(instance)});
    if (it == s.classes.end()) {
        setLastError(errorClassDoesNotExist);
        return false;
    }
    // The record must outlive its windows: destroyTreeLocked looks it up again to count each one
    // down.
    if (it->second.windows > 0) {
        setLastError(errorClassHasWindows);
        return false;
    }
    s.classes.erase(it);
    return true;
}

GdiObject getStockObject(std::int32_t object) {
    // Stock objects 0 to 19, of which 9 does not exist.
    if (object < 0 || object > 19 || object == 9) return nullGdiObject;
    // Object 0 gives 0x01900010 and object 19 gives 0x01900023.
    return GdiObject{0x01900010u + static_cast<std::uint32_t>(object)};
}

}  // namespace os

namespace sim {

using namespace detail;

bool CQXDesktop::classIsRegistered(const std::wstring& className) const {
    State& s = state();
    Lock lock(s.mutex);
    SysWString key = foldCase(className);
    // Only the name half of the key is compared, so a class of whatever instance counts.
    return std::any_of(s.classes.begin(), s.classes.end(),
                       [&key](const auto& entry) { return entry.first.first == key; });
}

}  // namespace sim
