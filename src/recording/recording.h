// Touch recordings: a desktop and the raw-input reports of its digitizers,
// one JSON Lines file (docs/recording-format.md). Written by qxtouch-capture
// on a real desktop and by the example generator, read by qxtouch-replay, the
// tests and the fuzz targets. It knows nothing of either backend, so that
// the Windows build writes recordings with the same code the host reads them
// with.
//
// This header brings in all of it; each part also has a header of its own.
#pragma once

#include "recording/recording_error.h"
#include "recording/recording_reader.h"
#include "recording/recording_writer.h"
#include "recording/records.h"
#include "recording/utf8_conversion.h"
