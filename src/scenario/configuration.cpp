/*
 * Stores one digitizer entry in the simulated desktop's registry, or takes it away again. Writing
 * and removing both build the path through configurationKey, so the same root and name lead to the
 * same key.
 */
#include "scenario/configuration.h"

#include "scenario/registry_data.h"

namespace scenario {

std::wstring configurationKey(os::RegistryKey root, const std::wstring& entry) {
    const wchar_t* const base = root == os::hkeyLocalMachine ? L"SOFTWARE\\WOW6432Node\\qxtouch\\Digitizers\\"
                                                             : L"Software\\qxtouch\\Digitizers\\";
    return base + entry;
}

void writeConfiguration(os::RegistryKey root, const ConfigurationSpec& spec) {
    sim::CQXDesktop& desktop = sim::desktop();
    const std::wstring key = configurationKey(root, spec.entry);
    desktop.setRegistryString(root, key, L"Match", spec.match);
    // An empty optional is passed over, not deleted: a value that an earlier call stored in the
    // same key is left untouched here.
    if (spec.monitor) {
        desktop.setRegistryString(root, key, L"Monitor", *spec.monitor);
    }
    if (spec.orientation) {
        desktop.setRegistryValue(root, key, L"Orientation", os::regDword, registryDwordData(*spec.orientation));
    }
    if (spec.calibration) {
        desktop.setRegistryString(root, key, L"Calibration", *spec.calibration);
    }
}

void removeConfiguration(os::RegistryKey root, const std::wstring& entry) {
    sim::desktop().deleteRegistryKey(root, configurationKey(root, entry));
}

}  // namespace scenario
