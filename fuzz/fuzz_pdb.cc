// A .pdb file from outside, through the commands that look at one and the
// jobs that read one: its export to a word list and a phrase list, and its
// conversion to a .wde file and back.
// A file that converts both ways must export the same lists again.
#include <cstdint>
#include <filesystem>
#include <functional>

#include "app/inspect/inspect_report.h"
#include "fuzz_support.h"
#include "run_job.h"

namespace lexicard::fuzz {
namespace {

bool Export(const std::string& pdb, const std::string& words, const std::string& phrases) {
    return Succeeded(RunJob(JobPdbToLists, [&](testing::ScriptedServices& s) {
        s.pdbToLists = [&](PdbToListsFields& f) {
            f.m_pdbFile = pdb;
            f.m_wordListFile = words;
            f.m_phraseListFile = phrases;
            // Damaged files too: the export's reading is what is tried.
            f.m_force = true;
        };
    }));
}

bool Convert(const std::string& from, const std::string& to, int direction) {
    std::filesystem::remove(to);
    return Succeeded(RunJob(JobChangeFormat, [&](testing::ScriptedServices& s) {
        s.format = [&](FormatFields& f) {
            f.m_inputFile = from;
            f.m_outputFile = to;
            f.m_direction = direction;
        };
    }));
}

}  // namespace
}  // namespace lexicard::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lexicard;
    using namespace lexicard::fuzz;
    const Scratch& scratch = Scratch::Get();
    std::string pdb = PutFile("in.pdb", data, size);
    // The looking commands read any file without harm.
    RunCheck(pdb);
    RunInfo(pdb, true);
    RunPredict(pdb, "th", 5, false);
    RunPredict(pdb, "h", 5, true);
    std::string words = scratch.File("words.txt");
    std::string phrases = scratch.File("phrases.txt");
    if (!Export(pdb, words, phrases)) return 0;

    std::string wde = scratch.File("in.wde");
    std::string back = scratch.File("back.pdb");
    if (!Convert(pdb, wde, DirectionPalmToWindows)) return 0;
    if (!Convert(wde, back, DirectionWindowsToPalm)) Broken("a .wde just made does not convert");
    std::string words2 = scratch.File("words2.txt");
    std::string phrases2 = scratch.File("phrases2.txt");
    if (!Export(back, words2, phrases2)) Broken("a converted .pdb does not export");
    if (ReadAll(words) != ReadAll(words2) || ReadAll(phrases) != ReadAll(phrases2)) {
        Broken("the lists changed on the way through a .wde");
    }
    return 0;
}
