#include "routing/window_hit.h"

#include "routing/notifications.h"
