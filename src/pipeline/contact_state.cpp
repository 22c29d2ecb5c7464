#include "pipeline/contact_state.h"

#include "qxtouch.h"

std::int32_t nextContactState(ActiveContacts& active, std::int32_t contactId, bool lifted) {
    const auto found = active.find(contactId);
    if (found == active.end()) {
        active.emplace(contactId, os::Point{0, 0});
        return TOUCH_DOWN;
    }
    if (!lifted) {
        return TOUCH_MOVE;
    }
    active.erase(found);
    return TOUCH_UP;
}

void rememberPosition(ActiveContacts& active, std::int32_t contactId, os::Point position) noexcept {
    const auto found = active.find(contactId);
    if (found != active.end()) {
        found->second = position;
    }
}
