// All of the library's state: the one manager object. Every subsystem's
// operations take it; it holds their data types, so this header includes
// theirs and never the other way round.
#pragma once

#include "devices/configuration_state.h"
#include "devices/digitizer_info.h"
#include "platform/os.h"
#include "qxtouch.h"
#include "routing/gesture_client.h"
#include "routing/gone_windows.h"
#include "routing/queue_drops.h"
#include "routing/touch_client.h"
#include "routing/window_rects.h"
#include "support/flat_set.h"
#include "support/guard_lock.h"
#include "support/handle.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

class CQXTouchManager {
public:
    CQXTouchManager();
    // Stops the input thread as qxTouchDeinitialize does, except while the
    // process exits (the system has ended the thread already). The library's
    // own manager is not destroyed at all then (support/kept_at_exit.h).
    // Defined with the input thread's start and stop
    // (input/input_lifecycle.cpp), which it uses.
    ~CQXTouchManager();

    CQXTouchManager(const CQXTouchManager&) = delete;
    CQXTouchManager& operator=(const CQXTouchManager&) = delete;

    // The hidden raw-input window; written by the input thread and read by
    // the controlling thread without the lock, hence atomic.
    std::atomic<os::WindowHandle> inputWindow;
    bool started;
    DeviceTable deviceTable;  // input thread only
    // The devices that the last enumeration that read the device list
    // listed and found to be no touch screens: their reports are dropped
    // without another look until a device arrives or that one goes. One
    // whose information could not be read is not among them. Input thread
    // only.
    TQXFlatSet<os::DeviceHandle> leftOutDevices;
    // The library's own configuration in force; input thread only.
    CQXConfigurationState configuration;
    CQXThread inputThread;
    CQXFastGuard guard;  // protects touchClients and gestureClients
    std::map<os::WindowHandle, TouchClient> touchClients;
    TQXFlatSet<os::WindowHandle> touchNotifySet;  // input thread only
    std::map<os::WindowHandle, GestureClient> gestureClients;
    TQXFlatSet<os::WindowHandle> gestureNotifySet;  // input thread only
    GrownTracks grownTracks;                        // input thread only
    // What qxTouchGetDigitizers answers: the device table as the input
    // thread last published it (devices/digitizer_list.h), one entry per
    // digitizer in the table's order. Under guard: the table itself is the
    // input thread's alone.
    std::vector<QXDigitizerInfo> digitizerList;
    // The rectangles read for the report in hand; input thread only.
    CQXWindowRects windowRects;
    // Touch records, gesture samples and gesture events of the report in
    // hand that could not be stored for lack of memory; input thread only.
    std::uint32_t droppedRecords;
    // Records refused by full queues, per window; input thread only.
    CQXQueueDrops queueDrops;
    // Windows found destroyed while still registered; input thread only.
    GoneWindows goneWindows;

    // The stop asked for by stopInput, and the only thing that ends the
    // input thread's message loop; the stop message posted with it merely
    // wakes the loop. Also seen before the loop is entered, as a stop asked
    // for before the input window exists cannot be posted.
    std::atomic<bool> stopRequested;
    // Set by the input thread as it leaves the library's code for good, in a
    // call that releases its module reference and never returns.
    std::atomic<bool> inputThreadLeaving;
    // Held by startInput and stopInput for their whole work, so that calls
    // from several threads at once behave as the same calls one after
    // another: it protects started, inputThread and the start of the input
    // thread's life. A lock of its own, never held with guard: a stop waits
    // under it for the input thread, which takes guard in its teardown.
    CQXFastGuard startStopGuard;
};

// The library's one manager.
CQXTouchManager& touchManager();
