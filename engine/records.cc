// Record operations: the common start, and the memory device's branches.
// The file device's branches live in file_records.cc.
#include <algorithm>
#include <cstring>

#include "engine/allocate.h"
#include "engine/record_store.h"

namespace lexicard {
namespace {

// The sum is taken in 32 bits: offset 65535 with count 2 gives 65537 and is refused, where 16 bits
// would wrap to 1. A count of 0 passes with a null buffer, as long as the offset is not past the
// end.
bool InBounds(std::uint16_t size, std::uint16_t offset, std::uint16_t count, const void* buffer) {
    return std::uint32_t{offset} + count <= size && (count == 0 || buffer != nullptr);
}

}  // namespace

// Resolves a handle and a 1-based record number for most methods below. On success the result
// points either at a memory slot or at a file index entry, and callers test which to choose their
// branch. found.entry may be set even on failure, so only StoreOk makes the result usable.
std::uint16_t RecordStore::FindRecord(std::uint16_t handle, std::uint16_t record,
                                      RecordRef& found) {
    found = RecordRef{};
    if (record == 0) return StoreErrParam;
    HandleEntry* entry = OpenEntry(handle);
    if (entry == nullptr) return StoreErrNotOpen;
    found.entry = entry;
    if (entry->device == DeviceMemory) {
        MemoryDatabase* db = MemoryOf(*entry);
        if (db == nullptr) return StoreErrNotOpen;
        if (record > db->capacity || !db->recordSlots[record - 1u].present) {
            return StoreErrNotFound;
        }
        found.memory = &db->recordSlots[record - 1u];
        return StoreOk;
    }
    if (record > entry->header.recordCapacity || entry->index[record - 1u].IsFree()) {
        return StoreErrNotFound;
    }
    found.file = &entry->index[record - 1u];
    return StoreOk;
}

std::uint16_t RecordStore::RecordCapacityOf(std::uint16_t handle) {
    HandleEntry* entry = OpenEntry(handle);
    if (entry == nullptr) return 0;
    if (entry->device == DeviceFile) return entry->header.recordCapacity;
    MemoryDatabase* db = MemoryOf(*entry);
    return db ? db->capacity : 0;
}

// Takes the first free slot at or after searchFrom and does not wrap to lower ones, so for a
// memory database StoreErrFull means only that none is free from there on.
std::uint16_t RecordStore::NewRecord(std::uint16_t handle, std::uint16_t& record,
                                     std::uint16_t size, std::uint16_t searchFrom) {
    record = 0;
    HandleEntry* entry = OpenEntry(handle);
    if (entry == nullptr) return StoreErrNotOpen;
    // Record numbers start at 1. Left at 0, searchFrom - 1u would wrap to 4294967295 and the loop
    // below would end at once, reporting a full database.
    if (searchFrom == 0) searchFrom = 1;
    if (entry->device == DeviceFile) return NewFileRecord(*entry, record, size, searchFrom);

    MemoryDatabase* db = MemoryOf(*entry);
    if (db == nullptr) return StoreErrNotOpen;
    for (std::uint32_t i = searchFrom - 1u; i < db->capacity; ++i) {
        MemoryRecord& slot = db->recordSlots[i];
        if (slot.present) continue;
        // Zeroed, so no stale memory can reach a saved file.
        auto data = AllocateArray<std::uint8_t>(size);
        // The slot is filled in only after the allocation succeeds, so running out of memory
        // leaves it free and the count unchanged.
        if (!data) return StoreErrNoMemory;
        slot.present = true;
        slot.size = size;
        slot.attributes = RecAttrDirty;
        slot.capacity = size;
        slot.data = std::move(data);
        ++db->recordCount;
        record = static_cast<std::uint16_t>(i + 1);
        return StoreOk;
    }
    return StoreErrFull;
}

// For a memory record this is only a mark: data, slot and count stay, FindRecord still finds it,
// and NewRecord does not reuse its number until RemoveRecord clears the slot.
std::uint16_t RecordStore::DeleteRecord(std::uint16_t handle, std::uint16_t record) {
    RecordRef found;
    if (std::uint16_t rc = FindRecord(handle, record, found)) return rc;
    if (found.file) return DeleteFileRecord(*found.entry, record);
    found.memory->attributes |= RecAttrDeleted;
    return StoreOk;
}

// Clears a memory slot completely, so NewRecord can give its number out again. A pointer that
// LockRecord gave for it must not be used afterwards.
std::uint16_t RecordStore::RemoveRecord(std::uint16_t handle, std::uint16_t record) {
    RecordRef found;
    if (std::uint16_t rc = FindRecord(handle, record, found)) return rc;
    if (found.file) return RemoveFileRecord(*found.entry, record);
    *found.memory = MemoryRecord{};
    --MemoryOf(*found.entry)->recordCount;
    return StoreOk;
}

std::uint16_t RecordStore::GetRecordSize(std::uint16_t handle, std::uint16_t record,
                                         std::uint16_t& size) {
    size = 0;
    RecordRef found;
    if (std::uint16_t rc = FindRecord(handle, record, found)) return rc;
    size = found.file ? found.file->size : found.memory->size;
    return StoreOk;
}

std::uint16_t RecordStore::GetRecordAttributes(std::uint16_t handle, std::uint16_t record,
                                               std::uint16_t& attributes) {
    attributes = 0;
    RecordRef found;
    if (std::uint16_t rc = FindRecord(handle, record, found)) return rc;
    attributes = found.file ? found.file->attributes : found.memory->attributes;
    return StoreOk;
}

// Replaces the whole attribute word instead of adding bits, so a caller who wants to keep the
// dirty or deleted mark must read it first and pass it back.
std::uint16_t RecordStore::SetRecordAttributes(std::uint16_t handle, std::uint16_t record,
                                               std::uint16_t attributes) {
    RecordRef found;
    if (std::uint16_t rc = FindRecord(handle, record, found)) return rc;
    if (found.memory) {
        found.memory->attributes = attributes;
        return StoreOk;
    }
    IndexEntry changed = *found.file;
    changed.attributes = attributes;
    return WriteEntry(*found.entry, record, changed) ? StoreOk : StoreErrFailed;
}

// In memory, shrinking only lowers the size and keeps the buffer, so growing back within the
// capacity needs no allocation. Growing past the capacity moves the data, and a pointer from
// LockRecord is then no longer valid.
std::uint16_t RecordStore::ResizeRecord(std::uint16_t handle, std::uint16_t record,
                                        std::uint16_t newSize) {
    RecordRef found;
    if (std::uint16_t rc = FindRecord(handle, record, found)) return rc;
    if (found.file) return ResizeFileRecord(*found.entry, record, newSize);

    MemoryRecord& r = *found.memory;
    // With capacity 100, a new size of 101 gives room for 200 and a new size of 500 gives 500;
    // capacity 40000 is held to 65535.
    if (newSize > r.capacity) {
        // Growth doubles the room, up to the largest record.
        std::uint32_t room =
            std::max<std::uint32_t>(newSize, std::min<std::uint32_t>(r.capacity * 2, 65535));
        auto data = AllocateArray<std::uint8_t>(room);
        if (!data) return StoreErrNoMemory;
        if (r.size > 0) std::memcpy(data.get(), r.data.get(), r.size);
        r.data = std::move(data);
        r.capacity = room;
    } else if (newSize > r.size) {
        // Room left by an earlier shrink may hold old bytes.
        std::memset(r.data.get() + r.size, 0, newSize - r.size);
    }
    r.size = newSize;
    return StoreOk;
}

std::uint16_t RecordStore::ReadRecord(std::uint16_t handle, std::uint16_t record, void* destination,
                                      std::uint16_t offset, std::uint16_t count) {
    RecordRef found;
    if (std::uint16_t rc = FindRecord(handle, record, found)) return rc;
    std::uint16_t size = found.file ? found.file->size : found.memory->size;
    if (!InBounds(size, offset, count, destination)) return StoreErrParam;
    auto* buffer = static_cast<std::uint8_t*>(destination);
    if (found.file) {
        return TransferFile(*found.entry, record, buffer, offset, count, false) ? StoreOk
                                                                                : StoreErrFailed;
    }
    // memcpy must not be given a null pointer even for zero bytes, and InBounds lets a null buffer
    // through when count is 0.
    if (count > 0) std::memcpy(buffer, found.memory->data.get() + offset, count);
    return StoreOk;
}

// Does not extend a record: with size 10, offset 8 and count 3 the whole write is refused, so
// ResizeRecord has to come first.
std::uint16_t RecordStore::WriteRecord(std::uint16_t handle, std::uint16_t record,
                                       const void* source, std::uint16_t offset,
                                       std::uint16_t count) {
    RecordRef found;
    if (std::uint16_t rc = FindRecord(handle, record, found)) return rc;
    std::uint16_t size = found.file ? found.file->size : found.memory->size;
    if (!InBounds(size, offset, count, source)) return StoreErrParam;
    // TransferFile only reads from the buffer when writing.
    auto* buffer = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(source));
    if (found.file) {
        // The dirty bit reaches the file with the entry's next write, not now.
        found.file->attributes |= RecAttrDirty;
        return TransferFile(*found.entry, record, buffer, offset, count, true) ? StoreOk
                                                                               : StoreErrFailed;
    }
    if (count > 0) std::memcpy(found.memory->data.get() + offset, buffer, count);
    return StoreOk;
}

// A memory record hands out its live buffer, with no copy and no note of the lock, so changes
// through the pointer take effect at once.
std::uint16_t RecordStore::LockRecord(std::uint16_t handle, std::uint16_t record,
                                      std::uint16_t& size, std::uint8_t*& data) {
    data = nullptr;
    RecordRef found;
    if (std::uint16_t rc = FindRecord(handle, record, found)) return rc;
    if (found.file) return LockFileRecord(*found.entry, record, size, data);
    size = found.memory->size;
    data = found.memory->data.get();
    return StoreOk;
}

std::uint16_t RecordStore::WriteLockedRecord(std::uint16_t handle, std::uint16_t record,
                                             const void* source, std::uint16_t offset,
                                             std::uint16_t count) {
    // The file branch does not go through FindRecord, so without this test number 0 would match
    // any lock slot whose record field holds 0.
    if (record == 0) return StoreErrParam;
    HandleEntry* entry = OpenEntry(handle);
    if (entry == nullptr) return StoreErrNotOpen;
    std::uint8_t* target = nullptr;
    std::uint16_t size = 0;
    if (entry->device == DeviceFile) {
        // The bytes go into the copy kept by the lock slot; nothing is written to the file here. A
        // record that exists but is not locked gives StoreErrNotFound.
        for (LockSlot& slot : entry->locks) {
            if (slot.record != record) continue;
            target = slot.copy.get();
            size = slot.size;
            break;
        }
        if (target == nullptr) return StoreErrNotFound;
    } else {
        RecordRef found;
        if (std::uint16_t rc = FindRecord(handle, record, found)) return rc;
        target = found.memory->data.get();
        size = found.memory->size;
    }
    if (!InBounds(size, offset, count, source)) return StoreErrParam;
    if (count > 0) std::memcpy(target + offset, source, count);
    return StoreOk;
}

// Memory records keep no lock state, so for them writeBack is ignored and the call only reports
// whether the record exists.
std::uint16_t RecordStore::UnlockRecord(std::uint16_t handle, std::uint16_t record,
                                        bool writeBack) {
    if (record == 0) return StoreErrParam;
    HandleEntry* entry = OpenEntry(handle);
    if (entry == nullptr) return StoreErrNotOpen;
    if (entry->device == DeviceFile) return UnlockFileRecord(*entry, record, writeBack);
    RecordRef found;
    return FindRecord(handle, record, found);
}

}  // namespace lexicard
