// An include of a folder without a row, and one that climbs out of the
// folders to get round the table.
#include "../routing/touch_routing.h"
#include "gadgets/gadget_table.h"
