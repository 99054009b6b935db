// A dictionary file opened to be looked at and edited in place. Its records
// live in a memory database of their own; the file itself is written only by
// Save and SaveAs. Every edit goes through the dictionary's own operations,
// so the trees stay exact, and keeps the records it changed, before and
// after, byte for byte, in a history to undo and redo.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/document/edit_history.h"
#include "app/document/file_identity.h"
#include "app/inspect/dictionary_file.h"
#include "dictionary/inspect.h"
#include "pdb/pdb_image.h"

namespace lexicard {

class RecordStore;

class DictionaryDocument {
  public:
    // Holds the records in a memory database of `store`, which must outlive
    // the document; writes and looks at files through `files`, which must be
    // the one the store writes its database files through.
    explicit DictionaryDocument(RecordStore& store, FileSystem& files = *FileSystem::Default());
    ~DictionaryDocument();
    DictionaryDocument(const DictionaryDocument&) = delete;
    DictionaryDocument& operator=(const DictionaryDocument&) = delete;

    // kRead also for a damaged dictionary, which is then read-only with its
    // problems listed; otherwise the document is left as it was (so Open on
    // its own path is a reload).
    DictionaryRead Open(const std::string& path);
    // Whether the file is no longer what the document read or last wrote:
    // replaced, rewritten or removed by someone else.
    bool ChangedOnDisk() const { return FileIdentity::Of(path_, *files_) != identity_; }

    const std::string& path() const { return path_; }
    DictionaryFileKind kind() const { return kind_; }
    bool readOnly() const { return !problems_.empty(); }
    const std::vector<Problem>& problems() const { return problems_; }

    struct Header {
        std::string name;  // UTF-8
        std::string type;  // four characters; empty for a .wde file
        std::string creator;
        std::uint32_t created = 0;  // Palm OS seconds since 1904; 0 for a .wde
        std::uint32_t modified = 0;
    };
    Header header() const;
    // The records as they are now.
    DictionaryImage Image() const;

    // The records an edit changed: number and bytes.
    using Records = EditHistory::Records;
    // Done or not (and why not), and the records it changed.
    struct Edit : Outcome<> {
        Records before;
        Records after;
    };
    // `text` is UTF-8 as typed; the frequency 1 to 32767.
    Edit Add(bool phrase, std::string_view text, std::uint16_t frequency);
    // `texts` are Windows-1252, spelled as ListEntries spells them.
    Edit Remove(bool phrase, const std::vector<std::string>& texts);
    Edit SetFrequency(bool phrase, const std::string& text, std::uint16_t frequency);
    // Puts records back as they were.
    void Restore(const Records& records);

    // Every edit made is a step of the history, which a read clears and a
    // save marks clean; Undo and Redo move along it, false at its ends.
    const EditHistory& history() const { return history_; }
    bool Undo();
    bool Redo();

    // Writes the file it was opened from, in its format.
    Outcome<> Save();
    // Writes another file, .pdb or .wde by its name; it becomes the
    // document's file. The document's own file under its own name is a
    // Save; under another (a link, a path through one) it is refused before
    // anything is written.
    Outcome<> SaveAs(const std::string& path);
    // Whether `path` names the document's file as its path does, once made
    // absolute and normal; links are not followed.
    bool IsItsPath(const std::string& path) const;

  private:
    Records AllRecords() const;
    Edit Finish(Records before, bool done, std::string message, std::string name = {});
    // False with `why` told, when known, why the write failed.
    bool WritePdb(const std::string& path, std::string& why);
    bool WriteWde(const std::string& path, std::string& why);
    Outcome<> Write(const std::string& path);

    RecordStore& store_;
    FileSystem* files_;
    std::string memoryName_;
    std::uint16_t db_ = 0;
    std::string path_;
    FileIdentity identity_;  // of path_ when read or last written
    DictionaryFileKind kind_ = DictionaryFileKind::kPdb;
    PdbImage pdbHeader_;
    bool hasPdbHeader_ = false;
    bool bigEndian_ = false;  // the records' order: the file's, when damaged
    std::vector<Problem> problems_;
    EditHistory history_;
};

}  // namespace lexicard
