// Routing that takes a digitizer from the scenario kit, which serves tests
// and tools only.
#include "routing/touch_routing.h"
#include "scenario/catalogue.h"
