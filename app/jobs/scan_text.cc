/*
 * Counts the words of one or more text files into a dictionary on a working database and saves
 * them as a word list. Word lengths, file names and the list's place are settled before the scan.
 * A reading failure ends the job ahead of the writing, so the commit is reached only with all
 * texts read. The closing messages give the number of words and, if there were some, the words
 * skipped.
 */
#include <cstdio>

#include "app/jobs/job_outputs.h"
#include "app/jobs/job_steps.h"
#include "app/jobs/jobs.h"
#include "app/jobs/length_rule.h"
#include "dictionary/dictionary.h"
#include "engine/record_store.h"
#include "text/list_files.h"
#include "text/text_file.h"
#include "text/text_scanner.h"

namespace lexicard {

void RunScanText(const ScanTextFields& f, JobServices& services, RecordStore& store) {
    WorkingDatabase work(store);
    WaitCursor wait(services);
    Dictionary dict(work.store());
    dict.AttachTo(work.handle());
    auto minimum = static_cast<std::uint16_t>(ParseNumber(f.m_minLength));
    auto maximum = static_cast<std::uint16_t>(ParseNumber(f.m_maxLength));
    if (const auto problem = WordLengthsProblem(minimum, maximum)) {
        Error(services, *problem);
        return;
    }
    std::vector<std::string> texts;
    // An empty m_textFile is left out, while the further files are still read after it in their
    // order.
    if (!f.m_textFile.empty()) texts.push_back(f.m_textFile);
    texts.insert(texts.end(), f.m_moreTextFiles.begin(), f.m_moreTextFiles.end());
    std::vector<RoleFile> read;
    for (const std::string& text : texts) read.push_back({kTextRole, text});
    // The list is held against every text, since it could name a later one as easily as the first.
    if (!WritesNoInput(services, {{kWordListRole, f.m_wordListFile}}, read)) return;
    for (const std::string& text : texts) {
        if (!Usable(text)) {
            Error(services, "Cannot open text file " + text + " - word list not saved");
            return;
        }
    }
    // The list's place is tried before the scan, which may take long.
    JobOutputs outputs(services, store);
    ReplacingFile* list =
        outputs.Add(f.m_wordListFile, "Cannot open word list file - word list not saved");
    if (!outputs.Ready()) return;
    std::uint32_t count = 0;
    std::uint32_t skipped = 0;
    std::string failure;
    if (!texts.empty()) {
        ProgressStep step(services, "Scanning text file");
        TextOptions options{f.m_encoding, step.Reporter(), step.Naming()};
        options.warn = step.Warner();
        TextSource text(texts, options);
        count = ScanText(dict, text, minimum, maximum, &skipped, f.m_threads);
        // Copied out of the block, because the source is gone at its end.
        if (text.result() != TextReadResult::kRead) failure = text.Failure();
    }
    // A text that cannot be read would leave a word list without it: the
    // list on disk is not touched. The step's warnings come first.
    if (!failure.empty()) {
        Error(services, failure + " - word list not saved");
        return;
    }
    // With no list to write, the texts have been scanned but nothing is saved or reported.
    if (list == nullptr) return;
    WriteWordList(dict, *list, f.m_encoding);
    if (!outputs.Commit()) return;
    char text[96];
    std::snprintf(text, sizeof text, "%d words scaned in input file.  Word list saved.",
                  static_cast<int>(count));
    Inform(services, text, "Word list saved");
    if (skipped > 0) Inform(services, SkippedText(skipped, "word", "words"), "Word list saved");
}

}  // namespace lexicard
