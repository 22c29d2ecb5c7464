// Starting and stopping the input thread: the thread, whether it was
// started, the lock that puts starts and stops one after another, and the
// input state the thread works on.
#pragma once

#include "clients/client_tables.h"
#include "input/input_state.h"
#include "support/guard_lock.h"
#include "support/handle.h"

class CQXInputLifecycle {
public:
    explicit CQXInputLifecycle(CQXClientTables& clients) noexcept;
    // Stops the input thread as stop() does, except while the process exits
    // (the system has ended the thread already) or while the input thread
    // itself unloads the library.
    ~CQXInputLifecycle();

    CQXInputLifecycle(const CQXInputLifecycle&) = delete;
    CQXInputLifecycle& operator=(const CQXInputLifecycle&) = delete;

    // qxTouchInitialize and qxTouchDeinitialize.
    bool start();
    bool stop();

    // The state the input thread works on, for what runs the input thread's
    // operations on the calling thread instead (the tools' replay, tests);
    // never while the input thread runs.
    InputState& state() noexcept { return input; }
    // Whether the last start made a thread that no stop has ended since.
    bool isStarted() const noexcept { return started; }
    // The input thread, for whoever needs its id or must see it end.
    CQXThread& thread() noexcept { return inputThread; }

private:
    InputState input;
    CQXThread inputThread;
    bool started = false;
    // Held by start and stop for their whole work, so that calls from
    // several threads at once behave as the same calls one after another: it
    // protects started, inputThread and the start of the input thread's
    // life. Never held with the client tables' lock: a stop waits under it
    // for the input thread, which takes that lock in its teardown.
    CQXFastGuard startStopGuard;
};
