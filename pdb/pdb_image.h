// The image of a Palm OS database file's header and record list, and the
// moves of its records between a .pdb file and an open database.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file.h"

namespace lexicard {

class RecordStore;
class ReplacingFile;

inline constexpr std::uint16_t kPdbMaxRecords = 200;
inline constexpr std::size_t kPdbHeaderSize = 78;
inline constexpr std::size_t kPdbEntrySize = 8;
inline constexpr std::size_t kPdbNameSize = 32;
// The largest a file of kPdbMaxRecords records can be: its header, its
// record list and every record at the largest a record can be. A longer
// file is known to be no dictionary before a byte of it is read.
inline constexpr std::uint64_t kPdbLargestFile =
    kPdbHeaderSize + kPdbEntrySize * kPdbMaxRecords + std::uint64_t{kPdbMaxRecords} * 65535;
// Creator code of a dictionary: 'K418', first character most significant.
inline constexpr std::uint32_t kDictionaryCreator = 0x4B343138;

inline constexpr std::uint16_t PdbOk = 0;
inline constexpr std::uint16_t PdbCannotOpen = 1;
inline constexpr std::uint16_t PdbNotDictionary = 2;
inline constexpr std::uint16_t PdbFileExists = 3;

struct PdbRecordEntry {
    std::uint32_t offset = 0;
    // Attribute byte and 3-byte unique ID, exactly as in the file.
    std::array<std::uint8_t, 4> attrAndId{};
};

struct PdbImage {
    std::array<char, kPdbNameSize> name{};
    std::uint16_t attributes = 0;
    std::uint16_t version = 0;
    std::uint32_t creationDate = 0;
    std::uint32_t modificationDate = 0;
    std::uint32_t lastBackupDate = 0;
    std::uint32_t modificationNumber = 0;
    std::uint32_t appInfoID = 0;
    std::uint32_t sortInfoID = 0;
    std::uint32_t type = 0;
    std::uint32_t creator = 0;
    std::uint32_t uniqueIDSeed = 0;
    std::uint32_t nextRecordListID = 0;
    std::uint16_t numRecords = 0;
    // The database whose records Load, ClearRecords and Save move; none for
    // a header alone.
    RecordStore* store = nullptr;
    std::uint16_t db = 0;
    std::array<PdbRecordEntry, kPdbMaxRecords> records{};

    // A fresh header for the database `database` of `recordStore`, which must
    // outlive the image.
    void Init(RecordStore& recordStore, std::uint16_t database);
    // A fresh header alone, for Parse and ReadFile, or a Save of no records.
    void Init();
    // `nameUtf8` is converted to Windows-1252 and cut to 31 bytes.
    void SetNameAndDates(std::string_view nameUtf8, std::uint32_t date, std::uint16_t count);
    void ClearRecords();
    // 0 loaded; 1 cannot be opened (or is no regular file); 2 not a
    // dictionary file, too long to be one, or damaged (nothing is copied
    // then, and numRecords is 0). A file that cannot be opened or is too
    // long says why in `reason`, when given. Read through `files`.
    std::uint16_t Load(const std::string& path, std::string* reason = nullptr,
                       FileSystem& files = *FileSystem::ReadOnly());
    // The header and the records' bytes (in the file's byte order) of a
    // .pdb file's bytes, nothing copied into a database; codes as Load.
    std::uint16_t Parse(const std::vector<std::uint8_t>& file,
                        std::vector<std::vector<std::uint8_t>>& recordBytes);
    // Reads a .pdb file without changing it: Parse on its bytes; codes and
    // `reason` as Load.
    std::uint16_t ReadFile(const std::string& path,
                           std::vector<std::vector<std::uint8_t>>& recordBytes,
                           std::string* reason = nullptr,
                           FileSystem& files = *FileSystem::ReadOnly());
    // 0 saved; 1 cannot be created, written or closed; 3 a file is at `path`
    // and `replace` is false. The file is written beside the target and
    // replaces it only when complete. Written through `files`; `why`, when
    // given, is told why a write failed ("there is no space left...").
    std::uint16_t Save(const std::string& path, bool replace = true,
                       FileSystem& files = *FileSystem::Default(), std::string* why = nullptr);
    // The bytes Save writes, into a file being written, put in place by
    // the caller.
    void Write(ReplacingFile& out);
};

}  // namespace lexicard
