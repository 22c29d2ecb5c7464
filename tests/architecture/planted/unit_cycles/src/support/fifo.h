// Three units in a circle.
#pragma once

#include "support/heap_buffer.h"
