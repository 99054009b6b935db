/*
 * Loads a dictionary file into a working database and writes its words and phrases out as list
 * files. The outputs are first held against the input, then the file is loaded and, unless forced,
 * its records are inspected. After that the output places are opened, the lists written and both
 * committed together, and success is told once the commit has worked.
 */
#include <string>
#include <vector>

#include "app/jobs/job_outputs.h"
#include "app/jobs/job_steps.h"
#include "app/jobs/jobs.h"
#include "dictionary/dictionary.h"
#include "dictionary/inspect.h"
#include "engine/record_store.h"
#include "pdb/pdb_image.h"
#include "text/list_files.h"

namespace lexicard {

void RunPdbToLists(const PdbToListsFields& f, JobServices& services, RecordStore& store) {
    WorkingDatabase work(store);
    PdbImage image;
    // The image and dict share this handle, so loading the image below is what gives dict its
    // content.
    image.Init(work.store(), work.handle());
    if (f.m_pdbFile.empty()) return;
    if (!WritesNoInput(services,
                       {{kWordListRole, f.m_wordListFile}, {kPhraseListRole, f.m_phraseListFile}},
                       {{"database file", f.m_pdbFile}})) {
        return;
    }
    Dictionary dict(work.store());
    dict.AttachTo(work.handle());
    std::string reason;
    if (!Usable(f.m_pdbFile) || image.Load(f.m_pdbFile, &reason) != PdbOk) {
        Error(services, "Cannot open database file - check file name and type",
              Because(f.m_pdbFile, reason));
        return;
    }
    if (!f.m_force) {
        // Lists read from broken trees would carry made-up entries and
        // frequencies: the file is looked at as `lexicard check` looks at it.
        PdbImage header;
        // The file is read a second time, into records apart from the working database, and the
        // check looks at those.
        DictionaryImage file;
        header.ReadFile(f.m_pdbFile, file.records);
        if (const std::vector<Problem> problems = CheckDictionary(file); !problems.empty()) {
            std::string found = ProblemText(problems.front());
            // The first problem alone is spelled out: with four found, the text ends in "; and 3
            // more".
            if (problems.size() > 1)
                found += "; and " + std::to_string(problems.size() - 1) + " more";
            Error(services, "Database file is damaged - lists not saved!",
                  Because(f.m_pdbFile, found));
            return;
        }
    }
    // Both lists are saved, or neither.
    WaitCursor wait(services);
    JobOutputs outputs(services, store);
    ReplacingFile* words =
        outputs.Add(f.m_wordListFile, "Cannot open word list file - word list not saved");
    ReplacingFile* phrases =
        outputs.Add(f.m_phraseListFile, "Cannot open phrase list file - phrase list not saved");
    if (!outputs.Ready()) return;
    // Done once for both lists, after loading and before either writer goes through dict.
    dict.SwapByteOrder();
    if (words != nullptr) WriteWordList(dict, *words, f.m_encoding);
    if (phrases != nullptr) WritePhraseList(dict, *phrases, f.m_encoding);
    if (!outputs.Commit()) return;
    if (words != nullptr)
        Inform(services, "Word list file created successfully!", "Word list saved");
    if (phrases != nullptr)
        Inform(services, "Phrase list file created successfully!", "Phrase list saved");
}

}  // namespace lexicard
