// Writes the device table to the debugger output.
#pragma once

#include "api/touch_manager.h"

void reportDigitizers(const CQXTouchManager& manager);
