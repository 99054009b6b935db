// The looking commands on files the jobs wrote: info against the lists the
// dictionary was built from, check clean on every job's output, diff, and
// the lists of what pruning removed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <set>

#include "app/inspect/inspect_report.h"
#include "app/jobs/operations_driver.h"
#include "engine_test_util.h"
#include "fault_file_system.h"
#include "scripted_services.h"
#include "text/text_encoding.h"

namespace lexicard {
namespace {

using Entries = std::map<std::string, std::uint16_t>;

// Fixture whose helpers pass files to one another by fixed names in a temporary folder. MakeStart
// leaves start.pdb, MakeLists or WriteList leaves words.txt and phrases.txt, and Build reads all
// three, so a test calls them in that order. Export and the pruned lists take the dictionary's
// name plus a suffix, which keeps the files of several builds apart.
class InspectCommands : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) { return dir.File(name); }
    // Runs one job the way the dialog would: `configure` sets the handler that fills in the job's
    // fields, then OnOk starts it. Each box shown must be an information box. The ASSERT leaves
    // only this function, so a test goes on after a failed job and its later checks may fail as
    // well.
    void Run(int job, const std::function<void(testing::ScriptedServices&)>& configure) {
        testing::ScriptedServices services;
        services.job = job;
        configure(services);
        OperationsDriver(services).OnOk();
        for (const auto& shown : services.shown)
            ASSERT_EQ(shown.icon, MessageIcon::Information) << shown.text;
    }
    // Writes one line per entry: the frequency unpadded, three spaces, the entry and CRLF. The map
    // sorts the entries by byte value, so the file's order depends only on its contents.
    void WriteList(const std::string& name, const Entries& entries) {
        std::string text;
        for (const auto& [entry, frequency] : entries)
            text += std::to_string(frequency) + "   " + entry + "\r\n";
        testing::WriteWholeFile(Path(name), testing::Bytes(text.begin(), text.end()));
    }
    // Reads a list with fixed columns, as the jobs write it: five characters of frequency, three
    // more, then the entry from position 8. Lists from WriteList do not fit unless the frequency
    // has five digits: in "77   zzzz" position 8 is already the last z. Every line must end in
    // CRLF, the last one too; an empty file gives an empty map.
    Entries ReadList(const std::string& name) {
        testing::Bytes bytes = testing::ReadWholeFile(Path(name));
        std::string text(bytes.begin(), bytes.end());
        Entries entries;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find("\r\n", at);
            std::string line = text.substr(at, end - at);
            // stoi skips leading blanks and reads leading zeros as decimal, so either padding of
            // the five columns gives the same number. An entry listed twice would keep its last
            // frequency.
            entries[line.substr(8)] = static_cast<std::uint16_t>(std::stoi(line.substr(0, 5)));
            at = end + 2;
        }
        return entries;
    }
    // Creates start.pdb, which Build names as its reference dictionary. It calls NewDictionary
    // directly instead of going through Run, so boxes shown here are not checked; a failure would
    // surface in the jobs that read the file.
    void MakeStart() {
        testing::ScriptedServices quiet;
        NewDictionaryFields f;
        f.m_outPdbFile = Path("start.pdb");
        OperationsDriver(quiet).NewDictionary(f);
    }
    // Lists to a .pdb, with the pruned entries listed beside it.
    void Build(const std::string& out, const std::string& limit) {
        // The inner lambda holds references to this function's parameters. That works because Run
        // calls OnOk before it returns, while `out` and `limit` still exist.
        Run(JobListsToPdb, [&](testing::ScriptedServices& s) {
            s.listsToPdb = [&](ListsToPdbFields& f) {
                f.m_wordListFile = Path("words.txt");
                f.m_phraseListFile = Path("phrases.txt");
                f.m_refPdbFile = Path("start.pdb");
                f.m_outPdbFile = Path(out);
                f.m_sizeLimit = limit;
                f.m_prunedWordsFile = Path(out + ".pruned-words");
                f.m_prunedPhrasesFile = Path(out + ".pruned-phrases");
            };
        });
    }
    // Writes the dictionary's entries back out as two lists. Tests use these instead of `words`
    // and `phrases` when they need what is really in the dictionary, since Build may have pruned
    // some of the input.
    void Export(const std::string& pdb) {
        Run(JobPdbToLists, [&](testing::ScriptedServices& s) {
            s.pdbToLists = [&](PdbToListsFields& f) {
                f.m_pdbFile = Path(pdb);
                f.m_wordListFile = Path(pdb + ".words");
                f.m_phraseListFile = Path(pdb + ".phrases");
            };
        });
    }
    void Convert(const std::string& from, const std::string& to, int direction) {
        Run(JobChangeFormat, [&](testing::ScriptedServices& s) {
            s.format = [&](FormatFields& f) {
                f.m_inputFile = Path(from);
                f.m_outputFile = Path(to);
                f.m_direction = direction;
            };
        });
    }
    // Distinct lower-case words and phrases with spread frequencies.
    void MakeLists(std::uint64_t seed, std::size_t count) {
        // The standard fixes the output of mt19937_64 for a given seed, and plain remainders are
        // used instead of library distributions, whose results may differ between implementations.
        // A seed therefore gives the same lists everywhere.
        std::mt19937_64 random(seed);
        words.clear();
        phrases.clear();
        // Counts distinct words, not draws: a word drawn again only gets a new frequency and the
        // loop goes on until the map holds `count` entries.
        while (words.size() < count) {
            std::string w;
            // Gives lengths from 2 to 9 letters, as the remainder runs from 0 to 7. The starting
            // value is drawn once; each pass then draws one letter.
            for (std::size_t k = 2 + random() % 8; k > 0; --k)
                w += static_cast<char>('a' + random() % 26);
            words[w] = static_cast<std::uint16_t>(1 + random() % 32767);
            // About one draw in twenty also makes a phrase, the word said twice, so 4000 words
            // bring roughly 200 phrases. Phrase frequencies stop at 500, while word frequencies go
            // up to 32767.
            if (random() % 20 == 0)
                phrases[w + " " + w] = static_cast<std::uint16_t>(1 + random() % 500);
        }
        WriteList("words.txt", words);
        WriteList("phrases.txt", phrases);
    }

    testing::TempDir dir;
    // What MakeLists last wrote to words.txt and phrases.txt, kept so that a test can compare a
    // job's output with its full input. WriteList alone does not update them.
    Entries words;
    Entries phrases;
};

TEST_F(InspectCommands, InfoGivesWhatTheDictionaryWasBuiltFrom) {
    MakeStart();
    MakeLists(7, 600);
    Build("out.pdb", "999");
    Export("out.pdb");
    // The expected figures come from the exported list and not from `words`, because pruning takes
    // an entry even at the limit of 999 and the input would then be one too large.
    Entries kept = ReadList("out.pdb.words");
    CommandResult json = RunInfo(Path("out.pdb"), true);
    ASSERT_EQ(json.exitCode, 0) << json.error;
    auto has = [&](const std::string& text) {
        EXPECT_NE(json.output.find(text), std::string::npos) << text;
    };
    has("\"name\": \"LexicardDB\", \"type\": \"....\", \"creator\": \"K418\"");
    has("\"records\": 64, \"words\": " + std::to_string(kept.size()) +
        ", \"phrases\": " + std::to_string(ReadList("out.pdb.phrases").size()));
    // Each bucket's entries and largest frequency, from the exported list.
    for (char c = 'a'; c <= 'z'; ++c) {
        // Recounts one letter's bucket from the exported list. MakeLists uses only a to z, so the
        // 26 passes cover every word. A letter without words would expect 0 entries and a largest
        // frequency of 0.
        std::size_t entries = 0;
        std::uint16_t largest = 0;
        for (const auto& [word, frequency] : kept) {
            if (word[0] != c) continue;
            ++entries;
            largest = std::max(largest, frequency);
        }
        std::string index = std::to_string(c - 'a');
        // A pattern is needed because the list does not tell the bucket's size in bytes, which may
        // be any number here. The closing brace ends the largest frequency, so an expected 123
        // cannot match a reported 1234.
        std::regex bucket("\\{\"index\": " + index + ", \"char\": \"" + c +
                          "\", \"entries\": " + std::to_string(entries) +
                          ", \"bytes\": [0-9]+, \"maxFrequency\": " + std::to_string(largest) +
                          "\\}");
        EXPECT_TRUE(std::regex_search(json.output, bucket)) << c;
    }
    CommandResult text = RunInfo(Path("out.pdb"), false);
    // The newline after the number makes it match as a whole: without it an expected 59 would also
    // be found in 599.
    EXPECT_NE(text.output.find("Words:        " + std::to_string(kept.size()) + "\n"),
              std::string::npos);
    EXPECT_NE(text.output.find("Creator:      K418\n"), std::string::npos);
    EXPECT_EQ(RunInfo(Path("missing.pdb"), false).exitCode, 2);
}

// Builds the same input under a tight and a loose size limit, then takes the large dictionary to
// the .wde format and back, so check sees a new file, a heavily pruned one, a lightly pruned one
// and both conversions.
TEST_F(InspectCommands, EveryFileTheJobsWriteChecksClean) {
    MakeStart();
    MakeLists(11, 3000);
    Build("small.pdb", "10");
    Build("large.pdb", "999");
    // The scan writes a plain word list, which check would not accept as a dictionary. It is held
    // only to Run's rule that the job shows nothing but information boxes.
    Run(JobScanText, [&](testing::ScriptedServices& s) {
        s.scanText = [&](ScanTextFields& f) {
            f.m_textFile = Path("words.txt");
            f.m_wordListFile = Path("scanned.txt");
        };
    });
    Convert("large.pdb", "large.wde", DirectionPalmToWindows);
    Convert("large.wde", "back.pdb", DirectionWindowsToPalm);
    for (const char* name : {"start.pdb", "small.pdb", "large.pdb", "large.wde", "back.pdb"}) {
        SCOPED_TRACE(name);
        CommandResult check = RunCheck(Path(name));
        EXPECT_EQ(check.output, "OK\n");
        EXPECT_EQ(check.exitCode, 0);
    }
    // The exit codes differ on purpose: 2 when the file cannot be opened, 1 when it can be read
    // but is found not to be a dictionary.
    EXPECT_EQ(RunCheck(Path("nothing.pdb")).exitCode, 2);
    CommandResult notDictionary = RunCheck(Path("words.txt"));
    EXPECT_EQ(notDictionary.exitCode, 1);
    EXPECT_NE(notDictionary.output.find("not a dictionary"), std::string::npos);
}

TEST_F(InspectCommands, DiffTellsWhatChanged) {
    MakeStart();
    MakeLists(3, 200);
    Build("a.pdb", "999");
    Convert("a.pdb", "a.wde", DirectionPalmToWindows);
    // Looking changes nothing, not even a file's time.
    const testing::Bytes pdbBytes = testing::ReadWholeFile(Path("a.pdb"));
    const testing::Bytes wdeBytes = testing::ReadWholeFile(Path("a.wde"));
    const auto wdeTime = std::filesystem::last_write_time(Path("a.wde"));
    // Runs info, check and predict on both formats between the snapshots above and the comparisons
    // below. The diff that follows also comes before those comparisons, so all four commands are
    // covered.
    for (const char* name : {"a.pdb", "a.wde"}) {
        RunInfo(Path(name), true);
        RunCheck(Path(name));
        RunPredict(Path(name), "a", 3, false);
    }
    CommandResult same = RunDiff(Path("a.pdb"), Path("a.wde"), false);
    EXPECT_EQ(testing::ReadWholeFile(Path("a.pdb")), pdbBytes);
    EXPECT_EQ(testing::ReadWholeFile(Path("a.wde")), wdeBytes);
    EXPECT_EQ(std::filesystem::last_write_time(Path("a.wde")), wdeTime);
    // A dictionary and its converted copy hold the same entries, so the different file formats
    // must not count as a difference. Exit code 0 means equal; the later cases give 1 for
    // differences and 2 for a file that is missing.
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_EQ(same.output,
              "words: 0 removed, 0 added, 0 changed\nphrases: 0 removed, 0 added, 0 changed\n");
    EXPECT_EQ(RunDiff(Path("a.pdb"), Path("a.pdb"), true).output,
              "{\"words\": {\"removed\": [], \"added\": [], \"changed\": []}, "
              "\"phrases\": {\"removed\": [], \"added\": [], \"changed\": []}}\n");

    // The edited copy starts from what a.pdb holds, so pruning is no factor.
    Export("a.pdb");
    Entries kept = ReadList("a.pdb.words");
    auto gone = kept.begin();
    // The word and its frequency are copied now because erasing the entry below makes `gone`
    // invalid. `changed` stays usable after that, since erasing one map element leaves iterators
    // to the others alone.
    std::string removed = gone->first;
    std::uint16_t removedFrequency = gone->second;
    auto changed = std::next(kept.begin(), 5);
    std::string changedWord = changed->first;
    std::uint16_t from = changed->second;
    kept.erase(gone);
    // Picks a frequency that differs from the old one and is never 0: 1 becomes 2, and anything
    // else goes down by one, so 20 becomes 19.
    changed->second = static_cast<std::uint16_t>(from == 1 ? 2 : from - 1);
    // The expected "1 added" needs this word to be absent from the random list, and the fixed seed
    // settles that for every run.
    kept["zzzz"] = 77;
    WriteList("words.txt", kept);
    // Writes the phrases of a.pdb back unchanged, in the form the build job reads. The phrase part
    // of the diff is therefore expected to be empty.
    WriteList("phrases.txt", ReadList("a.pdb.phrases"));
    Build("b.pdb", "999");
    // Pruning takes one more entry from b.pdb: removed as well.
    Entries prunedWords = ReadList("b.pdb.pruned-words");
    ASSERT_EQ(prunedWords.size() + ReadList("b.pdb.pruned-phrases").size(), 1u);
    // If pruning took the added or the changed word, that word would be reported as missing or
    // removed, and the expectations below would not hold. The word erased by hand cannot be
    // pruned, as it is no longer in the input.
    ASSERT_FALSE(prunedWords.contains("zzzz") || prunedWords.contains(changedWord));

    CommandResult diff = RunDiff(Path("a.pdb"), Path("b.pdb"), false);
    EXPECT_EQ(diff.exitCode, 1);
    // Puts a newline on both sides so that only a whole line matches. Without the second one, a
    // line for "ab" would also be found at the start of a line for "abc" with the same frequency.
    auto line = [](const std::string& text) { return "\n" + text + "\n"; };
    // The word erased by hand plus the one lost to pruning: with one pruned word the head reads
    // "words: 2 removed, 1 added, 1 changed".
    std::string expectedHead =
        "words: " + std::to_string(1 + prunedWords.size()) + " removed, 1 added, 1 changed";
    EXPECT_TRUE(diff.output.starts_with(expectedHead)) << diff.output;
    EXPECT_NE(diff.output.find(line("- " + std::to_string(removedFrequency) + "\t" + removed)),
              std::string::npos);
    for (const auto& [word, frequency] : prunedWords) {
        EXPECT_NE(diff.output.find(line("- " + std::to_string(frequency) + "\t" + word)),
                  std::string::npos);
    }
    EXPECT_NE(diff.output.find(line("+ 77\tzzzz")), std::string::npos);
    EXPECT_NE(diff.output.find(line("~ " + std::to_string(from) + " -> " +
                                    std::to_string(kept[changedWord]) + "\t" + changedWord)),
              std::string::npos);
    CommandResult json = RunDiff(Path("a.pdb"), Path("b.pdb"), true);
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_NE(json.output.find("\"added\": [{\"entry\": \"zzzz\", \"frequency\": 77}]"),
              std::string::npos);
    EXPECT_NE(json.output.find("\"changed\": [{\"entry\": \"" + changedWord +
                               "\", \"from\": " + std::to_string(from)),
              std::string::npos);
    // The empty "removed" list for phrases holds only if the single pruned entry was a word, so
    // this check depends on which entry the build chose for this seed.
    EXPECT_TRUE(
        json.output.ends_with("\"phrases\": {\"removed\": [], \"added\": [], \"changed\": []}}\n"));
    EXPECT_EQ(RunDiff(Path("a.pdb"), Path("missing.pdb"), false).exitCode, 2);
}

// Checks that pruning splits the input in two: no entry is both kept and pruned, none is lost, and
// none appears from nowhere. Words and phrases are checked separately under a tight and a loose
// limit.
TEST_F(InspectCommands, PrunedListsAndTheOutputMakeUpTheInput) {
    MakeStart();
    MakeLists(5, 4000);
    for (const char* limit : {"10", "999"}) {
        SCOPED_TRACE(limit);
        std::string out = std::string("out") + limit + ".pdb";
        Build(out, limit);
        Export(out);
        for (bool ofPhrases : {false, true}) {
            Entries kept = ReadList(out + (ofPhrases ? ".phrases" : ".words"));
            Entries pruned = ReadList(out + (ofPhrases ? ".pruned-phrases" : ".pruned-words"));
            // Starts from the kept entries and adds the pruned ones. emplace refuses a key that is
            // already there, which shows an entry on both sides. The comparison afterwards
            // includes frequencies, so a job that altered one would fail too.
            Entries together = kept;
            for (const auto& [entry, frequency] : pruned)
                EXPECT_TRUE(together.emplace(entry, frequency).second)
                    << "kept and pruned: " << entry;
            EXPECT_EQ(together, ofPhrases ? phrases : words);
        }
        std::size_t prunedCount =
            ReadList(out + ".pruned-words").size() + ReadList(out + ".pruned-phrases").size();
        // The limit is made a string because comparing two char pointers would compare addresses.
        // At 999 exactly one entry goes, which DiffTellsWhatChanged also relies on; at 10 more
        // than 1000 of the roughly 4200 must go.
        if (std::string(limit) == "999") {
            EXPECT_EQ(prunedCount, 1u);
        } else {
            EXPECT_GT(prunedCount, 1000u);
        }
    }
}

TEST_F(InspectCommands, EvaluateReportsTheSavingsOnAText) {
    MakeStart();
    // The last word is in Windows-1252, where the single byte E9 is the accented e. The figures
    // below need all five words to survive the build, as each is picked at least once.
    words = {{"the", 90}, {"then", 40}, {"there", 30}, {"fox", 5}, {"caf\xE9", 7}};
    WriteList("words.txt", words);
    WriteList("phrases.txt", {});
    Build("d.pdb", "10");
    Convert("d.pdb", "d.wde", DirectionPalmToWindows);
    // Each word picked after one letter but "dog", which is no entry: 7
    // words of 25 letters cost 32 keystrokes in full, 2 + 2 + 2 + 2 + 2 + 4
    // + 2 picked. With one offer, "then" is offered only whole, "there"
    // after "ther".
    const std::string text = "the The then, fox there dog caf\xE9\n";
    testing::WriteWholeFile(Path("text.txt"), testing::Bytes(text.begin(), text.end()));
    std::string utf8;
    // Turns the one byte E9 into the two bytes C3 A9, so the two text files differ only there and
    // must give the same figures.
    AppendAsUtf8(utf8, text);
    testing::WriteWholeFile(Path("utf8.txt"), testing::Bytes(utf8.begin(), utf8.end()));
    const std::string report =
        "Words:              7\n"
        "Keystrokes without: 32\n"
        "Keystrokes with:    16\n"
        "Savings:            50.0%\n"
        "Picked from offers: 6\n"
        "Unknown words:      1\n"
        "Offers shown:       5\n";
    // Either encoding named, or told from the bytes: the same figures, and
    // the encoding used said.
    struct Reading {
        const char* text;
        TextEncoding encoding;
        const char* readAs;
    };
    for (const char* name : {"d.pdb", "d.wde"}) {
        for (const Reading& r : {Reading{"text.txt", TextEncoding::Windows1252, "Windows-1252"},
                                 Reading{"utf8.txt", TextEncoding::Utf8, "UTF-8"},
                                 Reading{"text.txt", TextEncoding::Auto, "Windows-1252"},
                                 Reading{"utf8.txt", TextEncoding::Auto, "UTF-8"}}) {
            SCOPED_TRACE(std::string(name) + " " + r.text + " as " + r.readAs);
            CommandResult result = RunEvaluate(Path(name), Path(r.text), 5, r.encoding, false);
            EXPECT_EQ(result.exitCode, 0) << result.error;
            EXPECT_EQ(result.output, report + "Read as:            " + r.readAs + "\n");
            EXPECT_EQ(result.error, "");
        }
    }
    EXPECT_EQ(
        RunEvaluate(Path("d.pdb"), Path("text.txt"), 1, TextEncoding::Windows1252, true).output,
        "{\"words\": 7, \"keystrokesWithout\": 32, \"keystrokesWith\": 22, \"savings\": "
        "0.3125, \"offered\": 5, \"unknown\": 1, \"count\": 1, \"encodings\": {\"utf-8\": 0, "
        "\"cp1252\": 1}}\n");
    // UTF-8 read as Windows-1252 is typed as it reads, and warned of.
    EXPECT_EQ(
        RunEvaluate(Path("d.pdb"), Path("utf8.txt"), 5, TextEncoding::Windows1252, false).error,
        "Warning: " + LooksLikeUtf8(Path("utf8.txt")) + "\n");

    // A folder of both: each file in its own, the figures of the two
    // texts in one.
    std::filesystem::create_directory(Path("both"));
    // One file in each encoding. Reading the whole folder with one encoding would misread the
    // accented word in one of them and change the figures.
    std::filesystem::copy_file(Path("text.txt"), Path("both/1.txt"));
    std::filesystem::copy_file(Path("utf8.txt"), Path("both/2.txt"));
    const std::string twice = text + text;
    testing::WriteWholeFile(Path("twice.txt"), testing::Bytes(twice.begin(), twice.end()));
    const CommandResult both =
        RunEvaluate(Path("d.pdb"), Path("both"), 5, TextEncoding::Auto, true);
    const std::string alone =
        RunEvaluate(Path("d.pdb"), Path("twice.txt"), 5, TextEncoding::Windows1252, true).output;
    // Both runs see the same 14 words, so everything before the encodings must agree. That last
    // part is cut off and replaced, since twice.txt counts as one Windows-1252 file while the
    // folder has one file of each kind.
    EXPECT_EQ(both.output, alone.substr(0, alone.find(", \"encodings\"")) +
                               ", \"encodings\": {\"utf-8\": 1, \"cp1252\": 1}}\n");
    // Shows that the shared figures are real, 2 times 7 words, and not two equal but wrong
    // outputs.
    EXPECT_NE(alone.find("\"words\": 14,"), std::string::npos) << alone;
    EXPECT_TRUE(
        RunEvaluate(Path("d.pdb"), Path("both"), 5, TextEncoding::Auto, false)
            .output.ends_with("Read as:            UTF-8 (1 file), Windows-1252 (1 file)\n"));

    std::filesystem::create_directory(Path("empty"));
    struct Trouble {
        std::string file, text, error;
    };
    for (const Trouble& t : std::vector<Trouble>{
             {"missing.pdb", "text.txt",
              "Error: Cannot open " + Path("missing.pdb") + ": there is no such file\n"},
             {"text.txt", "text.txt", "Error: " + Path("text.txt") + " is not a dictionary"},
             {"d.pdb", "missing.txt",
              "Error: Cannot open text file " + Path("missing.txt") + ": there is no such file\n"},
             {"d.pdb", "empty",
              "Error: Cannot read text file " + Path("empty") + ": there are no files in it\n"},
             // A name in UTF-8 is said as it is, not taken for Windows-1252.
             {"caf\xC3\xA9.pdb", "text.txt",
              "Error: Cannot open " + Path("caf\xC3\xA9.pdb") + ": there is no such file\n"},
         }) {
        SCOPED_TRACE(t.file + " " + t.text);
        CommandResult result =
            RunEvaluate(Path(t.file), Path(t.text), 5, TextEncoding::Windows1252, false);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.output, "");
        // Only the start is compared, because the message for a file that is not a dictionary goes
        // on with the reason.
        EXPECT_TRUE(result.error.starts_with(t.error)) << result.error;
    }
}

// Files that cannot be dictionaries are refused at once, before a byte is
// read, with the reason; the looking commands exit 2 for them. Texts may be
// FIFOs, never folders or devices.
TEST_F(InspectCommands, WhatCannotBeADictionaryIsRefusedUnread) {
    MakeStart();
    WriteList("words.txt", {{"the", 9}});
    WriteList("phrases.txt", {});
    Build("d.pdb", "10");
    const std::string big = Path("big.pdb");
    std::filesystem::copy_file(Path("d.pdb"), big);
    // The file begins as a valid dictionary and is stretched to 3,000,000,000 bytes, so its size
    // is the only reason to refuse it. That size is above 2,147,483,647, the largest signed 32-bit
    // number, so it must be held in a wider type.
    std::filesystem::resize_file(big, 3'000'000'000);
    const std::string fifo = Path("fifo.pdb");
    // Nobody writes to this FIFO. An ordinary open for reading would wait for a writer, so a
    // command that tried it would hang here instead of failing a check.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(Path("folder.pdb"));
    struct Case {
        std::string path;
        ReadResult result;
        std::string error;
    };
    const std::vector<Case> cases = {
        {big, ReadResult::kNotDictionary,
         big + " is not a dictionary .pdb or .wde file: it is 3,000,000,000 bytes long; a "
               "dictionary .pdb file is 13,108,678 bytes at most"},
        {"/dev/zero", ReadResult::kCannotOpen, "Cannot open /dev/zero: it is not a regular file"},
        {fifo, ReadResult::kCannotOpen, "Cannot open " + fifo + ": it is not a regular file"},
        {Path("folder.pdb"), ReadResult::kCannotOpen,
         "Cannot open " + Path("folder.pdb") + ": it is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Wraps a read-only file system and counts the bytes read through it, which is how the
        // test can tell that the contents were left alone.
        testing::FaultFileSystem files(FileSystem::ReadOnly());
        DictionaryFile file;
        const DictionaryRead read = ReadDictionaryFile(c.path, file, files);
        EXPECT_EQ(read.kind, c.result);
        EXPECT_EQ(read.message, c.error);
        EXPECT_LE(files.bytesRead(), 8u) << "no more than what tells a .wde from a .pdb";
        // For diff the bad file is the second one, after a good dictionary, so its message must
        // name the file at fault and not simply the first.
        for (const CommandResult& r :
             {RunInfo(c.path, false), RunPredict(c.path, "t", 3, false),
              RunDiff(Path("d.pdb"), c.path, false),
              RunEvaluate(c.path, Path("words.txt"), 5, TextEncoding::Windows1252, false)}) {
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.error, "Error: " + c.error + "\n");
        }
        // Check stands apart from the loop above because "not a dictionary" is one of its
        // findings, with exit code 1. The oversized file gives 1; the device, the FIFO and the
        // folder give 2.
        EXPECT_EQ(RunCheck(c.path).exitCode, c.result == ReadResult::kCannotOpen ? 2 : 1);
    }

    for (const char* device : {"/dev/zero", "/dev/null"}) {
        const CommandResult r =
            RunEvaluate(Path("d.pdb"), device, 5, TextEncoding::Windows1252, false);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.error, std::string("Error: Cannot open text file ") + device +
                               ": it is a device, not a file\n");
    }
    const std::string pipe = Path("text.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a FIFO for writing waits until someone opens it for reading. The writer therefore
    // needs its own thread, while RunEvaluate on this one opens the other end. Joining before the
    // checks keeps `pipe` alive for as long as the thread uses it.
    std::thread writer([&] {
        std::ofstream out(pipe, std::ios::binary);
        out << "the the there\n";
    });
    const CommandResult piped =
        RunEvaluate(Path("d.pdb"), pipe, 5, TextEncoding::Windows1252, false);
    writer.join();
    EXPECT_EQ(piped.exitCode, 0) << piped.error;
    // Only the first line is compared, as the point is that all three words came through the FIFO.
    EXPECT_EQ(piped.output.substr(0, piped.output.find('\n')), "Words:              3");
}

// The WebAssembly build writes JSON numbers through printf; they must be the
// digits the desktop's to_chars writes.
TEST(JsonNumbers, PrintfGivesTheDigitsOfToChars) {
    // Chosen edges: both zeros, where the sign must be kept, powers of ten that may be written
    // with or without an exponent, numbers below the normal range down to 5e-324, the smallest
    // double, and the largest finite one.
    std::vector<double> values{0.0,
                               -0.0,
                               1.0,
                               100.0,
                               0.5,
                               0.1,
                               1e10,
                               1e-5,
                               1e21,
                               1e22,
                               123456789012.0,
                               2.0 / 3.0,
                               0.565789,
                               9.995,
                               1e-320,
                               5e-324,
                               1.7976931348623157e308,
                               -42.125};
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = random();
        double value;
        // Random bits copied into a double reach every range of exponents, which random decimal
        // numbers would not. Patterns that are infinite or not a number are dropped by the next
        // line.
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value)) values.push_back(value);
        // Adds fractions from 0 up to 0.999999 with at most six decimals, the kind of number a
        // savings ratio can be.
        values.push_back(static_cast<double>(random() % 1000000) / 1000000.0);
    }
    for (double value : values) {
        char digits[32];
        // to_chars writes no closing null, so the string is built from the start of the buffer and
        // the returned end. The shortest form of a double needs at most 24 characters, so 32 are
        // enough.
        const std::string expected(digits,
                                   std::to_chars(digits, digits + sizeof digits, value).ptr);
        ASSERT_EQ(JsonNumberByPrintf(value), expected) << value;
    }
}

}  // namespace
}  // namespace lexicard
