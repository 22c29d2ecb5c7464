#include "support/heap_buffer.h"

#include "support/sorted_place.h"
