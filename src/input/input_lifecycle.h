// Starting and stopping the input thread of a manager.
#pragma once

#include "core/touch_manager.h"

// qxTouchInitialize and qxTouchDeinitialize on a given manager.
bool startInput(CQXTouchManager& manager);
bool stopInput(CQXTouchManager& manager);
