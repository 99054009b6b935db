// Copying a whole database, record by record, into a new one on any device.
#include "engine/allocate.h"
#include "engine/record_store.h"
#include "engine/replacing_file.h"

namespace lexicard {
namespace {

// Size of the stand-in record made where the source has none, so that every
// later record lands at its own number.
constexpr std::uint16_t kPlaceholderSize = 2;
constexpr unsigned kCreateAttempts = 8;

}  // namespace

std::uint16_t RecordStore::CopyDatabase(std::uint16_t srcDevice, const char* srcName,
                                        std::uint16_t dstDevice, std::uint32_t tagA,
                                        std::uint32_t tagB, const char* dstName,
                                        const CreateParams* params) {
    std::uint16_t count = 0;
    std::uint16_t probe = 0;
    if (OpenDatabase(dstDevice, dstName, count, probe) == StoreOk) {
        CloseDatabase(probe);
        return StoreErrExists;
    }

    std::uint16_t total = 0;
    std::uint16_t src = 0;
    if (OpenDatabase(srcDevice, srcName, total, src) != StoreOk) return StoreErrNotOpen;

    if (dstDevice == DeviceFile && CheckName(dstDevice, dstName) == StoreOk) {
        std::uint16_t rc = CopyIntoNewFile(src, total, tagA, tagB, dstName, params);
        CloseDatabase(src);
        return rc;
    }

    bool created = CreateDatabase(dstDevice, tagA, tagB, dstName, params) == StoreOk;
    std::uint16_t dst = 0;
    bool opened = created && OpenDatabase(dstDevice, dstName, count, dst) == StoreOk;
    bool ok = opened && CopyRecords(src, total, dst);
    CloseDatabase(src);
    if (opened && CloseDatabase(dst) != StoreOk) ok = false;
    if (!ok) {
        if (created) DeleteDatabase(dstDevice, dstName);
        return StoreErrFailed;
    }
    return StoreOk;
}

std::uint16_t RecordStore::CopyIntoNewFile(std::uint16_t src, std::uint16_t total,
                                           std::uint32_t tagA, std::uint32_t tagB,
                                           const char* dstName, const CreateParams* params) {
    // Through a symbolic link the copy lands where the link leads.
    std::string target = fileSystem_->ResolveLinks(dstName);
    if (target.empty()) return StoreErrFailed;
    FileStatus before = fileSystem_->Status(target);

    std::string temp;
    bool touched = false;
    std::uint16_t rc = StoreErrFailed;
    for (unsigned attempt = 0; attempt < kCreateAttempts && !touched; ++attempt) {
        temp = TemporaryNameBeside(target, attempt);
        rc = CreateFileDatabase(tagA, tagB, temp.c_str(), params, touched, true);
        if (!touched && !fileSystem_->Status(temp).exists) break;
    }
    if (!touched) return StoreErrFailed;

    std::uint16_t count = 0;
    std::uint16_t dst = 0;
    if (rc == StoreOk) rc = OpenUnchecked(DeviceFile, temp.c_str(), count, dst);
    if (rc == StoreOk) {
        bool ok = CopyRecords(src, total, dst) && OpenEntry(dst)->file->Sync();
        if (CloseDatabase(dst) != StoreOk || !ok) rc = StoreErrFailed;
    }
    if (rc == StoreOk) rc = PublishCopy(temp, target, before);
    if (rc != StoreOk) {
        fileSystem_->Delete(temp);
        return rc == StoreErrExists ? StoreErrExists : StoreErrFailed;
    }
    return StoreOk;
}

std::uint16_t RecordStore::PublishCopy(const std::string& temp, const std::string& target,
                                       const FileStatus& before) {
    RenameResult moved = fileSystem_->RenameNoReplace(temp, target);
    if (moved == RenameResult::kTargetExists) {
        // Only the file that the opening probe found to be no database may be
        // replaced; anything else appeared since and is not ours.
        if (!before.exists || !fileSystem_->Status(target).SameFileAs(before)) {
            return StoreErrExists;
        }
        std::uint16_t count = 0;
        std::uint16_t probe = 0;
        if (OpenUnchecked(DeviceFile, target.c_str(), count, probe) == StoreOk) {
            CloseDatabase(probe);
            return StoreErrExists;
        }
        // A file that someone holds open is not replaced under them.
        std::unique_ptr<File> held = fileSystem_->OpenExisting(target);
        if (!held) return StoreErrFailed;
        held.reset();
        moved = fileSystem_->Rename(temp, target) ? RenameResult::kDone : RenameResult::kFailed;
    }
    if (moved != RenameResult::kDone) return StoreErrFailed;
    if (!fileSystem_->SyncFolderOf(target)) {
        // Not known to be on the disk: the conversion failed, so nothing of it stays.
        fileSystem_->Delete(target);
        return StoreErrFailed;
    }
    return StoreOk;
}

bool RecordStore::CopyRecords(std::uint16_t src, std::uint16_t total, std::uint16_t dst) {
    const std::uint16_t capacity = RecordCapacityOf(src);
    // Only the stand-ins are removed at the end: a real two-byte record stays.
    auto placeholder = AllocateArray<bool>(std::size_t{total} + 1);
    bool ok = placeholder != nullptr;
    std::uint32_t s = 1;
    for (std::uint32_t handled = 0; ok && handled < total; ++s) {
        // A damaged source may count more records than it holds.
        if (s > capacity) {
            ok = false;
            break;
        }
        auto number = static_cast<std::uint16_t>(s);
        std::uint16_t attributes = 0;
        std::uint16_t made = 0;
        if (GetRecordAttributes(src, number, attributes) != StoreOk) {
            if (NewRecord(dst, made, kPlaceholderSize, number) == StoreOk && made <= total) {
                placeholder[made] = true;
            }
            continue;
        }
        ++handled;
        if (attributes & RecAttrDeleted) {
            ok = NewRecord(dst, made, kPlaceholderSize, number) == StoreOk;
            if (ok) {
                DeleteRecord(dst, made);
                if (made <= total) placeholder[made] = true;
            }
            continue;
        }

        std::uint16_t size = 0;
        std::uint8_t* bytes = nullptr;
        if (LockRecord(src, number, size, bytes) != StoreOk) {
            ok = false;
            break;
        }
        std::uint16_t copySize = 0;
        std::uint8_t* copyBytes = nullptr;
        ok = NewRecord(dst, made, size, number) == StoreOk;
        bool dstLocked = ok && LockRecord(dst, made, copySize, copyBytes) == StoreOk;
        ok = dstLocked && WriteLockedRecord(dst, made, bytes, 0, size) == StoreOk &&
             SetRecordAttributes(dst, made, attributes) == StoreOk;
        UnlockRecord(src, number, false);
        if (dstLocked) {
            // The write-back stores the bytes of a file destination: its
            // failure fails the copy.
            if (ok) ok = UnlockRecord(dst, made, true) == StoreOk;
            if (!ok) UnlockRecord(dst, made, false);
        }
    }

    for (std::uint16_t n = 1; ok && n <= total; ++n) {
        std::uint16_t size = 0;
        if (!placeholder[n] || GetRecordSize(dst, n, size) != StoreOk) continue;
        if (size == kPlaceholderSize) {
            ok = DeleteRecord(dst, n) == StoreOk && RemoveRecord(dst, n) == StoreOk;
        }
    }
    return ok;
}

}  // namespace lexicard
