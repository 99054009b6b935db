/*
 * Keeps two fixed tables, one of open handles and one of memory databases, and routes each request
 * to memory or file code by its device number. Creating a database gives no handle; it is then
 * opened by name, which fills a free handle entry. An entry for a memory database holds only a
 * slot number, so closing it leaves the records in place for the next open. Deleting goes by name
 * and does not consult the handles.
 */
#include "engine/record_store.h"

#include <cstring>

#include "engine/allocate.h"

namespace lexicard {

RecordStore::RecordStore(FileSystem* fileSystem) : fileSystem_(fileSystem) {}

RecordStore::~RecordStore() = default;

// Also drops every memory database with its records, so calling it on a store in use loses them.
std::uint16_t RecordStore::Initialize() {
    for (HandleEntry& entry : handles_) ResetEntry(entry);
    for (MemoryDatabase& db : memory_) db = MemoryDatabase{};
    return StoreOk;
}

std::uint16_t RecordStore::Shutdown() {
    return StoreOk;
}

void RecordStore::ResetEntry(HandleEntry& entry) {
    // Locks still open at close are not written back, but their copies are
    // freed here rather than lost.
    entry = HandleEntry{};
}

RecordStore::HandleEntry* RecordStore::OpenEntry(std::uint16_t handle) {
    // Handle 20 is position 19; 0 and 21 are refused here, before the subtraction could index
    // outside the table.
    if (handle == 0 || handle > MaxOpenDatabases) return nullptr;
    HandleEntry& entry = handles_[handle - 1u];
    return entry.inUse ? &entry : nullptr;
}

// Call it only for an entry on DeviceMemory: memorySlot starts at 0, so it means nothing for a
// file.
RecordStore::MemoryDatabase* RecordStore::MemoryOf(HandleEntry& entry) {
    MemoryDatabase& db = memory_[entry.memorySlot];
    return db.recordSlots ? &db : nullptr;
}

std::uint16_t RecordStore::CheckName(std::uint16_t device, const char* name) const {
    if (name == nullptr) return StoreErrParam;
    std::size_t limit = device == DeviceMemory ? MaxMemoryNameLength : MaxHandleNameLength;
    // Reads at most limit + 1 bytes, enough to tell: a memory name of 127 bytes passes, one of 128
    // gives StoreErrParam.
    return ::strnlen(name, limit + 1) > limit ? StoreErrParam : StoreOk;
}

std::uint16_t RecordStore::FindMemoryDatabase(const char* name) const {
    if (name == nullptr) return MaxMemoryDatabases;
    for (std::uint16_t slot = 0; slot < MaxMemoryDatabases; ++slot) {
        const MemoryDatabase& db = memory_[slot];
        if (db.recordSlots && std::strcmp(db.name.data(), name) == 0) return slot;
    }
    return MaxMemoryDatabases;
}

std::uint16_t RecordStore::CreateDatabase(std::uint16_t device, std::uint32_t tagA,
                                          std::uint32_t tagB, const char* name,
                                          const CreateParams* params) {
    if (device == DeviceUnavailable) return StoreErrFailed;
    if (device != DeviceMemory && device != DeviceFile) return StoreErrParam;
    if (std::uint16_t rc = CheckName(device, name)) return rc;
    if (device == DeviceMemory) return CreateMemoryDatabase(name, params);
    bool touched = false;
    // `fresh` keeps its default, false, so an existing file of that name is emptied rather than
    // refused.
    return CreateFileDatabase(tagA, tagB, name, params, touched);
}

std::uint16_t RecordStore::CreateMemoryDatabase(const char* name, const CreateParams* params) {
    if (params == nullptr) return StoreErrParam;
    for (MemoryDatabase& db : memory_) {
        if (db.recordSlots) continue;
        // Allocated before the slot is changed, so StoreErrNoMemory leaves it free; a non-null
        // recordSlots is what marks it taken.
        auto slots = AllocateArray<MemoryRecord>(params->recordCapacity);
        if (!slots) return StoreErrNoMemory;
        db.capacity = params->recordCapacity;
        db.recordCount = 0;
        std::strcpy(db.name.data(), name);
        db.recordSlots = std::move(slots);
        return StoreOk;
    }
    return StoreErrFull;
}

// For a file the result of Delete is dropped, so a missing one still gives StoreOk, while an
// unknown memory name gives StoreErrNotFound.
std::uint16_t RecordStore::DeleteDatabase(std::uint16_t device, const char* name) {
    if (device == DeviceUnavailable) return StoreErrFailed;
    if (device != DeviceMemory && device != DeviceFile) return StoreErrParam;
    if (std::uint16_t rc = CheckName(device, name)) return rc;
    if (device == DeviceMemory) return DeleteMemoryDatabase(name);
    fileSystem_->Delete(name);  // deleting never fails
    return StoreOk;
}

std::uint16_t RecordStore::DeleteMemoryDatabase(const char* name) {
    std::uint16_t slot = FindMemoryDatabase(name);
    if (slot == MaxMemoryDatabases) return StoreErrNotFound;
    // Handles still open on this slot keep its number, and MemoryOf gives them null while it is
    // empty.
    memory_[slot] = MemoryDatabase{};
    return StoreOk;
}

std::uint16_t RecordStore::OpenDatabase(std::uint16_t device, const char* name,
                                        std::uint16_t& recordCount, std::uint16_t& handle) {
    recordCount = 0;
    handle = 0;
    if (device == DeviceUnavailable) return StoreErrFailed;
    if (device != DeviceMemory && device != DeviceFile) return StoreErrParam;
    if (std::uint16_t rc = CheckName(device, name)) return rc;
    return OpenUnchecked(device, name, recordCount, handle);
}

std::uint16_t RecordStore::OpenUnchecked(std::uint16_t device, const char* name,
                                         std::uint16_t& recordCount, std::uint16_t& handle) {
    recordCount = 0;
    handle = 0;
    std::uint16_t position = 0;
    while (position < MaxOpenDatabases && handles_[position].inUse) ++position;
    if (position == MaxOpenDatabases) return StoreErrNoMemory;
    HandleEntry& entry = handles_[position];

    if (device == DeviceMemory) {
        std::uint16_t slot = FindMemoryDatabase(name);
        if (slot == MaxMemoryDatabases) return StoreErrNotFound;
        ResetEntry(entry);
        entry.inUse = 1;
        entry.device = DeviceMemory;
        // Fits although this method checks no length: the name equals a stored one of at most 127
        // bytes, and the array holds 130.
        std::strcpy(entry.name.data(), name);
        entry.memorySlot = slot;
        recordCount = memory_[slot].recordCount;
    } else {
        if (std::uint16_t rc = OpenFileDatabase(entry, name)) return rc;
        recordCount = entry.header.recordCount;
    }
    // Set only once the open has succeeded, so after any error the caller sees handle 0.
    handle = static_cast<std::uint16_t>(position + 1);
    return StoreOk;
}

std::uint16_t RecordStore::CloseDatabase(std::uint16_t handle) {
    HandleEntry* entry = OpenEntry(handle);
    if (entry == nullptr) return StoreErrFailed;
    if (entry->device == DeviceFile) return CloseFileDatabase(*entry);
    ResetEntry(*entry);
    return StoreOk;
}

}  // namespace lexicard
