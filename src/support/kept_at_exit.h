// An object that is destroyed when the library is unloaded but left as it is
// when the process exits.
#pragma once

#include "platform/os.h"

#include <new>
#include <utility>

// While the process exits, the system has already ended every other thread,
// perhaps in the middle of a registry or queue update, holding a lock or
// with a table half rebuilt. Walking such a table to free it could crash or
// hang the exiting application, and freeing is pointless since the system
// takes the memory back. The object therefore lives in storage of its own
// that is never released by the object's destruction, and its destructor
// (with those of all its members) runs only when the module is unloaded
// while the process goes on. Skipping a destructor is only sound for storage
// that stays valid, which is why the object is not a plain member or static:
// its bytes are left in place, and nothing reaches them once the process
// is gone.
template <typename T>
class TQXKeptAtExit {
public:
    template <typename... Arguments>
    explicit TQXKeptAtExit(Arguments&&... arguments) {
        new (storage) T(std::forward<Arguments>(arguments)...);
    }
    ~TQXKeptAtExit() {
        if (!os::dllShutdownInProgress()) {
            get().~T();
        }
    }
    TQXKeptAtExit(const TQXKeptAtExit&) = delete;
    TQXKeptAtExit& operator=(const TQXKeptAtExit&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage)); }
    T& operator*() { return get(); }
    T* operator->() { return &get(); }

private:
    alignas(T) unsigned char storage[sizeof(T)];
};
