// Closing the holes that deletes and shrinks leave in a database file.
#include "engine/allocate.h"
#include "engine/record_store.h"

namespace lexicard {

std::uint16_t RecordStore::CompactUnits(HandleEntry& entry) {
    std::uint16_t* words = entry.unitTable.get();
    const std::uint16_t used = entry.header.unitsUsed;
    std::uint32_t live = 0;
    for (std::uint32_t p = 0; p < used; ++p) live += words[p] != 0;

    std::unique_ptr<std::uint8_t[]> buffer;
    // seen[r] == stamp marks record r as met in the current scan.
    std::unique_ptr<std::uint32_t[]> seen;
    std::uint32_t stamp = 0;

    // Units moved so far have their entries written but the file's unit
    // table still has them where they were: write it before giving up, or
    // failing that, take the file's tables as they are.
    auto fail = [&] {
        if (!WriteUnitTable(entry, used)) ReloadTables(entry);
        return StoreErrFailed;
    };

    for (std::uint32_t k = 0; k < live; ++k) {
        if (words[k] != 0) continue;
        if (!buffer) {
            buffer = AllocateArray<std::uint8_t>(entry.header.unitSize);
            seen = AllocateArray<std::uint32_t>(entry.header.recordCapacity + 1u);
            if (!buffer || !seen) return fail();
        }
        // The unit to move is the highest one that is the lowest unit of its
        // record above the hole: moving it down keeps that record's units in
        // order, and the top of the used area empties first.
        ++stamp;
        std::uint32_t d = 0;
        for (std::uint32_t p = k + 1; p < used; ++p) {
            std::uint16_t owner = words[p];
            if (owner == 0 || seen[owner] == stamp) continue;
            seen[owner] = stamp;
            d = p;
        }
        const std::uint16_t r = words[d];

        if (!entry.file->ReadAt(UnitOffset(entry, d), buffer.get(), entry.header.unitSize) ||
            !entry.file->WriteAt(UnitOffset(entry, k), buffer.get(), entry.header.unitSize)) {
            return fail();
        }
        words[k] = r;
        words[d] = 0;
        IndexEntry moved = entry.index[r - 1u];
        if (moved.firstUnit == d + 1) moved.firstUnit = static_cast<std::uint16_t>(k + 1);
        if (moved.lastUnit == d + 1) moved.lastUnit = static_cast<std::uint16_t>(k + 1);
        if (!WriteEntry(entry, r, moved)) {
            // The entry still names unit d, whose bytes are untouched.
            words[k] = 0;
            words[d] = r;
            return fail();
        }
    }

    if (!WriteUnitTable(entry, used)) {
        ReloadTables(entry);
        return StoreErrFailed;
    }
    FileHeader after = entry.header;
    after.unitsUsed = static_cast<std::uint16_t>(live);
    if (!WriteHeader(entry, after)) return StoreErrFailed;
    if (!entry.file->SetLength(UnitOffset(entry, live))) return StoreErrFailed;
    return StoreOk;
}

}  // namespace lexicard
