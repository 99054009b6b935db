/*
 * Converts a dictionary between a Palm OS .pdb and a Windows .wde by way of the working database
 * in memory. RunChangeFormat picks the direction. Both directions check the extensions and that
 * the output is not the input, load the records, have Dictionary swap their byte order in place,
 * and write the result. Nothing is returned: success and failure are told through JobServices, and
 * the first failure ends the job.
 */
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/jobs/job_steps.h"
#include "app/jobs/jobs.h"
#include "dictionary/dictionary.h"
#include "engine/file.h"
#include "engine/record_store.h"
#include "pdb/database_stamp.h"
#include "pdb/pdb_image.h"

namespace lexicard {
namespace {

// The name of a dictionary .pdb of the same stem beside `wde`, in
// Windows-1252 as its header holds it: a round trip keeps the name.
std::optional<std::string> NeighbourName(const std::string& wde) {
    // For "my/words.wde" this tries "my/words.pdb", then "my/words.PDB". One that cannot be read
    // is passed over without a message, since the neighbour is only a convenience.
    const std::string stem = wde.substr(0, wde.rfind('.'));
    for (const char* extension : {".pdb", ".PDB"}) {
        PdbImage header;
        std::vector<std::vector<std::uint8_t>> records;
        if (header.ReadFile(stem + extension, records) != PdbOk) continue;
        const char* name = header.name.data();
        // The search stops at kPdbNameSize - 1, so the name and its terminator always fit the
        // header field it is later copied into.
        std::string lent(name, std::find(name, name + kPdbNameSize - 1, '\0'));
        // A nameless one has no name to lend.
        if (!lent.empty()) return lent;
    }
    return std::nullopt;
}

void PalmToWindows(const FormatFields& f, WorkingDatabase& work, JobServices& services) {
    PdbImage image;
    image.Init(work.store(), work.handle());
    Dictionary dict(work.store());
    dict.AttachTo(work.handle());
    if (!HasExtension(f.m_inputFile, ".pdb", ".PDB")) {
        Error(services, "Input database file is not a Palm OS database file (.pdb)!");
        return;
    }
    if (!HasExtension(f.m_outputFile, ".wde", ".WDE")) {
        Error(services, "Output database filename is not a Windows database filename (.wde)!");
        return;
    }
    if (!WritesNoInput(services, {{kOutputDatabase, f.m_outputFile}},
                       {{"input database file", f.m_inputFile}})) {
        return;
    }
    std::string reason;
    if (!Usable(f.m_inputFile) || image.Load(f.m_inputFile, &reason) != PdbOk) {
        Error(services, "Cannot open input database file - check file name and type!",
              Because(f.m_inputFile, reason));
        return;
    }
    // The swap works on the open database, so it must follow the load and come before Close; the
    // copy below then takes the swapped records by name.
    dict.SwapByteOrder();
    work.Close();
    // Asked before the copy, which may itself create the file; asked afterwards, a failed attempt
    // could be mistaken for a file that was there all along.
    const bool existed = FileSystem::Default()->StatusFollowed(f.m_outputFile).exists;
    // A name that is not usable never reaches the store and counts as a failed copy.
    std::uint16_t rc = Usable(f.m_outputFile)
                           ? work.store().CopyDatabase(DeviceMemory, kTempDb, DeviceFile, 0, 0,
                                                       f.m_outputFile.c_str(), &kCopyParams)
                           : StoreErrFailed;
    if (rc == StoreOk) {
        Inform(services, "Output database created successfully!", "Success");
    } else {
        const std::string why = existed ? "it already exists, and a .wde file is never replaced"
                                        : work.store().fileSystem().WhyFailed();
        Error(services, "Cannot create output database file - check file name and type!",
              why.empty() ? std::string() : Because(f.m_outputFile, why));
    }
}

void WindowsToPalm(const FormatFields& f, WorkingDatabase& work, JobServices& services) {
    if (!HasExtension(f.m_inputFile, ".wde", ".WDE")) {
        Error(services, "Input database file is not a Windows database file (.wde)!");
        return;
    }
    if (!HasExtension(f.m_outputFile, ".pdb", ".PDB")) {
        Error(services, "Output database filename is not a Palm OS database filename (.pdb)!");
        return;
    }
    if (!WritesNoInput(services, {{kOutputDatabase, f.m_outputFile}},
                       {{"input database file", f.m_inputFile}})) {
        return;
    }
    // A name given by the user wins, then the neighbour's, then one made from the input file's
    // name. The neighbour's is kept apart from `name` because it is already in Windows-1252, and
    // it skips the NameStorable check since it comes out of a header.
    std::optional<std::string> neighbour;
    if (f.m_dbName.empty()) neighbour = NeighbourName(f.m_inputFile);
    const std::string name = f.m_dbName.empty() ? DatabaseNameOf(f.m_inputFile) : f.m_dbName;
    if (!neighbour &&
        !NameStorable(services, name, true,
                      f.m_dbName.empty() ? " (the input file's name)" : std::string_view())) {
        return;
    }
    // The copy makes tempdb anew from the file.
    work.Close();
    work.store().DeleteDatabase(DeviceMemory, kTempDb);
    std::uint16_t rc = Usable(f.m_inputFile)
                           ? work.store().CopyDatabase(DeviceFile, f.m_inputFile.c_str(),
                                                       DeviceMemory, 0, 0, kTempDb, &kCopyParams)
                           : StoreErrFailed;
    if (rc != StoreOk) {
        Error(services, "Cannot open input database file - check file name and type!",
              Usable(f.m_inputFile) ? Unopenable(f.m_inputFile) : std::string());
        return;
    }
    // The image and the dictionary are set up only after this, because they need the handle of the
    // newly copied database; the record count below is also that of the copy.
    work.Reopen();
    PdbImage image;
    image.Init(work.store(), work.handle());
    image.SetNameAndDates(name, CreationStamp(), work.recordCount());
    // Overwrites the name set just above with the neighbour's bytes as they are. The extra byte is
    // the terminator: "LexicardDB" copies 11 bytes.
    if (neighbour) std::memcpy(image.name.data(), neighbour->c_str(), neighbour->size() + 1);
    Dictionary dict(work.store());
    dict.AttachTo(work.handle());
    // Must come before Save, which writes the records of this same database.
    dict.SwapByteOrder();
    std::string why;
    if (Usable(f.m_outputFile) &&
        image.Save(f.m_outputFile, true, work.store().fileSystem(), &why) == PdbOk) {
        Inform(services, "Output database created successfully!", "Success");
    } else {
        Error(services, "Cannot open output database file - check file name and type!",
              why.empty() ? std::string() : Because(f.m_outputFile, why));
    }
}

}  // namespace

// A direction that is neither constant, such as the default 0, ends the job with no conversion and
// no message.
void RunChangeFormat(const FormatFields& f, JobServices& services, RecordStore& store) {
    WorkingDatabase work(store);
    WaitCursor wait(services);
    if (f.m_direction == DirectionPalmToWindows) {
        PalmToWindows(f, work, services);
    } else if (f.m_direction == DirectionWindowsToPalm) {
        WindowsToPalm(f, work, services);
    }
}

}  // namespace lexicard
