// A room that the table has no row for.
#include "core/touch_manager.h"
