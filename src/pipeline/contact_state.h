// Down, move or up, from whether the contact is active on its digitizer and
// whether its slot says lifted. The one rule of both report families.
#pragma once

#include "platform/os.h"

#include <cstdint>
#include <map>

// The contacts of a digitizer that are down at present, by contact id, each
// with the screen position of its latest down or move: where its up is put
// when the device goes away before the contact is lifted. Each device entry
// holds one (devices/digitizer_info.h).
using ActiveContacts = std::map<std::int32_t, os::Point>;

// Returns TOUCH_DOWN, TOUCH_MOVE or TOUCH_UP and updates `active`. A lifted
// slot of a contact that is not active is a down: the firmware's first
// report of a quick tap may already be its last. Throws std::bad_alloc when
// a down cannot be remembered; `active` is then unchanged.
std::int32_t nextContactState(ActiveContacts& active, std::int32_t contactId, bool lifted);

// Keeps `position` as the latest screen position of an active contact; a
// contact that is not active (its up was just decoded) is left out.
void rememberPosition(ActiveContacts& active, std::int32_t contactId, os::Point position) noexcept;
