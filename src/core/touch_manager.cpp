#include "core/touch_manager.h"

#include "support/kept_at_exit.h"

CQXTouchManager::CQXTouchManager()
    : inputWindow(os::nullWindow),
      started(false),
      deviceTable(),
      leftOutDevices(),
      inputThread(),
      guard(),
      touchClients(),
      touchNotifySet(),
      gestureClients(),
      gestureNotifySet(),
      grownTracks(),
      digitizerList(),
      droppedRecords(0),
      queueDrops(),
      goneWindows(),
      stopRequested(false),
      inputThreadLeaving(false),
      startStopGuard() {}

namespace {
// Built by the library's static initialisation at load, destroyed at an
// unload by FreeLibrary and left untouched when the process exits.
TQXKeptAtExit<CQXTouchManager> theManager;
}  // namespace

CQXTouchManager& touchManager() { return *theManager; }
