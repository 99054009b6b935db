/*
 * Builds a dictionary file from a word list and a phrase list under a reference's header. The
 * names are checked first, then the lists are read into the working database, the outputs are
 * prepared, the dictionary is pruned, and the files are written and committed together. A failure
 * on the way shows its error and returns without a commit, so no output is put in place. The
 * success messages come only after Commit.
 */
#include "app/jobs/job_outputs.h"
#include "app/jobs/job_steps.h"
#include "app/jobs/jobs.h"
#include "dictionary/dictionary.h"
#include "dictionary/native_dictionary.h"
#include "engine/record_store.h"
#include "pdb/pdb_image.h"
#include "text/list_files.h"
#include "text/text_file.h"

namespace lexicard {
void RunListsToPdb(const ListsToPdbFields& f, JobServices& services, RecordStore& store) {
    // Declared before image and dict, which use its store and handle, so it is destroyed after
    // them.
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
    // TakeReference keeps the reference's name without a message when the new one does not fit, so
    // this check must come before it.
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
            // The block ends the progress and gives the warnings before an error box can follow.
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
    // A negative number wraps to a large unsigned one and fails the upper test: -5 becomes
    // 4294967291. Text without digits gives 0 and fails the lower.
    auto limit = static_cast<std::uint32_t>(ParseNumber(f.m_sizeLimit));
    if (limit < 10 || limit > 999) {
        Error(services, "Database size limit must be between 10K and 999K!");
        return;
    }
    // The new dictionary goes in place last, with its pruned lists, or none
    // of them; without one nothing is written.
    JobOutputs outputs(services, store);
    ReplacingFile* prunedWords = nullptr;
    ReplacingFile* prunedPhrases = nullptr;
    ReplacingFile* pdbOut = nullptr;
    // All three pointers stay null without a database file name, even when pruned lists are named;
    // pdbOut is the test for that below.
    if (!f.m_outPdbFile.empty()) {
        prunedWords =
            outputs.Add(f.m_prunedWordsFile, "Cannot open pruned word list file - list not saved");
        prunedPhrases = outputs.Add(f.m_prunedPhrasesFile,
                                    "Cannot open pruned phrase list file - list not saved");
        pdbOut = outputs.Add(f.m_outPdbFile, "Cannot save database file!");
        if (!outputs.Ready()) return;
    }
    // At least one entry goes, even when the dictionary already fits.
    std::vector<NativeDictionary::PrunedEntry> removed;
    const bool listPruned = !f.m_prunedWordsFile.empty() || !f.m_prunedPhrasesFile.empty();
    PruneTally pruned;
    {
        ProgressStep step(services, "Pruning to the size limit");
        // A limit of 64 means 65536 bytes. The removed entries are collected only when a pruned
        // list is named.
        pruned = PruneToSize(dict, limit * 1024u, listPruned ? &removed : nullptr, step.Reporter());
    }
    if (pdbOut == nullptr) return;
    // Swapped for the write alone and swapped back after it; the two calls must stay paired.
    dict.SwapByteOrder();
    image.Write(*pdbOut);
    dict.SwapByteOrder();
    // One vector serves both lists; the flag tells which kind is written.
    if (prunedWords != nullptr) WritePrunedList(removed, false, *prunedWords, f.m_encoding);
    if (prunedPhrases != nullptr) WritePrunedList(removed, true, *prunedPhrases, f.m_encoding);
    if (!outputs.Commit()) return;
    constexpr char kSaved[] = "Lexicard database saved";
    Inform(services, "Lexicard database file created successfully!", kSaved);
    Inform(services, PrunedText(pruned, limit), kSaved);
    if (skippedWords > 0)
        Inform(services, SkippedText(skippedWords, "word list entry", "word list entries"), kSaved);
    if (skippedPhrases > 0)
        Inform(services, SkippedText(skippedPhrases, "phrase list entry", "phrase list entries"),
               kSaved);
    if (prunedWords != nullptr)
        Inform(services, "Pruned word list file created successfully!", "Pruned word list saved");
    if (prunedPhrases != nullptr)
        Inform(services, "Pruned phrase list file created successfully!",
               "Pruned phrase list saved");
}

}  // namespace lexicard
