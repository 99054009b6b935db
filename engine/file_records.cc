// Record operations on database files. A record is an index entry plus the
// units the unit table gives it between its firstUnit and lastUnit.
//
// A failing file call returns 3 at once. Steps already made are undone where
// that is cheap, and the in-memory tables only ever take values the file
// holds, so a handle never describes anything but its file.
#include <algorithm>

#include "engine/allocate.h"
#include "engine/record_store.h"

namespace lexicard {

// Calls fn(p, j) for each unit of the record in file order, where p is the unit's position from 0
// and j its number within the record; fn returns false to stop. Units of other records may lie in
// between and are skipped. With firstUnit 2, lastUnit 5 and owners 7, 3, 7, 3, 3, record 3 gets p
// = 1, 3, 4 with j = 0, 1, 2.
template <typename Fn>
void RecordStore::ForEachUnit(const HandleEntry& entry, std::uint16_t record, Fn&& fn) const {
    const IndexEntry& e = entry.index[record - 1u];
    if (e.firstUnit == 0 || e.lastUnit == 0) return;
    // Bounded by the table, so a damaged entry cannot lead outside it.
    std::uint32_t end = std::min<std::uint32_t>(e.lastUnit, entry.header.unitCapacity);
    std::uint32_t j = 0;
    for (std::uint32_t p = e.firstUnit - 1u; p < end; ++p) {
        if (entry.unitTable[p] != record) continue;
        if (!fn(p, j++)) return;
    }
}

// Moves `count` bytes starting at `offset` within the record, unit by unit. With 128-byte units,
// offset 100 and count 60, end is 160: unit 0 gives its last 28 bytes and unit 1 its first 32.
// Running out of units does not count as a failure, so the range must lie within the record.
bool RecordStore::TransferFile(HandleEntry& entry, std::uint16_t record, std::uint8_t* buffer,
                               std::uint16_t offset, std::uint16_t count, bool write) {
    if (count == 0) return true;
    const std::uint32_t unitSize = entry.header.unitSize;
    const std::uint32_t end = std::uint32_t{offset} + count;
    const std::uint32_t first = offset / unitSize;
    const std::uint32_t last = end / unitSize;
    bool ok = true;
    ForEachUnit(entry, record, [&](std::uint32_t p, std::uint32_t j) {
        if (j < first) return true;
        std::uint32_t from = j == first ? offset % unitSize : 0;
        // When the range ends exactly on a unit boundary, `last` is the unit after it and `to` is
        // 0, so the test below keeps an empty transfer from being made.
        std::uint32_t to = j == last ? end % unitSize : unitSize;
        if (to > from) {
            std::uint64_t at = UnitOffset(entry, p) + from;
            ok = write ? entry.file->WriteAt(at, buffer, to - from)
                       : entry.file->ReadAt(at, buffer, to - from);
            if (!ok) return false;
            buffer += to - from;
        }
        return j < last;
    });
    return ok;
}

// Gives the record `units` new units at the end of the used area. The caller has checked that they
// fit. The header goes last, so until everything else is written the file's own counts leave the
// new units out.
std::uint16_t RecordStore::AppendUnits(HandleEntry& entry, std::uint16_t record,
                                       const IndexEntry& newEntry, std::uint32_t units,
                                       std::uint16_t recordCountChange) {
    const FileHeader before = entry.header;
    const IndexEntry oldEntry = entry.index[record - 1u];
    const std::uint64_t oldLength = UnitOffset(entry, before.unitsUsed);
    if (!entry.file->SetLength(UnitOffset(entry, before.unitsUsed + units))) return StoreErrFailed;

    std::uint32_t owned = 0;
    bool ok = WriteEntry(entry, record, newEntry);
    // ++owned runs before `ok` is tested again, so a word whose write failed is counted as well
    // and the undo below clears it too.
    for (; ok && owned < units; ++owned) {
        ok = WriteUnitWord(entry, static_cast<std::uint16_t>(before.unitsUsed + owned), record);
    }
    if (ok) {
        FileHeader after = before;
        after.recordCount = static_cast<std::uint16_t>(after.recordCount + recordCountChange);
        after.unitsUsed = static_cast<std::uint16_t>(after.unitsUsed + units);
        if (WriteHeader(entry, after)) return StoreOk;
    }

    // Undo in reverse; each step only if the one after it is undone.
    bool undone = true;
    while (undone && owned > 0) {
        --owned;
        undone = WriteUnitWord(entry, static_cast<std::uint16_t>(before.unitsUsed + owned), 0);
    }
    // If writing the new entry was what failed, memory still has the old one and there is nothing
    // to put back.
    if (undone && entry.index[record - 1u] != oldEntry)
        undone = WriteEntry(entry, record, oldEntry);
    // The file is cut only once no word or entry names the added units; otherwise they would point
    // past its end.
    if (undone) entry.file->SetLength(oldLength);
    return StoreErrFailed;
}

std::uint16_t RecordStore::NewFileRecord(HandleEntry& entry, std::uint16_t& record,
                                         std::uint16_t size, std::uint16_t searchFrom) {
    const FileHeader& h = entry.header;
    // `record` is set only on success. `searchFrom` counts from 1; a 0 wraps round to a huge index
    // below and ends as StoreErrFailed.
    std::uint32_t units = UnitsFor(size, h.unitSize);
    if (h.unitsUsed + units > h.unitCapacity) return StoreErrFull;
    // Looked for before the file grows, so a full index changes nothing.
    std::uint32_t n = searchFrom - 1u;
    while (n < h.recordCapacity && !entry.index[n].IsFree()) ++n;
    if (n >= h.recordCapacity) return StoreErrFailed;

    auto number = static_cast<std::uint16_t>(n + 1);
    // Unit numbers in an entry count from 1: with 5 units used and 2 needed, the record gets
    // firstUnit 6 and lastUnit 7.
    IndexEntry created{size, static_cast<std::uint16_t>(h.unitsUsed + 1),
                       static_cast<std::uint16_t>(h.unitsUsed + units), RecAttrDirty};
    if (std::uint16_t rc = AppendUnits(entry, number, created, units, 1)) return rc;
    record = number;
    return StoreOk;
}

// Frees the record's units after the first `keep`, but leaves its index entry to the caller.
// `released` lists their positions so that the caller can give them back with ReownUnits if its
// own write fails. With units at positions 1, 3 and 4 and a `keep` of 2, lastUnit becomes 4 and
// position 4 is released. A `keep` of 0 leaves lastUnit as it was.
bool RecordStore::ReleaseUnits(HandleEntry& entry, std::uint16_t record, std::uint32_t keep,
                               std::unique_ptr<std::uint16_t[]>& released,
                               std::uint32_t& releasedCount, std::uint16_t& lastUnit) {
    releasedCount = 0;
    const IndexEntry& e = entry.index[record - 1u];
    // The whole span is an upper bound for what can be released, since units of other records may
    // lie inside it.
    std::uint32_t span =
        e.firstUnit && e.lastUnit >= e.firstUnit ? e.lastUnit - e.firstUnit + 1u : 0;
    released = AllocateArray<std::uint16_t>(span);
    if (!released) return false;
    ForEachUnit(entry, record, [&](std::uint32_t p, std::uint32_t j) {
        if (j + 1 == keep) lastUnit = static_cast<std::uint16_t>(p + 1);
        if (j + 1 > keep) released[releasedCount++] = static_cast<std::uint16_t>(p);
        return true;
    });
    for (std::uint32_t i = 0; i < releasedCount; ++i) {
        if (!WriteUnitWord(entry, released[i], 0)) {
            ReownUnits(entry, record, released.get(), i);
            releasedCount = 0;
            return false;
        }
    }
    return true;
}

// Best effort: the first failed write ends it, and the caller reports its original failure in any
// case.
void RecordStore::ReownUnits(HandleEntry& entry, std::uint16_t record,
                             const std::uint16_t* positions, std::uint32_t count) {
    for (std::uint32_t i = count; i > 0; --i) {
        if (!WriteUnitWord(entry, positions[i - 1], record)) return;
    }
}

// The units are freed before the entry changes, so a failed entry write can be undone by owning
// them again. The entry stays in use as a deleted one, which keeps its number from being given to
// a new record until RemoveFileRecord clears it. A failure of the compaction is returned although
// the record is already deleted.
std::uint16_t RecordStore::DeleteFileRecord(HandleEntry& entry, std::uint16_t record) {
    std::unique_ptr<std::uint16_t[]> released;
    std::uint32_t count = 0;
    std::uint16_t unusedLast = 0;
    if (!ReleaseUnits(entry, record, 0, released, count, unusedLast)) return StoreErrFailed;

    IndexEntry deleted = entry.index[record - 1u];
    // A size of 0 would make the entry look free.
    if (deleted.size == 0) deleted.size = 2;
    deleted.attributes |= RecAttrDeleted;
    deleted.firstUnit = 0;
    deleted.lastUnit = 0;
    if (!WriteEntry(entry, record, deleted)) {
        ReownUnits(entry, record, released.get(), count);
        return StoreErrFailed;
    }
    return CompactUnits(entry);
}

std::uint16_t RecordStore::RemoveFileRecord(HandleEntry& entry, std::uint16_t record) {
    // `e` must not be used after DeleteFileRecord: compaction may reload the tables and replace
    // the array it refers to. The entry is read afresh below for that reason.
    const IndexEntry& e = entry.index[record - 1u];
    if (e.firstUnit != 0 || e.lastUnit != 0) {
        // Removing the entry while its units are still owned would strand them.
        if (std::uint16_t rc = DeleteFileRecord(entry, record)) return rc;
    }
    const IndexEntry deleted = entry.index[record - 1u];
    if (!WriteEntry(entry, record, IndexEntry{})) return StoreErrFailed;
    FileHeader after = entry.header;
    // Deleting does not lower recordCount; only this step does. The test keeps a count of 0 from
    // wrapping to 65535.
    if (after.recordCount > 0) --after.recordCount;
    if (!WriteHeader(entry, after)) {
        // Without this the entry would be free while the header still counted the record.
        WriteEntry(entry, record, deleted);
        return StoreErrFailed;
    }
    return StoreOk;
}

// Growing, shrinking and staying within the same number of units are separate cases; in the last,
// only the size in the entry changes.
std::uint16_t RecordStore::ResizeFileRecord(HandleEntry& entry, std::uint16_t record,
                                            std::uint16_t newSize) {
    const IndexEntry e = entry.index[record - 1u];
    // A deleted record owns no units to keep its bytes in.
    if (e.firstUnit == 0) return StoreErrFailed;
    const FileHeader& h = entry.header;
    std::uint32_t have = UnitsFor(e.size, h.unitSize);
    std::uint32_t need = UnitsFor(newSize, h.unitSize);
    IndexEntry resized = e;
    resized.size = newSize;

    if (need > have) {
        std::uint32_t more = need - have;
        if (h.unitsUsed + more > h.unitCapacity) return StoreErrFull;
        // New units follow all others, so the record's bytes keep their order.
        resized.lastUnit = static_cast<std::uint16_t>(h.unitsUsed + more);
        // firstUnit stays put while lastUnit jumps to the end: with 10 units used and 2 more, it
        // becomes 12. Units of other records in between do no harm, as ForEachUnit goes by owner.
        return AppendUnits(entry, record, resized, more, 0);
    }
    if (need < have) {
        std::unique_ptr<std::uint16_t[]> released;
        std::uint32_t count = 0;
        if (!ReleaseUnits(entry, record, need, released, count, resized.lastUnit)) {
            return StoreErrFailed;
        }
        // The entry has to be stored before compaction, which reads and rewrites firstUnit and
        // lastUnit in the index as it moves units. `resized` may be out of date once that has run.
        if (!WriteEntry(entry, record, resized)) {
            ReownUnits(entry, record, released.get(), count);
            return StoreErrFailed;
        }
        return CompactUnits(entry) == StoreOk ? StoreOk : StoreErrFailed;
    }
    return WriteEntry(entry, record, resized) ? StoreOk : StoreErrFailed;
}

// Reads the record into a copy that a lock slot owns, so `data` is valid only until that slot is
// released. The slot is taken after the read succeeds, so a failed read leaves no lock behind.
std::uint16_t RecordStore::LockFileRecord(HandleEntry& entry, std::uint16_t record,
                                          std::uint16_t& size, std::uint8_t*& data) {
    const std::uint16_t recordSize = entry.index[record - 1u].size;
    const std::uint32_t unitSize = entry.header.unitSize;
    auto copy = AllocateArray<std::uint8_t>(recordSize);
    if (!copy) return StoreErrFailed;
    bool ok = true;
    ForEachUnit(entry, record, [&](std::uint32_t p, std::uint32_t j) {
        std::uint32_t at = j * unitSize;
        if (at >= recordSize) return false;
        // The last unit is read only as far as the record goes: 300 bytes in 128-byte units are
        // read as 128, 128 and 44.
        std::uint32_t n = std::min(unitSize, recordSize - at);
        ok = entry.file->ReadAt(UnitOffset(entry, p), copy.get() + at, n);
        return ok;
    });
    if (!ok) return StoreErrFailed;

    for (LockSlot& slot : entry.locks) {
        if (slot.record != 0) continue;
        slot.record = record;
        slot.size = recordSize;
        slot.copy = std::move(copy);
        size = recordSize;
        data = slot.copy.get();
        return StoreOk;
    }
    return StoreErrNoMemory;
}

// A failed write-back keeps the slot and its copy, so the caller must try again or give the lock
// up with writeBack false, as CopyRecords does. If a record is locked more than once, each lock
// has its own copy and the first matching slot is released.
std::uint16_t RecordStore::UnlockFileRecord(HandleEntry& entry, std::uint16_t record,
                                            bool writeBack) {
    LockSlot* slot = nullptr;
    for (LockSlot& candidate : entry.locks) {
        if (candidate.record == record) {
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr) return StoreErrNotFound;

    if (writeBack) {
        // The record may have been removed while it was locked. Its copy is then discarded, as
        // there is no place left to write it.
        if (record > entry.header.recordCapacity || entry.index[record - 1u].IsFree()) {
            *slot = LockSlot{};
            return StoreErrNotFound;
        }
        IndexEntry dirty = entry.index[record - 1u];
        dirty.attributes |= RecAttrDirty;
        // The dirty mark is stored before the bytes, so a failure halfway through them still
        // leaves the record marked.
        if (!WriteEntry(entry, record, dirty)) return StoreErrFailed;
        // Never more than the copy holds, even if the record grew meanwhile.
        const std::uint32_t bytes = std::min(dirty.size, slot->size);
        const std::uint32_t unitSize = entry.header.unitSize;
        bool ok = true;
        ForEachUnit(entry, record, [&](std::uint32_t p, std::uint32_t j) {
            std::uint32_t at = j * unitSize;
            if (at >= bytes) return false;
            ok = entry.file->WriteAt(UnitOffset(entry, p), slot->copy.get() + at,
                                     std::min(unitSize, bytes - at));
            return ok;
        });
        if (!ok) return StoreErrFailed;
    }
    *slot = LockSlot{};
    return StoreOk;
}

}  // namespace lexicard
