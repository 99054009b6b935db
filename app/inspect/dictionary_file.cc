/*
 * Reads a dictionary file into records in memory, whichever of the two formats it has. The first
 * eight bytes decide: with the database magic and version the file goes through a record store,
 * and otherwise it is tried as a .pdb. Both ways fill the same image, whose bigEndian flag tells
 * later code how to read the numbers in the records.
 */
#include "app/inspect/dictionary_file.h"

#include <memory>

#include "dictionary/dictionary.h"
#include "engine/byte_order.h"
#include "engine/record_store.h"

namespace lexicard {
namespace {

// Bounds both readers: a .wde is read up to this number, and a .pdb's records past it are dropped.
constexpr std::uint16_t kLargestRecordNumber = 64;

// A database file begins with its magic and the one format version read;
// false with `error` set when the file cannot be opened at all.
bool LooksLikeDatabaseFile(FileSystem& files, const std::string& path, bool& database,
                           std::string& error) {
    std::unique_ptr<File> file = files.OpenExisting(path);
    if (!file) {
        error = "Cannot open " + path + ": " + WhyNotOpened(files, path);
        return false;
    }
    std::uint64_t length = 0;
    std::uint8_t head[8] = {};
    // A file that is too short or cannot be read here counts as no database, not as an error, and
    // goes on to be tried as a .pdb.
    database = file->GetLength(length) && length >= sizeof head &&
               file->ReadAt(0, head, sizeof head) && GetLe32(head) == kFileMagic &&
               GetLe32(head + 4) == kFileFormatVersion;
    return true;
}

// Copies the file into memory, as the conversion does, and takes its
// records from there.
bool ReadDatabaseFile(FileSystem& files, const std::string& path, DictionaryImage& image) {
    RecordStore store(&files);
    store.Initialize();
    if (store.CopyDatabase(DeviceFile, path.c_str(), DeviceMemory, 0, 0, "inspected",
                           &kCopyParams) != StoreOk) {
        return false;
    }
    std::uint16_t count = 0;
    std::uint16_t db = 0;
    if (store.OpenDatabase(DeviceMemory, "inspected", count, db) != StoreOk) return false;
    image.records.clear();
    image.bigEndian = false;
    // Records are numbered from 1, and the first number without a record ends the list, so record
    // n lands at index n - 1.
    for (std::uint16_t n = 1; n <= kLargestRecordNumber; ++n) {
        std::uint16_t size = 0;
        if (store.GetRecordSize(db, n, size) != StoreOk) break;
        std::vector<std::uint8_t> bytes(size);
        // An empty record is kept too, or those after it would move down one place.
        if (size > 0 && store.ReadRecord(db, n, bytes.data(), 0, size) != StoreOk) return false;
        image.records.push_back(std::move(bytes));
    }
    store.CloseDatabase(db);
    return true;
}

}  // namespace

DictionaryRead ReadDictionaryFile(const std::string& path, DictionaryFile& file,
                                  FileSystem& files) {
    // Drops what the caller's file held, so nothing of an earlier read is mixed into this one.
    file = DictionaryFile{};
    bool database = false;
    std::string error;
    if (!LooksLikeDatabaseFile(files, path, database, error))
        return {ReadResult::kCannotOpen, error};
    if (database) {
        file.kind = DictionaryFileKind::kWde;
        if (ReadDatabaseFile(files, path, file.image)) return {};
        return {ReadResult::kNotDictionary, "Cannot read database file " + path};
    }
    file.kind = DictionaryFileKind::kPdb;
    file.header.Init();
    std::string reason;
    switch (file.header.ReadFile(path, file.image.records, &reason, files)) {
        case PdbOk:
            file.image.bigEndian = true;
            // A .pdb with 70 records keeps the first 64.
            if (file.image.records.size() > kLargestRecordNumber)
                file.image.records.resize(kLargestRecordNumber);
            return {};
        case PdbCannotOpen:
            return {ReadResult::kCannotOpen,
                    "Cannot open " + path + (reason.empty() ? "" : ": " + reason)};
        default:
            return {ReadResult::kNotDictionary, path + " is not a dictionary .pdb or .wde file" +
                                                    (reason.empty() ? "" : ": " + reason)};
    }
}

}  // namespace lexicard
