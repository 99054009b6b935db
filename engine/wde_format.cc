/*
 * Converts the file header and index entries between structs and their bytes on disk. Each field
 * is put at a fixed offset, so neither the host's byte order nor struct padding reaches the file.
 * Encoder and decoder must keep the same offsets, or files already written are misread.
 */
#include "engine/wde_format.h"

namespace lexicard {

void EncodeFileHeader(const FileHeader& h, std::uint8_t out[kFileHeaderSize]) {
    PutLe32(out + 0, h.magic);
    PutLe32(out + 4, h.formatVersion);
    PutLe32(out + 8, h.tagA);
    PutLe32(out + 12, h.tagB);
    PutLe16(out + 16, h.recordCapacity);
    PutLe16(out + 18, h.unitCapacity);
    PutLe16(out + 20, h.recordCount);
    PutLe16(out + 22, h.unitsUsed);
    PutLe32(out + 24, h.indexOffset);
    PutLe32(out + 28, h.unitTableOffset);
    PutLe32(out + 32, h.dataOffset);
    // The last field ends at byte 38, which is exactly kFileHeaderSize.
    PutLe16(out + 36, h.unitSize);
}

FileHeader DecodeFileHeader(const std::uint8_t in[kFileHeaderSize]) {
    FileHeader h;
    h.magic = GetLe32(in + 0);
    h.formatVersion = GetLe32(in + 4);
    h.tagA = GetLe32(in + 8);
    h.tagB = GetLe32(in + 12);
    h.recordCapacity = GetLe16(in + 16);
    h.unitCapacity = GetLe16(in + 18);
    h.recordCount = GetLe16(in + 20);
    h.unitsUsed = GetLe16(in + 22);
    h.indexOffset = GetLe32(in + 24);
    h.unitTableOffset = GetLe32(in + 28);
    h.dataOffset = GetLe32(in + 32);
    h.unitSize = GetLe16(in + 36);
    return h;
}

void EncodeIndexEntry(const IndexEntry& e, std::uint8_t out[kIndexEntrySize]) {
    PutLe16(out + 0, e.size);
    PutLe16(out + 2, e.firstUnit);
    PutLe16(out + 4, e.lastUnit);
    PutLe16(out + 6, e.attributes);
}

IndexEntry DecodeIndexEntry(const std::uint8_t in[kIndexEntrySize]) {
    // The values follow the declaration order of IndexEntry, so reordering its fields would mix
    // them up here.
    return IndexEntry{GetLe16(in + 0), GetLe16(in + 2), GetLe16(in + 4), GetLe16(in + 6)};
}

FileHeader NewFileHeader(std::uint32_t tagA, std::uint32_t tagB, std::uint16_t recordCapacity,
                         std::uint16_t unitCapacity, std::uint16_t unitSize) {
    FileHeader h;
    h.magic = kFileMagic;
    h.formatVersion = kFileFormatVersion;
    h.tagA = tagA;
    h.tagB = tagB;
    h.recordCapacity = recordCapacity;
    h.unitCapacity = unitCapacity;
    h.indexOffset = kFileHeaderSize;
    // The areas follow one another: 10 records and 20 units put the index at 38, the unit table at
    // 38 + 80 = 118 and the data at 118 + 40 = 158.
    h.unitTableOffset =
        static_cast<std::uint32_t>(kFileHeaderSize + recordCapacity * kIndexEntrySize);
    h.dataOffset = h.unitTableOffset + static_cast<std::uint32_t>(unitCapacity * kUnitWordSize);
    h.unitSize = unitSize;
    return h;
}

}  // namespace lexicard
