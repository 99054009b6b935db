/*
 * Turns a file on disk into a list of record bytes plus the byte order they are in. The first
 * eight bytes choose the path: a database file is copied into a memory database of a temporary
 * store and read out record by record, and anything else goes to the .pdb header reader. No record
 * is swapped here; bigEndian tells the caller which order the bytes have.
 */
#include "app/dictionary_file.h"

#include <fstream>

#include "engine/byte_order.h"
#include "engine/record_store.h"

namespace lexicard {
namespace {

constexpr CreateParams kCopyParams{128, 2048, 4096};
constexpr std::uint16_t kLargestRecordNumber = 64;

// A database file begins with its magic and the one format version read.
bool LooksLikeDatabaseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint8_t head[8] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // A missing file, or one under eight bytes, gives a short count and fails here, so it goes on
    // to the .pdb reader, whose result decides the error reported.
    return in.gcount() == sizeof head && GetLe32(head) == kFileMagic &&
           GetLe32(head + 4) == kFileFormatVersion;
}

// Copies the file into memory, as the conversion does, and takes its
// records from there.
bool ReadDatabaseFile(const std::string& path, DictionaryImage& image) {
    RecordStore store(FileSystem::ReadOnly());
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
    for (std::uint16_t n = 1; n <= kLargestRecordNumber; ++n) {
        std::uint16_t size = 0;
        // Numbers run from 1, so record n lands at index n - 1; the first number without a size
        // ends the list.
        if (store.GetRecordSize(db, n, size) != StoreOk) break;
        std::vector<std::uint8_t> bytes(size);
        if (size > 0 && store.ReadRecord(db, n, bytes.data(), 0, size) != StoreOk) return false;
        image.records.push_back(std::move(bytes));
    }
    store.CloseDatabase(db);
    return true;
}

}  // namespace

ReadResult ReadDictionaryFile(const std::string& path, DictionaryFile& file, std::string& error) {
    file = DictionaryFile{};
    if (LooksLikeDatabaseFile(path)) {
        file.kind = DictionaryFileKind::kWde;
        if (ReadDatabaseFile(path, file.image)) return ReadResult::kRead;
        error = "Cannot read database file " + path;
        return ReadResult::kNotDictionary;
    }
    file.kind = DictionaryFileKind::kPdb;
    file.header.Init(0);
    switch (file.header.ReadFile(path, file.image.records)) {
        case PdbOk:
            file.image.bigEndian = true;
            if (file.image.records.size() > kLargestRecordNumber)
                file.image.records.resize(kLargestRecordNumber);
            return ReadResult::kRead;
        case PdbCannotOpen:
            error = "Cannot open " + path;
            return ReadResult::kCannotOpen;
        default:
            error = path + " is not a dictionary .pdb or .wde file";
            return ReadResult::kNotDictionary;
    }
}

}  // namespace lexicard
