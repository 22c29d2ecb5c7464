/*
 * Closes, replaces and waits on kernel handles, and starts threads; close() leaves the invalid
 * value behind, so closing again, as the destructor does, releases nothing twice.
 */
#include "support/handle.h"

CQXHandle::~CQXHandle() { close(); }

bool CQXHandle::isValid() const { return handle != os::nullHandle && handle != os::invalidHandleValue; }

void CQXHandle::close() {
    if (isValid()) {
        os::closeHandle(handle);
        handle = os::invalidHandleValue;
    }
}

// Attaching the handle already held does nothing; closing it first would leave the owner with a
// dead one.
void CQXHandle::attach(os::KernelHandle newHandle) {
    if (newHandle != handle) {
        close();
        handle = newHandle;
    }
}

bool CQXSyncObjectHandle::wait(std::uint32_t timeout) {
    if (!isValid()) {
        return false;
    }
    return os::waitForSingleObject(handle, timeout) == os::waitObject0;
}

bool CQXThread::start(os::ThreadRoutine routine, void* parameter) {
    close();
    threadId = 0;
    if (routine == nullptr) {
        return false;
    }
    attach(os::createThread(nullptr, 0, routine, parameter, 0, &threadId));
    return isValid();
}
