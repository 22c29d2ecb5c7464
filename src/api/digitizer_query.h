// The published digitizer list (clients/client_tables.h) copied out to
// callers, as qxTouchGetDigitizerCount and
// qxTouchGetDigitizers declare it in qxtouch.h.
#pragma once

#include "clients/client_tables.h"
#include "qxtouch.h"

#include <cstdint>

// Copies up to maximum entries with the stride digitizers[0].size (80 to
// 4096 bytes); the count of digitizers, or QXTOUCH_REFUSED for a call it
// refuses.
std::uint32_t copyDigitizers(CQXClientTables& clients, QXDigitizerInfo* digitizers, std::uint32_t maximum) noexcept;
