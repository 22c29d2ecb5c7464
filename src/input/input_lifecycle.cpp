#include "input/input_lifecycle.h"

#include "input/input_thread.h"

CQXInputLifecycle::CQXInputLifecycle(CQXClientTables& clients) noexcept : input(clients) {}

CQXInputLifecycle::~CQXInputLifecycle() {
    // At process exit the system has already ended every other thread (one
    // may have died holding the lock), so there is nothing to stop or wait for.
    if (os::dllShutdownInProgress()) {
        started = false;
        return;
    }
    // The input thread holds a reference to the module while it runs, so an
    // unload by FreeLibrary finds it either never started or already past its
    // last instruction of library code: it may still need the loader lock to
    // end, which this thread holds, so waiting for it here could never end.
    // When the input thread's own release was the last reference, the unload
    // even runs on the input thread itself.
    if (input.inputThreadLeaving.load() || (inputThread.isValid() && inputThread.id() == os::getCurrentThreadId())) {
        started = false;
        return;
    }
    // Without the module reference (the host library, a program linked with
    // the core) nothing stops a running thread but this.
    stop();
}

bool CQXInputLifecycle::start() {
    const CQXGuardLock lock(startStopGuard, os::infinite);
    if (started) {
        return true;
    }
    input.stopRequested.store(false);
    input.inputThreadLeaving.store(false);
    // The thread keeps the module mapped while it runs and drops the
    // reference as it exits, so an unload never has to wait for it under the
    // loader lock and the module never goes away under its feet.
    os::ModuleHandle module{};
    if (!os::getModuleHandleExW(os::getModuleHandleExFlagFromAddress, reinterpret_cast<const void*>(&inputThreadEntry),
                                &module)) {
        return false;
    }
    started = inputThread.start(&inputThreadEntry, &input);
    if (!started) {
        os::freeLibrary(module);
    }
    return started;
}

bool CQXInputLifecycle::stop() {
    const CQXGuardLock lock(startStopGuard, os::infinite);
    input.stopRequested.store(true);
    bool ended = false;
    for (;;) {
        const os::WindowHandle window = input.inputWindow.load();
        if (window == os::nullWindow) {
            // Not made yet, or gone: the thread sees stopRequested before it
            // would enter its loop, or it is ending already.
            ended = inputThread.wait(os::infinite);
            break;
        }
        if (os::postMessageW(window, QXM_STOPINPUT, 0, 0)) {
            ended = inputThread.wait(os::infinite);
            break;
        }
        // The post fails while the thread lives when its queue is full. The
        // loop reads every message of its queue and looks at stopRequested
        // after each, so the next one it takes ends it; the post is tried
        // again only in case it failed for another, passing reason.
        if (inputThread.wait(10)) {
            ended = true;
            break;
        }
    }
    started = false;
    return ended;
}
