// A library's state of the caller's own, for tests, benchmarks and fuzzers
// that run the input thread's operations on their own thread, and a view of
// the same parts of a whole manager.
#pragma once

#include "api/touch_manager.h"
#include "clients/client_tables.h"
#include "devices/digitizer_info.h"
#include "input/input_lifecycle.h"
#include "input/input_state.h"
#include "routing/report_scratch.h"

namespace scenario {

// The library's state as a test, a benchmark or a fuzzer drives it on its own thread, without an
// input thread: the client tables and the input thread's state, with the
// parts the tests look at most by name.
struct LibraryState {
    CQXClientTables clients;
    InputState input{clients};
    DeviceTable& deviceTable = input.devices.deviceTable;
    ReportScratch& scratch = input.scratch;
};

// The same parts of a whole manager, the library's own or a test's.
struct LibraryView {
    explicit LibraryView(CQXTouchManager& manager)
        : clients(manager.clients()),
          input(manager.input().state()),
          deviceTable(input.devices.deviceTable),
          scratch(input.scratch),
          lifecycle(manager.input()) {}
    CQXClientTables& clients;
    InputState& input;
    DeviceTable& deviceTable;
    ReportScratch& scratch;
    CQXInputLifecycle& lifecycle;
};

// The entries of the client tables, for a caller that reads or fills them on
// the only thread that uses the tables (no input thread runs). Where one
// runs, look inside publishReport instead, which holds the lock.
inline ClientEntries& entriesOf(CQXClientTables& clients) {
    return clients.publishReport([](ClientEntries& entries) -> ClientEntries& { return entries; });
}

}  // namespace scenario
