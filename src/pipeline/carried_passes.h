// The passes of records that could not be published when they were made
// because a client held the lock: kept in their order by the input thread,
// and published, each in a hold of its own, as soon as the lock is free.
// The input thread's alone; nothing here is shared.
#pragma once

#include "families/family.h"
#include "platform/os.h"
#include "qxtouch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A contact of the report in hand with the window under it, found before
// the lock is taken. `slot` is the contact's as its report gave it, for the
// observer; null for an up the library made.
struct PlacedContact {
    TouchPoint contact;
    os::WindowHandle under;
    const ContactSlot* slot;
    bool offMonitor;
};

// What one pass publishes: a report's contacts, or the ups of a device that
// went, in one hold of the lock, then the notifications.
struct PlacedPass {
    const PlacedContact* placed = nullptr;
    std::size_t count = 0;
    std::uint32_t fullScale = 0;
    // The pass's time for the checks that run at most once a second.
    std::uint32_t now = 0;
    // False for a device that went with nothing down: no routing, no
    // classification and no notifications, only its strokes forgotten.
    bool routes = true;
    // The gesture windows let go of this device's tracks after the pass.
    bool endsDevice = false;
    std::uint32_t device = 0;
};

class CQXCarriedPasses {
public:
    // Reports kept back at most; one more waits for the client (about a
    // twentieth of a second of a panel at 1,000 reports a second, far more
    // than any copy of records takes: only a client stopped in its hold
    // comes this far, and then waiting is what keeps records from being lost).
    static constexpr std::size_t mostPasses = 64;
    // Storage for this many carried contacts stays once the store empties;
    // more, which only a long hold needs, is given back then.
    static constexpr std::size_t keptContacts = 256;

    bool empty() const noexcept { return first == passes.size(); }
    std::size_t size() const noexcept { return passes.size() - first; }

    // Copies `pass` in behind the others; false, and nothing kept, when
    // there is no room or memory for it. The storage stays for the next time.
    bool carry(const PlacedPass& pass) noexcept;
    // The oldest pass kept, its contacts and slots in this store: valid
    // until the next carry or clear.
    PlacedPass front() noexcept;
    void popFront() noexcept;
    // Forgets every pass: the input thread is ending.
    void clear() noexcept;

private:
    // Empty again from the start, keeping the storage unless a long hold
    // grew it past keptContacts.
    void restart() noexcept;

    struct Kept {
        PlacedPass pass;
        std::size_t at;  // the first of its contacts in `contacts`
    };

    std::vector<Kept> passes;
    std::size_t first = 0;
    std::vector<PlacedContact> contacts;
    // Beside each kept contact, a copy of its slot (unused for an up the
    // library made, whose `slot` stays null).
    std::vector<ContactSlot> slots;
};
