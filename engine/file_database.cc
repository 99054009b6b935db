// Database files: lifecycle, the tables an open file keeps in memory, and the
// small writes that keep those tables and the file in step.
#include <cstring>

#include "engine/allocate.h"
#include "engine/record_store.h"

namespace lexicard {
namespace {

constexpr CreateParams kDefaultFileParams{16384, 16384, 128};
// File offsets are 32-bit and signed to some readers.
constexpr std::uint64_t kLargestFileEnd = 0x7FFFFFFF;

// Header fields every later operation relies on for its arithmetic and bounds.
bool HeaderUsable(const FileHeader& h) {
    // A unitsUsed above unitCapacity would send compaction, which scans the unit table up to
    // unitsUsed, past the end of the array. unitSize is a divisor in the record operations, so it
    // must not be 0.
    return h.formatVersion == kFileFormatVersion && h.unitSize != 0 &&
           h.unitsUsed <= h.unitCapacity;
}

// Both tables are built in local arrays and handed over only at the end, so after a failure the
// caller still has the tables it passed in. One raw buffer, sized for the larger table, serves
// both reads.
std::uint16_t ReadTables(File& file, const FileHeader& h, std::unique_ptr<IndexEntry[]>& index,
                         std::unique_ptr<std::uint16_t[]>& unitTable) {
    auto newIndex = AllocateArray<IndexEntry>(h.recordCapacity);
    auto newUnits = AllocateArray<std::uint16_t>(h.unitCapacity);
    std::size_t indexBytes = h.recordCapacity * kIndexEntrySize;
    std::size_t unitBytes = h.unitCapacity * kUnitWordSize;
    auto raw = AllocateArray<std::uint8_t>(indexBytes > unitBytes ? indexBytes : unitBytes);
    if (!newIndex || !newUnits || !raw) return StoreErrNoMemory;

    if (indexBytes > 0 && !file.ReadAt(h.indexOffset, raw.get(), indexBytes)) return StoreErrFailed;
    for (std::size_t n = 0; n < h.recordCapacity; ++n) {
        newIndex[n] = DecodeIndexEntry(raw.get() + n * kIndexEntrySize);
    }
    if (unitBytes > 0 && !file.ReadAt(h.unitTableOffset, raw.get(), unitBytes)) {
        return StoreErrFailed;
    }
    for (std::size_t p = 0; p < h.unitCapacity; ++p) {
        newUnits[p] = GetLe16(raw.get() + p * kUnitWordSize);
        // An owner beyond the index is damage that would send compaction
        // outside its tables.
        if (newUnits[p] > h.recordCapacity) return StoreErrFailed;
    }
    index = std::move(newIndex);
    unitTable = std::move(newUnits);
    return StoreOk;
}

}  // namespace

// `touched` tells the caller whether a file was created or emptied at `name`, and so whether there
// is anything to clean up; refused parameters leave it false. With `fresh`, a name that already
// exists is a failure instead of being emptied.
std::uint16_t RecordStore::CreateFileDatabase(std::uint32_t tagA, std::uint32_t tagB,
                                              const char* name, const CreateParams* params,
                                              bool& touched, bool fresh) {
    touched = false;
    const CreateParams& p = params ? *params : kDefaultFileParams;
    if (p.unitSize == 0) return StoreErrParam;
    FileHeader header = NewFileHeader(tagA, tagB, p.recordCapacity, p.unitCapacity, p.unitSize);
    // The sum is done in 64 bits so it cannot wrap before the comparison. The part before the
    // units counts too: 32768 units of 65535 bytes come to 2147450880, which leaves only 32767
    // bytes below the limit.
    if (header.dataOffset + std::uint64_t{p.unitCapacity} * p.unitSize > kLargestFileEnd) {
        return StoreErrParam;
    }

    std::unique_ptr<File> file =
        fresh ? fileSystem_->CreateNew(name, 0666) : fileSystem_->CreateOrReplace(name);
    if (!file) return StoreErrFailed;
    // A failure from here on leaves a partly written file behind; removing it is up to the caller,
    // as CopyIntoNewFile does.
    touched = true;
    if (!file->Close()) return StoreErrFailed;
    file = fileSystem_->OpenExisting(name);
    if (!file) return StoreErrFailed;

    std::uint8_t raw[kFileHeaderSize];
    EncodeFileHeader(header, raw);
    if (!file->WriteAt(0, raw, sizeof raw)) return StoreErrFailed;

    std::size_t indexBytes = p.recordCapacity * kIndexEntrySize;
    std::size_t unitBytes = p.unitCapacity * kUnitWordSize;
    // Zero bytes are the empty state of both tables: an owner of 0 is a unit nobody has, and an
    // entry of size 0 is free. No unit space is written here; AppendUnits lengthens the file when
    // records need it.
    auto zeros = AllocateArray<std::uint8_t>(indexBytes > unitBytes ? indexBytes : unitBytes);
    if (!zeros) return StoreErrNoMemory;
    if (indexBytes > 0 && !file->WriteAt(header.indexOffset, zeros.get(), indexBytes)) {
        return StoreErrFailed;
    }
    if (unitBytes > 0 && !file->WriteAt(header.unitTableOffset, zeros.get(), unitBytes)) {
        return StoreErrFailed;
    }
    return file->Close() ? StoreOk : StoreErrFailed;
}

// The slot is left alone until the header has been read and accepted. Before that, a failure only
// closes the local file.
std::uint16_t RecordStore::OpenFileDatabase(HandleEntry& entry, const char* name) {
    std::unique_ptr<File> file = fileSystem_->OpenExisting(name);
    if (!file) return StoreErrFailed;
    std::uint8_t raw[kFileHeaderSize];
    if (!file->ReadAt(0, raw, sizeof raw)) return StoreErrFailed;
    FileHeader header = DecodeFileHeader(raw);
    if (!HeaderUsable(header)) return StoreErrFailed;

    ResetEntry(entry);
    entry.inUse = 1;
    entry.device = DeviceFile;
    // Kept for reference only; a temporary's longer path is cut here.
    std::size_t length = ::strnlen(name, entry.name.size() - 1);
    std::memcpy(entry.name.data(), name, length);
    entry.name[length] = '\0';
    entry.file = std::move(file);
    entry.header = header;
    // Handles count from 1, so the first slot of handles_ is handle 1. LoadIndex finds the entry
    // again through this handle and reads through its file and header, so those fields must be
    // filled in first.
    auto handle = static_cast<std::uint16_t>(&entry - handles_.data() + 1);
    if (std::uint16_t rc = LoadIndex(handle)) {
        ResetEntry(entry);
        return rc;
    }
    return StoreOk;
}

// The slot is freed even when closing the file fails, so the handle is gone either way and the
// result is the only sign of trouble. The tables are dropped without being written.
std::uint16_t RecordStore::CloseFileDatabase(HandleEntry& entry) {
    auto handle = static_cast<std::uint16_t>(&entry - handles_.data() + 1);
    DropIndex(handle);
    bool closed = entry.file->Close();
    ResetEntry(entry);
    return closed ? StoreOk : StoreErrFailed;
}

std::uint16_t RecordStore::LoadIndex(std::uint16_t handle) {
    HandleEntry* entry = OpenEntry(handle);
    if (entry == nullptr) return StoreErrNotOpen;
    if (std::uint16_t rc =
            ReadTables(*entry->file, entry->header, entry->index, entry->unitTable)) {
        return rc;
    }
    entry->indexLoaded = 1;
    return StoreOk;
}

std::uint16_t RecordStore::DropIndex(std::uint16_t handle) {
    HandleEntry* entry = OpenEntry(handle);
    if (entry == nullptr) return StoreErrNotOpen;
    entry->index.reset();
    entry->unitTable.reset();
    entry->indexLoaded = 0;
    return StoreOk;
}

// Any failure returns silently with the old header and tables kept; otherwise all three are
// replaced together. Pointers and references into the old arrays dangle afterwards, so callers
// must fetch them again.
void RecordStore::ReloadTables(HandleEntry& entry) {
    std::uint8_t raw[kFileHeaderSize];
    if (!entry.file->ReadAt(0, raw, sizeof raw)) return;
    FileHeader header = DecodeFileHeader(raw);
    if (!HeaderUsable(header) || header.recordCapacity != entry.header.recordCapacity ||
        header.unitCapacity != entry.header.unitCapacity) {
        return;
    }
    std::unique_ptr<IndexEntry[]> index;
    std::unique_ptr<std::uint16_t[]> unitTable;
    if (ReadTables(*entry.file, header, index, unitTable) != StoreOk) return;
    entry.header = header;
    entry.index = std::move(index);
    entry.unitTable = std::move(unitTable);
}

// `unit` counts from 0, unlike firstUnit and lastUnit, which count from 1. With 128-byte units,
// unit 3 starts 384 bytes past dataOffset. Given the number of units in use, the result is the
// length the file should have.
std::uint64_t RecordStore::UnitOffset(const HandleEntry& entry, std::uint32_t unit) const {
    return std::uint64_t{entry.header.dataOffset} + std::uint64_t{unit} * entry.header.unitSize;
}

// Each writer below changes the in-memory table only once the file holds the
// new value, so the two never disagree.

bool RecordStore::WriteEntry(HandleEntry& entry, std::uint16_t record, const IndexEntry& value) {
    std::uint8_t raw[kIndexEntrySize];
    EncodeIndexEntry(value, raw);
    // Record numbers count from 1, so record 1 is at indexOffset itself and `record` must not be
    // 0.
    std::uint64_t at = entry.header.indexOffset + std::uint64_t{record - 1u} * kIndexEntrySize;
    if (!entry.file->WriteAt(at, raw, sizeof raw)) return false;
    entry.index[record - 1u] = value;
    return true;
}

bool RecordStore::WriteHeader(HandleEntry& entry, const FileHeader& value) {
    std::uint8_t raw[kFileHeaderSize];
    EncodeFileHeader(value, raw);
    if (!entry.file->WriteAt(0, raw, sizeof raw)) return false;
    entry.header = value;
    return true;
}

// `unit` counts from 0; an `owner` of 0 frees the unit.
bool RecordStore::WriteUnitWord(HandleEntry& entry, std::uint16_t unit, std::uint16_t owner) {
    std::uint8_t raw[kUnitWordSize];
    PutLe16(raw, owner);
    std::uint64_t at = entry.header.unitTableOffset + std::uint64_t{unit} * kUnitWordSize;
    if (!entry.file->WriteAt(at, raw, sizeof raw)) return false;
    entry.unitTable[unit] = owner;
    return true;
}

// This one works the other way round: it stores the first `words` entries of the table in memory,
// which CompactUnits has already changed in place. After a failure memory may therefore be ahead
// of the file, and the caller has to reload.
bool RecordStore::WriteUnitTable(HandleEntry& entry, std::uint16_t words) {
    if (words == 0) return true;
    auto raw = AllocateArray<std::uint8_t>(words * kUnitWordSize);
    if (!raw) return false;
    for (std::size_t p = 0; p < words; ++p)
        PutLe16(raw.get() + p * kUnitWordSize, entry.unitTable[p]);
    return entry.file->WriteAt(entry.header.unitTableOffset, raw.get(), words * kUnitWordSize);
}

}  // namespace lexicard
