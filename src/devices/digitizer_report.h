// Writes the device table to the debugger output.
#pragma once

#include "api/touch_manager.h"

#include <string>

void reportDigitizers(const CQXTouchManager& manager);

// The report's lines, the summary first, each ending in a line break.
std::string digitizerSummaryLine(std::size_t count);
std::string digitizerLine(std::int32_t number, const DigitizerInfo& info);
