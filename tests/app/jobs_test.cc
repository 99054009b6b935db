// The jobs called as the command line calls them, with their fields and no
// dialog: the word-length rule they share with the other front ends, a
// chain of every job, and what only a direct call can ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/inspect/inspect_report.h"
#include "app/inspect/sweep_report.h"
#include "app/jobs/jobs.h"
#include "app/jobs/length_rule.h"
#include "built_dictionary.h"
#include "engine/record_store.h"
#include "engine_test_util.h"
#include "job_test.h"
#include "pdb/database_stamp.h"
#include "pdb/pdb_image.h"
#include "scripted_services.h"

namespace lexicard {
namespace {

using testing::ErrorBox;
using testing::InfoBox;
using testing::Shown;
using Boxes = std::vector<Shown>;

constexpr char kTooShort[] = "Minimum word length can not be less than 2!";
constexpr char kTooLong[] = "Maximum word length can not be larger than 50!";
constexpr char kOutOfOrder[] = "Maximum word length can not be less than minimum word length!";

TEST(LengthRule, EachPairHasTheJobsMessageOrNone) {
    struct Case {
        int minimum;
        int maximum;
        const char* problem;  // null: usable
    };
    for (const Case& c : {
             Case{2, 50, nullptr},
             Case{2, 2, nullptr},
             Case{50, 50, nullptr},
             Case{20, 30, nullptr},
             Case{1, 30, kTooShort},
             Case{INT_MIN, 30, kTooShort},
             Case{2, 51, kTooLong},
             Case{2, INT_MAX, kTooLong},
             // The bounds come before the order, the minimum first.
             Case{1, 51, kTooShort},
             Case{1, 0, kTooShort},
             Case{60, 51, kTooLong},
             Case{30, 20, kOutOfOrder},
             Case{3, 2, kOutOfOrder},
         }) {
        const std::optional<std::string> problem = WordLengthsProblem(c.minimum, c.maximum);
        if (c.problem == nullptr) {
            EXPECT_FALSE(problem) << c.minimum << ".." << c.maximum << ": " << *problem;
        } else {
            EXPECT_EQ(problem.value_or("none"), c.problem) << c.minimum << ".." << c.maximum;
        }
    }
}

TEST(LengthRule, ALengthIsBroughtWithinTheBounds) {
    struct Case {
        int length;
        int within;
    };
    for (const Case& c : {Case{INT_MIN, 2}, Case{-5, 2}, Case{0, 2}, Case{1, 2}, Case{2, 2},
                          Case{30, 30}, Case{50, 50}, Case{51, 50}, Case{INT_MAX, 50}}) {
        EXPECT_EQ(WithinWordLengths(c.length), c.within) << c.length;
    }
}

// The services of a job that runs `meanwhile` once, at its first report of
// progress: a second job while the first holds its working database.
class Interrupted final : public JobServices {
  public:
    Interrupted(testing::ScriptedServices& shown, std::function<void()> meanwhile)
        : shown_(shown), meanwhile_(std::move(meanwhile)) {}

    void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
        shown_.MessageBox(text, caption, icon);
    }
    void Reason(std::string_view reason) override { shown_.Reason(reason); }
    void Warning(std::string_view text) override { shown_.Warning(text); }
    bool Ask(std::string_view question) override { return shown_.Ask(question); }
    void BeginWaitCursor() override { shown_.BeginWaitCursor(); }
    void EndWaitCursor() override { shown_.EndWaitCursor(); }
    void ShowProgress(std::string_view step, std::uint64_t done, std::uint64_t total) override {
        if (meanwhile_) std::exchange(meanwhile_, nullptr)();
        shown_.ShowProgress(step, done, total);
    }
    void ShowProgressFile(std::string_view file) override { shown_.ShowProgressFile(file); }
    void EndProgress() override { shown_.EndProgress(); }

  private:
    testing::ScriptedServices& shown_;
    std::function<void()> meanwhile_;
};

class Jobs : public testing::JobTest {
  protected:
    // Scripted services whose every dialog would end with Cancel: a job
    // that asked for one would do nothing.
    static testing::ScriptedServices NoDialogs() {
        testing::ScriptedServices services;
        services.ok = false;
        return services;
    }
    // Runs a job and gives what it showed, checking that it asked for no
    // dialog, left the cursor as it found it and deleted its database.
    template <typename Fields>
    Boxes Run(void (*job)(const Fields&, JobServices&, RecordStore&), const Fields& fields) {
        testing::ScriptedServices services = NoDialogs();
        job(fields, services, store);
        EXPECT_EQ(services.dialogs, 0);
        EXPECT_EQ(services.depth, 0) << "wait cursor left on";
        EXPECT_EQ(store.FindMemoryDatabase("tempdb"), MaxMemoryDatabases);
        return services.shown;
    }
    // words.txt, and no phrases, built under ref.pdb as `out`.
    void BuildWords(const std::string& out) {
        ListsToPdbFields build;
        build.m_wordListFile = Path("words.txt");
        build.m_phraseListFile = "";
        build.m_refPdbFile = Path("ref.pdb");
        build.m_outPdbFile = Path(out);
        ASSERT_EQ(Run(RunListsToPdb, build).at(0).icon, MessageIcon::Information);
    }
    void MakeReference() {
        NewDictionaryFields fresh;
        fresh.m_outPdbFile = Path("ref.pdb");
        fresh.m_dbName = "Reference";
        ASSERT_EQ(Run(RunNewDictionary, fresh),
                  (Boxes{InfoBox("Output database created successfully!", "Success")}));
    }
};

// Scan and make keep to the rule with the rule's own words, and stop before
// they read or write a file.
TEST_F(Jobs, ScanAndMakeRefuseWhatTheRuleRefuses) {
    MakeReference();
    WriteText("text.txt", "The cat saw the dog\n");
    struct Case {
        const char* minimum;
        const char* maximum;
    };
    for (const Case& c : {Case{"1", "30"}, Case{"0", "-1"}, Case{"2", "51"}, Case{"20", "10"},
                          Case{"50", "2"}, Case{"x", "30"}}) {
        const std::string expected =
            WordLengthsProblem(ParseNumber(c.minimum), ParseNumber(c.maximum)).value_or("none");
        ScanTextFields scan;
        scan.m_textFile = Path("text.txt");
        scan.m_wordListFile = Path("scanned.txt");
        scan.m_minLength = c.minimum;
        scan.m_maxLength = c.maximum;
        EXPECT_EQ(Run(RunScanText, scan), (Boxes{ErrorBox(expected)}))
            << c.minimum << ".." << c.maximum;
        MakeFields make;
        make.m_textFiles = {Path("text.txt")};
        make.m_refPdbFile = Path("ref.pdb");
        make.m_outPdbFile = Path("made.pdb");
        make.m_minLength = c.minimum;
        make.m_maxLength = c.maximum;
        EXPECT_EQ(Run(RunMake, make), (Boxes{ErrorBox(expected)}))
            << c.minimum << ".." << c.maximum;
    }
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"ref.pdb", "text.txt"}));
}

// An output that is a file of a folder given as a text, among several
// texts, or an archive in such a folder, is one of the job's inputs: refused
// before anything is read or written, the message naming both.
TEST_F(Jobs, NoOutputIsAFileTheTextsBringIn) {
    MakeReference();
    std::filesystem::create_directories(Path("ff/sub"));
    WriteText("ff/a.txt", "The cat saw the dog\n");
    WriteText("ff/b.txt", "The dog saw the cat\n");
    WriteText("ff/sub/c.txt", "A bird\n");
    WriteText("ff/corpus.tar", "not really a tar\n");
    WriteText("x.txt", "Other words here\n");
    std::filesystem::create_symlink(Path("x.txt"), Path("ff/link.txt"));
    const std::vector<std::string> before = testing::TempDir::EntriesOf(Path("ff"));
    auto refused = [&](const char* role, const std::string& output, const std::string& input) {
        return Boxes{ErrorBox(std::string("Cannot write ") + role + " " + Path(output) +
                              ": it is the same file as text file " + Path(input) +
                              " - nothing written!")};
    };
    struct Case {
        std::vector<std::string> texts;
        const char* field;  // of make: out, kept, dropped, counts
        std::string output;
        std::string input;  // as the message names it
    };
    for (const Case& c : {
             Case{{"ff"}, "out", "ff/a.txt", "ff/a.txt"},
             Case{{"ff"}, "kept", "ff/sub/c.txt", "ff/sub/c.txt"},
             Case{{"ff/"}, "counts", "ff/corpus.tar", "ff/corpus.tar"},
             Case{{"x.txt", "ff"}, "dropped", "ff/b.txt", "ff/b.txt"},
             Case{{"ff"}, "out", "x.txt", "ff/link.txt"},
         }) {
        SCOPED_TRACE(c.output);
        MakeFields make;
        for (const std::string& text : c.texts) make.m_textFiles.push_back(Path(text));
        make.m_refPdbFile = Path("ref.pdb");
        make.m_outPdbFile = Path("made.pdb");
        const std::string field = c.field;
        (field == "out"       ? make.m_outPdbFile
         : field == "kept"    ? make.m_keptWordsFile
         : field == "dropped" ? make.m_droppedWordsFile
                              : make.m_countsFile) = Path(c.output);
        const char* role = field == "out"       ? "output database file"
                           : field == "kept"    ? "kept word list file"
                           : field == "dropped" ? "dropped word list file"
                                                : "count file to save";
        EXPECT_EQ(Run(RunMake, make), refused(role, c.output, c.input));
    }
    ScanTextFields scan;
    scan.m_textFile = Path("x.txt");
    scan.m_moreTextFiles = {Path("ff")};
    scan.m_wordListFile = Path("ff/sub/c.txt");
    EXPECT_EQ(Run(RunScanText, scan), refused("word list file", "ff/sub/c.txt", "ff/sub/c.txt"));
    scan.m_textFile = Path("ff");
    scan.m_moreTextFiles.clear();
    scan.m_wordListFile = Path("ff/a.txt");
    EXPECT_EQ(Run(RunScanText, scan), refused("word list file", "ff/a.txt", "ff/a.txt"));

    EXPECT_EQ(testing::TempDir::EntriesOf(Path("ff")), before);
    EXPECT_EQ(Text("ff/a.txt"), "The cat saw the dog\n");
    EXPECT_EQ(Text("ff/sub/c.txt"), "A bird\n");
    EXPECT_EQ(Text("ff/corpus.tar"), "not really a tar\n");
    EXPECT_EQ(Text("x.txt"), "Other words here\n");
    EXPECT_FALSE(std::filesystem::exists(Path("made.pdb")));

    // A new file in the folder is no input yet: written.
    MakeFields make;
    make.m_textFiles = {Path("ff")};
    make.m_refPdbFile = Path("ref.pdb");
    make.m_outPdbFile = Path("ff/new.pdb");
    const Boxes made = Run(RunMake, make);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made[0].caption, "Dictionary made");
}

// Every job in turn, as a script on the command line would run them.
TEST_F(Jobs, EveryJobRunsFromItsFieldsAlone) {
    MakeReference();
    WriteText("words.txt", "5 apple\r\n7 banana\r\n");
    WriteText("phrases.txt", "3 good morning\r\n1 bye now\r\n");  // the rarer is pruned
    WriteText("text.txt", "The cat saw the dog. The dog saw the cat.\n");

    ListsToPdbFields build;
    build.m_wordListFile = Path("words.txt");
    build.m_phraseListFile = Path("phrases.txt");
    build.m_refPdbFile = Path("ref.pdb");
    build.m_outPdbFile = Path("built.pdb");
    build.m_dbName = "Built";
    const std::string saved = "Lexicard database saved";
    EXPECT_EQ(Run(RunListsToPdb, build),
              (Boxes{InfoBox("Lexicard database file created successfully!", saved),
                     InfoBox("Pruning removed 0 words and 1 phrase: it removes at least one "
                             "entry, even when the lists fit within 999K.",
                             saved)}));

    PdbToListsFields out;
    out.m_pdbFile = Path("built.pdb");
    out.m_wordListFile = Path("out-words.txt");
    out.m_phraseListFile = Path("out-phrases.txt");
    EXPECT_EQ(Run(RunPdbToLists, out),
              (Boxes{InfoBox("Word list file created successfully!", "Word list saved"),
                     InfoBox("Phrase list file created successfully!", "Phrase list saved")}));
    EXPECT_EQ(Text("out-words.txt"), "5       apple\r\n7       banana\r\n");
    EXPECT_EQ(Text("out-phrases.txt"), "3       good morning\r\n");

    FormatFields toWde;
    toWde.m_inputFile = Path("built.pdb");
    toWde.m_outputFile = Path("built.wde");
    toWde.m_direction = DirectionPalmToWindows;
    const Boxes converted{InfoBox("Output database created successfully!", "Success")};
    EXPECT_EQ(Run(RunChangeFormat, toWde), converted);
    FormatFields back;
    back.m_inputFile = Path("built.wde");
    back.m_outputFile = Path("back.pdb");
    back.m_direction = DirectionWindowsToPalm;
    EXPECT_EQ(Run(RunChangeFormat, back), converted);
    // The records come back as they went; the header is made anew.
    PdbImage header;
    header.Init();
    std::vector<std::vector<std::uint8_t>> built, returned;
    ASSERT_EQ(header.ReadFile(Path("built.pdb"), built), PdbOk);
    ASSERT_EQ(header.ReadFile(Path("back.pdb"), returned), PdbOk);
    // built.pdb beside built.wde lends its name.
    EXPECT_EQ(std::string(header.name.data()), "Built");
    EXPECT_EQ(returned, built);

    ScanTextFields scan;
    scan.m_textFile = Path("text.txt");
    scan.m_wordListFile = Path("scanned.txt");
    EXPECT_EQ(
        Run(RunScanText, scan),
        (Boxes{InfoBox("10 words scaned in input file.  Word list saved.", "Word list saved")}));

    MakeFields make;
    make.m_textFiles = {Path("text.txt")};
    make.m_refPdbFile = Path("ref.pdb");
    make.m_outPdbFile = Path("made.pdb");
    const Boxes made = Run(RunMake, make);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].caption, "Dictionary made");
    EXPECT_EQ(made[0].icon, MessageIcon::Information);
}

// Make writes its dictionary as modified now (SOURCE_DATE_EPOCH stands for
// now); the classic build keeps every date of the reference.
TEST_F(Jobs, MakeStampsTheModificationDateBuildKeepsTheReferences) {
    MakeReference();
    WriteText("words.txt", "5 apple\r\n");
    WriteText("text.txt", "The cat saw the dog.\n");
    ::setenv("SOURCE_DATE_EPOCH", "1300000000", 1);
    BuildWords("built.pdb");
    MakeFields make;
    make.m_textFiles = {Path("text.txt")};
    make.m_refPdbFile = Path("ref.pdb");
    make.m_outPdbFile = Path("made.pdb");
    ASSERT_EQ(Run(RunMake, make).at(0).icon, MessageIcon::Information);
    struct Dates {
        std::uint32_t created, modified, backedUp;
        bool operator==(const Dates&) const = default;
    };
    auto dates = [this](const char* file) {
        PdbImage header;
        std::vector<std::vector<std::uint8_t>> records;
        EXPECT_EQ(header.ReadFile(Path(file), records), PdbOk);
        return Dates{header.creationDate, header.modificationDate, header.lastBackupDate};
    };
    const std::uint32_t referenceMade = PalmStampOf(1268611200);
    const Dates reference{referenceMade, referenceMade, referenceMade};
    EXPECT_EQ(dates("built.pdb"), reference);
    EXPECT_EQ(dates("made.pdb"), (Dates{referenceMade, PalmStampOf(1300000000), referenceMade}));
}

// A dictionary whose check finds damage is not exported: its lists would
// hold what the broken trees make up. With m_force it is, as before.
TEST_F(Jobs, ExportOfADamagedDictionaryRefusesUnlessForced) {
    MakeReference();
    WriteText("words.txt", "5 apple\r\n7 banana\r\n");
    BuildWords("built.pdb");
    testing::Bytes file = testing::ReadWholeFile(Path("built.pdb"));
    testing::DamageTotalSize(file);
    testing::WriteWholeFile(Path("damaged.pdb"), file);
    const CommandResult check = RunCheck(Path("damaged.pdb"));
    ASSERT_EQ(check.exitCode, 1);
    const std::string firstFinding = check.output.substr(0, check.output.find('\n'));
    const std::size_t findings =
        static_cast<std::size_t>(std::count(check.output.begin(), check.output.end(), '\n'));

    PdbToListsFields out;
    out.m_pdbFile = Path("damaged.pdb");
    out.m_wordListFile = Path("w.txt");
    out.m_phraseListFile = Path("p.txt");
    testing::ScriptedServices services = NoDialogs();
    RunPdbToLists(out, services, store);
    EXPECT_EQ(services.shown, (Boxes{ErrorBox("Database file is damaged - lists not saved!")}));
    EXPECT_EQ(services.reasons,
              (std::vector<std::string>{
                  Path("damaged.pdb") + ": " + firstFinding +
                  (findings > 1 ? "; and " + std::to_string(findings - 1) + " more" : "")}));
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"built.pdb", "damaged.pdb", "ref.pdb", "words.txt"}));

    out.m_force = true;
    EXPECT_EQ(Run(RunPdbToLists, out),
              (Boxes{InfoBox("Word list file created successfully!", "Word list saved"),
                     InfoBox("Phrase list file created successfully!", "Phrase list saved")}));
    out.m_pdbFile = Path("built.pdb");
    out.m_force = false;
    EXPECT_EQ(Run(RunPdbToLists, out).size(), 2u) << "a sound dictionary is exported";
}

// A text named that is plainly not text (an image, a dictionary) stops
// make, sweep and evaluate, which would count its bytes as words; the
// classic scan warns and writes what it always wrote.
TEST_F(Jobs, APlainlyNotTextStopsMakeSweepAndEvaluateScanWarns) {
    MakeReference();
    const std::string image("GIF89a\x01\0\x01\0\0\0\0;the cat saw the dog", 33);
    WriteText("image.gif", image);
    const std::string refused =
        Path("image.gif") + ": it is not text (a NUL byte in its first 512 bytes)";

    MakeFields make;
    make.m_textFiles = {Path("image.gif")};
    make.m_refPdbFile = Path("ref.pdb");
    make.m_outPdbFile = Path("made.pdb");
    EXPECT_EQ(Run(RunMake, make),
              (Boxes{ErrorBox("Cannot read " + refused + " - no dictionary made!")}));

    SweepInputs sweep;
    sweep.make.texts = {Path("image.gif")};
    sweep.limits = {10};
    const CommandResult swept = RunSweep(sweep, false, "");
    EXPECT_EQ(swept.exitCode, 2);
    EXPECT_NE(swept.error.find(refused), std::string::npos) << swept.error;
    WriteText("held.txt", "the cat saw the dog\n");
    sweep.heldOut = Path("held.txt");
    EXPECT_NE(RunSweep(sweep, false, "").error.find(refused), std::string::npos);

    const CommandResult evaluated =
        RunEvaluate(Path("ref.pdb"), Path("image.gif"), 5, TextEncoding::Auto, false);
    EXPECT_EQ(evaluated.exitCode, 2);
    EXPECT_EQ(evaluated.error, "Error: Cannot read text file " + refused + "\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"held.txt", "image.gif", "ref.pdb"}));

    ScanTextFields scan;
    scan.m_textFile = Path("image.gif");
    scan.m_wordListFile = Path("scanned.txt");
    testing::ScriptedServices services = NoDialogs();
    RunScanText(scan, services, store);
    EXPECT_EQ(services.warnings,
              (std::vector<std::string>{Path("image.gif") +
                                        " is not text (a NUL byte in its first 512 bytes): "
                                        "read all the same"}));
    EXPECT_EQ(
        services.shown,
        (Boxes{InfoBox("6 words scaned in input file.  Word list saved.", "Word list saved")}));
    // So does the classic build of a list that is plainly not text.
    WriteText("words.txt", std::string("5 apple\r\n\0\r\n7 banana\r\n", 22));
    services = NoDialogs();
    ListsToPdbFields build;
    build.m_wordListFile = Path("words.txt");
    build.m_phraseListFile = "";
    build.m_refPdbFile = Path("ref.pdb");
    build.m_outPdbFile = Path("built.pdb");
    RunListsToPdb(build, services, store);
    EXPECT_EQ(services.warnings,
              (std::vector<std::string>{Path("words.txt") +
                                        " is not text (a NUL byte in its first 512 bytes): "
                                        "read all the same"}));
    ASSERT_FALSE(services.shown.empty());
    EXPECT_EQ(services.shown[0],
              InfoBox("Lexicard database file created successfully!", "Lexicard database saved"));
    // The words it always found, bytes and all: only the first letter folded.
    EXPECT_EQ(Text("scanned.txt"),
              "1       cat\r\n1       dog\r\n1       gIF\r\n1       saw\r\n2       the\r\n");
}

// Only a direct call can name no direction: a dialog ends with one checked.
// The job then does nothing and says nothing.
TEST_F(Jobs, ChangeFormatWithNoDirectionDoesNothing) {
    MakeReference();
    FormatFields f;
    f.m_inputFile = Path("ref.pdb");
    f.m_outputFile = Path("ref.wde");
    ASSERT_EQ(f.m_direction, 0);
    testing::ScriptedServices services = NoDialogs();
    RunChangeFormat(f, services, store);
    EXPECT_EQ(services.shown, Boxes{});
    EXPECT_EQ(services.deepest, 1) << "the wait cursor shows while it looks";
    EXPECT_EQ(services.depth, 0);
    EXPECT_EQ(store.FindMemoryDatabase("tempdb"), MaxMemoryDatabases);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"ref.pdb"});
}

// A job on a store of its own is untouched by another job on another store
// running while it holds its working database of the same name: each writes
// what it writes alone. With one engine for both, the second would have
// worked on the first's database.
TEST_F(Jobs, JobsOnTwoStoresAtOnceWriteWhatEachWritesAlone) {
    MakeReference();
    WriteText("a-words.txt", "5 apple\r\n7 banana\r\n9 cherry\r\n");
    WriteText("a-phrases.txt", "3 good morning\r\n1 bye now\r\n");
    WriteText("b-words.txt", "2 zebra\r\n4 yak\r\n6 xylophone\r\n8 walrus\r\n");
    WriteText("b-phrases.txt", "5 see you\r\n2 thank you\r\n");
    auto fields = [&](const std::string& side, const std::string& out) {
        ListsToPdbFields f;
        f.m_wordListFile = Path(side + "-words.txt");
        f.m_phraseListFile = Path(side + "-phrases.txt");
        f.m_refPdbFile = Path("ref.pdb");
        f.m_outPdbFile = Path(out);
        f.m_dbName = side;
        return f;
    };
    EXPECT_EQ(Run(RunListsToPdb, fields("a", "a-alone.pdb")).size(), 2u);
    EXPECT_EQ(Run(RunListsToPdb, fields("b", "b-alone.pdb")).size(), 2u);

    RecordStore other;
    other.Initialize();
    testing::ScriptedServices outer = NoDialogs();
    testing::ScriptedServices inner = NoDialogs();
    bool overlapped = false;
    Interrupted interrupted(outer, [&] {
        overlapped = store.FindMemoryDatabase("tempdb") != MaxMemoryDatabases;
        RunListsToPdb(fields("b", "b.pdb"), inner, other);
    });
    RunListsToPdb(fields("a", "a.pdb"), interrupted, store);
    EXPECT_TRUE(overlapped) << "the second job ran while the first held tempdb";
    EXPECT_EQ(outer.shown.size(), 2u);
    EXPECT_EQ(inner.shown.size(), 2u);
    for (const Shown& box : outer.shown) EXPECT_EQ(box.icon, MessageIcon::Information) << box;
    for (const Shown& box : inner.shown) EXPECT_EQ(box.icon, MessageIcon::Information) << box;
    EXPECT_EQ(testing::ReadWholeFile(Path("a.pdb")), testing::ReadWholeFile(Path("a-alone.pdb")));
    EXPECT_EQ(testing::ReadWholeFile(Path("b.pdb")), testing::ReadWholeFile(Path("b-alone.pdb")));
    EXPECT_NE(testing::ReadWholeFile(Path("a.pdb")), testing::ReadWholeFile(Path("b.pdb")));
    EXPECT_EQ(store.FindMemoryDatabase("tempdb"), MaxMemoryDatabases);
    EXPECT_EQ(other.FindMemoryDatabase("tempdb"), MaxMemoryDatabases);
}

}  // namespace
}  // namespace lexicard
