// A rectangle as the device report writes it, and the tools after it:
// "(left,top,right,bottom)".
#pragma once

#include "platform/os.h"

#include <string>

// std::to_string rather than a stream: a stream follows the global locale,
// which an application may have set to one with digit grouping.
inline std::string rectText(const os::Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}
