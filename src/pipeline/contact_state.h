// Down, move or up, from whether the contact is active on its digitizer and
// whether its slot says lifted. The one rule of both report families.
#pragma once

#include "core/active_contacts.h"
#include "platform/os.h"

#include <cstdint>

// What nextContactState gives a slot that yields no record.
inline constexpr std::int32_t noContactState = 0;

// Returns TOUCH_DOWN, TOUCH_MOVE or TOUCH_UP and updates `active`. A lifted
// slot of a contact that is not active yields no record
// (noContactState) and leaves the contact inactive: it is the release of a
// finger the library never saw come down (it was down before the library
// started or the panel was plugged in, or its up was already given), and a
// down for it would be a touch that never ends.
std::int32_t nextContactState(ActiveContacts& active, std::int32_t contactId, bool lifted) noexcept;

// Keeps `position` as the latest screen position of an active contact; a
// contact that is not active (its up was just decoded) is left out.
void rememberPosition(ActiveContacts& active, std::int32_t contactId, os::Point position) noexcept;
