// The on-disk layout of a database file (.wde): a 38-byte header, an index of
// 8-byte entries, a unit table of 16-bit owners and a data area of units.
// Every multi-byte field is little-endian whatever the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/byte_order.h"

namespace lexicard {

inline constexpr std::size_t kFileHeaderSize = 38;
inline constexpr std::size_t kIndexEntrySize = 8;
inline constexpr std::size_t kUnitWordSize = 2;
// 'KVDB' with K in the most significant byte, so the file starts "BDVK".
inline constexpr std::uint32_t kFileMagic = 0x4B564442;
inline constexpr std::uint32_t kFileFormatVersion = 0x10200;

struct FileHeader {
    std::uint32_t magic = 0;
    std::uint32_t formatVersion = 0;
    std::uint32_t tagA = 0;
    std::uint32_t tagB = 0;
    std::uint16_t recordCapacity = 0;
    std::uint16_t unitCapacity = 0;
    std::uint16_t recordCount = 0;
    std::uint16_t unitsUsed = 0;
    std::uint32_t indexOffset = 0;
    std::uint32_t unitTableOffset = 0;
    std::uint32_t dataOffset = 0;
    std::uint16_t unitSize = 0;
};

struct IndexEntry {
    std::uint16_t size = 0;
    std::uint16_t firstUnit = 0;  // position + 1 of the first unit; 0 = owns none
    std::uint16_t lastUnit = 0;   // position + 1 of the last unit; 0 = owns none
    std::uint16_t attributes = 0;

    bool IsFree() const { return size == 0 && firstUnit == 0 && lastUnit == 0 && attributes == 0; }
    bool operator==(const IndexEntry&) const = default;
};

void EncodeFileHeader(const FileHeader& header, std::uint8_t out[kFileHeaderSize]);
FileHeader DecodeFileHeader(const std::uint8_t in[kFileHeaderSize]);
void EncodeIndexEntry(const IndexEntry& entry, std::uint8_t out[kIndexEntrySize]);
IndexEntry DecodeIndexEntry(const std::uint8_t in[kIndexEntrySize]);

// Units a record of `size` bytes owns: at least one, even when empty.
inline std::uint32_t UnitsFor(std::uint32_t size, std::uint16_t unitSize) {
    std::uint32_t units = (size + unitSize - 1) / unitSize;
    return units == 0 ? 1 : units;
}

// A header for a new file with the given capacities and the offsets they imply.
FileHeader NewFileHeader(std::uint32_t tagA, std::uint32_t tagB, std::uint16_t recordCapacity,
                         std::uint16_t unitCapacity, std::uint16_t unitSize);

}  // namespace lexicard
