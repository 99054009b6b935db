// A job's outputs go in place together or not at all, whatever step of the
// writing stops; a write that fails says why; and a place that cannot be
// written is told before the long work.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/document/dictionary_document.h"
#include "app/inspect/sweep_report.h"
#include "app/jobs/jobs.h"
#include "engine/record_store.h"
#include "engine/replacing_file.h"
#include "fault_file_system.h"
#include "job_test.h"
#include "platform/memory_file_system.h"
#include "scripted_services.h"

namespace lexicard {
namespace {

using Step = testing::FaultFileSystem::Step;

// The kinds of step at which a job is stopped. StopAtEveryStep goes through them one kind at a
// time and counts each from 1.
constexpr Step kSteps[] = {Step::kCreate, Step::kWrite, Step::kSync, Step::kRename};

// Names a step for the failure traces. The "?" is reached only by a value the switch does not
// list.
const char* NameOf(Step step) {
    switch (step) {
        case Step::kCreate:
            return "create";
        case Step::kWrite:
            return "write";
        case Step::kSync:
            return "sync";
        case Step::kRename:
            return "rename";
    }
    return "?";
}

// Fixture with two record stores: `store` prepares inputs and expected results without faults, and
// `faulty` runs the job under test over a file system that can be told to fail. Make, Export and
// Build fill in the fields for one job each, and Names gives the outputs of those fields.
class AllOrNothing : public testing::JobTest {
  protected:
    // Prepares what the jobs read: ref.pdb, a text, two lists, and dict.pdb built from those
    // lists. It all goes through `store`, so no fault can touch it, and each step must succeed
    // before the next one uses its output.
    void SetUp() override {
        testing::JobTest::SetUp();
        faulty.Initialize();
        testing::ScriptedServices quiet;
        NewDictionaryFields fresh;
        fresh.m_outPdbFile = Path("ref.pdb");
        fresh.m_dbName = "Reference";
        RunNewDictionary(fresh, quiet, store);
        ASSERT_TRUE(quiet.reasons.empty());
        WriteText("text.txt", "the cat sat on the mat and the dog sat on the cat\n");
        WriteText("words.txt", "5 apple\r\n7 banana\r\n");
        WriteText("phrases.txt", "3 good morning\r\n1 bye now\r\n");
        ListsToPdbFields dictionary = Build("dict");
        // With no names for the pruned lists, the build is asked for the dictionary alone, so the
        // folder holds only the inputs when a test begins.
        dictionary.m_prunedWordsFile.clear();
        dictionary.m_prunedPhrasesFile.clear();
        RunListsToPdb(dictionary, quiet, store);
        ASSERT_TRUE(quiet.reasons.empty());
    }
    void TearDown() override {
        faulty.Shutdown();
        testing::JobTest::TearDown();
    }

    // A make with every output, its files named `prefix`-something.
    MakeFields Make(const std::string& prefix) const {
        MakeFields f;
        f.m_textFiles = {Path("text.txt")};
        f.m_refPdbFile = Path("ref.pdb");
        f.m_outPdbFile = Path(prefix + ".pdb");
        f.m_keptWordsFile = Path(prefix + "-kept.txt");
        f.m_droppedWordsFile = Path(prefix + "-dropped.txt");
        f.m_countsFile = Path(prefix + "-counts.txt");
        return f;
    }
    PdbToListsFields Export(const std::string& prefix) const {
        PdbToListsFields f;
        f.m_pdbFile = Path("dict.pdb");
        f.m_wordListFile = Path(prefix + "-words.txt");
        f.m_phraseListFile = Path(prefix + "-phrases.txt");
        return f;
    }

    ListsToPdbFields Build(const std::string& prefix) const {
        ListsToPdbFields f;
        f.m_wordListFile = Path("words.txt");
        f.m_phraseListFile = Path("phrases.txt");
        f.m_refPdbFile = Path("ref.pdb");
        f.m_outPdbFile = Path(prefix + ".pdb");
        f.m_prunedWordsFile = Path(prefix + "-pruned-words.txt");
        f.m_prunedPhrasesFile = Path(prefix + "-pruned-phrases.txt");
        return f;
    }

    // The file names of the outputs, in the order they go in place.
    static std::vector<std::string> Names(const MakeFields& f) {
        // The order matters: StopAtEveryStep takes the position in this list as the order of the
        // renames. The dictionary comes last, so a stop between renames can leave new lists beside
        // an old dictionary, but not the reverse.
        return {f.m_keptWordsFile, f.m_droppedWordsFile, f.m_countsFile, f.m_outPdbFile};
    }
    static std::vector<std::string> Names(const ListsToPdbFields& f) {
        return {f.m_prunedWordsFile, f.m_prunedPhrasesFile, f.m_outPdbFile};
    }
    static std::vector<std::string> Names(const PdbToListsFields& f) {
        return {f.m_wordListFile, f.m_phraseListFile};
    }

    // Maps each path to its bytes, so that the state of all outputs can be compared with the old
    // or the new set in one step.
    std::map<std::string, std::string> Contents(const std::vector<std::string>& paths) const {
        std::map<std::string, std::string> now;
        for (const std::string& path : paths) {
            const testing::Bytes bytes = testing::ReadWholeFile(path);
            now[path] = std::string(bytes.begin(), bytes.end());
        }
        return now;
    }

    // Runs `job` over old files, stopping at every create, write, sync and
    // rename in turn, until a run goes through: each leaves every old file
    // or every new one, and no hidden file.
    template <typename Fields>
    void StopAtEveryStep(void (*job)(const Fields&, JobServices&, RecordStore&),
                         const Fields& fresh, const Fields& over) {
        // First lets the job run without faults under other names to learn what the new files must
        // contain. Later results are compared with these byte by byte, so a job's output must not
        // vary from run to run or with the names of its files.
        testing::ScriptedServices quiet;
        job(fresh, quiet, store);
        ASSERT_TRUE(std::none_of(quiet.shown.begin(), quiet.shown.end(),
                                 [](const auto& s) { return s.icon == MessageIcon::Error; }));
        const std::vector<std::string> targets = Names(over);
        std::map<std::string, std::string> old, made;
        const std::vector<std::string> freshNames = Names(fresh);
        // Pairs the two sets of names by position. The fresh files are deleted once they are read,
        // so they do not show up in the folder listing taken below.
        for (std::size_t i = 0; i < targets.size(); ++i) {
            old[targets[i]] = "old " + std::to_string(i) + "\r\n";
            const testing::Bytes bytes = testing::ReadWholeFile(freshNames[i]);
            made[targets[i]] = std::string(bytes.begin(), bytes.end());
            std::filesystem::remove(freshNames[i]);
        }
        for (const auto& [path, bytes] : old)
            testing::WriteWholeFile(path, testing::Bytes(bytes.begin(), bytes.end()));
        // Taken while every target exists with its old contents. A job that replaces them adds no
        // name, so any difference from this listing is a file left behind.
        const std::vector<std::string> before = dir.Entries();
        for (const Step step : kSteps) {
            bool through = false;
            // Stops the first such step, then the second, and so on until a run ends without
            // reaching the nth. The bound of 100 ends the loop if a job never gets through, and
            // the check after the loop then fails.
            for (std::uint64_t n = 1; !through && n < 100; ++n) {
                SCOPED_TRACE(std::string(NameOf(step)) + " " + std::to_string(n));
                // Puts the old contents back before each run, because the run before may already
                // have replaced some of the files.
                for (const auto& [path, bytes] : old)
                    testing::WriteWholeFile(path, testing::Bytes(bytes.begin(), bytes.end()));
                files.Stop(step, n);
                testing::ScriptedServices services;
                job(over, services, faulty);
                // Asked before the fault is switched off on the next line. If nothing was stopped,
                // the job took fewer than n steps of this kind and ran to its end.
                through = !files.stopped();
                files.Stop(step, 0);
                EXPECT_EQ(dir.Entries(), before) << "a hidden file left behind";
                const auto now = Contents(targets);
                const bool errorShown =
                    std::any_of(services.shown.begin(), services.shown.end(),
                                [](const auto& s) { return s.icon == MessageIcon::Error; });
                if (through) {
                    EXPECT_EQ(now, made);
                    EXPECT_FALSE(errorShown);
                    // Passing on the first try would mean that no step of this kind was ever
                    // stopped, and the sweep would have proved nothing.
                    EXPECT_GT(n, 1u) << "the job took no such step through the file system";
                    break;
                }
                EXPECT_TRUE(errorShown);
                if (now == made) continue;  // stopped after the last rename
                // A stop between two renames, as only a kill there would:
                // those before are new, the last (a dictionary) is old.
                std::map<std::string, std::string> expected = old;
                if (step == Step::kRename) {
                    // The nth rename is the one that stops, so the n - 1 before it have taken
                    // effect. For a make with four outputs, n = 1 leaves all four old, and n = 3
                    // leaves the kept and dropped lists new and the counts and dictionary old.
                    for (std::size_t i = 0; i + 1 < n && i < targets.size(); ++i)
                        expected[targets[i]] = made[targets[i]];
                }
                EXPECT_EQ(now, expected);
            }
            EXPECT_TRUE(through) << NameOf(step);
        }
    }

    // Declared before `faulty`, which is built with a pointer to it. Members are destroyed in
    // reverse order, so the store goes first.
    testing::FaultFileSystem files;
    RecordStore faulty{&files};
};

// The first set of fields gives the expected bytes; the second names the files that are written
// over and checked after each stop.
TEST_F(AllOrNothing, MakeStoppedAtAnyStepLeavesTheOldFilesOrTheNewOnes) {
    StopAtEveryStep(RunMake, Make("fresh"), Make("made"));
}

TEST_F(AllOrNothing, ExportStoppedAtAnyStepLeavesBothOldListsOrBothNew) {
    StopAtEveryStep(RunPdbToLists, Export("fresh"), Export("out"));
}

TEST_F(AllOrNothing, BuildStoppedAtAnyStepLeavesTheOldFilesOrTheNewOnes) {
    StopAtEveryStep(RunListsToPdb, Build("fresh"), Build("built"));
}

// Each failure gives the system's reason after the job's own message; a
// place that cannot be written at all is told before the counting.
TEST_F(AllOrNothing, AWriteThatFailsSaysWhy) {
    struct Case {
        int error;  // 0: a folder at the kept list's place
        Step step;
        const char* why;
        bool counted;  // the failure is met only when the files are written
    };
    // The full disk shows up only once data is written, after the counting. The other three are
    // met when the file is created, which the job tries first, so no progress may have been
    // reported.
    for (const Case& c : {
             Case{ENOSPC, Step::kWrite, "there is no space left on the device", true},
             Case{EROFS, Step::kCreate, "it is on a read-only file system", false},
             Case{EACCES, Step::kCreate, "permission denied", false},
             Case{0, Step::kCreate, "a folder is in the way", false},
         }) {
        SCOPED_TRACE(c.why);
        const MakeFields f = Make("made");
        // This case needs no injected fault: a real folder stands where the kept list should go.
        if (c.error == 0) {
            std::filesystem::create_directory(f.m_keptWordsFile);
        } else {
            files.FailWith(c.error);
            files.Stop(c.step, 1);
        }
        testing::ScriptedServices services;
        RunMake(f, services, faulty);
        files.Stop(c.step, 0);
        files.FailWith(0);
        // The box is the same in all four cases. What differs is the reason given beside it, which
        // names the file and the cause.
        EXPECT_EQ(services.shown,
                  (std::vector<testing::Shown>{testing::ErrorBox(
                      "Cannot open kept word list file - kept word list not saved")}));
        EXPECT_EQ(services.reasons,
                  (std::vector<std::string>{f.m_keptWordsFile + ": " + c.why +
                                            "; none of the job's files was written"}));
        EXPECT_EQ(!services.progress.empty(), c.counted);
        for (const std::string& path : Names(f)) {
            // Nothing may exist at any output's place, apart from the folder the test itself put
            // there.
            EXPECT_EQ(std::filesystem::is_directory(path), path == f.m_keptWordsFile && !c.error)
                << path;
            if (path != f.m_keptWordsFile) EXPECT_FALSE(std::filesystem::exists(path)) << path;
        }
        // Clears the folder away. In the other cases nothing is there, and remove then just
        // returns false.
        std::filesystem::remove(f.m_keptWordsFile);
    }
}

// The jobs and the window that write one dictionary say why it failed too.
TEST_F(AllOrNothing, ANewConvertedOrSavedDictionarySaysWhyItWasNotWritten) {
    // Sets which error an injected failure reports. It does no harm by itself: the conversion
    // further down succeeds with it still set, because no step is being stopped then.
    files.FailWith(EACCES);
    // The reasons a job gives when its first create is refused.
    auto refusedAtCreate = [&](const std::function<void(testing::ScriptedServices&)>& run) {
        // Only the first create fails, and the fault is switched off before returning, so each job
        // starts from the same state.
        files.Stop(Step::kCreate, 1);
        testing::ScriptedServices services;
        run(services);
        files.Stop(Step::kCreate, 0);
        return services.reasons;
    };
    using Reasons = std::vector<std::string>;
    NewDictionaryFields made;
    made.m_outPdbFile = Path("new.pdb");
    EXPECT_EQ(refusedAtCreate([&](auto& s) { RunNewDictionary(made, s, faulty); }),
              Reasons{Path("new.pdb") + ": permission denied"});

    FormatFields toWde;
    toWde.m_inputFile = Path("dict.pdb");
    toWde.m_outputFile = Path("dict.wde");
    toWde.m_direction = DirectionPalmToWindows;
    EXPECT_EQ(refusedAtCreate([&](auto& s) { RunChangeFormat(toWde, s, faulty); }),
              Reasons{Path("dict.wde") + ": permission denied"});
    // This time the conversion must succeed, because the next one needs dict.wde as its input.
    testing::ScriptedServices quiet;
    RunChangeFormat(toWde, quiet, faulty);
    ASSERT_TRUE(quiet.reasons.empty());
    FormatFields back;
    back.m_inputFile = Path("dict.wde");
    back.m_outputFile = Path("back.pdb");
    back.m_direction = DirectionWindowsToPalm;
    EXPECT_EQ(refusedAtCreate([&](auto& s) { RunChangeFormat(back, s, faulty); }),
              Reasons{Path("back.pdb") + ": permission denied"});

    // The window's document has no job services to report to, so the reason is expected in the
    // message that SaveAs returns. Opening comes before the fault is armed, so only the save can
    // meet it.
    DictionaryDocument document(faulty, files);
    ASSERT_EQ(document.Open(Path("dict.pdb")).kind, ReadResult::kRead);
    files.Stop(Step::kCreate, 1);
    const Outcome<> saved = document.SaveAs(Path("saved.pdb"));
    files.Stop(Step::kCreate, 0);
    files.FailWith(0);
    EXPECT_EQ(saved.message, "Cannot save " + Path("saved.pdb") + ": permission denied");
    // dict.wde is not in this list, as the run without a fault really wrote it.
    for (const char* name : {"new.pdb", "back.pdb", "saved.pdb"})
        EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
}

// The scan's one list, likewise: told before the scan, which reads nothing.
TEST_F(AllOrNothing, AScanIntoAPlaceNotTheUsersSaysSoBeforeScanning) {
    ScanTextFields f;
    f.m_textFile = Path("text.txt");
    f.m_wordListFile = Path("scanned.txt");
    files.FailWith(EACCES);
    files.Stop(Step::kCreate, 1);
    testing::ScriptedServices services;
    RunScanText(f, services, faulty);
    files.Stop(Step::kCreate, 0);
    EXPECT_EQ(services.shown, (std::vector<testing::Shown>{testing::ErrorBox(
                                  "Cannot open word list file - word list not saved")}));
    EXPECT_EQ(services.reasons,
              (std::vector<std::string>{f.m_wordListFile + ": permission denied"}));
    EXPECT_TRUE(services.progress.empty()) << "scanned first";
    EXPECT_FALSE(std::filesystem::exists(f.m_wordListFile));
    // Runs the same fields again without the fault. It shows that a scan does report progress, so
    // the empty progress above really means that no scan had begun.
    testing::ScriptedServices scanned;
    RunScanText(f, scanned, faulty);
    EXPECT_FALSE(scanned.progress.empty()) << "a scan that is told";
    EXPECT_TRUE(std::filesystem::exists(f.m_wordListFile));
}

// A full disk that takes the phrase list and not the word list: neither is
// saved, and the word list's message says why.
TEST(JobOutputsInMemory, ExportOnAFullDiskSavesNeitherList) {
    // The lists go to a file system in memory whose capacity can be set, which gives a full disk
    // without filling a real one.
    MemoryFileSystem files;
    RecordStore store(&files);
    store.Initialize();
    // The dictionary to export is read from the disk; the lists go to memory.
    testing::TempDir dir;
    testing::ScriptedServices made;
    NewDictionaryFields fresh;
    fresh.m_outPdbFile = dir.File("ref.pdb");
    RecordStore disk;
    disk.Initialize();
    RunNewDictionary(fresh, made, disk);
    ListsToPdbFields build;
    build.m_refPdbFile = dir.File("ref.pdb");
    build.m_wordListFile = dir.File("words.txt");
    build.m_phraseListFile = "";
    build.m_outPdbFile = dir.File("full.pdb");
    const std::string words = "5 apple\r\n7 banana\r\n";
    testing::WriteWholeFile(build.m_wordListFile, testing::Bytes(words.begin(), words.end()));
    testing::ScriptedServices built;
    RunListsToPdb(build, built, disk);
    ASSERT_TRUE(built.reasons.empty());
    // The input is finished on the real disk before the export starts, so the small capacity set
    // below limits only the lists.
    disk.Shutdown();

    PdbToListsFields f;
    f.m_pdbFile = build.m_outPdbFile;
    f.m_wordListFile = "/out/words.txt";
    f.m_phraseListFile = "/out/phrases.txt";
    // The folder must exist first; otherwise the export would fail for lack of a folder and not
    // for lack of space.
    ASSERT_TRUE(files.MakeFolder("/out"));
    files.SetCapacity(1);  // room for no word list, and an empty phrase list
    testing::ScriptedServices services;
    RunPdbToLists(f, services, store);
    EXPECT_EQ(services.shown, (std::vector<testing::Shown>{testing::ErrorBox(
                                  "Cannot open word list file - word list not saved")}));
    EXPECT_EQ(services.reasons,
              (std::vector<std::string>{"/out/words.txt: there is no space left on the device; "
                                        "none of the job's files was written"}));
    // The phrase list fitted, yet it must be gone too, along with any temporary file.
    EXPECT_TRUE(files.Paths().empty());
    store.Shutdown();
}

// The CSV's place is tried before the sweep: the text, which the sweep would
// open first, is never looked for.
TEST(SweepCsv, AnUnwritablePlaceFailsBeforeTheSweep) {
    MemoryFileSystem files;
    ASSERT_TRUE(files.MakeFolder("/locked"));
    struct Case {
        int error;
        const char* why;
    };
    for (const Case& c :
         {Case{EACCES, "permission denied"}, Case{EROFS, "it is on a read-only file system"}}) {
        files.Refuse("/locked", c.error);
        // The text does not exist either, so this input has two things wrong with it. The error
        // that comes back shows which one was tried first, and it must be the CSV's place.
        SweepInputs in;
        in.make.texts = {"/missing.txt"};
        in.limits = {10};
        const CommandResult result = RunSweep(in, false, "/locked/points.csv", files);
        EXPECT_EQ(result.error,
                  std::string("Error: Cannot write /locked/points.csv: ") + c.why + "\n");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.output.empty());
    }
    // An error of 0 lifts the refusal. With the same inputs the complaint must now be about the
    // missing text, which shows that the sweep does look for it once the place is found writable.
    files.Refuse("/locked", 0);
    SweepInputs in;
    in.make.texts = {"/missing.txt"};
    in.limits = {10};
    const CommandResult swept = RunSweep(in, false, "/locked/points.csv", files);
    EXPECT_NE(swept.error.find("missing.txt"), std::string::npos) << swept.error;
    // Trying the place must leave nothing behind when the sweep itself then fails.
    EXPECT_TRUE(files.Paths().empty()) << "no hidden file left";
}

}  // namespace
}  // namespace lexicard
