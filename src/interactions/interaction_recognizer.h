// Taps, double taps, holds, two-finger manipulations and the strokes of
// interaction windows, made from the contacts of each report as
// docs/interactions.md lays down. The recognizer only computes: it reads no
// clock and asks no window, so the same reports give the same records on
// every machine. The input thread owns one.
#pragma once

#include "interactions/interaction_thresholds.h"
#include "platform/os.h"
#include "qxtouch.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// One slot of a report, as the pipeline decoded and placed it.
struct InteractionContact {
    std::uint32_t device;     // TouchPoint::device
    os::WindowHandle window;  // the interaction window its down landed in, or nullWindow
    std::int32_t contactId;
    std::int32_t state;   // TOUCH_DOWN, TOUCH_MOVE or TOUCH_UP
    os::Point screen;     // virtual-screen pixels
    os::Point client;     // in the window's client area, unclamped, mirrored for a right-to-left window
    os::Rect windowRect;  // the window's rectangle as read for the report
    std::uint32_t tick;
    bool madeByLibrary = false;  // an up the library made: its device went, or the device list was rebuilt
};

// A gesture event of a track over an interaction window, as classification
// queued it.
struct InteractionStroke {
    std::uint32_t device;
    os::WindowHandle window;
    std::uint32_t tick;  // of the event's sample
    GestureEvent event;
};

// One report's contacts in slot order and the stroke events classified
// after it. `now` is the report's time: the tick of its last contact.
struct InteractionReport {
    std::uint32_t now;
    const InteractionContact* contacts;
    std::size_t contactCount;
    const InteractionStroke* strokes = nullptr;
    std::size_t strokeCount = 0;
};

// A record and the window whose queue it is for.
struct WindowInteraction {
    os::WindowHandle window;
    InteractionEvent record;
};

// Keeps, from report to report, the contacts down on interaction windows,
// each window's open manipulations and each device's last tap there. Its
// storage is taken up front and reused, so that reports among as many
// contacts and windows as it was made for allocate nothing; one that needs
// more grows it once, and it stays. Ticks never go back from one call to the
// next; they may wrap.
class CQXInteractionRecognizer {
public:
    // Contacts, windows and records held without growing.
    static constexpr std::size_t reserved = 64;

    explicit CQXInteractionRecognizer(const InteractionThresholds& thresholds = InteractionThresholds{});

    // For the downs from now on.
    void setThresholds(const InteractionThresholds& thresholds) noexcept { forNextDowns = thresholds; }
    const InteractionThresholds& thresholds() const noexcept { return forNextDowns; }

    // The records of one report, in their order: the holds due at its
    // time, each slot's tap or manipulation begin in slot order, the
    // manipulations' updates and ends by device and lowest contact id, then
    // the strokes. The result holds until the next call.
    const std::vector<WindowInteraction>& report(const InteractionReport& input);
    // The holds due at `now`, made by the timer between reports.
    const std::vector<WindowInteraction>& advanceTo(std::uint32_t now);
    // The earliest tick at which a hold falls due, if one is pending.
    std::optional<std::uint32_t> nextHoldDue() const noexcept;

    // The device went: its tap memory is erased. Its contacts were ended by
    // ups the library made, reported before this.
    void deviceWent(std::uint32_t device) noexcept;
    // The window registered afresh or went: its tap memory, its pending
    // holds and its manipulations are forgotten without records, and the
    // contacts down on it take part in nothing more.
    void forgetWindow(os::WindowHandle window) noexcept;

    // Records and contacts not kept for lack of memory since the last call.
    std::uint32_t takeDropped() noexcept;

private:
    // A contact down on an interaction window, or lifted in the report in
    // hand.
    struct TrackedContact {
        std::uint32_t device;
        std::int32_t contactId;
        os::WindowHandle window;
        InteractionThresholds thresholds;  // in force at its down
        std::uint32_t downTick;
        std::uint32_t order;  // which down it was, for a manipulation's first contact
        os::Point downScreen{};
        os::Point downClient{};  // clamped when it went down: where its tap or hold lies
        os::Point before{};      // unclamped client point before the report in hand
        os::Point at{};          // and after it
        bool strayed = false;
        // Another contact was down in its window at some time since its
        // down; so is every contact of a begun manipulation.
        bool crowded = false;
        bool holdSettled = false;  // its hold was made, or can no longer be
        bool wasDown = false;      // down before the report in hand
        bool lifted = false;       // up in the report in hand
    };

    // The contacts of one device down in one window, and the manipulation
    // they make.
    struct ContactGroup {
        std::uint32_t device;
        os::WindowHandle window;
        std::size_t down = 0;       // contacts down now
        std::size_t beginSlot = 0;  // the down after which two or more were down
        bool touched = false;       // one of its contacts had a sample in the report in hand
        os::Rect rect{};            // the window's rectangle as the report read it
        bool open = false;
        std::int32_t firstContactId = 0;
        double translationX = 0;
        double translationY = 0;
        double scale = 1;
        double rotation = 0;
    };

    // A device's last tap in a window.
    struct TapMemory {
        std::uint32_t device;
        os::WindowHandle window;
        std::uint32_t upTick;
        os::Point downScreen{};
        std::int32_t count;
    };

    // A tap or a begin and the slot it belongs to.
    struct SlotRecord {
        std::size_t slot;
        WindowInteraction record;
    };

    static bool holdPending(const TrackedContact& contact) noexcept;
    void emitDueHolds(std::uint32_t now);
    void startReport() noexcept;
    void takeDown(const InteractionContact& contact, std::size_t slot);
    void takeMove(const InteractionContact& contact);
    void takeUp(const InteractionContact& contact, std::size_t slot);
    void tap(const TrackedContact& contact, const InteractionContact& up, std::size_t slot);
    // A tap or a hold of the contact, at its down's client point.
    WindowInteraction contactRecord(const TrackedContact& contact, std::int32_t kind, std::uint32_t tick) noexcept;
    void closeGroups();
    void settleGroup(ContactGroup& group, std::size_t first, std::size_t last);
    void endReport() noexcept;
    WindowInteraction groupRecord(const ContactGroup& group, std::int32_t phase, os::Point at) const noexcept;

    TrackedContact* liveContact(std::uint32_t device, std::int32_t contactId) noexcept;
    ContactGroup* groupOf(std::uint32_t device, os::WindowHandle window) noexcept;
    template <class Record>
    void keep(std::vector<Record>& into, const Record& record) noexcept;
    // Kept where `before` places it among the records from `from` on.
    template <class Record, class Before>
    void keepInOrder(std::vector<Record>& into, std::size_t from, const Record& record, Before before) noexcept;

    // What a device or a window holds.
    struct Owner {
        bool byDevice;
        std::uint32_t device;
        os::WindowHandle window;
        template <class Entry>
        bool operator()(const Entry& entry) const noexcept {
            return byDevice ? entry.device == device : entry.window == window;
        }
    };
    void forget(const Owner& owner) noexcept;

    InteractionThresholds forNextDowns;
    // Ascending device, then contact id; an id lifted and down again in
    // the report in hand stands twice, the lifted one first.
    std::vector<TrackedContact> tracked;
    std::vector<ContactGroup> groups;
    std::vector<TapMemory> lastTaps;
    std::vector<SlotRecord> slotRecords;
    std::vector<WindowInteraction> groupRecords;  // the report's updates and ends
    std::vector<WindowInteraction> records;
    std::uint32_t lastNow = 0;
    std::uint32_t downsTaken = 0;  // downs taken, which orders a manipulation's contacts
    std::uint32_t droppedCount = 0;
};
