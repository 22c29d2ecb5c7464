// The same in angle brackets.
#pragma once

#include <scenario/reports.h>
