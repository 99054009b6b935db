/*
 * Writes a new, empty dictionary file. The name and destination are checked before any work, then
 * an image and a dictionary are set up on one working database, so what the dictionary lays out
 * there is what the image saves. The byte order is swapped last before saving. Each way the save
 * can end has its own message box.
 */
#include "app/jobs/job_steps.h"
#include "app/jobs/jobs.h"
#include "dictionary/dictionary.h"
#include "engine/file.h"
#include "engine/record_store.h"
#include "pdb/database_stamp.h"
#include "pdb/pdb_image.h"

namespace lexicard {

void RunNewDictionary(const NewDictionaryFields& f, JobServices& services, RecordStore& store) {
    if (!HasExtension(f.m_outPdbFile, ".pdb", ".PDB")) {
        Error(services, "Output database filename is not a Palm OS database filename (.pdb)!");
        return;
    }
    if (!NameStorable(services, f.m_dbName, true)) return;
    // Looked at before any work is done. Save is given m_replace as well and can still answer
    // PdbFileExists, which ends in the same message.
    if (!f.m_replace && store.fileSystem().StatusFollowed(f.m_outPdbFile).exists) {
        Error(services, "Output database file already exists - not replaced!");
        return;
    }
    WorkingDatabase work(store);
    PdbImage image;
    image.Init(work.store(), work.handle());
    image.SetNameAndDates(f.m_dbName, CreationStamp(), 64);
    Dictionary dict(work.store());
    dict.AttachTo(work.handle());
    dict.SwapByteOrder();
    std::string why;
    // An unusable name does not reach Save; why then stays empty and the error goes out without a
    // reason.
    std::uint16_t saved = Usable(f.m_outPdbFile)
                              ? image.Save(f.m_outPdbFile, f.m_replace, store.fileSystem(), &why)
                              : PdbCannotOpen;
    if (saved == PdbOk) {
        Inform(services, "Output database created successfully!", "Success");
    } else if (saved == PdbFileExists) {
        Error(services, "Output database file already exists - not replaced!");
    } else {
        Error(services, "Cannot open output database file - check file name and type!",
              why.empty() ? std::string() : Because(f.m_outPdbFile, why));
    }
}

}  // namespace lexicard
