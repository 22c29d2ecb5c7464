/*
 * Derives down, move or up from the caller's set of active ids.
 */
#include "decode/contact_state.h"

#include "qxtouch.h"

std::int32_t nextContactState(std::set<std::int32_t>& active, std::int32_t contactId, bool lifted) {
    const auto found = active.find(contactId);
    if (found == active.end()) {
        active.insert(contactId);
        return TOUCH_DOWN;
    }
    if (!lifted) {
        return TOUCH_MOVE;
    }
    // Once erased, the same id counts as a new down.
    active.erase(found);
    return TOUCH_UP;
}
