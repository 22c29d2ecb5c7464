// A parser that asks for the window under a contact: a family only reads
// bytes, and its row lists no room.
#include "families/family.h"
#include "routing/touch_routing.h"
