#include "app/jobs/operations_driver.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "app/jobs/same_file.h"
#include "dictionary/dictionary.h"
#include "dictionary/native_dictionary.h"
#include "engine/grouped.h"
#include "engine/record_store.h"
#include "text/list_files.h"
#include "make/make_dictionary.h"
#include "text/text_file.h"
#include "text/text_scanner.h"
#include "pdb/database_stamp.h"
#include "pdb/name_encoding.h"
#include "pdb/pdb_image.h"

namespace lexicard {
namespace {

constexpr char kTempDb[] = "tempdb";
constexpr CreateParams kCopyParams{128, 2048, 4096};
constexpr char kErrorCaption[] = "Error";
// Names are copied into a 200-byte buffer before use: a longer one fails as
// a file that cannot be opened or created, never cut to another name.
constexpr std::size_t kNameBuffer = 200;

bool Usable(const std::string& name) {
    return name.size() < kNameBuffer;
}

// "PATH: reason", or nothing without a reason.
std::string Because(const std::string& path, const std::string& reason) {
    return reason.empty() ? std::string() : path + ": " + reason;
}

// Why a database file would not open, found after the fact.
std::string Unopenable(const std::string& path) {
    FileSystem& files = *FileSystem::ReadOnly();
    if (files.OpenExisting(path)) return {};
    return Because(path, WhyNotOpened(files, path));
}

bool HasExtension(const std::string& name, const char* lower, const char* upper) {
    return name.find(lower) != std::string::npos || name.find(upper) != std::string::npos;
}

// The wait cursor from here to the end of the scope, message boxes included.
class WaitCursor {
  public:
    explicit WaitCursor(JobServices& services) : services_(services) {
        services_.BeginWaitCursor();
    }
    ~WaitCursor() { services_.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    JobServices& services_;
};

// The progress of one long step, shown from the first report to the end of
// the scope; the warnings heard meanwhile follow it, never over it.
class ProgressStep {
  public:
    ProgressStep(JobServices& services, std::string_view step) : services_(services), step_(step) {}
    ~ProgressStep() {
        services_.EndProgress();
        for (const std::string& text : warnings_) services_.Warning(text);
    }
    ProgressStep(const ProgressStep&) = delete;
    ProgressStep& operator=(const ProgressStep&) = delete;

    ProgressFn Reporter() {
        return [this](std::uint64_t done, std::uint64_t total) {
            services_.ShowProgress(step_, done, total);
        };
    }
    std::function<void(std::string_view)> Naming() {
        return [this](std::string_view file) { services_.ShowProgressFile(file); };
    }
    std::function<void(std::string_view)> Warner() {
        return [this](std::string_view text) { warnings_.emplace_back(text); };
    }

  private:
    JobServices& services_;
    std::string_view step_;
    std::vector<std::string> warnings_;
};

// The line that follows a job's success when UTF-8 input held what the
// dictionary cannot: `one` and `many` name what was skipped.
std::string SkippedText(std::uint32_t count, const char* one, const char* many) {
    char text[160];
    std::snprintf(text, sizeof text,
                  count == 1 ? "%u %s skipped: it holds a character Windows-1252 lacks, or bytes "
                               "that are not UTF-8."
                             : "%u %s skipped: they hold characters Windows-1252 lacks, or bytes "
                               "that are not UTF-8.",
                  count, count == 1 ? one : many);
    return text;
}

constexpr char kOutputDatabase[] = "output database file";
constexpr char kReferenceDatabase[] = "reference database file";
constexpr char kWordListRole[] = "word list file";
constexpr char kPhraseListRole[] = "phrase list file";
constexpr char kTextRole[] = "text file";
constexpr char kNothingWritten[] = " - nothing written!";

// "1 word", "2 phrases".
std::string CountOf(std::uint32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What pruning removed, for the line after the build's success.
std::string PrunedText(const PruneTally& pruned, std::uint32_t limit) {
    const std::string within = std::to_string(limit) + "K";
    if (pruned.words + pruned.phrases == 0) {
        return pruned.fitsAfter
                   ? "Pruning removed no entry: the lists fit within " + within + "."
                   : "Pruning removed no entry, and the dictionary is larger than " + within + ".";
    }
    const std::string removed = "Pruning removed " + CountOf(pruned.words, "word", "words") +
                                " and " + CountOf(pruned.phrases, "phrase", "phrases");
    if (pruned.fittedBefore) {
        return removed + ": it removes at least one entry, even when the lists fit within " +
               within + ".";
    }
    if (!pruned.fitsAfter) {
        return removed + ", and the dictionary is still larger than " + within + ".";
    }
    return removed + " to fit within " + within + ".";
}

}  // namespace

int ParseNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    return static_cast<int>(value < INT_MIN ? INT_MIN : value);
}

void OperationsDriver::Error(std::string_view text, std::string_view reason) {
    if (!reason.empty()) services_.Reason(reason);
    services_.MessageBox(text, kErrorCaption, MessageIcon::Error);
}

void OperationsDriver::Inform(std::string_view text, std::string_view caption) {
    services_.MessageBox(text, caption, MessageIcon::Information);
}

bool OperationsDriver::WritesNoInput(const std::vector<RoleFile>& outputs,
                                     const std::vector<RoleFile>& inputs) {
    // Writing the new dictionary over its reference can be meant; every
    // other pair is a slip.
    auto replacesReference = [](const RoleFile& output, const RoleFile& input) {
        return std::string_view(output.role) == kOutputDatabase &&
               std::string_view(input.role) == kReferenceDatabase;
    };
    if (const auto twice = FindOutputNamedTwice(outputs)) {
        Error(twice->Text() + kNothingWritten);
        return false;
    }
    std::optional<SameFilePair> reference;
    for (const RoleFile& output : outputs) {
        for (const RoleFile& input : inputs) {
            if (!SameFile(output.path, input.path)) continue;
            SameFilePair pair{output, input};
            if (!replacesReference(output, input)) {
                Error(pair.Text() + kNothingWritten);
                return false;
            }
            reference = pair;
        }
    }
    if (!reference) return true;
    if (services_.Ask("The output database file " + reference->output.path +
                      " is the reference database file " + reference->input.path +
                      ". Replace the reference with the new dictionary?")) {
        return true;
    }
    Error(reference->Text() + kNothingWritten,
          "replacing the reference was not confirmed; on the command line, --force confirms it");
    return false;
}

void OperationsDriver::OnOk() {
    theStore->CreateDatabase(DeviceMemory, 0, 0, kTempDb, &kWorkingDatabaseParams);
    theStore->OpenDatabase(DeviceMemory, kTempDb, recordCount_, handle_);
    switch (services_.CheckedJob()) {
        case JobPdbToLists:
            PdbToLists();
            break;
        case JobListsToPdb:
            ListsToPdb();
            break;
        case JobScanText:
            ScanText();
            break;
        case JobChangeFormat:
            ChangeFormat();
            break;
        default:
            break;
    }
    theStore->CloseDatabase(handle_);
    theStore->DeleteDatabase(DeviceMemory, kTempDb);
    handle_ = 0;
}

void OperationsDriver::PdbToLists() {
    PdbToListsFields f;
    if (!services_.RunDialog(f)) return;
    PdbImage image;
    image.Init(handle_);
    if (f.m_pdbFile.empty()) return;
    if (!WritesNoInput({{kWordListRole, f.m_wordListFile}, {kPhraseListRole, f.m_phraseListFile}},
                       {{"database file", f.m_pdbFile}})) {
        return;
    }
    Dictionary dict;
    dict.AttachTo(handle_);
    std::string reason;
    if (!Usable(f.m_pdbFile) || image.Load(f.m_pdbFile, &reason) != PdbOk) {
        Error("Cannot open database file - check file name and type", Because(f.m_pdbFile, reason));
        return;
    }
    dict.SwapByteOrder();
    if (!f.m_wordListFile.empty()) {
        WaitCursor wait(services_);
        if (Usable(f.m_wordListFile) && WriteWordList(dict, f.m_wordListFile, f.m_encoding)) {
            Inform("Word list file created successfully!", "Word list saved");
        } else {
            Error("Cannot open word list file - word list not saved");
        }
    }
    if (!f.m_phraseListFile.empty()) {
        WaitCursor wait(services_);
        if (Usable(f.m_phraseListFile) && WritePhraseList(dict, f.m_phraseListFile, f.m_encoding)) {
            Inform("Phrase list file created successfully!", "Phrase list saved");
        } else {
            Error("Cannot open phrase list file - phrase list not saved");
        }
    }
}

bool OperationsDriver::TakeReference(const std::string& path, const std::string& dbName,
                                     PdbImage& image, Dictionary& dict) {
    image.Init(handle_);
    std::string reason;
    if (!Usable(path) || image.Load(path, &reason) != PdbOk) {
        Error("Cannot open reference database file - check file name and type",
              Because(path, reason));
        return false;
    }
    image.ClearRecords();
    dict.AttachTo(handle_);
    // A name that does not fit leaves the reference's.
    std::string name = ToWindows1252(dbName);
    if (!name.empty() && name.size() < kPdbNameSize) {
        std::memcpy(image.name.data(), name.c_str(), name.size() + 1);
    }
    return true;
}

void OperationsDriver::ListsToPdb() {
    ListsToPdbFields f;
    if (!services_.RunDialog(f)) return;
    WaitCursor wait(services_);
    if (f.m_refPdbFile.empty()) return;
    if (!WritesNoInput({{kOutputDatabase, f.m_outPdbFile},
                        {"pruned word list file", f.m_prunedWordsFile},
                        {"pruned phrase list file", f.m_prunedPhrasesFile}},
                       {{kWordListRole, f.m_wordListFile},
                        {kPhraseListRole, f.m_phraseListFile},
                        {kReferenceDatabase, f.m_refPdbFile}})) {
        return;
    }
    PdbImage image;
    Dictionary dict;
    if (!TakeReference(f.m_refPdbFile, f.m_dbName, image, dict)) return;
    std::uint32_t skippedWords = 0;
    std::uint32_t skippedPhrases = 0;
    for (bool phrases : {false, true}) {
        const std::string& path = phrases ? f.m_phraseListFile : f.m_wordListFile;
        if (path.empty()) continue;
        WaitCursor reading(services_);
        bool read = false;
        {
            ProgressStep step(services_, phrases ? "Reading phrase list" : "Reading word list");
            TextOptions options{f.m_encoding, step.Reporter()};
            options.warn = step.Warner();
            read = Usable(path) && (phrases ? ReadPhraseList(dict, path, options, &skippedPhrases)
                                            : ReadWordList(dict, path, options, &skippedWords));
        }
        // A list named and not read would leave a dictionary without it:
        // nothing is written.
        if (!read) {
            Error(phrases ? "Cannot open phrase list file!" : "Cannot open word list file!",
                  Because(path, WhyNotReadable(path)));
            return;
        }
    }
    auto limit = static_cast<std::uint32_t>(ParseNumber(f.m_sizeLimit));
    if (limit < 10 || limit > 999) {
        Error("Database size limit must be between 10K and 999K!");
        return;
    }
    // At least one entry goes, even when the dictionary already fits.
    std::vector<NativeDictionary::PrunedEntry> removed;
    const bool listPruned = !f.m_prunedWordsFile.empty() || !f.m_prunedPhrasesFile.empty();
    PruneTally pruned;
    {
        ProgressStep step(services_, "Pruning to the size limit");
        pruned = PruneToSize(dict, limit * 1024u, listPruned ? &removed : nullptr, step.Reporter());
    }
    dict.SwapByteOrder();
    if (!f.m_outPdbFile.empty()) {
        if (Usable(f.m_outPdbFile) && image.Save(f.m_outPdbFile) == PdbOk) {
            Inform("Lexicard database file created successfully!", "Lexicard database saved");
            Inform(PrunedText(pruned, limit), "Lexicard database saved");
            if (skippedWords > 0)
                Inform(SkippedText(skippedWords, "word list entry", "word list entries"),
                       "Lexicard database saved");
            if (skippedPhrases > 0)
                Inform(SkippedText(skippedPhrases, "phrase list entry", "phrase list entries"),
                       "Lexicard database saved");
            WritePrunedLists(f, removed);
        } else {
            Error("Cannot save database file!");
        }
    }
    dict.SwapByteOrder();
}

void OperationsDriver::WritePrunedLists(const ListsToPdbFields& f,
                                        const std::vector<NativeDictionary::PrunedEntry>& removed) {
    for (bool phrases : {false, true}) {
        const std::string& path = phrases ? f.m_prunedPhrasesFile : f.m_prunedWordsFile;
        if (path.empty()) continue;
        if (WritePrunedList(removed, phrases, path, f.m_encoding)) {
            Inform(phrases ? "Pruned phrase list file created successfully!"
                           : "Pruned word list file created successfully!",
                   phrases ? "Pruned phrase list saved" : "Pruned word list saved");
        } else {
            Error(phrases ? "Cannot open pruned phrase list file - list not saved"
                          : "Cannot open pruned word list file - list not saved");
        }
    }
}

bool OperationsDriver::LengthsUsable(int minimum, int maximum) {
    if (minimum < 2) {
        Error("Minimum word length can not be less than 2!");
        return false;
    }
    if (maximum > 50) {
        Error("Maximum word length can not be larger than 50!");
        return false;
    }
    if (maximum < minimum) {
        Error("Maximum word length can not be less than minimum word length!");
        return false;
    }
    return true;
}

void OperationsDriver::ScanText() {
    ScanTextFields f;
    if (!services_.RunDialog(f)) return;
    WaitCursor wait(services_);
    Dictionary dict;
    dict.AttachTo(handle_);
    auto minimum = static_cast<std::uint16_t>(ParseNumber(f.m_minLength));
    auto maximum = static_cast<std::uint16_t>(ParseNumber(f.m_maxLength));
    if (!LengthsUsable(minimum, maximum)) return;
    std::vector<std::string> texts;
    if (!f.m_textFile.empty()) texts.push_back(f.m_textFile);
    texts.insert(texts.end(), f.m_moreTextFiles.begin(), f.m_moreTextFiles.end());
    std::vector<RoleFile> read;
    for (const std::string& text : texts) read.push_back({kTextRole, text});
    if (!WritesNoInput({{kWordListRole, f.m_wordListFile}}, read)) return;
    for (const std::string& text : texts) {
        if (!Usable(text)) {
            Error("Cannot open text file " + text + " - word list not saved");
            return;
        }
    }
    std::uint32_t count = 0;
    std::uint32_t skipped = 0;
    std::string failure;
    if (!texts.empty()) {
        ProgressStep step(services_, "Scanning text file");
        TextOptions options{f.m_encoding, step.Reporter(), step.Naming()};
        options.warn = step.Warner();
        TextSource text(texts, options);
        count = lexicard::ScanText(dict, text, minimum, maximum, &skipped);
        if (text.result() != TextReadResult::kRead) failure = text.Failure();
    }
    // A text that cannot be read would leave a word list without it: the
    // list on disk is not touched. The step's warnings come first.
    if (!failure.empty()) {
        Error(failure + " - word list not saved");
        return;
    }
    if (f.m_wordListFile.empty()) return;
    if (Usable(f.m_wordListFile) && WriteWordList(dict, f.m_wordListFile, f.m_encoding)) {
        char text[96];
        std::snprintf(text, sizeof text, "%d words scaned in input file.  Word list saved.",
                      static_cast<int>(count));
        Inform(text, "Word list saved");
        if (skipped > 0) Inform(SkippedText(skipped, "word", "words"), "Word list saved");
    } else {
        Error("Cannot open word list file - word list not saved");
    }
}

void OperationsDriver::ChangeFormat() {
    FormatFields f;
    if (!services_.RunDialog(f)) return;
    WaitCursor wait(services_);
    if (f.m_direction == DirectionPalmToWindows) {
        PalmToWindows(f);
    } else if (f.m_direction == DirectionWindowsToPalm) {
        WindowsToPalm(f);
    }
}

void OperationsDriver::PalmToWindows(const FormatFields& f) {
    PdbImage image;
    image.Init(handle_);
    Dictionary dict;
    dict.AttachTo(handle_);
    if (!HasExtension(f.m_inputFile, ".pdb", ".PDB")) {
        Error("Input database file is not a Palm OS database file (.pdb)!");
        return;
    }
    if (!HasExtension(f.m_outputFile, ".wde", ".WDE")) {
        Error("Output database filename is not a Windows database filename (.wde)!");
        return;
    }
    if (!WritesNoInput({{kOutputDatabase, f.m_outputFile}},
                       {{"input database file", f.m_inputFile}})) {
        return;
    }
    std::string reason;
    if (!Usable(f.m_inputFile) || image.Load(f.m_inputFile, &reason) != PdbOk) {
        Error("Cannot open input database file - check file name and type!",
              Because(f.m_inputFile, reason));
        return;
    }
    dict.SwapByteOrder();
    theStore->CloseDatabase(handle_);
    handle_ = 0;
    const bool existed = FileSystem::Default()->StatusFollowed(f.m_outputFile).exists;
    std::uint16_t rc = Usable(f.m_outputFile)
                           ? theStore->CopyDatabase(DeviceMemory, kTempDb, DeviceFile, 0, 0,
                                                    f.m_outputFile.c_str(), &kCopyParams)
                           : StoreErrFailed;
    if (rc == StoreOk) {
        Inform("Output database created successfully!", "Success");
    } else {
        Error("Cannot create output database file - check file name and type!",
              existed
                  ? Because(f.m_outputFile, "it already exists, and a .wde file is never replaced")
                  : std::string());
    }
}

void OperationsDriver::WindowsToPalm(const FormatFields& f) {
    if (!HasExtension(f.m_inputFile, ".wde", ".WDE")) {
        Error("Input database file is not a Windows database file (.wde)!");
        return;
    }
    if (!HasExtension(f.m_outputFile, ".pdb", ".PDB")) {
        Error("Output database filename is not a Palm OS database filename (.pdb)!");
        return;
    }
    if (!WritesNoInput({{kOutputDatabase, f.m_outputFile}},
                       {{"input database file", f.m_inputFile}})) {
        return;
    }
    theStore->CloseDatabase(handle_);
    theStore->DeleteDatabase(DeviceMemory, kTempDb);
    handle_ = 0;
    std::uint16_t rc = Usable(f.m_inputFile)
                           ? theStore->CopyDatabase(DeviceFile, f.m_inputFile.c_str(), DeviceMemory,
                                                    0, 0, kTempDb, &kCopyParams)
                           : StoreErrFailed;
    if (rc != StoreOk) {
        Error("Cannot open input database file - check file name and type!",
              Usable(f.m_inputFile) ? Unopenable(f.m_inputFile) : std::string());
        return;
    }
    std::string name = DatabaseNameOf(f.m_inputFile);
    theStore->OpenDatabase(DeviceMemory, kTempDb, recordCount_, handle_);
    PdbImage image;
    image.Init(handle_);
    image.SetNameAndDates(name, CreationStamp(), recordCount_);
    Dictionary dict;
    dict.AttachTo(handle_);
    dict.SwapByteOrder();
    if (Usable(f.m_outputFile) && image.Save(f.m_outputFile) == PdbOk) {
        Inform("Output database created successfully!", "Success");
    } else {
        Error("Cannot open output database file - check file name and type!");
    }
}

void OperationsDriver::MakeDictionary() {
    theStore->CreateDatabase(DeviceMemory, 0, 0, kTempDb, &kWorkingDatabaseParams);
    theStore->OpenDatabase(DeviceMemory, kTempDb, recordCount_, handle_);
    Make();
    theStore->CloseDatabase(handle_);
    theStore->DeleteDatabase(DeviceMemory, kTempDb);
    handle_ = 0;
}

namespace {

// "1,234,567": the figures of the make job's outcome are often large.
}  // namespace

void OperationsDriver::Make() {
    MakeFields f;
    if (!services_.RunDialog(f)) return;
    WaitCursor wait(services_);
    constexpr char kNothingMade[] = " - no dictionary made!";
    if (f.m_textFiles.empty() && f.m_countFiles.empty()) {
        Error("Name at least one text or count file to count words in!");
        return;
    }
    const int limit = ParseNumber(f.m_sizeLimit);
    if (limit < 10 || limit > 999) {
        Error("Database size limit must be between 10K and 999K!");
        return;
    }
    const int minimum = ParseNumber(f.m_minLength);
    const int maximum = ParseNumber(f.m_maxLength);
    if (!LengthsUsable(minimum, maximum)) return;
    std::vector<RoleFile> inputs{{kReferenceDatabase, f.m_refPdbFile},
                                 {kPhraseListRole, f.m_phraseListFile}};
    for (const std::string& text : f.m_textFiles) inputs.push_back({kTextRole, text});
    for (const std::string& counts : f.m_countFiles) inputs.push_back({"count file", counts});
    if (!WritesNoInput({{kOutputDatabase, f.m_outPdbFile},
                        {"kept word list file", f.m_keptWordsFile},
                        {"dropped word list file", f.m_droppedWordsFile},
                        {"count file to save", f.m_countsFile}},
                       inputs)) {
        return;
    }
    PdbImage image;
    Dictionary dict;
    if (!TakeReference(f.m_refPdbFile, f.m_dbName, image, dict)) return;
    std::uint32_t skippedPhrases = 0;
    EncodingsRead used;
    auto readAs = [&used](std::string_view file, TextEncoding e) { used.Add(file, e); };
    if (!f.m_phraseListFile.empty()) {
        ProgressStep step(services_, "Reading phrase list");
        TextOptions options{ListEncoding(f.m_encoding), step.Reporter()};
        options.warn = step.Warner();
        options.readAs = readAs;
        if (!Usable(f.m_phraseListFile) ||
            !ReadPhraseList(dict, f.m_phraseListFile, options, &skippedPhrases)) {
            Error("Cannot open phrase list file!",
                  Because(f.m_phraseListFile, WhyNotReadable(f.m_phraseListFile)));
            return;
        }
    }

    MakeInputs in;
    in.texts = f.m_textFiles;
    in.countFiles = f.m_countFiles;
    in.minLength = static_cast<std::uint16_t>(minimum);
    in.maxLength = static_cast<std::uint16_t>(maximum);
    in.encoding = f.m_encoding;
    in.mostFrequentOnly = f.m_mostFrequentOnly;
    in.progress = [this](const char* what, std::uint64_t done, std::uint64_t total) {
        services_.ShowProgress(what, done, total);
    };
    in.reading = [this](std::string_view file) { services_.ShowProgressFile(file); };
    in.readAs = readAs;
    MadeDictionary made;
    MakeResult result = MakeResult::kMade;
    {
        ProgressStep step(services_, "Counting words");
        in.warn = step.Warner();
        result =
            lexicard::MakeDictionary(dict, in, static_cast<std::uint32_t>(limit) * 1024u, made);
    }
    switch (result) {
        case MakeResult::kMade:
            break;
        case MakeResult::kCannotOpen:
            Error("Cannot open " + TextFault{made.file, made.why}.Text() + kNothingMade);
            return;
        case MakeResult::kCannotRead:
            Error("Cannot read " + TextFault{made.file, made.why}.Text() + kNothingMade);
            return;
        case MakeResult::kCountTooLarge:
            Error("A count in " + made.file +
                  (made.line > 0 ? ", line " + std::to_string(made.line) : std::string()) +
                  ", alone or added up, is larger than 9223372036854775807" + kNothingMade);
            return;
        case MakeResult::kNothingCounted:
            Error(std::string("No words counted in the texts and count files") + kNothingMade);
            return;
        case MakeResult::kPhrasesTooLarge:
            Error("The phrases alone take " + Grouped(made.totalSize) +
                  " bytes, more than the limit of " +
                  Grouped(static_cast<std::uint64_t>(limit) * 1024u) + " bytes" + kNothingMade);
            return;
    }
    dict.SwapByteOrder();
    const bool saved = Usable(f.m_outPdbFile) && image.Save(f.m_outPdbFile) == PdbOk;
    dict.SwapByteOrder();
    if (!saved) {
        Error("Cannot save database file!");
        return;
    }
    char savings[32];
    std::snprintf(savings, sizeof savings, "%.1f%%", made.Savings() * 100.0);
    Inform(Grouped(made.choice.kept.size()) + " of " + Grouped(made.words.size()) +
               " words counted kept in " + Grouped(made.totalSize) +
               " bytes; they save an estimated " + savings + " of the keystrokes of the input.",
           "Dictionary made");
    // Told per file: the lists written are UTF-8 when any file read was.
    TextEncoding written = f.m_encoding;
    if (written == TextEncoding::Auto) {
        const bool utf8 = used.files(TextEncoding::Utf8) > 0;
        written = utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252;
        if (utf8) {
            const bool cp1252 = used.files(TextEncoding::Windows1252) > 0;
            Inform("Read as UTF-8: " + used.Named(TextEncoding::Utf8) +
                       (cp1252 ? "; as Windows-1252: " + used.Named(TextEncoding::Windows1252)
                               : std::string()) +
                       ".",
                   "Dictionary made");
        }
    }
    if (made.bound > 0) {
        Inform(
            "The input held more distinct words than are counted at once: the rarest were "
            "dropped on the way, so a count may be low by up to " +
                Grouped(made.bound) + ".",
            "Dictionary made");
    }
    if (made.skippedWords > 0) {
        Inform(SkippedText(static_cast<std::uint32_t>(
                               std::min<std::uint64_t>(made.skippedWords, UINT32_MAX)),
                           "word", "words"),
               "Dictionary made");
    }
    if (made.skippedLines > 0) {
        Inform(made.skippedLines == 1
                   ? std::string("1 count file line skipped: it is not a word and a count.")
                   : Grouped(made.skippedLines) +
                         " count file lines skipped: they are not a word and a count.",
               "Dictionary made");
    }
    if (skippedPhrases > 0)
        Inform(SkippedText(skippedPhrases, "phrase list entry", "phrase list entries"),
               "Dictionary made");

    // The words as they went in, what was left out, and every count: most
    // frequent first, equal counts in byte order.
    auto mostFrequentFirst = [&](std::vector<std::size_t>& order) {
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const CountedWord& x = made.words[a];
            const CountedWord& y = made.words[b];
            return x.count != y.count ? x.count > y.count : x.text < y.text;
        });
    };
    std::vector<std::size_t> dropped;
    if (!f.m_droppedWordsFile.empty()) {
        std::vector<char> kept(made.words.size(), 0);
        for (std::size_t i : made.choice.kept) kept[i] = 1;
        for (std::size_t i = 0; i < made.words.size(); ++i)
            if (!kept[i]) dropped.push_back(i);
        mostFrequentFirst(dropped);
    }
    std::vector<std::size_t> all;
    if (!f.m_countsFile.empty()) {
        all.resize(made.words.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        mostFrequentFirst(all);
    }
    struct Output {
        const std::string& path;
        std::function<bool()> write;
        const char* done;
        const char* failed;
    };
    for (const Output& out : {
             Output{f.m_keptWordsFile,
                    [&] { return WriteWordList(dict, f.m_keptWordsFile, written); },
                    "Kept word list file created successfully!",
                    "Cannot open kept word list file - kept word list not saved"},
             Output{f.m_droppedWordsFile,
                    [&] {
                        return WriteCountedList(made.words, dropped, f.m_droppedWordsFile, written);
                    },
                    "Dropped word list file created successfully!",
                    "Cannot open dropped word list file - dropped word list not saved"},
             Output{f.m_countsFile,
                    [&] { return WriteCountFile(made.words, all, f.m_countsFile, written); },
                    "Count file created successfully!",
                    "Cannot open count file - counts not saved"},
         }) {
        if (out.path.empty()) continue;
        if (Usable(out.path) && out.write()) {
            Inform(out.done, "Dictionary made");
        } else {
            Error(out.failed);
        }
    }
}

void OperationsDriver::NewDictionary(const NewDictionaryFields& f) {
    if (!HasExtension(f.m_outPdbFile, ".pdb", ".PDB")) {
        Error("Output database filename is not a Palm OS database filename (.pdb)!");
        return;
    }
    if (!f.m_replace && FileSystem::Default()->StatusFollowed(f.m_outPdbFile).exists) {
        Error("Output database file already exists - not replaced!");
        return;
    }
    theStore->CreateDatabase(DeviceMemory, 0, 0, kTempDb, &kWorkingDatabaseParams);
    theStore->OpenDatabase(DeviceMemory, kTempDb, recordCount_, handle_);
    PdbImage image;
    image.Init(handle_);
    image.SetNameAndDates(f.m_dbName, CreationStamp(), 64);
    Dictionary dict;
    dict.AttachTo(handle_);
    dict.SwapByteOrder();
    std::uint16_t saved =
        Usable(f.m_outPdbFile) ? image.Save(f.m_outPdbFile, f.m_replace) : PdbCannotOpen;
    if (saved == PdbOk) {
        Inform("Output database created successfully!", "Success");
    } else if (saved == PdbFileExists) {
        Error("Output database file already exists - not replaced!");
    } else {
        Error("Cannot open output database file - check file name and type!");
    }
    theStore->CloseDatabase(handle_);
    theStore->DeleteDatabase(DeviceMemory, kTempDb);
    handle_ = 0;
}

}  // namespace lexicard
