// A dictionary made by the jobs as users make one: a fresh .pdb, then a word
// and a phrase list built into `out` under its header (pruning takes the
// rarest entry).
#pragma once

#include <string>
#include <vector>

#include "app/jobs/operations_driver.h"
#include "engine_test_util.h"
#include "scripted_services.h"

namespace lexicard::testing {

// The files go into `folder`; what the jobs showed is returned.
inline std::vector<Shown> BuildDictionary(const std::string& folder, const std::string& words,
                                          const std::string& phrases, const std::string& out) {
    auto path = [&](const char* name) { return folder + "/" + name; };
    WriteWholeFile(path("words.txt"), Bytes(words.begin(), words.end()));
    WriteWholeFile(path("phrases.txt"), Bytes(phrases.begin(), phrases.end()));
    ScriptedServices services;
    OperationsDriver driver(services);
    NewDictionaryFields fresh;
    fresh.m_outPdbFile = path("start.pdb");
    fresh.m_replace = true;
    driver.NewDictionary(fresh);
    services.job = JobListsToPdb;
    services.listsToPdb = [&](ListsToPdbFields& f) {
        f.m_wordListFile = path("words.txt");
        f.m_phraseListFile = path("phrases.txt");
        f.m_refPdbFile = fresh.m_outPdbFile;
        f.m_outPdbFile = out;
    };
    driver.OnOk();
    return services.shown;
}

// A .pdb's bytes with the header record's totalSize (big-endian at the first
// record's offset + 4) made wrong: damage that `lexicard check` reports.
inline void DamageTotalSize(Bytes& pdb) {
    const std::size_t header = (std::size_t{pdb[78]} << 24) | (std::size_t{pdb[79]} << 16) |
                               (std::size_t{pdb[80]} << 8) | pdb[81];
    pdb[header + 7] ^= 0x40;
}

}  // namespace lexicard::testing
