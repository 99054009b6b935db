// A dictionary file opened only to be looked at: a .pdb or a .wde, told
// apart by its first bytes, read without being changed.
#pragma once

#include <string>

#include "app/outcome.h"
#include "dictionary/inspect.h"
#include "pdb/pdb_image.h"

namespace lexicard {

enum class DictionaryFileKind { kPdb, kWde };

struct DictionaryFile {
    DictionaryFileKind kind = DictionaryFileKind::kPdb;
    PdbImage header;  // a .pdb's header; a .wde has none
    DictionaryImage image;
};

enum class ReadResult { kRead, kCannotOpen, kNotDictionary };
using DictionaryRead = Outcome<ReadResult>;

// Anything but kRead comes with a line for the user: the file
// cannot be opened (and why: missing, a folder, a device or FIFO...), or it
// is neither a dictionary .pdb nor a database file that can be read. Only
// regular files are read, a .pdb only when no longer than a dictionary can
// be, a .wde as the engine reads it.
DictionaryRead ReadDictionaryFile(const std::string& path, DictionaryFile& file,
                                  FileSystem& files = *FileSystem::ReadOnly());

}  // namespace lexicard
