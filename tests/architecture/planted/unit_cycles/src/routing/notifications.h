// Between the two circles, on neither.
#pragma once

#include "support/fifo.h"
