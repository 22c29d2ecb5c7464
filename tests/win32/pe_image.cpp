#include "pe_image.h"

#include <cstring>
#include <map>
#include <utility>

namespace qxtest {

namespace {

// Little-endian reads that fail instead of running past the end. It holds a reference, so the
// vector must outlive it.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    bool has(std::uint64_t offset, std::uint64_t length) const {
        // Subtracting avoids the wrap that offset + length could have. With 12 bytes and offset
        // 10, a length of 2 passes and a huge one fails.
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    bool u16(std::uint64_t offset, std::uint16_t& value) const {
        if (!has(offset, 2)) return false;
        const auto at = static_cast<std::size_t>(offset);
        value = static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
        return true;
    }
    bool u32(std::uint64_t offset, std::uint32_t& value) const {
        if (!has(offset, 4)) return false;
        const auto at = static_cast<std::size_t>(offset);
        // Widened before the shift, because a top byte of 0x80 or more would otherwise be shifted
        // into the sign bit of an int.
        value = static_cast<std::uint32_t>(bytes_[at]) | static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
                static_cast<std::uint32_t>(bytes_[at + 2]) << 16 | static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
        return true;
    }
    // A NUL-terminated string that must end inside the file.
    bool text(std::uint64_t offset, std::string& value) const {
        if (!has(offset, 1)) return false;
        const auto at = static_cast<std::size_t>(offset);
        const void* end = std::memchr(bytes_.data() + at, 0, bytes_.size() - at);
        if (end == nullptr) return false;
        value.assign(reinterpret_cast<const char*>(bytes_.data() + at), static_cast<const char*>(end));
        return true;
    }

    // length bytes up to the first NUL among them.
    bool padded(std::uint64_t offset, std::uint64_t length, std::string& value) const {
        if (!has(offset, length)) return false;
        const char* begin = reinterpret_cast<const char*>(bytes_.data() + static_cast<std::size_t>(offset));
        const void* end = std::memchr(begin, 0, static_cast<std::size_t>(length));
        // Without a NUL all length bytes count, as for a section name of exactly eight characters.
        value.assign(begin, end != nullptr ? static_cast<const char*>(end) : begin + length);
        return true;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
};

struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawOffset;
    std::uint32_t rawSize;
};

// An rva of 0, the default, means the image has no such directory.
struct Directory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

// Reads by address in the loaded image (RVA). It owns the section list but only refers to the
// Reader, which must outlive it.
class Image {
public:
    Image(const Reader& reader, std::vector<Section> sections) : reader_(reader), sections_(std::move(sections)) {}

    // File offset of an address of the loaded image, if a section holds it.
    bool offsetOf(std::uint32_t rva, std::uint64_t& offset) const {
        for (const Section& s : sections_) {
            // A virtual size of 0 falls back to the raw size.
            const std::uint32_t extent = s.virtualSize != 0 ? s.virtualSize : s.rawSize;
            // The address must lie within both sizes, since memory beyond the raw data has no
            // bytes in the file. For a section at 0x1000 with virtual size 0x300, raw size 0x200
            // and raw offset 0x400, 0x1100 maps to 0x500 and 0x1250 is refused. The first test
            // keeps the subtractions from wrapping.
            if (rva >= s.virtualAddress && rva - s.virtualAddress < extent && rva - s.virtualAddress < s.rawSize) {
                offset = static_cast<std::uint64_t>(s.rawOffset) + (rva - s.virtualAddress);
                return true;
            }
        }
        return false;
    }
    bool u16(std::uint32_t rva, std::uint16_t& value) const {
        std::uint64_t offset;
        return offsetOf(rva, offset) && reader_.u16(offset, value);
    }
    bool u32(std::uint32_t rva, std::uint32_t& value) const {
        std::uint64_t offset;
        return offsetOf(rva, offset) && reader_.u32(offset, value);
    }
    bool text(std::uint32_t rva, std::string& value) const {
        std::uint64_t offset;
        return offsetOf(rva, offset) && reader_.text(offset, value);
    }

private:
    const Reader& reader_;
    std::vector<Section> sections_;
};

// Eight bytes, NUL-padded; a longer name is "/" and the decimal offset of
// the name in the string table (which binutils writes for names such as
// .gnu_debuglink and .debug_info).
bool sectionName(const Reader& reader, std::uint64_t header, std::uint64_t strings, std::string& name) {
    if (!reader.padded(header, 8, name)) return false;
    // A name without a leading slash, or a slash alone, is taken literally.
    if (name.size() < 2 || name[0] != '/') return true;
    std::uint64_t offset = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return true;
        // At most seven digits follow the slash in eight bytes, so this cannot overflow.
        offset = offset * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    // A strings value of 0 means there is no string table, so a long name cannot be resolved and
    // the read fails.
    return strings != 0 && reader.text(strings + offset, name);
}

constexpr std::uint16_t pe32Magic = 0x10B;
constexpr std::uint16_t pe32PlusMagic = 0x20B;  // the 64-bit image
constexpr std::uint32_t maxExports = 65536;     // ordinals are 16-bit
constexpr std::uint32_t maxImportedDlls = 4096;

bool readExports(const Image& image, Directory directory, PeImage& pe, std::string& error) {
    if (directory.rva == 0) return true;
    std::uint32_t nameRva, functionCount, nameCount, functionsRva, namesRva, ordinalsRva;
    if (!image.u32(directory.rva + 12, nameRva) || !image.u32(directory.rva + 16, pe.ordinalBase) ||
        !image.u32(directory.rva + 20, functionCount) || !image.u32(directory.rva + 24, nameCount) ||
        !image.u32(directory.rva + 28, functionsRva) || !image.u32(directory.rva + 32, namesRva) ||
        !image.u32(directory.rva + 36, ordinalsRva)) {
        error = "export directory lies outside the file";
        return false;
    }
    // Each address table slot takes at most one name below, so more names than functions could
    // never be accepted.
    if (functionCount > maxExports || nameCount > functionCount) {
        error = "export directory counts are out of range";
        return false;
    }
    if (!image.text(nameRva, pe.exportName)) {
        error = "export directory name lies outside the file";
        return false;
    }
    // The name table has its own order, so names are collected by slot first and joined to the
    // addresses in the second loop.
    std::map<std::uint32_t, std::string> names;  // index into the address table -> name
    for (std::uint32_t i = 0; i < nameCount; ++i) {
        std::uint32_t namePointer;
        std::uint16_t index;
        std::string name;
        if (!image.u32(namesRva + 4 * i, namePointer) || !image.u16(ordinalsRva + 2 * i, index) ||
            !image.text(namePointer, name)) {
            error = "export name table lies outside the file";
            return false;
        }
        // The stored index does not include the ordinal base: with base 1, index 2 is the export
        // with ordinal 3.
        if (index >= functionCount || !names.emplace(index, name).second) {
            error = "export name " + name + " has a bad or repeated ordinal";
            return false;
        }
    }
    for (std::uint32_t i = 0; i < functionCount; ++i) {
        // Every slot yields an entry. One without a name keeps an empty name, and one with address
        // 0 is listed too.
        PeExport entry{pe.ordinalBase + i, {}, 0, false};
        if (!image.u32(functionsRva + 4 * i, entry.rva)) {
            error = "export address table lies outside the file";
            return false;
        }
        // An address inside the export directory itself points to a forwarder string, not to code.
        // With the directory at 0x5000 and size 0x200, 0x5100 is forwarded and 0x5200 is not.
        entry.forwarded = entry.rva >= directory.rva && entry.rva - directory.rva < directory.size;
        const auto name = names.find(i);
        if (name != names.end()) entry.name = name->second;
        pe.exports.push_back(entry);
    }
    return true;
}

// Both import directories are arrays of fixed-size descriptors ending in a
// zeroed one; the DLL name's address sits at nameField in each.
bool readDllNames(const Image& image, Directory directory, std::uint32_t descriptorSize, std::uint32_t nameField,
                  std::vector<std::string>& dlls, std::string& error) {
    if (directory.rva == 0) return true;
    for (std::uint32_t i = 0;; ++i) {
        // Bounds the loop when no terminating descriptor turns up.
        if (i >= maxImportedDlls) {
            error = "import directory has no end";
            return false;
        }
        std::uint32_t nameRva;
        // For ordinary imports (size 20, name at 12) the second name address is at rva + 32; for
        // delayed ones (32 and 4) it is at rva + 36.
        if (!image.u32(directory.rva + i * descriptorSize + nameField, nameRva)) {
            error = "import directory lies outside the file";
            return false;
        }
        // A zero name address alone marks the end; the other fields are not looked at.
        if (nameRva == 0) return true;
        std::string name;
        if (!image.text(nameRva, name)) {
            error = "imported DLL name lies outside the file";
            return false;
        }
        dlls.push_back(name);
    }
}

}  // namespace

bool readPeImage(const std::vector<std::uint8_t>& file, PeImage& pe, std::string& error) {
    pe = PeImage{};
    const Reader reader(file);
    std::uint16_t mz;
    std::uint32_t peOffset, signature;
    if (!reader.u16(0, mz) || mz != 0x5A4D || !reader.u32(0x3C, peOffset) || !reader.u32(peOffset, signature) ||
        signature != 0x00004550) {
        error = "not a PE file";
        return false;
    }
    const std::uint64_t coff = static_cast<std::uint64_t>(peOffset) + 4;
    std::uint16_t sectionCount, optionalSize, magic;
    if (!reader.u16(coff, pe.machine) || !reader.u16(coff + 2, sectionCount) || !reader.u16(coff + 16, optionalSize) ||
        !reader.u16(coff + 18, pe.characteristics)) {
        error = "COFF header lies outside the file";
        return false;
    }
    const std::uint64_t optional = coff + 20;
    if (!reader.u16(optional, magic) || (magic != pe32Magic && magic != pe32PlusMagic)) {
        error = "not a PE32 or PE32+ image";
        return false;
    }
    pe.pe32Plus = magic == pe32PlusMagic;
    // PE32+ has a 64-bit image base and stack and heap sizes: the data
    // directories start 16 bytes further in.
    const std::uint32_t directoriesAt = pe.pe32Plus ? 112 : 96;
    std::uint32_t directoryCount;
    if (!reader.u16(optional + 40, pe.osVersion.major) || !reader.u16(optional + 42, pe.osVersion.minor) ||
        !reader.u16(optional + 44, pe.imageVersion.major) || !reader.u16(optional + 46, pe.imageVersion.minor) ||
        !reader.u16(optional + 48, pe.subsystemVersion.major) ||
        !reader.u16(optional + 50, pe.subsystemVersion.minor) || !reader.u16(optional + 68, pe.subsystem) ||
        !reader.u32(optional + directoriesAt - 4, directoryCount)) {
        error = "optional header lies outside the file";
        return false;
    }
    Directory directories[14];
    for (std::uint32_t i = 0; i < 14 && i < directoryCount && directoriesAt + 8 * (i + 1) <= optionalSize; ++i) {
        if (!reader.u32(optional + directoriesAt + 8 * i, directories[i].rva) ||
            !reader.u32(optional + directoriesAt + 4 + 8 * i, directories[i].size)) {
            error = "data directories lie outside the file";
            return false;
        }
    }
    // The string table follows the symbol table; only long section names
    // use it in an image.
    std::uint32_t symbolTable, symbolCount;
    if (!reader.u32(coff + 8, symbolTable) || !reader.u32(coff + 12, symbolCount)) {
        error = "COFF header lies outside the file";
        return false;
    }
    const std::uint64_t strings = symbolTable == 0 ? 0 : symbolTable + 18ull * symbolCount;
    std::vector<Section> sections;
    const std::uint64_t sectionTable = optional + optionalSize;
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        const std::uint64_t at = sectionTable + 40ull * i;
        Section s{};
        if (!reader.u32(at + 8, s.virtualSize) || !reader.u32(at + 12, s.virtualAddress) ||
            !reader.u32(at + 16, s.rawSize) || !reader.u32(at + 20, s.rawOffset)) {
            error = "section table lies outside the file";
            return false;
        }
        sections.push_back(s);
        std::string name;
        if (!sectionName(reader, at, strings, name)) {
            error = "section name lies outside the file";
            return false;
        }
        pe.sections.push_back(name);
    }
    const Image image(reader, std::move(sections));
    constexpr int exportDirectory = 0, importDirectory = 1, delayImportDirectory = 13;
    return readExports(image, directories[exportDirectory], pe, error) &&
           readDllNames(image, directories[importDirectory], 20, 12, pe.imports, error) &&
           readDllNames(image, directories[delayImportDirectory], 32, 4, pe.delayedImports, error);
}

}  // namespace qxtest
