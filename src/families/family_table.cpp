// The families the library decodes: one row each, defined in the family's
// own file. A new family is a new file and a line here.
#include "families/family.h"

namespace {

const DigitizerFamilyTraits* const families[] = {
    &family0596,
    &family0EEF,
};

}  // namespace

const DigitizerFamilyTraits* traitsOf(DigitizerFamily family) {
    for (const DigitizerFamilyTraits* traits : families) {
        if (traits->family == family) {
            return traits;
        }
    }
    return nullptr;
}

const DigitizerFamilyTraits* traitsOfVendor(std::uint32_t vendorId) {
    for (const DigitizerFamilyTraits* traits : families) {
        if (traits->vendorId == vendorId) {
            return traits;
        }
    }
    return nullptr;
}
