// What the tools share belongs to no one tool.
#include "common/command_line.h"
#include "replay/replay_session.h"
