// qxtouch-capture --show: each report as it arrives, decoded by the
// library's own stages (its family's parser, the contact state, the
// transform, the window under the point), one line per contact.
#pragma once

#include "desktop_snapshot.h"
#include "families/family.h"
#include "pipeline/contact_state.h"

#include <cstdint>
#include <map>
#include <ostream>

namespace capture {

class CQXLiveView {
public:
    explicit CQXLiveView(std::ostream& out) : out_(out) {}

    // One report of `digitizer` (report id first, `size` bytes), at `tick`.
    void report(const CapturedDigitizer& digitizer, const std::uint8_t* bytes, std::uint32_t size, std::uint32_t tick);
    // The digitizer went away: its frame and contacts go with it.
    void removed(os::DeviceHandle device);

private:
    struct DeviceState {
        ReportFrame frame;
        ActiveContacts active;
    };

    std::ostream& out_;
    std::map<std::uint32_t, DeviceState> devices_;
};

}  // namespace capture
