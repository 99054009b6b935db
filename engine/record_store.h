// The record-database engine: named databases of numbered records, held in
// process memory or in database files, addressed through small handles.
// Every operation returns a result code and never throws.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/file.h"
#include "engine/wde_format.h"

namespace lexicard {

// Result codes.
inline constexpr std::uint16_t StoreOk = 0;
inline constexpr std::uint16_t StoreErrParam = 1;
inline constexpr std::uint16_t StoreErrFailed = 3;
inline constexpr std::uint16_t StoreErrNotOpen = 4;
inline constexpr std::uint16_t StoreErrExists = 5;
inline constexpr std::uint16_t StoreErrFull = 6;
inline constexpr std::uint16_t StoreErrNotFound = 7;
inline constexpr std::uint16_t StoreErrNoMemory = 8;

// Device kinds.
inline constexpr std::uint16_t DeviceUnavailable = 10;
inline constexpr std::uint16_t DeviceFile = 30;
inline constexpr std::uint16_t DeviceMemory = 40;

// Record attribute bits.
inline constexpr std::uint16_t RecAttrDeleted = 0x80;
inline constexpr std::uint16_t RecAttrDirty = 0x40;

inline constexpr std::uint16_t MaxOpenDatabases = 20;
inline constexpr std::uint16_t MaxMemoryDatabases = 10;
inline constexpr std::uint16_t MaxLocksPerHandle = 32;

// Longest names, in bytes without the terminating NUL. Longer ones are refused,
// never cut: a cut path would name another file.
inline constexpr std::size_t MaxMemoryNameLength = 127;
inline constexpr std::size_t MaxHandleNameLength = 129;

struct CreateParams {
    std::uint16_t recordCapacity;
    std::uint16_t unitCapacity;
    std::uint16_t unitSize;
};

class RecordStore {
  public:
    // `fileSystem` must outlive the store.
    explicit RecordStore(FileSystem* fileSystem = FileSystem::Default());
    ~RecordStore();
    // Where its files are, and where the jobs on it write theirs.
    FileSystem& fileSystem() const { return *fileSystem_; }
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    std::uint16_t Initialize();
    std::uint16_t Shutdown();

    std::uint16_t CreateDatabase(std::uint16_t device, std::uint32_t tagA, std::uint32_t tagB,
                                 const char* name, const CreateParams* params);
    std::uint16_t DeleteDatabase(std::uint16_t device, const char* name);
    std::uint16_t OpenDatabase(std::uint16_t device, const char* name, std::uint16_t& recordCount,
                               std::uint16_t& handle);
    std::uint16_t CloseDatabase(std::uint16_t handle);
    // Slot index 0-9 of the memory database of that name, or MaxMemoryDatabases.
    std::uint16_t FindMemoryDatabase(const char* name) const;

    std::uint16_t NewRecord(std::uint16_t handle, std::uint16_t& record, std::uint16_t size,
                            std::uint16_t searchFrom);
    std::uint16_t DeleteRecord(std::uint16_t handle, std::uint16_t record);
    std::uint16_t RemoveRecord(std::uint16_t handle, std::uint16_t record);
    std::uint16_t GetRecordSize(std::uint16_t handle, std::uint16_t record, std::uint16_t& size);
    std::uint16_t GetRecordAttributes(std::uint16_t handle, std::uint16_t record,
                                      std::uint16_t& attributes);
    std::uint16_t SetRecordAttributes(std::uint16_t handle, std::uint16_t record,
                                      std::uint16_t attributes);
    std::uint16_t ResizeRecord(std::uint16_t handle, std::uint16_t record, std::uint16_t newSize);
    std::uint16_t ReadRecord(std::uint16_t handle, std::uint16_t record, void* destination,
                             std::uint16_t offset, std::uint16_t count);
    std::uint16_t WriteRecord(std::uint16_t handle, std::uint16_t record, const void* source,
                              std::uint16_t offset, std::uint16_t count);
    std::uint16_t LockRecord(std::uint16_t handle, std::uint16_t record, std::uint16_t& size,
                             std::uint8_t*& data);
    std::uint16_t WriteLockedRecord(std::uint16_t handle, std::uint16_t record, const void* source,
                                    std::uint16_t offset, std::uint16_t count);
    std::uint16_t UnlockRecord(std::uint16_t handle, std::uint16_t record, bool writeBack);

    // Copies a whole database, record numbers kept, into a database it creates.
    std::uint16_t CopyDatabase(std::uint16_t srcDevice, const char* srcName,
                               std::uint16_t dstDevice, std::uint32_t tagA, std::uint32_t tagB,
                               const char* dstName, const CreateParams* params);

  private:
    struct MemoryRecord {
        bool present = false;
        std::uint16_t size = 0;
        std::uint16_t attributes = 0;
        // Room allocated for `data`; records that grow in small steps (the
        // dictionary's trees grow a node at a time) are not copied each time.
        std::uint32_t capacity = 0;
        std::unique_ptr<std::uint8_t[]> data;
    };

    struct MemoryDatabase {
        std::unique_ptr<MemoryRecord[]> recordSlots;  // null: the slot is empty
        std::uint16_t recordCount = 0;
        std::uint16_t capacity = 0;
        std::array<char, MaxMemoryNameLength + 1> name{};
    };

    struct LockSlot {
        std::uint16_t record = 0;  // 0: free
        std::uint16_t size = 0;
        std::unique_ptr<std::uint8_t[]> copy;
    };

    struct HandleEntry {
        std::uint16_t inUse = 0;
        std::uint16_t device = 0;
        std::array<char, MaxHandleNameLength + 1> name{};
        std::uint16_t memorySlot = 0;  // DeviceMemory
        std::unique_ptr<File> file;    // DeviceFile
        std::array<LockSlot, MaxLocksPerHandle> locks;
        std::uint16_t indexLoaded = 0;
        FileHeader header;
        std::unique_ptr<IndexEntry[]> index;
        std::unique_ptr<std::uint16_t[]> unitTable;
    };

    class TableJournal;

    // A record found by FindRecord: exactly one of `memory` and `file` is set.
    struct RecordRef {
        HandleEntry* entry = nullptr;
        MemoryRecord* memory = nullptr;
        IndexEntry* file = nullptr;
    };

    // The common start of an operation on a record: 1 for record 0, 4 for a
    // handle that is not open, 7 for a number that holds no record.
    std::uint16_t FindRecord(std::uint16_t handle, std::uint16_t record, RecordRef& found);
    // Entry of an open handle, or null.
    HandleEntry* OpenEntry(std::uint16_t handle);
    // Records of the memory database behind an open memory handle, or null
    // when that database has been deleted under the handle.
    MemoryDatabase* MemoryOf(HandleEntry& entry);
    void ResetEntry(HandleEntry& entry);
    std::uint16_t CheckName(std::uint16_t device, const char* name) const;

    std::uint16_t CreateMemoryDatabase(const char* name, const CreateParams* params);
    std::uint16_t DeleteMemoryDatabase(const char* name);
    // `touched` tells whether a file was created or emptied on the way.
    // `fresh` refuses a file that exists already instead of emptying it.
    std::uint16_t CreateFileDatabase(std::uint32_t tagA, std::uint32_t tagB, const char* name,
                                     const CreateParams* params, bool& touched, bool fresh = false);
    // OpenDatabase without the limit on the name's length.
    std::uint16_t OpenUnchecked(std::uint16_t device, const char* name, std::uint16_t& recordCount,
                                std::uint16_t& handle);
    std::uint16_t OpenFileDatabase(HandleEntry& entry, const char* name);
    // The record loop of CopyDatabase; false when it stopped part-way.
    bool CopyRecords(std::uint16_t src, std::uint16_t total, std::uint16_t dst);
    // CopyDatabase onto the file device: the copy is built under a
    // temporary name beside the destination and appears under its own name
    // only when complete and on the disk.
    std::uint16_t CopyIntoNewFile(std::uint16_t src, std::uint16_t total, std::uint32_t tagA,
                                  std::uint32_t tagB, const char* dstName,
                                  const CreateParams* params);
    // Gives the finished `temp` the name `target`; `before` is what was at
    // `target` when the copy began.
    std::uint16_t PublishCopy(const std::string& temp, const std::string& target,
                              const FileStatus& before);
    std::uint16_t CloseFileDatabase(HandleEntry& entry);
    std::uint16_t LoadIndex(std::uint16_t handle);
    std::uint16_t DropIndex(std::uint16_t handle);
    // Reads header, index and unit table afresh so the tables agree with the
    // file after a failure left them unsure.
    void ReloadTables(HandleEntry& entry);
    std::uint16_t CompactUnits(HandleEntry& entry);
    // Frees the units of `record` after its first `keep`, giving their
    // positions for ReownUnits; on a failing write the units are owned again.
    // With keep > 0 the kept last unit goes to `lastUnit`.
    bool ReleaseUnits(HandleEntry& entry, std::uint16_t record, std::uint32_t keep,
                      std::unique_ptr<std::uint16_t[]>& released, std::uint32_t& releasedCount,
                      std::uint16_t& lastUnit);
    void ReownUnits(HandleEntry& entry, std::uint16_t record, const std::uint16_t* positions,
                    std::uint32_t count);
    // Appends `units` units for `record` at the end of the used area with
    // `newEntry` as its index entry, undoing every step when one fails.
    std::uint16_t AppendUnits(HandleEntry& entry, std::uint16_t record, const IndexEntry& newEntry,
                              std::uint32_t units, std::uint16_t recordCountChange);
    std::uint16_t RecordCapacityOf(std::uint16_t handle);

    // Calls fn(position, j) for each unit of record `record` in ascending
    // order, j counting from 0, until fn returns false.
    template <typename Fn>
    void ForEachUnit(const HandleEntry& entry, std::uint16_t record, Fn&& fn) const;
    std::uint64_t UnitOffset(const HandleEntry& entry, std::uint32_t unit) const;
    bool TransferFile(HandleEntry& entry, std::uint16_t record, std::uint8_t* buffer,
                      std::uint16_t offset, std::uint16_t count, bool write);
    bool WriteEntry(HandleEntry& entry, std::uint16_t record, const IndexEntry& value);
    bool WriteHeader(HandleEntry& entry, const FileHeader& value);
    bool WriteUnitWord(HandleEntry& entry, std::uint16_t unit, std::uint16_t owner);
    bool WriteUnitTable(HandleEntry& entry, std::uint16_t words);

    std::uint16_t NewFileRecord(HandleEntry& entry, std::uint16_t& record, std::uint16_t size,
                                std::uint16_t searchFrom);
    std::uint16_t DeleteFileRecord(HandleEntry& entry, std::uint16_t record);
    std::uint16_t RemoveFileRecord(HandleEntry& entry, std::uint16_t record);
    std::uint16_t ResizeFileRecord(HandleEntry& entry, std::uint16_t record, std::uint16_t newSize);
    std::uint16_t LockFileRecord(HandleEntry& entry, std::uint16_t record, std::uint16_t& size,
                                 std::uint8_t*& data);
    std::uint16_t UnlockFileRecord(HandleEntry& entry, std::uint16_t record, bool writeBack);

    FileSystem* fileSystem_;
    std::array<HandleEntry, MaxOpenDatabases> handles_;
    std::array<MemoryDatabase, MaxMemoryDatabases> memory_;
};

}  // namespace lexicard
