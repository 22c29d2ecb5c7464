/*
 * Turns the library's numeric codes into text through one switch per kind of value, with no shared
 * state, so the calls need no order.
 */
#include "record_names.h"

#include "common/printed_text.h"
#include "qxtouch.h"

namespace replay {

// The value is compared whole, not as bit flags, so a combination of states gives "". The result
// points to a string literal: it outlives the call and must not be freed.
const char* touchStateName(std::int32_t state) {
    switch (state) {
        case TOUCH_DOWN: return "down";
        case TOUCH_MOVE: return "move";
        case TOUCH_UP: return "up";
        default: return "";
    }
}

const char* gesturePhaseName(std::int32_t phase) {
    switch (phase) {
        case GESTURE_BEGIN: return "begin";
        case GESTURE_UPDATE: return "update";
        case GESTURE_END: return "end";
        default: return "";
    }
}

// A code added to qxtouch.h needs its own case here, or it comes back as "".
const char* gestureCodeName(std::int32_t code) {
    switch (code) {
        case GESTURE_IN_PLACE: return "GESTURE_IN_PLACE";
        case GESTURE_UP: return "GESTURE_UP";
        case GESTURE_DOWN: return "GESTURE_DOWN";
        case GESTURE_RIGHT: return "GESTURE_RIGHT";
        case GESTURE_LEFT: return "GESTURE_LEFT";
        case GESTURE_UP_RIGHT: return "GESTURE_UP_RIGHT";
        case GESTURE_UP_LEFT: return "GESTURE_UP_LEFT";
        case GESTURE_DOWN_RIGHT_BELOW: return "GESTURE_DOWN_RIGHT_BELOW";
        case GESTURE_DOWN_LEFT_BELOW: return "GESTURE_DOWN_LEFT_BELOW";
        case GESTURE_UP_RIGHT_BELOW: return "GESTURE_UP_RIGHT_BELOW";
        case GESTURE_DOWN_RIGHT: return "GESTURE_DOWN_RIGHT";
        case GESTURE_UP_LEFT_BELOW: return "GESTURE_UP_LEFT_BELOW";
        case GESTURE_DOWN_LEFT: return "GESTURE_DOWN_LEFT";
        default: return "";
    }
}

std::string messageName(std::uint32_t message) {
    switch (message) {
        case QXM_TOUCHDATA: return "QXM_TOUCHDATA";
        case QXM_GESTUREDATA: return "QXM_GESTUREDATA";
        // The number keeps unlisted messages distinguishable. Its text depends on the value, so
        // the function returns a std::string instead of a pointer to a literal.
        default: return tools::hexId(message);
    }
}

}  // namespace replay
