/*
 * Holds a dictionary's records in a memory database, edits them there and writes them back to a
 * file. Open fills the database and brings undamaged .pdb records to the order the edits work in.
 * An edit takes a snapshot with AllRecords, changes the trees through NativeDictionary and passes
 * the snapshot to Finish, which keeps the records that differ as a history step; Undo and Redo
 * write such records back with Restore. Saving goes through Write, which picks the format by file
 * name. The methods share the handle db_, and the .pdb header holds a copy of it that must follow
 * when the database is reopened.
 */
#include "app/document/dictionary_document.h"

#include <cstddef>
#include <memory>

#include "app/inspect/inspect_report.h"
#include "dictionary/dictionary.h"
#include "dictionary/native_dictionary.h"
#include "engine/record_store.h"
#include "engine/replacing_file.h"
#include "pdb/database_stamp.h"
#include "pdb/name_encoding.h"
#include "text/letter_classes.h"
#include "text/text_encoding.h"

namespace lexicard {
namespace {

// A memory database name no other document uses.
std::string NextMemoryName() {
    // Documents may share one store, and each deletes its database by name, so a repeated name
    // would let one document destroy another's records.
    static unsigned next = 0;
    return "document" + std::to_string(++next);
}

// UTF-8 as typed into Windows-1252; false for a character it lacks.
bool TypedToWindows1252(std::string_view utf8, std::string& out) {
    Utf8Decoder decoder;
    out.clear();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        bool again = false;
        int c = decoder.Feed(static_cast<std::uint8_t>(utf8[i]), again);
        // This loop feeds a byte once only, so a decoder that asks for it again ends the
        // conversion as failed.
        if (again) return false;
        if (c == Utf8Decoder::kPending) continue;
        int b = Windows1252ByteOf(c);
        if (b > 0xFF) return false;
        out += static_cast<char>(b);
    }
    // Text that stops in the middle of a character fails here, after its whole bytes were
    // accepted.
    return decoder.Finish() == Utf8Decoder::kPending;
}

std::string Quoted(std::string_view windows1252) {
    return "\"" + FromWindows1252(windows1252) + "\"";
}

}  // namespace

DictionaryDocument::DictionaryDocument(RecordStore& store, FileSystem& files)
    : store_(store), files_(&files), memoryName_(NextMemoryName()) {}

DictionaryDocument::~DictionaryDocument() {
    if (db_ != 0) store_.CloseDatabase(db_);
    store_.DeleteDatabase(DeviceMemory, memoryName_.c_str());
}

DictionaryRead DictionaryDocument::Open(const std::string& path) {
    // Taken before the read: a change while it reads shows as a change.
    const FileIdentity identity = FileIdentity::Of(path, *files_);
    DictionaryFile file;
    // The file is read completely before the old database is touched, so a failed read leaves the
    // current records in place.
    if (DictionaryRead read = ReadDictionaryFile(path, file); !read.done()) return read;
    if (db_ != 0) store_.CloseDatabase(db_);
    store_.DeleteDatabase(DeviceMemory, memoryName_.c_str());
    db_ = 0;
    std::uint16_t count = 0;
    if (store_.CreateDatabase(DeviceMemory, 0, 0, memoryName_.c_str(), &kWorkingDatabaseParams) !=
            StoreOk ||
        store_.OpenDatabase(DeviceMemory, memoryName_.c_str(), count, db_) != StoreOk) {
        return {ReadResult::kCannotOpen, "Too many dictionaries are open to open " + path};
    }
    for (const std::vector<std::uint8_t>& bytes : file.image.records) {
        std::uint16_t record = 0;
        auto size = static_cast<std::uint16_t>(bytes.size());
        if (store_.NewRecord(db_, record, size, 1) != StoreOk ||
            (size > 0 && store_.WriteRecord(db_, record, bytes.data(), 0, size) != StoreOk)) {
            return {ReadResult::kCannotOpen, "Cannot hold the records of " + path};
        }
    }
    // Must come before the readOnly() calls below, which do nothing but look at problems_.
    problems_ = CheckDictionary(file.image);
    // A damaged dictionary stays in the file's byte order: attaching could
    // add records it lacks, and it is only looked at.
    bigEndian_ = file.image.bigEndian && readOnly();
    // Undamaged .pdb records are swapped in place, so from here on bigEndian_ is false for
    // whatever can be edited. Records from a .wde are already in that order and are left alone.
    if (file.image.bigEndian && !readOnly()) {
        Dictionary dictionary(store_);
        dictionary.AttachTo(db_);
        dictionary.SwapByteOrder();
    }
    path_ = path;
    identity_ = identity;
    kind_ = file.kind;
    hasPdbHeader_ = file.kind == DictionaryFileKind::kPdb;
    pdbHeader_ = file.header;
    pdbHeader_.store = &store_;
    pdbHeader_.db = db_;
    pdbHeader_.numRecords = static_cast<std::uint16_t>(file.image.records.size());
    history_.Clear();
    return {};
}

DictionaryDocument::Header DictionaryDocument::header() const {
    Header h;
    if (!hasPdbHeader_) {
        h.name = DatabaseNameOf(path_);
        return h;
    }
    // The string ends at the first zero byte of the field, and is then cut to at most kPdbNameSize
    // - 1 bytes before it is converted to UTF-8.
    h.name = FromWindows1252(std::string(pdbHeader_.name.data()).substr(0, kPdbNameSize - 1));
    h.type = FourChars(pdbHeader_.type);
    h.creator = FourChars(pdbHeader_.creator);
    h.created = pdbHeader_.creationDate;
    h.modified = pdbHeader_.modificationDate;
    return h;
}

DictionaryDocument::Records DictionaryDocument::AllRecords() const {
    Records records;
    for (std::uint16_t n = 1;; ++n) {
        std::uint16_t size = 0;
        if (store_.GetRecordSize(db_, n, size) != StoreOk) break;
        std::vector<std::uint8_t> bytes(size);
        if (size > 0) store_.ReadRecord(db_, n, bytes.data(), 0, size);
        records.emplace_back(n, std::move(bytes));
    }
    return records;
}

DictionaryImage DictionaryDocument::Image() const {
    DictionaryImage image;
    image.bigEndian = bigEndian_;
    for (auto& [n, bytes] : AllRecords()) image.records.push_back(std::move(bytes));
    return image;
}

void DictionaryDocument::Restore(const Records& records) {
    for (const auto& [n, bytes] : records) {
        auto size = static_cast<std::uint16_t>(bytes.size());
        // The edit being reversed may have changed the record's length, so the size is set before
        // the bytes are written. Records not in the list are left as they are.
        store_.ResizeRecord(db_, n, size);
        if (size > 0) store_.WriteRecord(db_, n, bytes.data(), 0, size);
    }
}

// Keeps, of the records before an edit, those it changed, with their bytes
// after.
DictionaryDocument::Edit DictionaryDocument::Finish(Records before, bool done, std::string message,
                                                    std::string name) {
    Edit edit;
    edit.kind = done ? Ended::kDone : Ended::kFailed;
    edit.message = std::move(message);
    // A failed edit leaves no history step and reports no records. Putting back anything already
    // written is up to the caller, as Add does.
    if (!done) return edit;
    Records after = AllRecords();
    // Records are paired by position, which works because edits change records but do not add any.
    // If only record 3 of 30 changed, both lists hold one pair: number 3 with its old or its new
    // bytes.
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (before[i].second == after[i].second) continue;
        edit.before.push_back(std::move(before[i]));
        edit.after.push_back(std::move(after[i]));
    }
    // The lists are copied, not moved, since the same edit is also returned. A successful edit
    // that altered no bytes still becomes a step, with empty lists.
    history_.Push(EditHistory::Step{std::move(name), edit.before, edit.after});
    return edit;
}

DictionaryDocument::Edit DictionaryDocument::Add(bool phrase, std::string_view typed,
                                                 std::uint16_t frequency) {
    const char* what = phrase ? "phrase" : "word";
    if (readOnly()) return Finish({}, false, "The dictionary is damaged and cannot be edited.");
    std::string text;
    if (!TypedToWindows1252(typed, text))
        return Finish({}, false,
                      std::string("The ") + what + " holds a character Windows-1252 lacks.");
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (frequency < 1 || frequency > 32767)
        return Finish({}, false, "The frequency must be between 1 and 32767.");
    // Counted in Windows-1252 bytes after trailing spaces are gone: "éa" is three bytes as UTF-8
    // but counts as 2 and passes, while "a " counts as 1 and is refused.
    if (text.size() < 2 || text.size() > kMaxWordLength)
        return Finish({}, false, std::string("A ") + what + " has 2 to 99 characters.");
    if (!phrase && !IsValidWord(text))
        return Finish({}, false,
                      "A word is letters and apostrophes, and does not begin with an apostrophe.");
    if (phrase && !IsWordChar(static_cast<std::uint8_t>(text[0])))
        return Finish({}, false, "A phrase begins with a letter or an apostrophe.");
    // Spelled as stored: the first character folded.
    const auto first = FoldChar(static_cast<std::uint8_t>(text[0]));
    text[0] = static_cast<char>(first);
    Dictionary dictionary(store_);
    dictionary.AttachTo(db_);
    if (phrase ? dictionary.FindPhrase(text) : dictionary.FindWord(text))
        return Finish({}, false, "The dictionary already holds " + Quoted(text) + ".");
    Records before = AllRecords();
    // Dereferencing the index relies on the IsValidWord check above, which lets a word through
    // only if it begins with a letter.
    const std::size_t bucket = phrase ? kPhraseBucket : *BucketIndexOf(first);
    bool added = false;
    {
        // Commit runs even when Add refuses, so the records may have changed either way and the
        // test below has to cover both cases. The block ends the NativeDictionary before the
        // bucket is measured and before Restore rewrites records underneath it.
        NativeDictionary native(dictionary);
        added = native.Add(phrase, text, frequency);
        native.Commit();
    }
    // The tree stops taking entries only once it is past its limit; here
    // no addition may take it there. Growing may have left nodes behind
    // even when refused: the records go back as they were.
    if (!added || dictionary.bucket(bucket).Length() > kMaxBucketLength) {
        // A bucket of exactly kMaxBucketLength bytes is kept; one byte more brings the addition
        // here to be rolled back.
        Restore(before);
        return Finish({}, false,
                      Quoted(text) + " was not added: the bucket of " +
                          (phrase ? std::string("phrases")
                                  : "words beginning with " +
                                        Quoted(std::string(1, static_cast<char>(first)))) +
                          " would pass " + std::to_string(kMaxBucketLength) + " bytes.");
    }
    return Finish(std::move(before), true, {}, "add " + std::string(typed));
}

DictionaryDocument::Edit DictionaryDocument::Remove(bool phrase,
                                                    const std::vector<std::string>& texts) {
    if (readOnly()) return Finish({}, false, "The dictionary is damaged and cannot be edited.");
    Dictionary dictionary(store_);
    dictionary.AttachTo(db_);
    Records before = AllRecords();
    // Nothing is written unless every one goes.
    NativeDictionary native(dictionary);
    for (const std::string& text : texts) {
        // Removals made so far are dropped with the uncommitted NativeDictionary, so no Restore is
        // needed on this return.
        if (!native.Remove(phrase, text))
            return Finish({}, false, Quoted(text) + " could not be removed.");
    }
    native.Commit();
    // The whole list is one history step: three texts give "remove 3 entries", and a single Undo
    // brings all three back. An empty list ends as not done, with no message and no step.
    return Finish(std::move(before), !texts.empty(), {},
                  texts.size() == 1 ? "remove " + FromWindows1252(texts[0])
                                    : "remove " + std::to_string(texts.size()) + " entries");
}

DictionaryDocument::Edit DictionaryDocument::SetFrequency(bool phrase, const std::string& text,
                                                          std::uint16_t frequency) {
    if (readOnly()) return Finish({}, false, "The dictionary is damaged and cannot be edited.");
    if (frequency < 1 || frequency > 32767)
        return Finish({}, false, "The frequency must be between 1 and 32767.");
    Dictionary dictionary(store_);
    dictionary.AttachTo(db_);
    Records before = AllRecords();
    NativeDictionary native(dictionary);
    const bool set = native.SetFrequency(phrase, text, frequency);
    if (set) native.Commit();
    return Finish(std::move(before), set,
                  set ? std::string() : "The frequency of " + Quoted(text) + " could not be set.",
                  "frequency of " + FromWindows1252(text));
}

bool DictionaryDocument::WritePdb(const std::string& path, std::string& why) {
    if (!hasPdbHeader_) {
        // A .wde has no Palm OS header: made as the conversion makes one.
        // Edits never add records, so the count is the one read.
        const std::uint16_t count = pdbHeader_.numRecords;
        pdbHeader_.Init(store_, db_);
        // Write changes path_ only after success, so the name comes from the file the document had
        // until now, not from the new target.
        pdbHeader_.SetNameAndDates(DatabaseNameOf(path_), CreationStamp(), count);
    } else {
        pdbHeader_.modificationDate = CreationStamp();
    }
    Dictionary dictionary(store_);
    dictionary.AttachTo(db_);
    // Save takes the records from the store, so they are swapped to the file's order just for the
    // call. The second swap must run whether or not the save worked, or later edits would read the
    // trees in the wrong order.
    dictionary.SwapByteOrder();
    bool saved = pdbHeader_.Save(path, true, *files_, &why) == PdbOk;
    dictionary.SwapByteOrder();
    hasPdbHeader_ = true;
    return saved;
}

// The engine writes a .wde only as a new file: it is made in a folder of its
// own, then moved over the target as every replaced file is.
bool DictionaryDocument::WriteWde(const std::string& path, std::string& why) {
    const std::string scratch = files_->MakeScratchFolder();
    if (scratch.empty()) return false;
    const std::string made = scratch + "/save.wde";
    // The database is closed while it is copied, then opened again even if the copy failed,
    // because the document goes on using it. The new handle may differ, so pdbHeader_.db is set
    // again too.
    store_.CloseDatabase(db_);
    std::uint16_t copied = store_.CopyDatabase(DeviceMemory, memoryName_.c_str(), DeviceFile, 0, 0,
                                               made.c_str(), &kCopyParams);
    std::uint16_t count = 0;
    store_.OpenDatabase(DeviceMemory, memoryName_.c_str(), count, db_);
    pdbHeader_.db = db_;
    bool saved = false;
    if (copied == StoreOk) {
        const std::unique_ptr<ReadStream> in = files_->OpenRead(made);
        ReplacingFile out(path, files_);
        if (in != nullptr && out.ok()) {
            char buffer[1 << 16];
            std::ptrdiff_t got = 0;
            while ((got = in->Read(buffer, sizeof buffer)) > 0)
                out.Append(std::string_view(buffer, static_cast<std::size_t>(got)));
            // A negative count means the read failed. Committing only after a clean end at 0 keeps
            // a partly copied file from replacing the target.
            saved = got == 0 && out.Commit();
        }
        if (!saved) why = out.why();
    }
    files_->RemoveFolder(scratch);
    return saved;
}

Outcome<> DictionaryDocument::Save() {
    return Write(path_);
}

bool DictionaryDocument::IsItsPath(const std::string& path) const {
    const std::string folder = files_->CurrentFolder();
    // Empty when the path is, or is relative to a working folder unknown.
    auto absolute = [&folder](const std::string& p) {
        // An empty result stands for a path that cannot be made absolute. The test for an empty
        // target below keeps two such paths from counting as equal.
        return p.empty() || (p[0] != '/' && folder.empty()) ? std::string()
                                                            : AbsoluteNormalPath(folder, p);
    };
    const std::string target = absolute(path);
    return !target.empty() && target == absolute(path_);
}

Outcome<> DictionaryDocument::SaveAs(const std::string& path) {
    if (IsItsPath(path)) return Save();
    // Written beside the target and moved over it, the file read would be
    // replaced unasked, perhaps in the other format.
    if (FileIdentity::Of(path, *files_).SameFileAs(FileIdentity::Of(path_, *files_))) {
        return Failed("Not saved: " + path + " is the same file as " + path_ +
                      ", which the dictionary was read from. Choose another file, or use Save.");
    }
    return Write(path);
}

Outcome<> DictionaryDocument::Write(const std::string& path) {
    // Only all-lower or all-upper endings match: "a.pdb" and "a.PDB" are accepted, "a.Pdb" is
    // refused.
    auto endsWith = [&](const char* lower, const char* upper) {
        std::string_view p(path);
        std::size_t n = std::char_traits<char>::length(lower);
        return p.size() >= n &&
               (p.substr(p.size() - n) == lower || p.substr(p.size() - n) == upper);
    };
    DictionaryFileKind kind;
    if (endsWith(".pdb", ".PDB")) {
        kind = DictionaryFileKind::kPdb;
    } else if (endsWith(".wde", ".WDE")) {
        kind = DictionaryFileKind::kWde;
    } else {
        return Failed("A dictionary is saved as a .pdb or a .wde file.");
    }
    if (readOnly()) {
        return Failed("The dictionary is damaged and is not saved.");
    }
    std::string why;
    if (!(kind == DictionaryFileKind::kPdb ? WritePdb(path, why) : WriteWde(path, why))) {
        return Failed("Cannot save " + path + (why.empty() ? std::string() : ": " + why));
    }
    // Reached only after a successful write, so a failed one keeps the old path, identity and
    // unsaved state. The identity is taken anew because the document's own write changed the file.
    path_ = path;
    identity_ = FileIdentity::Of(path, *files_);
    kind_ = kind;
    history_.MarkClean();
    return {};
}

bool DictionaryDocument::Undo() {
    const EditHistory::Step* step = history_.Undo();
    // The history has already moved back one step; the records follow here. Redo does the same
    // with the bytes after the edit.
    if (step != nullptr) Restore(step->before);
    return step != nullptr;
}

bool DictionaryDocument::Redo() {
    const EditHistory::Step* step = history_.Redo();
    if (step != nullptr) Restore(step->after);
    return step != nullptr;
}

}  // namespace lexicard
