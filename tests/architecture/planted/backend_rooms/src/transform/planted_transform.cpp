// The library reaches the system through the seam, never a backend.
#include "platform/os.h"
#include "platform/sim/desktop.h"
