/*
 * Membership in the active set, updated here, turns a slot's lifted flag into its contact state.
 */
#include "pipeline/contact_state.h"

#include "qxtouch.h"

std::int32_t nextContactState(ActiveContacts& active, std::int32_t contactId, bool lifted) noexcept {
    if (!active.contains(contactId)) {
        if (lifted) {
            return noContactState;
        }
        // The origin only holds the place until rememberPosition runs, after the transform.
        active.emplace(contactId, os::Point{0, 0});
        return TOUCH_DOWN;
    }
    if (!lifted) {
        return TOUCH_MOVE;
    }
    // Once erased, a repeated lifted slot yields noContactState.
    active.erase(contactId);
    return TOUCH_UP;
}

void rememberPosition(ActiveContacts& active, std::int32_t contactId, os::Point position) noexcept {
    if (active.contains(contactId)) {
        active.lastPosition[ActiveContacts::bitOf(contactId)] = position;
    }
}
