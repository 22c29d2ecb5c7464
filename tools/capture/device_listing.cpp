/*
 * Prints a finished snapshot as text and changes nothing in it. The digitizers come first, each
 * with its identity, monitor and reason, then the monitors, the pen-mapping values and the
 * configuration entries. The wording of reasons, monitors and entries comes from the shared tools
 * functions, which get the snapshot's own data. Text is converted to UTF-8 before it reaches the
 * stream.
 */
#include "device_listing.h"

#include "common/configuration_text.h"
#include "common/monitor_listing.h"
#include "common/placement_reason.h"
#include "common/printed_text.h"
#include "devices/pen_settings.h"
#include "devices/rect_text.h"
#include "families/family.h"

#include <string>

namespace capture {

namespace {

// A family without traits has no name to print, so the null result is turned into words here; the
// caller can stream the result unchecked.
const char* familyText(DigitizerFamily family) {
    const DigitizerFamilyTraits* traits = traitsOf(family);
    return traits != nullptr ? traits->name : "none, its reports are ignored";
}

// Only a count of exactly 1 takes the singular, so 0 gives "0 values".
std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void listDevices(const DesktopSnapshot& snapshot, std::ostream& out) {
    // The count line is the library's own device report's.
    out << "Found " << snapshot.digitizers.size() << " digitizers.\n";
    std::size_t number = 0;
    for (const CapturedDigitizer& d : snapshot.digitizers) {
        const DigitizerInfo& info = d.info;
        out << ++number << ". " << d.id << ": vendor " << tools::hexId(info.vendorId) << " product "
            << tools::hexId(info.productId) << " version " << tools::hexId(info.versionNumber) << ", family "
            << familyText(info.family) << "\n";
        out << "   path: " << tools::utf8FromAnsi(info.deviceName) << "\n";
        if (info.monitorName.empty()) {
            out << "   monitor: none\n";
        } else {
            out << "   monitor: " << tools::utf8FromAnsi(info.monitorName) << rectText(info.monitorRect)
                << ", orientation " << info.orientation << (info.isPrimary ? ", primary" : "") << "\n";
        }
        out << "   why: " << tools::placementReason(info, snapshot.configuration) << "\n";
    }
    tools::listMonitors(snapshot.recorded.monitors, out);
    const auto& values = snapshot.recorded.penMapping;
    out << "Pen mapping, HKEY_LOCAL_MACHINE\\" << tools::utf8FromWide(penSettingsKey) << ": "
        << plural(values.size(), "value", "values") << (values.empty() ? "\n" : ":\n");
    for (const recording::RecordedRegistryValue& v : values) {
        // A type without a known name is printed by its number, as in "type 77", so the null
        // pointer never reaches the stream.
        const char* type = recording::registryTypeName(v.type);
        out << "   \"" << tools::utf8FromWide(v.name) << "\" ("
            << (type != nullptr ? std::string(type) : "type " + std::to_string(v.type)) << ")";
        // Only these two string types are shown as text; any other value is described by its byte
        // count alone.
        if (v.type == os::regSz || v.type == os::regExpandSz) {
            out << ": \"" << tools::utf8FromWide(v.text) << "\"";
        } else {
            out << ": " << v.bytes.size() << " bytes";
        }
        out << "\n";
    }
    // Each panel points at the info inside the snapshot instead of copying it, so the panels must
    // not outlive the snapshot.
    std::vector<tools::PresentPanel> panels;
    for (const CapturedDigitizer& d : snapshot.digitizers) panels.push_back(tools::PresentPanel{d.id, &d.info});
    tools::listConfiguration(snapshot.configuration, panels, out);
}

}  // namespace capture
