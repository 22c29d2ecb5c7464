// A tool takes any room of the library, the tools' common folder and its
// own, but not another tool's folder, and never the tests' helpers, by path
// or by a bare name that is not beside it.
#include "planted_tool.h"

#include "capture/device_listing.h"
#include "common/command_line.h"
#include "platform/sim/desktop.h"
#include "qxtouch.h"
#include "replay/replay_session.h"
#include "routing/touch_routing.h"
#include "scenario/catalogue.h"
#include "test_support.h"
#include "tests/test_support.h"

#include <CLI/CLI.hpp>
#include <vector>
