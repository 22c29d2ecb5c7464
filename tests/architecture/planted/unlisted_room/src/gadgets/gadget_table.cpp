// A room that the table has no row for.
#include "support/guard_lock.h"
