// Writes the device table to the debugger output.
#pragma once

#include "core/touch_manager.h"

void reportDigitizers(const CQXTouchManager& manager);
