#include "app/jobs/operations_driver.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "dictionary/dictionary.h"
#include "dictionary/native_dictionary.h"
#include "engine/grouped.h"
#include "engine/record_store.h"
#include "lists/list_files.h"
#include "lists/make_dictionary.h"
#include "lists/text_file.h"
#include "lists/text_scanner.h"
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
// the scope.
class ProgressStep {
  public:
    ProgressStep(JobServices& services, std::string_view step) : services_(services), step_(step) {}
    ~ProgressStep() { services_.EndProgress(); }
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

  private:
    JobServices& services_;
    std::string_view step_;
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
            read = Usable(path) && (phrases ? ReadPhraseList(dict, path, options, &skippedPhrases)
                                            : ReadWordList(dict, path, options, &skippedWords));
        }
        if (!read) {
            Error(phrases ? "Cannot open phrase list file!" : "Cannot open word list file!",
                  Because(path, WhyNotReadable(path)));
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
    {
        ProgressStep step(services_, "Pruning to the size limit");
        PruneToSize(dict, limit * 1024u, listPruned ? &removed : nullptr, step.Reporter());
    }
    dict.SwapByteOrder();
    if (!f.m_outPdbFile.empty()) {
        if (Usable(f.m_outPdbFile) && image.Save(f.m_outPdbFile) == PdbOk) {
            Inform("Lexicard database file created successfully!", "Lexicard database saved");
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
    if (!f.m_textFile.empty() && Usable(f.m_textFile)) texts.push_back(f.m_textFile);
    texts.insert(texts.end(), f.m_moreTextFiles.begin(), f.m_moreTextFiles.end());
    std::uint32_t count = 0;
    std::uint32_t skipped = 0;
    if (!texts.empty()) {
        ProgressStep step(services_, "Scanning text file");
        TextSource text(texts, TextOptions{f.m_encoding, step.Reporter(), step.Naming()});
        count = lexicard::ScanText(dict, text, minimum, maximum, &skipped);
        // A single text that cannot be opened gives no words, as it always
        // has, and the command line says why; any other fault stops the job.
        if (text.result() == TextReadResult::kCannotOpen && texts.size() == 1) {
            services_.Reason(text.fault().Text());
        } else if (text.result() != TextReadResult::kRead) {
            Error(text.Failure() + " - word list not saved");
            return;
        }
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
    std::string reason;
    if (!Usable(f.m_inputFile) || image.Load(f.m_inputFile, &reason) != PdbOk) {
        Error("Cannot open input database file - check file name and type!",
              Because(f.m_inputFile, reason));
        return;
    }
    dict.SwapByteOrder();
    theStore->CloseDatabase(handle_);
    handle_ = 0;
    std::uint16_t rc = Usable(f.m_outputFile)
                           ? theStore->CopyDatabase(DeviceMemory, kTempDb, DeviceFile, 0, 0,
                                                    f.m_outputFile.c_str(), &kCopyParams)
                           : StoreErrFailed;
    if (rc == StoreOk) {
        Inform("Output database created successfully!", "Success");
    } else {
        Error("Cannot create output database file - check file name and type!");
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
    PdbImage image;
    Dictionary dict;
    if (!TakeReference(f.m_refPdbFile, f.m_dbName, image, dict)) return;
    std::uint32_t skippedPhrases = 0;
    if (!f.m_phraseListFile.empty()) {
        ProgressStep step(services_, "Reading phrase list");
        if (!Usable(f.m_phraseListFile) ||
            !ReadPhraseList(dict, f.m_phraseListFile, TextOptions{f.m_encoding, step.Reporter()},
                            &skippedPhrases)) {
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
    MadeDictionary made;
    MakeResult result = MakeResult::kMade;
    {
        ProgressStep step(services_, "Counting words");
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
                    [&] { return WriteWordList(dict, f.m_keptWordsFile, f.m_encoding); },
                    "Kept word list file created successfully!",
                    "Cannot open kept word list file - kept word list not saved"},
             Output{f.m_droppedWordsFile,
                    [&] {
                        return WriteCountedList(made.words, dropped, f.m_droppedWordsFile,
                                                f.m_encoding);
                    },
                    "Dropped word list file created successfully!",
                    "Cannot open dropped word list file - dropped word list not saved"},
             Output{f.m_countsFile,
                    [&] { return WriteCountFile(made.words, all, f.m_countsFile, f.m_encoding); },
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
    std::error_code ignored;
    if (!f.m_replace && std::filesystem::exists(f.m_outPdbFile, ignored)) {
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
