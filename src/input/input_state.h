// Everything the input thread works with: its own state (the devices and
// the routing scratch), the client tables it delivers to, and the signals it
// shares with the threads that start and stop it. The lifecycle holds one
// (input/input_lifecycle.h); the thread gets its address as its parameter,
// and the input window keeps it as its user data.
#pragma once

#include "clients/client_tables.h"
#include "devices/device_state.h"
#include "pipeline/report_pipeline.h"
#include "platform/os.h"
#include "routing/report_scratch.h"
#include "support/heap_buffer.h"

#include <atomic>
#include <vector>

struct InputState {
    explicit InputState(CQXClientTables& tables) noexcept : clients(tables) {}
    InputState(const InputState&) = delete;
    InputState& operator=(const InputState&) = delete;

    // Shared with the application's threads, through its operations only.
    CQXClientTables& clients;
    // The input thread's alone.
    DeviceState devices;
    ReportScratch scratch;
    // Reports kept back while a client held the lock, and the digitizer
    // list when it was kept back too; the timer that stands in for the
    // client's wake while either waits (input/input_thread.h).
    CQXCarriedPasses carried;
    std::vector<QXDigitizerInfo> owedDigitizers;
    bool digitizersOwed = false;
    bool owedTimerSet = false;
    // Whether anything was still owed when the input thread last went back
    // to its message loop: an idle input thread has published everything
    // only when this is false. For a harness that waits for the library to
    // settle while its clients' threads run on; the library never reads it.
    std::atomic<bool> owedWhenIdle{false};
    // What each WM_INPUT's block is read into; released as the thread ends.
    CQXReusedHeapBuffer readBuffer;

    // The hidden raw-input window; written by the input thread and read by
    // the thread that stops it, hence atomic.
    std::atomic<os::WindowHandle> inputWindow{os::nullWindow};
    // The stop asked for, and the only thing that ends the input thread's
    // message loop; the stop message posted with it merely wakes the loop.
    // Also seen before the loop is entered, as a stop asked for before the
    // input window exists cannot be posted.
    std::atomic<bool> stopRequested{false};
    // Set by the input thread as it leaves the library's code for good, in a
    // call that releases its module reference and never returns.
    std::atomic<bool> inputThreadLeaving{false};

    ReportDelivery delivery() noexcept { return ReportDelivery{clients, scratch, carried, inputWindow.load()}; }
};
