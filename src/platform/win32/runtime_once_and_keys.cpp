// One-time initialisation and thread keys for the static C++ runtime of a
// DLL, on the system's own services instead of the static winpthread's.
//
// libgcc's unwinder calls pthread_once when the DLL's frames are registered
// at load, and its emulated thread-locals (libstdc++ keeps each thread's
// exception state in one) call pthread_once, pthread_key_create,
// pthread_getspecific and pthread_setspecific on every throw and catch.
// winpthread's versions of these need its record of the calling thread; for
// a thread it did not create it makes one on first use, holding a duplicate
// of the thread's handle and an event, and frees it only when that thread
// ends while the DLL is still loaded. The thread that loads and frees a DLL
// usually lives on, so every load/free cycle left a thread handle, an event
// and a TLS slot behind. Defined here, these four and pthread_once are linked
// instead of winpthread's thread.o, which then stays out of the DLL (the
// mutexes the runtime also uses live in a file of their own and keep no
// thread record). Anything that pulls thread.o back in fails the link with
// multiple definitions of these functions.
//
// Linked into DLLs only: a program's threads end with the process.
#include <cerrno>
#include <pthread.h>
#include <windows.h>

namespace {

// The runtime's once flags are plain pthread_once_t (a long, 0 until done)
// initialised by the compiler. The system's once object is a pointer, which
// a long holds on 32-bit Windows only, so the flag keeps its own three
// states: not run, running, done. A thread that finds it running yields
// until the one running it is done; the runtime's routines are a few
// instructions long.
static_assert(sizeof(pthread_once_t) == sizeof(LONG), "a pthread_once_t is a LONG");

constexpr LONG onceNotRun = 0;
constexpr LONG onceRunning = 1;
constexpr LONG onceDone = 2;

// A key is a fiber-local slot: the system calls the slot's callback with a
// thread's value when the thread ends, and with every thread's value when
// the slot is freed, as the DLL unloads. The callback is __stdcall and told
// only the value, so each key has a trampoline of its own that finds the
// key's destructor. The runtime makes one key; a few more are allowed.
constexpr unsigned keySlots = 4;

struct Key {
    DWORD index = FLS_OUT_OF_INDEXES;
    void (*destructor)(void*) = nullptr;
};

Key keys[keySlots];
LONG keysMade = 0;

template <unsigned slot>
void WINAPI destroyValue(PVOID value) {
    if (value != nullptr && keys[slot].destructor != nullptr) keys[slot].destructor(value);
}

constexpr PFLS_CALLBACK_FUNCTION destroyValueOf[keySlots] = {destroyValue<0>, destroyValue<1>, destroyValue<2>,
                                                             destroyValue<3>};

bool validKey(pthread_key_t key) { return key < keySlots && keys[key].index != FLS_OUT_OF_INDEXES; }

// Frees the keys once the DLL's static destructors, which may still throw
// and catch, have run: constructed before any other static object of the
// DLL, it is destroyed after all of them. Freeing a slot runs the
// destructor of every thread's value, so the threads that threw while the
// DLL was loaded and live on keep nothing of it either.
struct KeysRelease {
    ~KeysRelease() {
        for (Key& key : keys) {
            if (key.index == FLS_OUT_OF_INDEXES) continue;
            FlsFree(key.index);
            key.index = FLS_OUT_OF_INDEXES;
        }
    }
};

__attribute__((init_priority(101))) KeysRelease keysRelease;

}  // namespace

extern "C" {

// The routines the runtime passes here do not throw.
int pthread_once(pthread_once_t* once, void (*routine)(void)) {
    if (once == nullptr || routine == nullptr) return EINVAL;
    auto* const state = reinterpret_cast<volatile LONG*>(once);
    if (InterlockedCompareExchange(state, onceDone, onceDone) == onceDone) return 0;
    if (InterlockedCompareExchange(state, onceRunning, onceNotRun) == onceNotRun) {
        routine();
        InterlockedExchange(state, onceDone);
        return 0;
    }
    while (InterlockedCompareExchange(state, onceDone, onceDone) != onceDone) Sleep(1);
    return 0;
}

int pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
    if (key == nullptr) return EINVAL;
    const LONG slot = InterlockedIncrement(&keysMade) - 1;
    if (slot >= static_cast<LONG>(keySlots)) return EAGAIN;
    const auto index = static_cast<unsigned>(slot);
    keys[index].destructor = destructor;
    const DWORD fls = FlsAlloc(destroyValueOf[index]);
    if (fls == FLS_OUT_OF_INDEXES) return EAGAIN;
    keys[index].index = fls;
    *key = index;
    return 0;
}

// The unwinder asks for its thread state in the middle of a throw or a
// catch; the caller's last error must come through that unchanged.
void* pthread_getspecific(pthread_key_t key) {
    if (!validKey(key)) return nullptr;
    const DWORD error = GetLastError();
    void* const value = FlsGetValue(keys[key].index);
    SetLastError(error);
    return value;
}

int pthread_setspecific(pthread_key_t key, const void* value) {
    if (!validKey(key)) return EINVAL;
    const DWORD error = GetLastError();
    const BOOL stored = FlsSetValue(keys[key].index, const_cast<void*>(value));
    SetLastError(error);
    return stored ? 0 : ENOMEM;
}

}  // extern "C"
