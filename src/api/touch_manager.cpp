#include "api/touch_manager.h"

#include "support/kept_at_exit.h"

namespace {
TQXKeptAtExit<CQXTouchManager> theManager;
}  // namespace

CQXTouchManager& touchManager() { return *theManager; }
