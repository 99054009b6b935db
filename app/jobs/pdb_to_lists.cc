#include "app/jobs/job_steps.h"
#include "app/jobs/jobs.h"
#include "dictionary/dictionary.h"
#include "engine/record_store.h"
#include "pdb/pdb_image.h"
#include "text/list_files.h"

namespace lexicard {

void RunPdbToLists(const PdbToListsFields& f, JobServices& services, RecordStore& store) {
    WorkingDatabase work(store);
    PdbImage image;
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
    dict.SwapByteOrder();
    if (!f.m_wordListFile.empty()) {
        WaitCursor wait(services);
        if (Usable(f.m_wordListFile) && WriteWordList(dict, f.m_wordListFile, f.m_encoding)) {
            Inform(services, "Word list file created successfully!", "Word list saved");
        } else {
            Error(services, "Cannot open word list file - word list not saved");
        }
    }
    if (!f.m_phraseListFile.empty()) {
        WaitCursor wait(services);
        if (Usable(f.m_phraseListFile) && WritePhraseList(dict, f.m_phraseListFile, f.m_encoding)) {
            Inform(services, "Phrase list file created successfully!", "Phrase list saved");
        } else {
            Error(services, "Cannot open phrase list file - phrase list not saved");
        }
    }
}

}  // namespace lexicard
