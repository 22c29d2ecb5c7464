// The library's one object: the client tables the application's threads
// reach, and the input thread's lifecycle, which holds the state only that
// thread works on. The exported functions take one or the other; nothing
// else takes the whole.
#pragma once

#include "clients/client_tables.h"
#include "input/input_lifecycle.h"

class CQXTouchManager {
public:
    CQXTouchManager() noexcept : input_(clients_) {}

    CQXTouchManager(const CQXTouchManager&) = delete;
    CQXTouchManager& operator=(const CQXTouchManager&) = delete;

    CQXClientTables& clients() noexcept { return clients_; }
    CQXInputLifecycle& input() noexcept { return input_; }

private:
    // Declared first, so that it outlives the input thread, which the
    // lifecycle's destructor stops and which delivers into it to the end.
    CQXClientTables clients_;
    CQXInputLifecycle input_;
};

// The library's one manager: built by the library's static initialisation
// at load, destroyed at an unload by FreeLibrary and left untouched when the
// process exits (support/kept_at_exit.h).
CQXTouchManager& touchManager();
