// The registry of the simulated desktop: a tree of keys under the predefined
// roots, with typed values kept in insertion order.
#include "platform/sim/desktop.h"
#include "platform/sim/state.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace sim::detail {
namespace {

// HKEY_CLASSES_ROOT to HKEY_CURRENT_USER_LOCAL_SETTINGS.
bool predefinedRoot(std::uint32_t key) { return key >= 0x80000000u && key <= 0x80000007u; }

// Splits at backslashes and drops empty parts, so leading, trailing and doubled separators do not
// matter: `\A\\B\` gives {A, B}, while an empty path or one of backslashes alone gives no parts.
// `path` must not be null; the seam functions below pass L"" in its place.
SysVector<SysWString> splitPath(const wchar_t* path) {
    SysVector<SysWString> parts;
    SysWString part;
    for (const wchar_t* c = path; *c != L'\0'; ++c) {
        if (*c == L'\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += *c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// ERROR_KEY_DELETED, kept distinct from errorInvalidHandle so that a caller can tell a key deleted
// under its handle from a handle that is not open.
constexpr std::int32_t errorKeyDeleted = 1018;

// The node of an open key or root, or null with the error for the handle.
RegistryNode* nodeOfLocked(State& s, os::RegistryKey key, std::int32_t& error) {
    auto value = static_cast<std::uint32_t>(key);
    // operator[] makes an empty root on first use, so a predefined root always resolves. `error`
    // is written only when null is returned.
    if (predefinedRoot(value)) return &s.registryRoots[value];
    auto it = s.openKeys.find(value);
    if (it == s.openKeys.end()) {
        error = static_cast<std::int32_t>(os::errorInvalidHandle);
        return nullptr;
    }
    // A handle stays open after its key was deleted, but the key is gone.
    if (it->second == nullptr) error = errorKeyDeleted;
    return it->second;
}

// Sets to null every open handle to `node` or to a key below it. It has to run before the nodes
// are erased: it walks their children, and openKeys holds plain pointers that would otherwise
// dangle.
void forgetOpenKeysLocked(State& s, const RegistryNode* node) {
    for (auto& entry : s.openKeys) {
        // The entry stays in the map with a null node, so later calls report errorKeyDeleted and
        // regCloseKey still accepts the handle.
        if (entry.second == node) entry.second = nullptr;
    }
    for (const auto& child : node->children) forgetOpenKeysLocked(s, child.second.get());
}

// Walks down one child per part and stops with null at the first missing one. No parts at all
// gives `node` itself, which is how an empty subkey comes to mean the same key.
RegistryNode* findPartsLocked(RegistryNode* node, const SysVector<SysWString>& parts) {
    for (const SysWString& part : parts) {
        auto it = node->children.find(foldCase(part));
        if (it == node->children.end()) return nullptr;
        node = it->second.get();
    }
    return node;
}

// The library is a 32-bit process on 64-bit Windows. WOW64 shows such a
// process HKLM\SOFTWARE from the 32-bit view, which Windows keeps as
// HKLM\SOFTWARE\WOW6432Node, unless the open asks for the 64-bit view with
// KEY_WOW64_64KEY. A path already inside WOW6432Node is not moved again, and
// a subkey of an open key stays in the view that key was opened in.
const wchar_t* const redirectedKey = L"SOFTWARE";
const wchar_t* const wow64Node = L"WOW6432Node";

// The parts to walk from `key` for a caller's path, with the redirection applied. From HKLM,
// `Software\Vendor` with access 0 becomes {Software, WOW6432Node, Vendor}; with keyWow64_64Key it
// stays {Software, Vendor}.
SysVector<SysWString> viewPath(os::RegistryKey key, const wchar_t* path, std::uint32_t access) {
    SysVector<SysWString> parts = splitPath(path);
    // With both view flags set, the 32-bit view wins.
    const bool sixtyFourBit = (access & os::keyWow64_64Key) != 0 && (access & os::keyWow64_32Key) == 0;
    // Only the predefined HKLM handle is compared here, so a path relative to an opened key passes
    // through unchanged.
    if (key != os::hkeyLocalMachine || sixtyFourBit || parts.empty() || !equalFolded(parts[0], redirectedKey)) {
        return parts;
    }
    if (parts.size() >= 2 && equalFolded(parts[1], wow64Node)) return parts;
    // begin() + 1 is valid because an empty `parts` has already returned above.
    parts.insert(parts.begin() + 1, SysWString(wow64Node));
    return parts;
}

// Like findPartsLocked, but makes each missing key on the way. The reference stays good while
// other keys are added, since every child is a separate allocation owned by its parent's map; it
// ends when the key is deleted.
RegistryNode& makePartsLocked(RegistryNode* node, const SysVector<SysWString>& parts) {
    for (const SysWString& part : parts) {
        auto& child = node->children[foldCase(part)];
        if (!child) {
            child = makeSystem<RegistryNode>();
            // The map key is case-folded, so the spelling that enumeration shows is kept here. It
            // is the one the key was first made with; a later path in another case finds this node
            // and leaves the name alone.
            child->name = part;
        }
        node = child.get();
    }
    return *node;
}

// Takes the path literally, without viewPath: a test that wants a value seen by a default open of
// `SOFTWARE\X` under HKLM has to name `SOFTWARE\WOW6432Node\X`. `root` must be a predefined root,
// because nodeOfLocked looks up any other value in openKeys.
RegistryNode& makePathLocked(State& s, os::RegistryKey root, const std::wstring& path) {
    return makePartsLocked(&s.registryRoots[static_cast<std::uint32_t>(root)], splitPath(path.c_str()));
}

std::int32_t win32Error(std::uint32_t code) { return static_cast<std::int32_t>(code); }

// A null name means the same as an empty one, the key's default value. The result points into
// node.values, so it is good only until that vector next changes.
RegistryValueRecord* findValueLocked(RegistryNode& node, const wchar_t* name) {
    const SysWString wanted(name != nullptr ? name : L"");
    auto it = std::find_if(node.values.begin(), node.values.end(),
                           [&wanted](const RegistryValueRecord& v) { return equalFolded(v.name, wanted); });
    return it == node.values.end() ? nullptr : &*it;
}

// Replaces the type and data of a value whose name matches without regard to case, or appends a
// new one. A replaced value also keeps the spelling of its first name. `data` may be null when
// `size` is 0.
void storeValueLocked(RegistryNode& node, const SysWString& name, std::uint32_t type, const std::uint8_t* data,
                      std::size_t size) {
    RegistryValueRecord* existing = findValueLocked(node, name.c_str());
    // A value written again keeps its place in the enumeration.
    if (existing != nullptr) {
        existing->type = type;
        existing->data.assign(data, data + size);
    } else {
        node.values.push_back({name, type, SysVector<std::uint8_t>(data, data + size)});
    }
}

}  // namespace
}  // namespace sim::detail

namespace os {

using namespace sim::detail;
using sim::Fault;

// The registry functions report through their results and leave the thread's
// last error alone.

std::int32_t regOpenKeyExW(RegistryKey key, const wchar_t* subKey, std::uint32_t, std::uint32_t access,
                           RegistryKey* result) {
    if (result == nullptr) return static_cast<std::int32_t>(errorInvalidParameter);
    State& s = state();
    Lock lock(s.mutex);
    *result = RegistryKey{};
    std::int32_t error = 0;
    RegistryNode* node = nodeOfLocked(s, key, error);
    if (node == nullptr) return error;
    // Asked only after the handle has resolved, so a call with a bad handle does not use up an
    // armed fault.
    if (failNowLocked(s, Fault::regOpenKey)) return static_cast<std::int32_t>(errorAccessDenied);
    // A null or empty subkey opens a new handle to the same key, except that
    // HKLM\SOFTWARE itself is redirected as well.
    node = findPartsLocked(node, viewPath(key, subKey != nullptr ? subKey : L"", access));
    if (node == nullptr) return static_cast<std::int32_t>(errorFileNotFound);
    // Each open gets a handle of its own, even for a key that is already open, and so needs its
    // own regCloseKey.
    std::uint32_t handle = newKernelValueLocked(s);
    s.openKeys[handle] = node;
    *result = RegistryKey{handle};
    return static_cast<std::int32_t>(errorSuccess);
}

// Any output pointer may be null and is then skipped.
std::int32_t regQueryInfoKeyW(RegistryKey key, std::uint32_t* subKeys, std::uint32_t* values,
                              std::uint32_t* maxValueNameLength) {
    State& s = state();
    Lock lock(s.mutex);
    std::int32_t error = 0;
    RegistryNode* node = nodeOfLocked(s, key, error);
    if (node == nullptr) return error;
    if (failNowLocked(s, Fault::regQueryInfoKey)) return static_cast<std::int32_t>(errorAccessDenied);
    if (subKeys != nullptr) *subKeys = static_cast<std::uint32_t>(node->children.size());
    if (values != nullptr) *values = static_cast<std::uint32_t>(node->values.size());
    if (maxValueNameLength != nullptr) {
        std::size_t longest = 0;
        // Lengths leave out the terminator, while regEnumValueW wants room for it: with names of 1
        // and 4 characters this gives 4, and the caller must pass a buffer of 5.
        for (const RegistryValueRecord& v : node->values) longest = std::max(longest, v.name.size());
        *maxValueNameLength = static_cast<std::uint32_t>(longest);
    }
    return static_cast<std::int32_t>(errorSuccess);
}

std::int32_t regEnumValueW(RegistryKey key, std::uint32_t index, wchar_t* name, std::uint32_t* nameLength,
                           std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataLength) {
    State& s = state();
    Lock lock(s.mutex);
    // Counted before any check, so calls that fail are included.
    ++s.regEnumValueCalls;
    std::int32_t error = 0;
    RegistryNode* node = nodeOfLocked(s, key, error);
    if (node == nullptr) return error;
    if (name == nullptr || nameLength == nullptr || (data != nullptr && dataLength == nullptr)) {
        return static_cast<std::int32_t>(errorInvalidParameter);
    }
    // This simulated failure leaves both lengths as they were, unlike a data buffer that is too
    // small, for which the needed size is written back.
    if (failNowLocked(s, Fault::regEnumValue)) return static_cast<std::int32_t>(errorMoreData);
    // The normal end of an enumeration: callers count `index` up from 0 until they get this.
    if (index >= node->values.size()) return static_cast<std::int32_t>(errorNoMoreItems);
    const RegistryValueRecord& v = node->values[index];
    // On entry the buffer's size in characters, terminator included.
    if (*nameLength <= v.name.size()) return static_cast<std::int32_t>(errorMoreData);
    const auto dataSize = static_cast<std::uint32_t>(v.data.size());
    // Tested before anything is copied, so the caller's name buffer and *nameLength are still
    // intact and the same index can be tried again with a larger data buffer.
    if (data != nullptr && *dataLength < dataSize) {
        *dataLength = dataSize;
        return static_cast<std::int32_t>(errorMoreData);
    }
    std::copy(v.name.begin(), v.name.end(), name);
    name[v.name.size()] = L'\0';
    *nameLength = static_cast<std::uint32_t>(v.name.size());
    if (type != nullptr) *type = v.type;
    if (data != nullptr && dataSize != 0) std::memcpy(data, v.data.data(), dataSize);
    // With null `data` this is a size query: the call succeeds and gives the size alone.
    if (dataLength != nullptr) *dataLength = dataSize;
    return static_cast<std::int32_t>(errorSuccess);
}

// Subkeys come in the order of their case-folded names, not in the order they were made. An index
// is only a position in that order, so adding or deleting a subkey between calls can shift the
// ones after it.
std::int32_t regEnumKeyExW(RegistryKey key, std::uint32_t index, wchar_t* name, std::uint32_t* nameLength) {
    State& s = state();
    Lock lock(s.mutex);
    std::int32_t error = 0;
    RegistryNode* node = nodeOfLocked(s, key, error);
    if (node == nullptr) return error;
    if (name == nullptr || nameLength == nullptr) return win32Error(errorInvalidParameter);
    if (index >= node->children.size()) return win32Error(errorNoMoreItems);
    auto it = node->children.begin();
    std::advance(it, index);
    const SysWString& childName = it->second->name;
    if (*nameLength <= childName.size()) return win32Error(errorMoreData);
    std::copy(childName.begin(), childName.end(), name);
    name[childName.size()] = L'\0';
    *nameLength = static_cast<std::uint32_t>(childName.size());
    return win32Error(errorSuccess);
}

// Looks the value up by name; null `data` with a `dataLength` asks for the size only.
std::int32_t regQueryValueExW(RegistryKey key, const wchar_t* valueName, std::uint32_t* type, std::uint8_t* data,
                              std::uint32_t* dataLength) {
    State& s = state();
    Lock lock(s.mutex);
    std::int32_t error = 0;
    RegistryNode* node = nodeOfLocked(s, key, error);
    if (node == nullptr) return error;
    if (data != nullptr && dataLength == nullptr) return win32Error(errorInvalidParameter);
    const RegistryValueRecord* v = findValueLocked(*node, valueName);
    if (v == nullptr) return win32Error(errorFileNotFound);
    const auto dataSize = static_cast<std::uint32_t>(v->data.size());
    // Set ahead of the size check, so the type is known even when the result is errorMoreData.
    // regEnumValueW, in contrast, sets it only on success.
    if (type != nullptr) *type = v->type;
    if (data != nullptr && *dataLength < dataSize) {
        *dataLength = dataSize;
        return win32Error(errorMoreData);
    }
    if (data != nullptr && dataSize != 0) std::memcpy(data, v->data.data(), dataSize);
    if (dataLength != nullptr) *dataLength = dataSize;
    return win32Error(errorSuccess);
}

// Opens the key if it exists and makes it, with any missing parents, if not; the result does not
// say which happened.
std::int32_t regCreateKeyExW(RegistryKey key, const wchar_t* subKey, std::uint32_t access, RegistryKey* result) {
    if (result == nullptr) return win32Error(errorInvalidParameter);
    State& s = state();
    Lock lock(s.mutex);
    *result = RegistryKey{};
    std::int32_t error = 0;
    RegistryNode* node = nodeOfLocked(s, key, error);
    if (node == nullptr) return error;
    // Fails before makePartsLocked runs, so a simulated failure leaves no half-made path behind.
    if (failNowLocked(s, Fault::regCreateKey)) return win32Error(errorAccessDenied);
    RegistryNode& made = makePartsLocked(node, viewPath(key, subKey != nullptr ? subKey : L"", access));
    std::uint32_t handle = newKernelValueLocked(s);
    s.openKeys[handle] = &made;
    *result = RegistryKey{handle};
    return win32Error(errorSuccess);
}

std::int32_t regSetValueExW(RegistryKey key, const wchar_t* valueName, std::uint32_t type, const std::uint8_t* data,
                            std::uint32_t dataLength) {
    State& s = state();
    Lock lock(s.mutex);
    std::int32_t error = 0;
    RegistryNode* node = nodeOfLocked(s, key, error);
    if (node == nullptr) return error;
    if (data == nullptr && dataLength != 0) return win32Error(errorInvalidParameter);
    if (failNowLocked(s, Fault::regSetValue)) return win32Error(errorAccessDenied);
    // The bytes are stored as given: no terminator is added to a string and the data is not
    // checked against `type`.
    storeValueLocked(*node, SysWString(valueName != nullptr ? valueName : L""), type, data, dataLength);
    return win32Error(errorSuccess);
}

// With a subkey, deletes that key and everything below it. Without one, empties `key` but keeps
// the key itself.
std::int32_t regDeleteTreeW(RegistryKey key, const wchar_t* subKey) {
    State& s = state();
    Lock lock(s.mutex);
    std::int32_t error = 0;
    RegistryNode* node = nodeOfLocked(s, key, error);
    if (node == nullptr) return error;
    if (subKey == nullptr || *subKey == L'\0') {
        // Starts at the children, not at `node`, because handles to the emptied key stay usable.
        for (const auto& child : node->children) forgetOpenKeysLocked(s, child.second.get());
        node->children.clear();
        node->values.clear();
        return win32Error(errorSuccess);
    }
    // Access 0 selects the 32-bit view, so deleting `SOFTWARE` under HKLM removes only
    // `SOFTWARE\WOW6432Node`.
    SysVector<SysWString> parts = viewPath(key, subKey, 0);
    // Reached by a subkey made of backslashes alone, which has characters but no parts.
    if (parts.empty()) return win32Error(errorFileNotFound);
    // A copy, since pop_back destroys the element that back() refers to.
    const SysWString last = parts.back();
    parts.pop_back();
    RegistryNode* parent = findPartsLocked(node, parts);
    if (parent == nullptr) return win32Error(errorFileNotFound);
    auto it = parent->children.find(foldCase(last));
    if (it == parent->children.end()) return win32Error(errorFileNotFound);
    forgetOpenKeysLocked(s, it->second.get());
    parent->children.erase(it);
    return win32Error(errorSuccess);
}

std::int32_t regCloseKey(RegistryKey key) {
    State& s = state();
    Lock lock(s.mutex);
    auto value = static_cast<std::uint32_t>(key);
    // Predefined roots are never in openKeys; closing one succeeds and changes nothing.
    if (predefinedRoot(value)) return static_cast<std::int32_t>(errorSuccess);
    // The entry of a deleted key is still present, with a null node, and closes with success. A
    // second close of the same handle finds nothing and fails.
    if (s.openKeys.erase(value) == 0) return static_cast<std::int32_t>(errorInvalidHandle);
    return static_cast<std::int32_t>(errorSuccess);
}

}  // namespace os

namespace sim {

using namespace detail;

// Makes the key and its missing parents first, so a test need not call createRegistryKey.
void CQXDesktop::setRegistryValue(os::RegistryKey root, const std::wstring& path, const std::wstring& name,
                                  std::uint32_t type, const std::vector<std::uint8_t>& data) {
    State& s = state();
    Lock lock(s.mutex);
    RegistryNode& node = makePathLocked(s, root, path);
    storeValueLocked(node, SysWString(name.begin(), name.end()), type, data.data(), data.size());
}

void CQXDesktop::setRegistryString(os::RegistryKey root, const std::wstring& path, const std::wstring& name,
                                   const std::wstring& value, std::uint32_t type) {
    // UTF-16LE with its terminator, as RegSetValueExW stores a string; a
    // REG_MULTI_SZ list also ends with an empty string.
    std::vector<std::uint8_t> data;
    // Appends one code unit, low byte first: L'A' becomes 41 00.
    auto unit = [&data](std::uint32_t u) {
        data.push_back(static_cast<std::uint8_t>(u & 0xFF));
        data.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
    };
    for (wchar_t c : value) unit(static_cast<std::uint32_t>(c));
    unit(0);
    // A list given as `a\0b` gets two zero units, one ending `b` and one ending the list. Given as
    // `a\0b\0` it already ends its last string, so the one zero above is enough. An empty list
    // becomes two zeros.
    if (type == os::regMultiSz && !(value.size() >= 1 && value.back() == L'\0')) unit(0);
    // setRegistryValue locks the mutex, which is not recursive, so this function must not hold it
    // here.
    setRegistryValue(root, path, name, type, data);
}

void CQXDesktop::createRegistryKey(os::RegistryKey root, const std::wstring& path) {
    State& s = state();
    Lock lock(s.mutex);
    makePathLocked(s, root, path);
}

// Deletes the key with its whole subtree, or does nothing if any part of the path is missing. The
// path is literal, with no move into WOW6432Node as in regDeleteTreeW.
void CQXDesktop::deleteRegistryKey(os::RegistryKey root, const std::wstring& path) {
    State& s = state();
    Lock lock(s.mutex);
    SysVector<SysWString> parts = splitPath(path.c_str());
    if (parts.empty()) return;
    RegistryNode* parent = &s.registryRoots[static_cast<std::uint32_t>(root)];
    // Stops one part short to end at the parent: for {A, B, C} it steps through A and B, and C is
    // then looked up in B.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = parent->children.find(foldCase(parts[i]));
        if (it == parent->children.end()) return;
        parent = it->second.get();
    }
    auto it = parent->children.find(foldCase(parts.back()));
    if (it == parent->children.end()) return;
    forgetOpenKeysLocked(s, it->second.get());
    parent->children.erase(it);
}

std::uint32_t CQXDesktop::regEnumValueCalls() const {
    State& s = state();
    Lock lock(s.mutex);
    return s.regEnumValueCalls;
}

// Counts handles, not keys: two opens of one key count twice, and a handle whose key was deleted
// counts until it is closed.
std::size_t CQXDesktop::openRegistryKeys() const {
    State& s = state();
    Lock lock(s.mutex);
    return s.openKeys.size();
}

}  // namespace sim
