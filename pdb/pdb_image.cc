/*
 * Reads and writes dictionary .pdb files, keeping the header in a PdbImage and the records in a
 * RecordStore. Load and ReadFile both fetch the whole file and pass it to Parse, which checks it
 * and splits it into records; Load then copies those into the store. Save goes the other way:
 * Write lays out header, record list and data in a ReplacingFile, which Save then commits. Init
 * comes first, and the form that takes a store is needed before records are moved.
 */
#include "pdb/pdb_image.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/grouped.h"
#include "engine/record_store.h"
#include "engine/replacing_file.h"
#include "pdb/name_encoding.h"

namespace lexicard {
namespace {

// Numbers in the file are big-endian. Building them from single bytes works at any alignment and
// on any host byte order.
std::uint16_t Be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void PutBe16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}
void PutBe32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

// The whole file, read only once it is known to be a regular file no longer
// than a dictionary file can be: a device, a FIFO or a file of gigabytes
// is refused before its first byte is read.
std::uint16_t ReadWholeFile(FileSystem& files, const std::string& path,
                            std::vector<std::uint8_t>& bytes, std::string* reason) {
    std::unique_ptr<File> file = files.OpenExisting(path);
    if (!file) {
        if (reason != nullptr) *reason = WhyNotOpened(files, path);
        return PdbCannotOpen;
    }
    std::uint64_t length = 0;
    // The length is checked before the buffer is sized, so an oversized file costs no memory.
    if (!file->GetLength(length)) return PdbCannotOpen;
    if (length > kPdbLargestFile) {
        if (reason != nullptr) {
            *reason = "it is " + Grouped(length) + " bytes long; a dictionary .pdb file is " +
                      Grouped(kPdbLargestFile) + " bytes at most";
        }
        return PdbNotDictionary;
    }
    bytes.resize(static_cast<std::size_t>(length));
    // An empty file skips the read and comes back as PdbOk with no bytes; Parse then refuses it as
    // shorter than a header.
    if (length > 0 && !file->ReadAt(0, bytes.data(), bytes.size())) return PdbCannotOpen;
    return PdbOk;
}

}  // namespace

void PdbImage::Init(RecordStore& recordStore, std::uint16_t database) {
    // The plain Init resets every field, `store` and `db` included, so it has to run before they
    // are set.
    Init();
    store = &recordStore;
    db = database;
}

void PdbImage::Init() {
    *this = PdbImage{};
    // Parse refuses any other creator, so a saved header without this value could not be read
    // back.
    creator = kDictionaryCreator;
}

void PdbImage::SetNameAndDates(std::string_view nameUtf8, std::uint32_t date, std::uint16_t count) {
    // Converting before cutting matters: in Windows-1252 each character is one byte, so the cut
    // cannot split one.
    std::string converted = ToWindows1252(nameUtf8);
    // The field keeps its terminating NUL: at most 31 bytes of name.
    if (converted.size() >= kPdbNameSize) converted.resize(kPdbNameSize - 1);
    // The extra byte copied is the terminating NUL from c_str().
    std::memcpy(name.data(), converted.c_str(), converted.size() + 1);
    creationDate = date;
    modificationDate = date;
    lastBackupDate = date;
    numRecords = count;
}

void PdbImage::ClearRecords() {
    // Goes through all 200 possible numbers instead of numRecords, so records the header does not
    // count are removed too.
    for (std::uint16_t record = 1; record <= kPdbMaxRecords; ++record)
        store->RemoveRecord(db, record);
}

std::uint16_t PdbImage::Parse(const std::vector<std::uint8_t>& file,
                              std::vector<std::vector<std::uint8_t>>& recordBytes) {
    recordBytes.clear();
    // Everything up to offset 77 is read below without further checks, which this test allows.
    if (file.size() < kPdbHeaderSize) {
        numRecords = 0;
        return PdbNotDictionary;
    }
    const std::uint8_t* h = file.data();
    std::memcpy(name.data(), h, kPdbNameSize);
    attributes = Be16(h + 32);
    version = Be16(h + 34);
    creationDate = Be32(h + 36);
    modificationDate = Be32(h + 40);
    lastBackupDate = Be32(h + 44);
    modificationNumber = Be32(h + 48);
    appInfoID = Be32(h + 52);
    sortInfoID = Be32(h + 56);
    type = Be32(h + 60);
    creator = Be32(h + 64);
    uniqueIDSeed = Be32(h + 68);
    nextRecordListID = Be32(h + 72);
    numRecords = Be16(h + 76);
    const std::uint16_t count = numRecords;
    // The count stays 0 until every check has passed, so a refused file leaves an image that
    // claims no records. The other header fields keep what was read.
    numRecords = 0;
    if (count > kPdbMaxRecords || creator != kDictionaryCreator) return PdbNotDictionary;

    // The whole record list must be present before its entries are read. Two records need 78 + 16
    // = 94 bytes.
    if (file.size() < kPdbHeaderSize + kPdbEntrySize * count) return PdbNotDictionary;
    // Entries are collected in a local array so that `records` changes only once the whole list
    // has been accepted.
    std::array<PdbRecordEntry, kPdbMaxRecords> entries{};
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = h + kPdbHeaderSize + kPdbEntrySize * i;
        entries[i].offset = Be32(e);
        std::memcpy(entries[i].attrAndId.data(), e + 4, 4);
        // The file stores no record lengths: a record ends where the next begins, and the last one
        // at the end of the file. Offsets 94 and 100 in a 110-byte file give records of 6 and 10
        // bytes.
        std::uint64_t end = i + 1 < count ? Be32(e + kPdbEntrySize) : file.size();
        // Offsets may not run backwards or past the file. The limit of 65535 bytes is what lets
        // Load narrow a record's size to 16 bits without loss.
        if (entries[i].offset > file.size() || end > file.size() || end < entries[i].offset ||
            end - entries[i].offset > 65535) {
            return PdbNotDictionary;
        }
    }
    records = entries;
    numRecords = count;
    recordBytes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t end = i + 1 < count ? records[i + 1].offset : file.size();
        recordBytes[i].assign(file.begin() + static_cast<std::ptrdiff_t>(records[i].offset),
                              file.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return PdbOk;
}

std::uint16_t PdbImage::Load(const std::string& path, std::string* reason, FileSystem& files) {
    std::vector<std::uint8_t> file;
    if (std::uint16_t rc = ReadWholeFile(files, path, file, reason)) {
        // This is the file that is too long. One that cannot be opened or read leaves the image as
        // it was.
        if (rc == PdbNotDictionary) numRecords = 0;
        return rc;
    }
    // Every check comes before the first record is copied: a damaged file
    // changes nothing in the database.
    std::vector<std::vector<std::uint8_t>> recordBytes;
    if (std::uint16_t rc = Parse(file, recordBytes)) return rc;
    for (std::size_t i = 0; i < recordBytes.size(); ++i) {
        // Parse has limited the size to 65535. Record numbers start at 1, the vector at 0.
        auto length = static_cast<std::uint16_t>(recordBytes[i].size());
        auto record = static_cast<std::uint16_t>(i + 1);
        // A record number the database does not hold is skipped.
        store->ResizeRecord(db, record, length);
        store->WriteRecord(db, record, recordBytes[i].data(), 0, length);
    }
    return PdbOk;
}

std::uint16_t PdbImage::ReadFile(const std::string& path,
                                 std::vector<std::vector<std::uint8_t>>& recordBytes,
                                 std::string* reason, FileSystem& files) {
    std::vector<std::uint8_t> file;
    if (std::uint16_t rc = ReadWholeFile(files, path, file, reason)) {
        if (rc == PdbNotDictionary) {
            // Parse does not run for a file that is too long, so its clearing is done here.
            recordBytes.clear();
            numRecords = 0;
        }
        return rc;
    }
    return Parse(file, recordBytes);
}

std::uint16_t PdbImage::Save(const std::string& path, bool replace, FileSystem& files,
                             std::string* why) {
    ReplacingFile out(path, &files);
    // Takes the reason from `out` at the moment of failure, so every failing path but the existing
    // target reports it alike.
    auto failed = [&] {
        if (why != nullptr) *why = out.why();
        return PdbCannotOpen;
    };
    if (!out.ok()) return failed();
    // Write returns nothing; whether the save worked is learned from the commit below.
    Write(out);
    if (replace) return out.Commit() ? PdbOk : failed();
    // A target that already exists has its own code and leaves `why` untouched.
    RenameResult result = out.CommitAsNew();
    if (result == RenameResult::kTargetExists) return PdbFileExists;
    return result == RenameResult::kDone ? PdbOk : failed();
}

void PdbImage::Write(ReplacingFile& out) {
    // The name goes out as the full 32 bytes, NUL and what follows included, because the fields
    // after it sit at fixed offsets.
    std::string header(name.data(), kPdbNameSize);
    PutBe16(header, attributes);
    PutBe16(header, version);
    // The order is the file's, offsets 36 to 72, and must match the order in which Parse reads
    // them.
    for (std::uint32_t v : {creationDate, modificationDate, lastBackupDate, modificationNumber,
                            appInfoID, sortInfoID, type, creator, uniqueIDSeed, nextRecordListID}) {
        PutBe32(header, v);
    }
    // The record list has room for 200 entries; the count written matches it.
    const std::uint16_t count = numRecords < kPdbMaxRecords ? numRecords : kPdbMaxRecords;
    PutBe16(header, count);

    // A record the database does not hold is written empty, so that the
    // count, the record list and the data agree.
    std::vector<std::uint16_t> sizes(count, 0);
    // Data starts right after the list: with 3 records, at 78 + 24 = 102.
    auto position = static_cast<std::uint32_t>(kPdbHeaderSize + kPdbEntrySize * count);
    for (std::uint16_t k = 1; k <= count; ++k) {
        std::uint16_t size = 0;
        // `store` is touched only inside the record loops, so a header with no records can be
        // written without one.
        if (store->GetRecordSize(db, k, size) != StoreOk) size = 0;
        // Offsets are fixed from these sizes before any data is written, so the second loop must
        // use the same sizes and not ask again.
        sizes[k - 1u] = size;
        // The image's own list is updated as well, so after a save it describes the file just
        // written.
        records[k - 1u].offset = position;
        position += size;
        PutBe32(header, records[k - 1u].offset);
        header.append(reinterpret_cast<const char*>(records[k - 1u].attrAndId.data()), 4);
    }
    out.Append(header);
    std::vector<std::uint8_t> buffer(65535);
    for (std::uint16_t k = 1; k <= count; ++k) {
        std::uint16_t size = sizes[k - 1u];
        // A failed read is written as zeros of the measured size; writing less would shift every
        // later record away from its offset.
        if (size > 0 && store->ReadRecord(db, k, buffer.data(), 0, size) != StoreOk) {
            std::memset(buffer.data(), 0, size);
        }
        out.Append(std::string_view(reinterpret_cast<const char*>(buffer.data()), size));
    }
}

}  // namespace lexicard
