// Owners of kernel handles: any handle, a waitable one, and a thread.
#pragma once

#include "platform/os.h"

#include <cstdint>

class CQXHandle {
public:
    CQXHandle() = default;
    virtual ~CQXHandle();

    CQXHandle(const CQXHandle&) = delete;
    CQXHandle& operator=(const CQXHandle&) = delete;

    // Neither null nor INVALID_HANDLE_VALUE: there is something to close.
    bool isValid() const;
    void close();
    void attach(os::KernelHandle newHandle);
    os::KernelHandle get() const { return handle; }

protected:
    os::KernelHandle handle = os::invalidHandleValue;
};

class CQXSyncObjectHandle : public CQXHandle {
public:
    // True exactly when the object is signalled within timeout milliseconds.
    virtual bool wait(std::uint32_t timeout);
};

class CQXThread : public CQXSyncObjectHandle {
public:
    CQXThread() = default;

    // Closes the handle of an earlier thread without waiting for it, then
    // creates a thread that runs at once. False when none could be created.
    bool start(os::ThreadRoutine routine, void* parameter);
    std::uint32_t id() const { return threadId; }

private:
    std::uint32_t threadId = 0;
};
