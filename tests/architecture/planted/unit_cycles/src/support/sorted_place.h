#pragma once

#include "fifo.h"
