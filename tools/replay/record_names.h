// The words the replay prints for the library's values: the header's names
// of gesture codes and messages, and short words for states and phases.
#pragma once

#include <cstdint>
#include <string>

namespace replay {

// "down", "move", "up"; "" for a value the header does not define.
const char* touchStateName(std::int32_t state);
// "begin", "update", "end"; "".
const char* gesturePhaseName(std::int32_t phase);
// "GESTURE_IN_PLACE" ... "GESTURE_DOWN_LEFT"; "".
const char* gestureCodeName(std::int32_t code);
// "QXM_TOUCHDATA", "QXM_GESTUREDATA", or the number in hexadecimal.
std::string messageName(std::uint32_t message);

}  // namespace replay
