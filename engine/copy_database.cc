// Copying a whole database, record by record, into a new one on any device.
#include "engine/allocate.h"
#include "engine/record_store.h"

namespace lexicard {
namespace {

// Size of the stand-in record made where the source has none, so that every
// later record lands at its own number.
constexpr std::uint16_t kPlaceholderSize = 2;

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

    // A file that was created or emptied is ours to delete again; a file
    // that could not even be opened for creation is left alone.
    bool touched = false;
    std::uint16_t rc;
    if (dstDevice == DeviceFile && CheckName(dstDevice, dstName) == StoreOk) {
        rc = CreateFileDatabase(tagA, tagB, dstName, params, touched);
    } else {
        rc = CreateDatabase(dstDevice, tagA, tagB, dstName, params);
        touched = rc == StoreOk;
    }
    std::uint16_t dst = 0;
    if (rc == StoreOk) rc = OpenDatabase(dstDevice, dstName, count, dst);
    if (rc != StoreOk) {
        CloseDatabase(src);
        if (touched) DeleteDatabase(dstDevice, dstName);
        return StoreErrFailed;
    }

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
    CloseDatabase(src);

    for (std::uint16_t n = 1; ok && n <= total; ++n) {
        std::uint16_t size = 0;
        if (!placeholder[n] || GetRecordSize(dst, n, size) != StoreOk) continue;
        if (size == kPlaceholderSize) {
            ok = DeleteRecord(dst, n) == StoreOk && RemoveRecord(dst, n) == StoreOk;
        }
    }
    if (CloseDatabase(dst) != StoreOk) ok = false;
    if (!ok) {
        DeleteDatabase(dstDevice, dstName);
        return StoreErrFailed;
    }
    return StoreOk;
}

}  // namespace lexicard
