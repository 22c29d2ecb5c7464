// A reader for the parts of a PE image (32-bit PE32, 64-bit PE32+) that say what a DLL offers and
// what it needs: its export directory, the names of the DLLs it imports, the
// versions its header names, and its sections.
// It reads bytes only (no loader involved), checking every offset and size
// against the file before it reads, so a damaged file gives an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxtest {

struct PeExport {
    std::uint32_t ordinal;  // biased by the directory's base
    std::string name;       // empty for an export by ordinal only
    std::uint32_t rva;      // address of the function; 0 for an unused slot
    bool forwarded;         // the address points into the export directory (a forwarder string)
};

// A major.minor pair of the optional header.
struct PeVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
};

struct PeImage {
    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
    bool pe32Plus = false;  // the optional header is PE32+ (a 64-bit image), not PE32
    PeVersion osVersion;         // the oldest system the image is meant for
    PeVersion imageVersion;      // the image's own version
    PeVersion subsystemVersion;  // the oldest subsystem it is meant for
    std::uint16_t subsystem = 0;
    std::vector<std::string> sections;  // section names as the table gives them, in order
    std::string exportName;  // the name the export directory gives the DLL
    std::uint32_t ordinalBase = 0;
    std::vector<PeExport> exports;             // one per export address table slot, in ordinal order
    std::vector<std::string> imports;          // DLL names of the import directory, in order
    std::vector<std::string> delayedImports;  // DLL names of the delay-load directory
};

// False, with a reason in `error`, when the bytes are not a well-formed PE32
// or PE32+ image as far as these directories go.
bool readPeImage(const std::vector<std::uint8_t>& file, PeImage& image, std::string& error);

}  // namespace qxtest
