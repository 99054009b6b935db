#include "app/jobs/job_steps.h"
#include "app/jobs/jobs.h"
#include "dictionary/dictionary.h"
#include "dictionary/native_dictionary.h"
#include "engine/record_store.h"
#include "pdb/pdb_image.h"
#include "text/list_files.h"
#include "text/text_file.h"

namespace lexicard {
namespace {

void WritePrunedLists(const ListsToPdbFields& f,
                      const std::vector<NativeDictionary::PrunedEntry>& removed,
                      JobServices& services) {
    for (bool phrases : {false, true}) {
        const std::string& path = phrases ? f.m_prunedPhrasesFile : f.m_prunedWordsFile;
        if (path.empty()) continue;
        if (WritePrunedList(removed, phrases, path, f.m_encoding)) {
            Inform(services,
                   phrases ? "Pruned phrase list file created successfully!"
                           : "Pruned word list file created successfully!",
                   phrases ? "Pruned phrase list saved" : "Pruned word list saved");
        } else {
            Error(services, phrases ? "Cannot open pruned phrase list file - list not saved"
                                    : "Cannot open pruned word list file - list not saved");
        }
    }
}

}  // namespace

void RunListsToPdb(const ListsToPdbFields& f, JobServices& services, RecordStore& store) {
    WorkingDatabase work(store);
    WaitCursor wait(services);
    if (f.m_refPdbFile.empty()) return;
    if (!WritesNoInput(services,
                       {{kOutputDatabase, f.m_outPdbFile},
                        {"pruned word list file", f.m_prunedWordsFile},
                        {"pruned phrase list file", f.m_prunedPhrasesFile}},
                       {{kWordListRole, f.m_wordListFile},
                        {kPhraseListRole, f.m_phraseListFile},
                        {kReferenceDatabase, f.m_refPdbFile}})) {
        return;
    }
    if (!NameStorable(services, f.m_dbName, false)) return;
    PdbImage image;
    Dictionary dict(work.store());
    if (!TakeReference(services, work, f.m_refPdbFile, f.m_dbName, image, dict)) return;
    std::uint32_t skippedWords = 0;
    std::uint32_t skippedPhrases = 0;
    for (bool phrases : {false, true}) {
        const std::string& path = phrases ? f.m_phraseListFile : f.m_wordListFile;
        if (path.empty()) continue;
        WaitCursor reading(services);
        bool read = false;
        {
            ProgressStep step(services, phrases ? "Reading phrase list" : "Reading word list");
            TextOptions options{f.m_encoding, step.Reporter()};
            options.warn = step.Warner();
            read = Usable(path) && (phrases ? ReadPhraseList(dict, path, options, &skippedPhrases)
                                            : ReadWordList(dict, path, options, &skippedWords));
        }
        // A list named and not read would leave a dictionary without it:
        // nothing is written.
        if (!read) {
            Error(services,
                  phrases ? "Cannot open phrase list file!" : "Cannot open word list file!",
                  Because(path, WhyNotReadable(path)));
            return;
        }
    }
    auto limit = static_cast<std::uint32_t>(ParseNumber(f.m_sizeLimit));
    if (limit < 10 || limit > 999) {
        Error(services, "Database size limit must be between 10K and 999K!");
        return;
    }
    // At least one entry goes, even when the dictionary already fits.
    std::vector<NativeDictionary::PrunedEntry> removed;
    const bool listPruned = !f.m_prunedWordsFile.empty() || !f.m_prunedPhrasesFile.empty();
    PruneTally pruned;
    {
        ProgressStep step(services, "Pruning to the size limit");
        pruned = PruneToSize(dict, limit * 1024u, listPruned ? &removed : nullptr, step.Reporter());
    }
    dict.SwapByteOrder();
    if (!f.m_outPdbFile.empty()) {
        if (Usable(f.m_outPdbFile) && image.Save(f.m_outPdbFile) == PdbOk) {
            constexpr char kSaved[] = "Lexicard database saved";
            Inform(services, "Lexicard database file created successfully!", kSaved);
            Inform(services, PrunedText(pruned, limit), kSaved);
            if (skippedWords > 0)
                Inform(services, SkippedText(skippedWords, "word list entry", "word list entries"),
                       kSaved);
            if (skippedPhrases > 0)
                Inform(services,
                       SkippedText(skippedPhrases, "phrase list entry", "phrase list entries"),
                       kSaved);
            WritePrunedLists(f, removed, services);
        } else {
            Error(services, "Cannot save database file!");
        }
    }
    dict.SwapByteOrder();
}

}  // namespace lexicard
