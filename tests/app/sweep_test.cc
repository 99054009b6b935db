// Savings against size: every point of a sweep is what separate runs give
// (make, then evaluate; scan, then build, then evaluate), the limits it takes,
// and its CSV read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "app/inspect/sweep_report.h"
#include "app/jobs/operations_driver.h"
#include "dictionary/dictionary.h"
#include "engine/record_store.h"
#include "engine/worker.h"
#include "engine_test_util.h"
#include "fault_file_system.h"
#include "pdb/pdb_image.h"
#include "scripted_services.h"

namespace lexicard {
namespace {

// Checks each point of a sweep, made and classic, against dictionaries written by separate jobs
// and typed on the held-out text; then its limits, encodings, CSV and what it reports when a file
// fails. A test writes its inputs into dir and runs jobs through RunJob or Run, each with new
// services and a new driver. Measured turns the PDB a job wrote into a SweepSide, and ExpectSame
// compares that with the sweep's own. The jobs of a test hand their results on as files in dir, so
// the reference PDB and any scanned list must be written before a job that names them. Sweep and
// Measured share the store, so Measured deletes the database it loads.
class SweepTest : public ::testing::Test {
  protected:
    // Googletest builds a new fixture for each test, so every test starts with a store and a
    // folder of its own and cannot see what another test left.
    void SetUp() override { store.Initialize(); }
    std::string Path(const std::string& name) { return dir.File(name); }
    void WriteText(const std::string& name, const std::string& text) {
        testing::WriteWholeFile(Path(name), testing::Bytes(text.begin(), text.end()));
    }
    // A job run as a separate process would run it (0: make); what it showed.
    static testing::ScriptedServices RunJob(
        int job, const std::function<void(testing::ScriptedServices&)>& set) {
        testing::ScriptedServices services;
        services.job = job;
        set(services);
        // The script has to be complete by now: the driver asks the services for the job and the
        // dialog answers while it runs.
        OperationsDriver driver(services);
        // Make is called directly and has no job number of its own here; any other value is what
        // CheckedJob hands the driver from OnOk.
        if (job == 0) {
            driver.MakeDictionary();
        } else {
            driver.OnOk();
        }
        return services;
    }
    // For jobs that are expected to succeed: a box with the error icon fails the test with its
    // text as the message. The boxes are returned for callers that read figures out of them.
    std::vector<testing::Shown> Run(const std::function<void(testing::ScriptedServices&)>& set,
                                    int job = 0) {
        const testing::ScriptedServices services = RunJob(job, set);
        for (const auto& box : services.shown)
            EXPECT_EQ(box.icon, MessageIcon::Information) << box.text;
        return services.shown;
    }
    // Typed on the held-out text as `lexicard evaluate --json` types it.
    SweepSide Measured(const std::string& pdb, const std::string& heldOut, std::size_t count) {
        DictionaryFile file;
        const DictionaryRead read = ReadDictionaryFile(pdb, file);
        EXPECT_EQ(read.kind, ReadResult::kRead) << read.message;
        const DictionarySummary summary = Summarize(file.image);
        SweepSide side;
        // The records in the order they have in memory, as the sweep keeps
        // them.
        {
            constexpr CreateParams kParams{200, 0, 0};
            // Filled in by OpenDatabase; db is the handle that the dictionary, the image and
            // ImageOfDatabase below all work through.
            std::uint16_t records = 0, db = 0;
            store.CreateDatabase(DeviceMemory, 0, 0, "loaded", &kParams);
            store.OpenDatabase(DeviceMemory, "loaded", records, db);
            Dictionary dictionary(store);
            dictionary.Clear();
            dictionary.Attach(db, kDefaultFrequencyShift);
            PdbImage image;
            image.Init(store, db);
            EXPECT_EQ(image.Load(pdb), PdbOk);
            // Has to stand between the load and ImageOfDatabase: the database is empty until Load
            // has filled it, and records copied before the swap would still be in the file's byte
            // order and match no point.
            dictionary.SwapByteOrder();
            side.records = ImageOfDatabase(store, db).records;
            // The name "loaded" is used again by the next call on the same store, and one test
            // measures six times (three limits, two sides), so the database must be gone by then.
            store.CloseDatabase(db);
            store.DeleteDatabase(DeviceMemory, "loaded");
        }
        side.bytes = summary.totalSize;
        side.words = summary.words;
        // The figures come from the command's JSON and not from the engine directly, so a point is
        // held to what a user would be shown.
        const CommandResult json =
            RunEvaluate(pdb, heldOut, count, TextEncoding::Windows1252, true);
        EXPECT_EQ(json.exitCode, 0) << json.error;
        // The format must follow the JSON's keys and their order. %*g reads past the savings rate
        // without storing it, and %lu needs the counters to be unsigned long.
        std::sscanf(json.output.c_str(),
                    "{\"words\": %lu, \"keystrokesWithout\": %lu, \"keystrokesWith\": %lu, "
                    "\"savings\": %*g, \"offered\": %lu, \"unknown\": %lu",
                    &side.savings.words, &side.savings.keystrokesWithout,
                    &side.savings.keystrokesWith, &side.savings.offered, &side.savings.unknown);
        // Not among the figures scanned above, so it is taken from the argument.
        side.savings.count = count;
        return side;
    }

    testing::TempDir dir;
    RecordStore store;
};

// Neither count nor the rate is compared, just the counters. The records are compared byte for
// byte, so a sweep whose points are passed here must run with keepRecords set, as Measured always
// fills them in.
void ExpectSame(const SweepSide& got, const SweepSide& expected) {
    EXPECT_EQ(got.records, expected.records) << "the same bytes";
    EXPECT_EQ(got.bytes, expected.bytes);
    EXPECT_EQ(got.words, expected.words);
    EXPECT_EQ(got.savings.words, expected.savings.words);
    EXPECT_EQ(got.savings.keystrokesWithout, expected.savings.keystrokesWithout);
    EXPECT_EQ(got.savings.keystrokesWith, expected.savings.keystrokesWith);
    EXPECT_EQ(got.savings.offered, expected.savings.offered);
    EXPECT_EQ(got.savings.unknown, expected.savings.unknown);
}

// Two texts of generated prose (so that some lines are held out of each), a
// count file and phrases; each point against separate jobs on the same
// parts, split as the plain rule splits them.
TEST_F(SweepTest, EachPointIsWhatSeparateRunsGive) {
    // A fixed seed, and a generator whose sequence the C++ standard lays down, give the same texts
    // on every run.
    std::mt19937 random(5);
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 3000; ++i) {
        // The moduli 10 and 11 are the lengths of the two letter strings and must change with
        // them. A word has one first letter and one to seven more, so two to eight characters;
        // capitals and apostrophes occur, and so may duplicates.
        std::string w(1, "tsacbpdmTS"[random() % 10]);
        for (std::size_t k = 1 + random() % 7; k > 0; --k) w += "aeiounrstl'"[random() % 11];
        vocabulary.push_back(w);
    }
    std::string train, held;
    for (const char* name : {"a.txt", "b.txt"}) {
        std::string text;
        for (int line = 0; line < 900; ++line) {
            std::string l;
            for (int k = 0; k < 9; ++k) {
                // Zipf-like: low indices far more often.
                const std::size_t pick = static_cast<std::size_t>(
                    3000.0 * std::pow(static_cast<double>(random() % 10000) / 1e4, 3));
                l += vocabulary[pick] + (k == 8 ? "." : " ");
            }
            // The whole text goes to the sweep, while the next line splits the same lines by hand:
            // blocks of 40, each tenth block held out. Of 900 lines counted from 0, 360 to 399 and
            // 760 to 799 are held, and the count starts again with each text.
            text += l + "\n";
            ((line / 40) % 10 == 9 ? held : train) += l + "\n";
        }
        WriteText(name, text);
    }
    WriteText("train.txt", train);
    WriteText("held.txt", held);
    // One line has the count after the word and the other before it, with a space and a tab
    // between, so both orders are read.
    WriteText("counts.txt", "tea 500\n90\tsun\n");
    WriteText("phrases.txt", "5   how are you\r\n");
    {
        // The jobs below name a reference PDB, so an otherwise default new dictionary is written
        // first.
        testing::ScriptedServices quiet;
        NewDictionaryFields f;
        f.m_outPdbFile = Path("ref.pdb");
        OperationsDriver(quiet).NewDictionary(f);
    }

    SweepInputs in;
    in.make.texts = {Path("a.txt"), Path("b.txt")};
    in.make.countFiles = {Path("counts.txt")};
    in.phraseList = Path("phrases.txt");
    in.count = 4;
    // ExpectSame compares the records themselves, so the sweep must hand them back with its
    // points.
    in.keepRecords = true;
    std::string error;
    ASSERT_TRUE(ParseSweepLimits("10,20,40", in.limits, error)) << error;
    std::filesystem::create_directory(Path("scratch"));
    in.scratch = Path("scratch");
    Swept swept;
    ASSERT_EQ(Sweep(store, in, swept), SweepResult::kDone);
    // No held-out text was named, so the sweep had to cut one from the texts; the comparison with
    // train.txt and held.txt rests on that.
    EXPECT_TRUE(swept.split);
    ASSERT_EQ(swept.points.size(), 3u);

    // The classic scan reads one text: the parts as one, as the sweep joins
    // them; `make` counts them apart, which counts the same.
    Run(
        [&](auto& s) {
            // Scanned once, ahead of the loop: the word list does not depend on the limit, and
            // each build below reads the same scanned.txt.
            s.scanText = [&](ScanTextFields& f) {
                f.m_textFile = Path("train.txt");
                f.m_wordListFile = Path("scanned.txt");
            };
        },
        JobScanText);
    for (const SweepPoint& point : swept.points) {
        SCOPED_TRACE(point.limit);
        // The dialog scripts below capture this string by reference; it lives until the end of the
        // pass, after both jobs have run.
        const std::string limit = std::to_string(point.limit);
        Run([&](auto& s) {
            s.make = [&](MakeFields& f) {
                f.m_textFiles = {Path("train.txt")};
                f.m_countFiles = {Path("counts.txt")};
                f.m_phraseListFile = Path("phrases.txt");
                f.m_refPdbFile = Path("ref.pdb");
                f.m_outPdbFile = Path("made.pdb");
                f.m_sizeLimit = limit;
            };
        });
        // Measured at once, because the next pass writes made.pdb again; the same holds for
        // built.pdb.
        ExpectSame(point.made, Measured(Path("made.pdb"), Path("held.txt"), 4));
        Run(
            [&](auto& s) {
                s.listsToPdb = [&](ListsToPdbFields& f) {
                    f.m_wordListFile = Path("scanned.txt");
                    f.m_phraseListFile = Path("phrases.txt");
                    f.m_refPdbFile = Path("ref.pdb");
                    f.m_outPdbFile = Path("built.pdb");
                    f.m_sizeLimit = limit;
                };
            },
            JobListsToPdb);
        // The classic side is optional and is dereferenced next, so its absence has to end the
        // test here.
        ASSERT_TRUE(point.classic.has_value());
        ExpectSame(*point.classic, Measured(Path("built.pdb"), Path("held.txt"), 4));
    }
    // At most 10240 bytes: a K of the limit is 1024 bytes, and the limit itself may be reached.
    EXPECT_LT(swept.points[0].made.bytes, 10 * 1024 + 1);

    // The same texts each in a folder of its own: the same points.
    for (const char* name : {"a", "b"}) {
        // Both copies are called text.txt, so taking one for the other by its bare name would show
        // up as different points.
        std::filesystem::create_directory(Path(name));
        std::filesystem::copy_file(Path(std::string(name) + ".txt"),
                                   Path(std::string(name) + "/text.txt"));
    }
    in.make.texts = {Path("a"), Path("b")};
    Swept fromFolders;
    ASSERT_EQ(Sweep(store, in, fromFolders), SweepResult::kDone);
    ASSERT_EQ(fromFolders.points.size(), swept.points.size());
    for (std::size_t i = 0; i < swept.points.size(); ++i) {
        ExpectSame(fromFolders.points[i].made, swept.points[i].made);
        ExpectSame(*fromFolders.points[i].classic, *swept.points[i].classic);
    }
    // 40K against 10K: more room must save more keystrokes. This also shows that the equal figures
    // above are not equal merely because nothing varies with the limit.
    EXPECT_GT(swept.points[2].made.savings.rate(), swept.points[0].made.savings.rate());

    // On one thread, on more than there are limits, and with no workers:
    // every dictionary the same records, every figure the same.
    for (const auto& [threads, workers] : {std::pair{1u, true}, {5u, true}, {3u, false}}) {
        SCOPED_TRACE(std::to_string(threads) + (workers ? " threads" : " threads, no workers"));
        // Kept in an optional of the loop body so that it lasts through the Sweep call and ends
        // with the pass; an object local to the if would be gone before the sweep began.
        std::optional<WorkersHeldOff> heldOff;
        if (!workers) heldOff.emplace();
        in.make.threads = threads;
        Swept again;
        ASSERT_EQ(Sweep(store, in, again), SweepResult::kDone);
        ASSERT_EQ(again.points.size(), swept.points.size());
        for (std::size_t i = 0; i < swept.points.size(); ++i) {
            ExpectSame(again.points[i].made, swept.points[i].made);
            ExpectSame(*again.points[i].classic, *swept.points[i].classic);
            EXPECT_EQ(again.points[i].made.records, swept.points[i].made.records);
            EXPECT_EQ(again.points[i].classic->records, swept.points[i].classic->records);
        }
    }
    in.make.threads = 0;

    // The CSV reads back as the points.
    std::istringstream csv(SweepCsv(swept));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "limit,bytes,words,savings,classicBytes,classicWords,classicSavings\r");
    for (const SweepPoint& point : swept.points) {
        ASSERT_TRUE(std::getline(csv, line));
        unsigned limit = 0, bytes = 0, classicBytes = 0;
        unsigned long words = 0, classicWords = 0;
        double savings = 0, classicSavings = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%u,%u,%lu,%lf,%u,%lu,%lf", &limit, &bytes, &words,
                              &savings, &classicBytes, &classicWords, &classicSavings),
                  7)
            << line;
        EXPECT_EQ(limit, point.limit);
        EXPECT_EQ(bytes, point.made.bytes);
        EXPECT_EQ(words, point.made.words);
        // Compared exactly, not nearly: the CSV must print enough digits for a double to come back
        // unchanged.
        EXPECT_EQ(savings, point.made.savings.rate());
        EXPECT_EQ(classicBytes, point.classic->bytes);
        EXPECT_EQ(classicWords, point.classic->words);
        EXPECT_EQ(classicSavings, point.classic->savings.rate());
    }
    // One row for each point and nothing after the last.
    EXPECT_FALSE(std::getline(csv, line));
}

// Builds and makes run one after another in one process, with a sweep
// between, each write what the first wrote: pruning's draws belong to the
// job, not to the thread that ran jobs before it.
TEST_F(SweepTest, JobsOneAfterAnotherWriteWhatTheFirstWrote) {
    std::mt19937 random(11);
    std::string words, text;
    for (int i = 0; i < 2500; ++i) {
        // Words of three to eight letters, each with a count from 1 to 50; the same words make up
        // the text, twelve to a sentence.
        std::string w(1, "abcdefghijklmnopqrstuvwxyz"[random() % 26]);
        for (std::size_t k = 2 + random() % 6; k > 0; --k) w += "aeiounrstl"[random() % 10];
        words += std::to_string(1 + random() % 50) + " " + w + "\r\n";
        text += w + (i % 12 == 11 ? ".\n" : " ");
    }
    WriteText("words.txt", words);
    WriteText("text.txt", text);
    WriteText("phrases.txt", "5   how are you\r\n2   see you\r\n");
    {
        testing::ScriptedServices quiet;
        NewDictionaryFields f;
        f.m_outPdbFile = Path("ref.pdb");
        OperationsDriver(quiet).NewDictionary(f);
    }
    // Set by build from the box that begins "Pruning removed"; sscanf leaves it alone for every
    // other box. It therefore holds the latest count shown, and is read straight after the first
    // build.
    std::uint32_t prunedWords = 0;
    auto build = [&](const std::string& out) {
        const std::vector<testing::Shown> shown = Run(
            [&](auto& s) {
                s.listsToPdb = [&](ListsToPdbFields& f) {
                    f.m_wordListFile = Path("words.txt");
                    f.m_phraseListFile = Path("phrases.txt");
                    f.m_refPdbFile = Path("ref.pdb");
                    f.m_outPdbFile = Path(out);
                    f.m_sizeLimit = "10";
                };
            },
            JobListsToPdb);
        for (const testing::Shown& box : shown)
            std::sscanf(box.text.c_str(), "Pruning removed %u words", &prunedWords);
        return testing::ReadWholeFile(Path(out));
    };
    auto make = [&](const std::string& out) {
        Run([&](auto& s) {
            s.make = [&](MakeFields& f) {
                f.m_textFiles = {Path("text.txt")};
                f.m_phraseListFile = Path("phrases.txt");
                f.m_refPdbFile = Path("ref.pdb");
                f.m_outPdbFile = Path(out);
                f.m_sizeLimit = "10";
            };
        });
        return testing::ReadWholeFile(Path(out));
    };
    const testing::Bytes firstBuild = build("first.pdb");
    // Without heavy pruning few random choices would be made, and the equal files below would
    // prove nothing about them.
    ASSERT_GT(prunedWords, 500u) << "pruned far enough to draw many times";
    EXPECT_EQ(build("second.pdb"), firstBuild);
    const testing::Bytes firstMake = make("made.pdb");
    // The make just before has had its own draws on this thread; the build must still write the
    // bytes it wrote first.
    EXPECT_EQ(build("after-make.pdb"), firstBuild);

    SweepInputs in;
    in.make.texts = {Path("text.txt")};
    in.phraseList = Path("phrases.txt");
    // The same text is trained on and typed. That would flatter the savings, but they are not
    // looked at here: the sweep is run for what it might leave behind for later jobs.
    in.heldOut = Path("text.txt");
    std::string error;
    ASSERT_TRUE(ParseSweepLimits("10,12", in.limits, error)) << error;
    std::filesystem::create_directory(Path("scratch"));
    in.scratch = Path("scratch");
    Swept swept;
    ASSERT_EQ(Sweep(store, in, swept), SweepResult::kDone);
    EXPECT_EQ(build("after-sweep.pdb"), firstBuild);
    EXPECT_EQ(make("made-again.pdb"), firstMake);
}

TEST_F(SweepTest, LimitsAreCheckedAndCountFilesAloneNeedAText) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each case breaks one rule: not a number, an empty piece between commas, below 10, above 999,
    // going down, and standing still. Equal limits are refused too, and the message names the
    // later one first.
    for (const Case& c : std::vector<Case>{
             {"10,20,x", "\"x\" is not a size limit in K"},
             {"10,,20", "\"\" is not a size limit in K"},
             {"5,20", "A size limit of 5K is not between 10K and 999K"},
             {"10,1000", "A size limit of 1000K is not between 10K and 999K"},
             {"20,10", "The size limits must go up: 10K comes after 20K"},
             {"10,10", "The size limits must go up: 10K comes after 10K"},
         }) {
        std::vector<std::uint32_t> limits;
        std::string error;
        EXPECT_FALSE(ParseSweepLimits(c.text, limits, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    std::vector<std::uint32_t> limits;
    std::string error;
    ASSERT_TRUE(ParseSweepLimits(kDefaultSweepLimits, limits, error));
    // The list starts at 10 and ends at 999, so both ends of the range are themselves allowed.
    EXPECT_EQ(limits,
              (std::vector<std::uint32_t>{10, 20, 30, 50, 75, 100, 150, 200, 300, 500, 750, 999}));

    WriteText("counts.txt", "the 90\nthen 40\nthere 30\n");
    WriteText("held.txt", "the then there the\n");
    SweepInputs in;
    in.make.countFiles = {Path("counts.txt")};
    in.limits = {10};
    const CommandResult onlyCounts = RunSweep(in, false, "");
    EXPECT_EQ(onlyCounts.error,
              "Error: Only count files were given: name a text to type with --held-out\n");
    // Inputs that cannot be used give 2; a file or folder that cannot be written gives 1 in the
    // last test.
    EXPECT_EQ(onlyCounts.exitCode, 2);
    // Typed: 4 words of 19 keystrokes, each picked after its first letter.
    in.heldOut = Path("held.txt");
    // The 19 keystrokes are 3, 4, 5 and 3 letters with a space after each word. A first letter and
    // a pick make 2 a word, 8 in all, so the savings are 11/19 = 0.5789. With count files alone
    // there is no text to scan, hence the classic nulls. The plain ASCII counts.txt and held.txt
    // are told as cp1252.
    const CommandResult json = RunSweep(in, true, "");
    EXPECT_EQ(json.exitCode, 0) << json.error;
    EXPECT_EQ(json.output,
              "{\"count\": 5, \"encodings\": {\"utf-8\": 0, \"cp1252\": 2}, \"points\": "
              "[{\"limit\": 10, \"bytes\": 956, \"words\": 3, "
              "\"savings\": 0.5789473684210527, \"classicBytes\": null, \"classicWords\": "
              "null, \"classicSavings\": null}]}\n");
}

// Prose with letters beyond ASCII, in Windows-1252.
std::string Prose(std::uint32_t seed, int lines) {
    std::mt19937 random(seed);
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 800; ++i) {
        // Each modulus is the length of its string, where an escape such as \xE9 is one byte.
        // Words have two to seven bytes, and accented letters occur both as the first letter and
        // later on.
        std::string w(1, "tsacbpdm\xE9\xC9"[random() % 10]);
        for (std::size_t k = 1 + random() % 6; k > 0; --k) w += "aeiounrst\xE8\xFC"[random() % 11];
        vocabulary.push_back(w);
    }
    std::string text;
    for (int line = 0; line < lines; ++line) {
        for (int k = 0; k < 9; ++k) {
            // The same skew as in the first test over 800 words: 0.5 gives index 100 and 0.9999
            // gives 799, the last one.
            const auto pick = static_cast<std::size_t>(
                800.0 * std::pow(static_cast<double>(random() % 10000) / 1e4, 3));
            text += vocabulary[pick] + (k == 8 ? ".\n" : " ");
        }
    }
    return text;
}

// Gives the same letters in the other encoding: the one byte E4 becomes the two bytes C3 A4, while
// ASCII stays as it is.
std::string Utf8Of(std::string_view windows1252) {
    std::string out;
    AppendAsUtf8(out, windows1252);
    return out;
}

// Told per file, a folder of texts in both encodings sweeps as the same
// texts all in Windows-1252: the held-out part of each is cut from it as it
// reads.
TEST_F(SweepTest, TextsToldPerFileSweepAsTheSameTextsInOneEncoding) {
    const std::string a = Prose(1, 500), b = Prose(2, 500);
    std::filesystem::create_directories(Path("mixed"));
    std::filesystem::create_directories(Path("plain"));
    WriteText("mixed/a.txt", a);
    // Just b and the count file are UTF-8 in the mixed set; a has the same bytes in both folders.
    WriteText("mixed/b.txt", Utf8Of(b));
    WriteText("plain/a.txt", a);
    WriteText("plain/b.txt", b);
    WriteText("counts.txt", Utf8Of("\xE9t\xE9 500\n"));
    WriteText("counts-cp1252.txt", "\xE9t\xE9 500\n");
    std::string error;
    SweepInputs told;
    told.make.texts = {Path("mixed")};
    told.make.countFiles = {Path("counts.txt")};
    told.make.encoding = TextEncoding::Auto;
    ASSERT_TRUE(ParseSweepLimits("10,30", told.limits, error)) << error;
    told.keepRecords = true;
    // Copied once the limits and keepRecords are set, so the two sweeps differ in nothing but
    // their files and the encoding.
    SweepInputs plain = told;
    plain.make.texts = {Path("plain")};
    plain.make.countFiles = {Path("counts-cp1252.txt")};
    plain.make.encoding = TextEncoding::Windows1252;
    std::filesystem::create_directory(Path("scratch"));
    // One folder serves both because the sweeps run one after the other.
    told.scratch = plain.scratch = Path("scratch");
    Swept toldSwept, plainSwept;
    ASSERT_EQ(Sweep(store, told, toldSwept), SweepResult::kDone);
    ASSERT_EQ(Sweep(store, plain, plainSwept), SweepResult::kDone);
    ASSERT_EQ(toldSwept.points.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        ExpectSame(toldSwept.points[i].made, plainSwept.points[i].made);
        ExpectSame(*toldSwept.points[i].classic, *plainSwept.points[i].classic);
    }
    // Two sweeps that had both found next to nothing would also agree, so the dictionary must have
    // real content.
    EXPECT_GT(toldSwept.points[0].made.words, 100u);
    // The two UTF-8 files are mixed/b.txt and counts.txt, the third is mixed/a.txt. The parts the
    // sweep writes to its scratch folder are not counted, and texts are named before count files.
    EXPECT_EQ(toldSwept.read.Brief(), "UTF-8 (2 files), Windows-1252 (1 file)");
    EXPECT_EQ(toldSwept.read.Named(TextEncoding::Utf8),
              Path("mixed/b.txt") + ", " + Path("counts.txt"));
    const std::string header = SweepText(toldSwept, told);
    EXPECT_NE(header.find("\nRead as:      UTF-8 (2 files), Windows-1252 (1 file)\n"),
              std::string::npos)
        << header;
    // Read as Windows-1252, the UTF-8 files are warned of, each once.
    SweepInputs warned = told;
    warned.make.encoding = TextEncoding::Windows1252;
    std::filesystem::create_directory(Path("scratch2"));
    warned.scratch = Path("scratch2");
    std::vector<std::string> warnings;
    // The view is copied into a string, as it need not outlast the call. Two limits are swept, yet
    // two warnings in all are expected, one for each file.
    warned.make.warn = [&](std::string_view text) { warnings.emplace_back(text); };
    Swept warnedSwept;
    ASSERT_EQ(Sweep(store, warned, warnedSwept), SweepResult::kDone);
    EXPECT_EQ(warnings, (std::vector<std::string>{LooksLikeUtf8(Path("mixed/b.txt")),
                                                  LooksLikeUtf8(Path("counts.txt"))}));
}

// The jobs through the driver: a warning for UTF-8 read as Windows-1252,
// through the services once the step is over; make says which files it
// read as UTF-8 and writes its lists in UTF-8 then.
TEST_F(SweepTest, TheJobsWarnOfUtf8ReadAsWindows1252AndMakeSaysWhatItTold) {
    {
        testing::ScriptedServices quiet;
        NewDictionaryFields f;
        f.m_outPdbFile = Path("ref.pdb");
        OperationsDriver(quiet).NewDictionary(f);
    }
    WriteText("german.txt", Utf8Of("die Abh\xE4ngigkeit\n"));
    WriteText("words.txt", Utf8Of("5   abh\xE4ngig\r\n"));
    WriteText("latin.txt", "caf\xE9 na\xEFve\n");
    WriteText("phrases.txt", Utf8Of("5   d\xE9j\xE0 vu\r\n"));
    // Adds to RunJob the check that no message box came up while progress was on show, and returns
    // all the services because the warnings are wanted, not just the boxes.
    auto run = [&](int job, const std::function<void(testing::ScriptedServices&)>& set) {
        testing::ScriptedServices services = RunJob(job, set);
        EXPECT_EQ(services.boxesOverProgress, 0);
        return services;
    };
    auto scan = run(JobScanText, [&](auto& s) {
        s.scanText = [&](ScanTextFields& f) {
            f.m_textFile = Path("german.txt");
            f.m_wordListFile = Path("scanned.txt");
        };
    });
    EXPECT_EQ(scan.warnings, std::vector<std::string>{LooksLikeUtf8(Path("german.txt"))});
    const testing::Bytes scanned = testing::ReadWholeFile(Path("scanned.txt"));
    // Read as Windows-1252, the bytes C3 A4 are two characters, and the second, a currency sign,
    // is no letter. The word breaks there, leaving "abh" and C3 as an entry.
    EXPECT_NE(std::string(scanned.begin(), scanned.end()).find("abh\xC3\r\n"), std::string::npos);
    auto build = run(JobListsToPdb, [&](auto& s) {
        s.listsToPdb = [&](ListsToPdbFields& f) {
            f.m_wordListFile = Path("words.txt");
            f.m_phraseListFile = "";
            f.m_refPdbFile = Path("ref.pdb");
            f.m_outPdbFile = Path("built.pdb");
        };
    });
    EXPECT_EQ(build.warnings, std::vector<std::string>{LooksLikeUtf8(Path("words.txt"))});

    // A phrase list is read as the classic jobs read it, and warned of.
    struct Made {
        std::vector<std::string> texts;
        std::string phrases;
        std::string readAs;  // the line make shows, if any
        std::string kept;    // the kept word list's first entry
        std::vector<std::string> warnings;
    };
    // In the first case one text is told as UTF-8, so the kept list is written in UTF-8 and make
    // shows which file was read as what. In the second all is Windows-1252: no such line, no
    // warning, and the accent stays the single byte E9.
    for (const Made& m : std::vector<Made>{
             {{Path("german.txt"), Path("latin.txt")},
              Path("phrases.txt"),
              "Read as UTF-8: " + Path("german.txt") + "; as Windows-1252: " + Path("phrases.txt") +
                  ", " + Path("latin.txt") + ".",
              "32767   abh\xC3\xA4ngigkeit\r\n",
              {LooksLikeUtf8(Path("phrases.txt"))}},
             {{Path("latin.txt")}, "", "", "32767   caf\xE9\r\n", {}},
         }) {
        SCOPED_TRACE(m.texts.front());
        auto made = run(0, [&](auto& s) {
            s.make = [&](MakeFields& f) {
                // Looked at before the script changes any field, so this checks what make offers
                // by default.
                EXPECT_EQ(f.m_encoding, TextEncoding::Auto);
                f.m_textFiles = m.texts;
                f.m_phraseListFile = m.phrases;
                f.m_refPdbFile = Path("ref.pdb");
                f.m_outPdbFile = Path("made.pdb");
                f.m_sizeLimit = "10";
                f.m_keptWordsFile = Path("kept.txt");
            };
        });
        EXPECT_EQ(made.warnings, m.warnings);
        std::vector<std::string> lines;
        // Make shows other boxes as well; they need only be informational, and just the lines
        // about encodings are collected.
        for (const auto& box : made.shown) {
            EXPECT_EQ(box.icon, MessageIcon::Information) << box.text;
            if (box.text.starts_with("Read as")) lines.push_back(box.text);
        }
        // An empty readAs means that no such line may appear; otherwise there must be exactly one.
        EXPECT_EQ(lines, m.readAs.empty() ? std::vector<std::string>{}
                                          : std::vector<std::string>{m.readAs});
        const testing::Bytes kept = testing::ReadWholeFile(Path("kept.txt"));
        EXPECT_TRUE(std::string(kept.begin(), kept.end()).starts_with(m.kept));
    }
}

// A scratch file that cannot be made or written stops the sweep and is
// named, whichever call through the file system fails; so does a file that
// cannot be read.
TEST_F(SweepTest, EachScratchFileThatCannotBeWrittenIsNamed) {
    WriteText("a.txt", Prose(3, 400));
    std::filesystem::create_directory(Path("scratch"));
    SweepInputs in;
    in.make.texts = {Path("a.txt")};
    in.limits = {10};
    in.scratch = Path("scratch");
    // One text gives one training part, so these three are all the scratch files the sweep should
    // write.
    const std::set<std::string> scratchFiles = {
        Path("scratch/held-out.txt"), Path("scratch/training-1.txt"), Path("scratch/scanned.txt")};
    testing::FaultFileSystem files;
    std::set<std::string> named;
    // Any value but kDone would do; the loop would not start with that one.
    SweepResult result = SweepResult::kCannotWrite;
    // Each pass fails one call later than the pass before, until the sweep makes fewer calls than
    // that and finishes. The cap of 100 keeps a sweep that never finishes from looping for ever;
    // the check for kDone after the loop then fails.
    for (std::uint64_t call = 1; call < 100 && result != SweepResult::kDone; ++call) {
        SCOPED_TRACE(call);
        files.FailCall(call);
        Swept swept;
        result = Sweep(store, in, swept, {}, files);
        if (result == SweepResult::kDone) break;
        // The texts, the scratch ones too, are read through the same file
        // system: a failed open or read names the file read.
        if (result == SweepResult::kCannotOpen || result == SweepResult::kCannotRead) {
            EXPECT_TRUE(swept.file == Path("a.txt") || scratchFiles.contains(swept.file))
                << swept.file;
            // Failed reads are not added to named, which must show that writing each scratch file
            // was seen to fail.
            continue;
        }
        EXPECT_EQ(result, SweepResult::kCannotWrite);
        EXPECT_TRUE(scratchFiles.contains(swept.file)) << swept.file;
        named.insert(swept.file);
    }
    EXPECT_EQ(result, SweepResult::kDone);
    // Equal sets, so there is no scratch file whose failed write went unreported or was put down
    // to another file.
    EXPECT_EQ(named, scratchFiles) << "each file's failure told";
}

// TMPDIR, for the scratch folders made while it lives.
class ScratchPlaceAt {
  public:
    explicit ScratchPlaceAt(const std::string& place) {
        // Copied into a string at once, because setenv may make the pointer from getenv invalid.
        if (const char* was = std::getenv("TMPDIR")) was_ = was;
        ::setenv("TMPDIR", place.c_str(), 1);
    }
    ~ScratchPlaceAt() {
        // No saved value means that TMPDIR was not set at all, which is restored as unset and not
        // as an empty value.
        if (was_) {
            ::setenv("TMPDIR", was_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    // A copy would put TMPDIR back a second time, perhaps while another object still relies on its
    // own place.
    ScratchPlaceAt(const ScratchPlaceAt&) = delete;
    ScratchPlaceAt& operator=(const ScratchPlaceAt&) = delete;

  private:
    std::optional<std::string> was_;
};

TEST_F(SweepTest, TheScratchFolderAndTheCsvGoThroughTheFileSystemGiven) {
    std::filesystem::create_directory(Path("tmp"));
    // A named object, so that TMPDIR stays changed to the end of the test; an unnamed temporary
    // would restore it at the end of this line.
    const ScratchPlaceAt place(Path("tmp"));
    WriteText("a.txt", Prose(3, 400));
    SweepInputs in;
    in.make.texts = {Path("a.txt")};
    in.limits = {10};
    testing::FaultFileSystem files;
    // The CSV's place is tried first, before the sweep.
    files.FailCall(1);
    const CommandResult early = RunSweep(in, false, Path("out.csv"), files);
    EXPECT_EQ(early.error, "Error: Cannot write " + Path("out.csv") + "\n");
    EXPECT_EQ(early.exitCode, 1);
    // The second call is the making of the scratch folder. The trial of the CSV's place has
    // succeeded by then, yet no out.csv may be left behind.
    files.FailCall(2);
    const CommandResult none = RunSweep(in, false, Path("out.csv"), files);
    EXPECT_EQ(none.error, "Error: Cannot make a scratch folder in " + Path("tmp") + "\n");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(Path("out.csv")));

    // No call fails in this run; it serves to count the calls of a whole sweep.
    files.CountFromHere();
    const CommandResult made = RunSweep(in, false, Path("out.csv"), files);
    EXPECT_EQ(made.exitCode, 0) << made.error;
    EXPECT_TRUE(testing::TempDir::EntriesOf(Path("tmp")).empty()) << "the scratch folder removed";
    const testing::Bytes csv = testing::ReadWholeFile(Path("out.csv"));
    EXPECT_EQ(std::string(csv.begin(), csv.end()).substr(0, 20), "limit,bytes,words,sa");
    // Read before the next FailCall. The last call of a complete run belongs to writing the CSV,
    // so failing that number reaches the end of the sweep without a fixed figure in the test.
    const std::uint64_t calls = files.calls();
    // A call of the CSV's writing, at the end, fails it.
    files.FailCall(calls);
    const CommandResult unwritten = RunSweep(in, false, Path("out.csv"), files);
    EXPECT_EQ(unwritten.error, "Error: Cannot write " + Path("out.csv") + "\n");
    EXPECT_EQ(unwritten.exitCode, 1);
    // The scratch folder has to go on the failing path too, not just after a sweep that succeeds.
    EXPECT_TRUE(testing::TempDir::EntriesOf(Path("tmp")).empty());
}

}  // namespace
}  // namespace lexicard
