// The four jobs run through scripted services: every message of each job's
// table with its caption and icon, the silent outcomes, what is written or
// not, the wait cursor, and round trips between the file forms.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/jobs/operations_driver.h"
#include "engine/record_store.h"
#include "engine_test_util.h"
#include "job_test.h"
#include "pdb/database_stamp.h"
#include "pdb/pdb_image.h"
#include "scripted_services.h"

namespace lexicard {
namespace {

using testing::Bytes;
using testing::ErrorBox;
using testing::InfoBox;
using testing::Shown;
using Boxes = std::vector<Shown>;

// A build's success, and what pruning removed from lists that fitted.
Boxes BuiltAndPruned(const char* removed) {
    // The text in "removed" goes into the message as it stands, for example "0 words and 1
    // phrase". The wording names 999K, so this serves builds that keep the default limit and whose
    // lists fit, not those pruned to a smaller size.
    return Boxes{
        InfoBox("Lexicard database file created successfully!", "Lexicard database saved"),
        InfoBox(std::string("Pruning removed ") + removed +
                    ": it removes at least one entry, even when the lists fit within 999K.",
                "Lexicard database saved")};
}

// A test sets Configure to fill in the fields of a job's dialog and then calls Press with that
// job; Build does both for lists to a .pdb. The driver works on the member "services", so after a
// press the test can read from it the boxes, reasons, questions, progress and cursor depth of that
// job alone.
class Driver : public testing::JobTest {
  protected:
    // One press of OK; afterwards tempdb must be gone and the cursor back.
    Boxes Press(int job) {
        // The object is assigned to and not replaced, since the driver was built with it. This
        // clears what the last job left, and also means that anything a test sets in "services"
        // before Press is lost unless Configure sets it.
        services = testing::ScriptedServices{};
        Configure(services);
        services.job = job;
        driver.OnOk();
        // FindMemoryDatabase answers MaxMemoryDatabases when there is no database of that name, so
        // this says that "tempdb" was deleted however the job ended.
        EXPECT_EQ(store.FindMemoryDatabase("tempdb"), MaxMemoryDatabases);
        EXPECT_EQ(services.depth, 0) << "wait cursor left on";
        return services.shown;
    }
    bool Exists(const std::string& name) { return std::filesystem::exists(Path(name)); }
    // A reference dictionary made the way users start one.
    void MakeReference(const std::string& name = "ref.pdb") {
        // The reference is made with services of its own, so its message box does not mix with
        // those of the job under test. The record store is the shared one.
        testing::ScriptedServices quiet;
        OperationsDriver maker(quiet, store);
        NewDictionaryFields f;
        f.m_outPdbFile = Path(name);
        f.m_dbName = "Reference";
        maker.NewDictionary(f);
        ASSERT_EQ(quiet.shown,
                  (Boxes{InfoBox("Output database created successfully!", "Success")}));
    }
    // Lists to a .pdb with the given fields changed.
    Boxes Build(const std::function<void(ListsToPdbFields&)>& edit) {
        // The lambda holds a reference to "edit", which is valid only until Build returns. A test
        // that goes on to press another job therefore has to set Configure anew first, as those
        // below do.
        Configure = [&](testing::ScriptedServices& s) {
            s.listsToPdb = [&](ListsToPdbFields& f) {
                f.m_wordListFile = Path("words.txt");
                f.m_phraseListFile = Path("phrases.txt");
                f.m_refPdbFile = Path("ref.pdb");
                f.m_outPdbFile = Path("out.pdb");
                // The test's changes come last, so they can override any of the paths set above.
                edit(f);
            };
        };
        return Press(JobListsToPdb);
    }

    // The order of these members counts: the driver is built from "services", and members are
    // constructed in the order they are declared.
    testing::ScriptedServices services;
    OperationsDriver driver{services, store};
    std::function<void(testing::ScriptedServices&)> Configure = [](auto&) {};
};

TEST(DriverHelpers, NumbersNamesAndStamps) {
    struct Number {
        const char* text;
        int value;
    };
    // Reading skips leading blanks, takes a sign and stops at the first character that is no
    // digit; without digits the result is 0. Values out of range stop at the limits of int:
    // 4294967306 is 2^32 + 10 and would turn into 10 if it wrapped. 65538 shows that nothing is
    // cut to sixteen bits here.
    for (Number n :
         {Number{"12abc", 12}, Number{"  -5", -5}, Number{"+7", 7}, Number{"", 0}, Number{"x1", 0},
          Number{"4294967306", 2147483647}, Number{"-99999999999", -2147483647 - 1},
          Number{"65538", 65538}, Number{"\t 999 ", 999}}) {
        EXPECT_EQ(ParseNumber(n.text), n.value) << n.text;
    }
    // What follows the last separator of either kind is kept, and only the last extension is
    // dropped, so "my.dict.wde" gives "my.dict".
    EXPECT_EQ(DatabaseNameOf("C:\\data\\my.dict.wde"), "my.dict");
    EXPECT_EQ(DatabaseNameOf("my.wde"), "my");
    EXPECT_EQ(DatabaseNameOf("/home/me/words.wde"), "words");
    // Seconds since 1904-01-01 00:00 UTC, to the second, whatever the zone.
    struct Stamp {
        std::int64_t unixSeconds;
        std::uint32_t palm;
    };
    // From 1904 to 1970 there are 2082844800 seconds, which are added to the Unix time: 1268611200
    // becomes 3351456000. The last case adds up to 4294967296, exactly 2^32, and so wraps to 0.
    for (Stamp s : {Stamp{-2082844800, 0u}, Stamp{0, 2082844800u},
                    Stamp{1268611200, 3351456000u},  // 2010-03-15 00:00:00
                    Stamp{1797424496, 3880269296u},  // 2026-12-16 12:34:56
                    Stamp{2212122496, 0u}}) {        // 2040-02-06 06:28:16: the count wraps
        EXPECT_EQ(PalmStampOf(s.unixSeconds), s.palm) << s.unixSeconds;
    }
    // The C library takes up a changed TZ with tzset. A stamp made from local time would differ
    // between these three zones, while the expected number is the same for all.
    for (const char* zone : {"UTC", "America/Los_Angeles", "Asia/Tokyo"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        ::setenv("SOURCE_DATE_EPOCH", "1797424496", 1);
        EXPECT_EQ(CreationStamp(), 3880269296u) << zone;
    }
    ::unsetenv("SOURCE_DATE_EPOCH");
    const auto before = PalmStampOf(std::time(nullptr));
    const auto now = CreationStamp();
    EXPECT_GE(now, before);
    // Without SOURCE_DATE_EPOCH the stamp comes from the real clock, which may tick between the
    // two readings, hence the two seconds of room.
    EXPECT_LE(now, before + 2);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

TEST_F(Driver, CancelRunsNothing) {
    MakeReference();
    for (int job : {JobPdbToLists, JobListsToPdb, JobScanText, JobChangeFormat}) {
        // With "ok" false the dialog is shown once and ends as cancelled. A deepest cursor level
        // of 0 shows that the job did not even start its work.
        Configure = [](testing::ScriptedServices& s) { s.ok = false; };
        EXPECT_TRUE(Press(job).empty()) << job;
        EXPECT_EQ(services.dialogs, 1);
        EXPECT_EQ(services.deepest, 0);
    }
    EXPECT_FALSE(Exists("word.txt"));
}

TEST_F(Driver, PdbToListsReportsEachStep) {
    MakeReference();
    WriteText("words.txt", "7 zebra\n3 apple\n");
    WriteText("phrases.txt", "4 how are you\n1 bye now\n");  // the rarer phrase is pruned
    ASSERT_EQ(Build([](auto&) {}), BuiltAndPruned("0 words and 1 phrase"));
    auto run = [&](std::string pdb, std::string words, std::string phrases) {
        // The names are captured by value because Configure is a member and outlives this call,
        // whose parameters are gone when it returns.
        Configure = [=, this](testing::ScriptedServices& s) {
            s.pdbToLists = [=, this](PdbToListsFields& f) {
                // An empty name has to stay empty, as it means that nothing was chosen. Passed
                // through Path it would turn into a path in the test folder.
                f.m_pdbFile = pdb.empty() ? "" : Path(pdb);
                f.m_wordListFile = words.empty() ? "" : Path(words);
                f.m_phraseListFile = phrases.empty() ? "" : Path(phrases);
            };
        };
        return Press(JobPdbToLists);
    };
    EXPECT_EQ(run("out.pdb", "w.txt", "p.txt"),
              (Boxes{InfoBox("Word list file created successfully!", "Word list saved"),
                     InfoBox("Phrase list file created successfully!", "Phrase list saved")}));
    EXPECT_EQ(services.shown[0].waitDepth, 1) << "list writes run under the wait cursor";
    // Each line has the count padded to five columns, three spaces, the entry and a carriage
    // return with line feed: "3" is followed by four spaces of padding and the three. The list is
    // sorted by word, not by count.
    EXPECT_EQ(Text("w.txt"), "3       apple\r\n7       zebra\r\n");
    EXPECT_EQ(Text("p.txt"), "4       how are you\r\n");

    // Without a database, or without either list, the job ends with no message at all and writes
    // nothing.
    EXPECT_TRUE(run("", "w2.txt", "p2.txt").empty());
    EXPECT_TRUE(run("out.pdb", "", "").empty());
    EXPECT_FALSE(Exists("w2.txt"));

    const Boxes loadFails{ErrorBox("Cannot open database file - check file name and type")};
    EXPECT_EQ(run("missing.pdb", "w3.txt", "p3.txt"), loadFails);
    // Bytes 64 to 67 of the header hold the creator, "K418" for a dictionary. With these changed
    // the file is still a database, but one of another program, and gets the same message as a
    // missing file.
    WriteText("foreign.pdb", Text("out.pdb").replace(64, 4, "XXXX"));
    EXPECT_EQ(run("foreign.pdb", "w3.txt", "p3.txt"), loadFails);
    EXPECT_EQ(services.deepest, 0) << "no wait cursor while loading";
    EXPECT_EQ(run(std::string(200, 'n') + ".pdb", "w3.txt", "p3.txt"), loadFails);
    EXPECT_FALSE(Exists("w3.txt"));

    std::filesystem::create_directory(Path("folder"));
    // Both lists are saved, or neither, and the message says why.
    EXPECT_EQ(run("out.pdb", "folder", "p4.txt"),
              (Boxes{ErrorBox("Cannot open word list file - word list not saved")}));
    // The box has the fixed text of the job's table, and the cause goes separately into "reasons".
    // As two lists were asked for, it adds that neither was written, which the check for p4.txt
    // confirms.
    EXPECT_EQ(services.reasons,
              (std::vector<std::string>{Path("folder") + ": a folder is in the way; none of the "
                                                         "job's files was written"}));
    EXPECT_FALSE(Exists("p4.txt"));
    EXPECT_EQ(run("out.pdb", "", "folder"),
              (Boxes{ErrorBox("Cannot open phrase list file - phrase list not saved")}));
    // With one list there is no other file to speak of, so the reason ends after the cause.
    EXPECT_EQ(services.reasons.back(), Path("folder") + ": a folder is in the way");
}

TEST_F(Driver, ListsToPdbUsesTheReferenceHeaderAndTheLimit) {
    MakeReference();
    WriteText("words.txt", "7 zebra\n3 apple\n9 cherry\n");
    WriteText("phrases.txt", "4 how are you\n2 see you\n");
    const Bytes reference = testing::ReadWholeFile(Path("ref.pdb"));

    // 31 is the longest name that fits, since the field has 32 bytes and the last one must be the
    // closing zero.
    EXPECT_EQ(Build([](ListsToPdbFields& f) { f.m_dbName = std::string(31, 'N'); }),
              BuiltAndPruned("0 words and 1 phrase"));
    EXPECT_EQ(services.shown[0].waitDepth, 1);
    Bytes out = testing::ReadWholeFile(Path("out.pdb"));
    EXPECT_EQ(std::string(out.begin(), out.begin() + 32), std::string(31, 'N') + '\0');
    // After the 32 bytes of the name come the dates, type, creator and the rest of the header, up
    // to the record count in bytes 76 and 77. The job takes over the whole stretch from the
    // reference.
    EXPECT_EQ(Bytes(out.begin() + 32, out.begin() + 78),
              Bytes(reference.begin() + 32, reference.begin() + 78))
        << "every other header byte comes from the reference";
    // The record list begins at byte 78 with 8 bytes for each of the 64 records. The first four
    // are the record's offset, which changes with the sizes of the records, so only the last four,
    // attributes and identifier, are compared.
    for (std::size_t e = 78; e < 78 + 8 * 64; e += 8) {
        EXPECT_EQ(
            Bytes(out.begin() + static_cast<long>(e) + 4, out.begin() + static_cast<long>(e) + 8),
            Bytes(reference.begin() + static_cast<long>(e) + 4,
                  reference.begin() + static_cast<long>(e) + 8));
    }

    // 32 characters do not fit: refused, and the file stays as it was (it
    // once kept the reference's name).
    EXPECT_EQ(Build([](ListsToPdbFields& f) { f.m_dbName = std::string(32, 'M'); }),
              (Boxes{ErrorBox("Database name \"" + std::string(32, 'M') +
                              "\" is longer than 31 bytes in Windows-1252 (it takes 32) - "
                              "nothing written!")}));
    EXPECT_EQ(testing::ReadWholeFile(Path("out.pdb")), out);

    // Even a dictionary that fits loses an entry: the phrase part goes first.
    PdbImage image;
    Configure = [&](testing::ScriptedServices& s) {
        s.pdbToLists = [&](PdbToListsFields& f) {
            f.m_pdbFile = Path("out.pdb");
            f.m_wordListFile = Path("w.txt");
            f.m_phraseListFile = Path("p.txt");
        };
    };
    Press(JobPdbToLists);
    EXPECT_EQ(Text("w.txt"), "3       apple\r\n9       cherry\r\n7       zebra\r\n");
    EXPECT_EQ(Text("p.txt"), "4       how are you\r\n");
}

TEST_F(Driver, ListsToPdbFailures) {
    MakeReference();
    WriteText("words.txt", "7 zebra\n");
    WriteText("phrases.txt", "4 how are you\n");
    const Boxes limitError{ErrorBox("Database size limit must be between 10K and 999K!")};
    // "abc" has no digits and counts as 0, and "-5" is read as a negative number, so both fall
    // below 10. In the list further down "12abc" is accepted as 12.
    for (const char* limit : {"9", "1000", "-5", "abc"}) {
        EXPECT_EQ(Build([&](ListsToPdbFields& f) { f.m_sizeLimit = limit; }), limitError) << limit;
        EXPECT_FALSE(Exists("out.pdb"));
    }
    for (const char* limit : {"10", "999", "12abc"}) {
        // Only the caption of the first box is compared, because the text about pruning depends on
        // the limit.
        EXPECT_EQ(Build([&](ListsToPdbFields& f) { f.m_sizeLimit = limit; }).at(0).caption,
                  "Lexicard database saved")
            << limit;
    }
    EXPECT_EQ(Build([&](ListsToPdbFields& f) { f.m_refPdbFile = Path("nope.pdb"); }),
              (Boxes{ErrorBox("Cannot open reference database file - check file name and type")}));
    // A reference or output left empty ends the job in silence, unlike a name that cannot be
    // opened, which gives an error.
    EXPECT_TRUE(Build([&](ListsToPdbFields& f) { f.m_refPdbFile = ""; }).empty());
    EXPECT_TRUE(Build([&](ListsToPdbFields& f) { f.m_outPdbFile = ""; }).empty());

    // A list named and not opened stops the job: a dictionary without it
    // is never saved, whichever list it is.
    const Bytes before = testing::ReadWholeFile(Path("ref.pdb"));
    for (bool phrases : {false, true}) {
        // The builds with valid limits above left an out.pdb. It has to go first, or the check at
        // the end of the round would find that old file.
        std::filesystem::remove(Path("out.pdb"));
        Boxes missing = Build([&](ListsToPdbFields& f) {
            (phrases ? f.m_phraseListFile : f.m_wordListFile) = Path("none.txt");
        });
        EXPECT_EQ(missing, (Boxes{ErrorBox(phrases ? "Cannot open phrase list file!"
                                                   : "Cannot open word list file!")}));
        // The job already has the wait cursor on when it reads the lists, and reading turns it on
        // once more, so an error raised there appears at level 2.
        EXPECT_EQ(services.shown[0].waitDepth, 2) << "list reads nest a second wait cursor";
        EXPECT_EQ(services.reasons,
                  (std::vector<std::string>{Path("none.txt") + ": there is no such file"}));
        EXPECT_FALSE(Exists("out.pdb")) << phrases;
    }
    // Even the reference named as the output is left as it was.
    Build([&](ListsToPdbFields& f) {
        // Everything else is in order here and replacing the reference is even confirmed, so the
        // missing word list is all that keeps the reference from being written over.
        f.m_wordListFile = Path("wrods.txt");
        f.m_outPdbFile = f.m_refPdbFile;
        // The answer is set inside the callback because Press starts with fresh services. Set
        // before Build, it would be lost.
        services.answer = true;
    });
    EXPECT_EQ(testing::ReadWholeFile(Path("ref.pdb")), before);
    // An empty name still skips its list; with no phrase to go, and few
    // words, nothing does.
    EXPECT_EQ(
        Build([&](ListsToPdbFields& f) { f.m_phraseListFile = ""; }),
        (Boxes{InfoBox("Lexicard database file created successfully!", "Lexicard database saved"),
               InfoBox("Pruning removed no entry: the lists fit within 999K.",
                       "Lexicard database saved")}));

    // The name passes as a .pdb, but a folder is already there and a file cannot take its place,
    // so the failure comes at the save.
    std::filesystem::create_directory(Path("folder.pdb"));
    EXPECT_EQ(Build([&](ListsToPdbFields& f) { f.m_outPdbFile = Path("folder.pdb"); }),
              (Boxes{ErrorBox("Cannot save database file!")}));
}

TEST_F(Driver, ScanTextChecksLimitsThenWritesTheList) {
    // Six words have at least two letters: can't, stop, three spellings of "the" and dog. "I" is
    // too short to count.
    WriteText("text.txt", "I can't stop. The the THE dog");
    auto scan = [&](std::string text, std::string min, std::string max,
                    std::string list = "w.txt") {
        Configure = [=, this](testing::ScriptedServices& s) {
            s.scanText = [=, this](ScanTextFields& f) {
                f.m_textFile = text.empty() ? "" : Path(text);
                f.m_wordListFile = list.empty() ? "" : Path(list);
                f.m_minLength = min;
                f.m_maxLength = max;
            };
        };
        return Press(JobScanText);
    };
    EXPECT_EQ(scan("text.txt", "1", "30"),
              (Boxes{ErrorBox("Minimum word length can not be less than 2!")}));
    EXPECT_EQ(scan("text.txt", "2", "51"),
              (Boxes{ErrorBox("Maximum word length can not be larger than 50!")}));
    EXPECT_EQ(scan("text.txt", "20", "10"),
              (Boxes{ErrorBox("Maximum word length can not be less than minimum word length!")}));
    EXPECT_FALSE(Exists("w.txt"));

    // A minimum of 65538 gives the result of a minimum of 2, which is what remains of it in
    // sixteen bits: 65538 - 65536 = 2. Compared in full with the maximum of 50 it would have been
    // refused.
    EXPECT_EQ(
        scan("text.txt", "65538", "50"),
        (Boxes{InfoBox("6 words scaned in input file.  Word list saved.", "Word list saved")}));
    EXPECT_EQ(services.shown[0].waitDepth, 1);
    // The first letter is put in lower case and the others stay, so "The" and "the" add up to 2
    // while "THE" is listed apart as "tHE". Capitals sort before small letters, which puts "tHE"
    // ahead of "the".
    EXPECT_EQ(Text("w.txt"),
              "1       can't\r\n1       dog\r\n1       stop\r\n1       tHE\r\n2       the\r\n");

    // An empty text name is no error: the scan counts nothing and still saves a list, which is
    // empty. An empty list name further down ends the job without a message.
    EXPECT_EQ(
        scan("", "2", "30"),
        (Boxes{InfoBox("0 words scaned in input file.  Word list saved.", "Word list saved")}));
    EXPECT_EQ(Text("w.txt"), "");
    // A text that cannot be opened stops the scan, and the list is kept.
    WriteText("w.txt", "5       kept\r\n");
    EXPECT_EQ(scan("missing.txt", "2", "30"),
              (Boxes{ErrorBox("Cannot open text file " + Path("missing.txt") +
                              ": there is no such file - word list not saved")}));
    EXPECT_EQ(Text("w.txt"), "5       kept\r\n");
    EXPECT_TRUE(scan("text.txt", "2", "30", "").empty());
    std::filesystem::create_directory(Path("folder"));
    EXPECT_EQ(scan("text.txt", "2", "30", "folder"),
              (Boxes{ErrorBox("Cannot open word list file - word list not saved")}));
}

TEST_F(Driver, FormatChangeBothWaysKeepsTheRecords) {
    MakeReference();
    WriteText("words.txt", "7 zebra\n3 apple\n9 cherry\n");
    WriteText("phrases.txt", "4 how are you\n2 see you\n");
    Build([](auto&) {});
    auto convert = [&](int direction, std::string in, std::string out) {
        Configure = [=, this](testing::ScriptedServices& s) {
            s.format = [=, this](FormatFields& f) {
                // An input name with a separator is taken as a full path, which the last
                // conversion of this test uses; a bare one is looked for in the test folder. The
                // output is placed in the test folder either way.
                f.m_inputFile =
                    in.find('/') == std::string::npos && in.find('\\') == std::string::npos
                        ? Path(in)
                        : in;
                f.m_outputFile = Path(out);
                f.m_direction = direction;
            };
        };
        return Press(JobChangeFormat);
    };
    const Boxes done{InfoBox("Output database created successfully!", "Success")};
    ASSERT_EQ(convert(DirectionPalmToWindows, "out.pdb", "dict.wde"), done);
    EXPECT_EQ(services.shown[0].waitDepth, 1);
    ASSERT_EQ(convert(DirectionWindowsToPalm, "dict.wde", "back.pdb"), done);

    Bytes original = testing::ReadWholeFile(Path("out.pdb"));
    Bytes back = testing::ReadWholeFile(Path("back.pdb"));
    ASSERT_EQ(back.size(), original.size());
    // The .wde gives back no name of its own: the new header says "dict" after the file dict.wde,
    // not the name that out.pdb had.
    EXPECT_EQ(std::string(back.begin(), back.begin() + 5), std::string("dict\0", 5));
    // These are the creation, modification and backup dates. A .pdb stores numbers with the high
    // byte first, so the four bytes are turned round before Le32 reads them. 3351456000 is the
    // stamp of 1268611200.
    for (std::size_t at : {36u, 40u, 44u}) {
        EXPECT_EQ(testing::Le32(Bytes{back[at + 3], back[at + 2], back[at + 1], back[at]}, 0),
                  3351456000u);
    }
    EXPECT_EQ(std::string(back.begin() + 64, back.begin() + 68), "K418");
    EXPECT_EQ(back[76] * 256 + back[77], 64);
    // The comparison starts at 78 + 8 * 64 = 590, past the header and the record list, so that the
    // new name and dates do not matter.
    EXPECT_EQ(Bytes(back.begin() + 78 + 8 * 64, back.end()),
              Bytes(original.begin() + 78 + 8 * 64, original.end()))
        << "the records travel unchanged";

    // Refused before anything is touched.
    EXPECT_EQ(convert(DirectionPalmToWindows, "out.Pdb", "x.wde"),
              (Boxes{ErrorBox("Input database file is not a Palm OS database file (.pdb)!")}));
    // The name holds ".pdb" and passes the check of the name although it ends in ".old"; it fails
    // later because there is no such file. The name "out.Pdb" above is refused at the check
    // itself, which shows that case counts.
    EXPECT_EQ(convert(DirectionPalmToWindows, "out.pdb.old", "x.wde"),
              (Boxes{ErrorBox("Cannot open input database file - check file name and type!")}));
    EXPECT_EQ(
        convert(DirectionPalmToWindows, "out.pdb", "x.Wde"),
        (Boxes{ErrorBox("Output database filename is not a Windows database filename (.wde)!")}));
    EXPECT_EQ(convert(DirectionPalmToWindows, "out.pdb", "dict.wde"),
              (Boxes{ErrorBox("Cannot create output database file - check file name and type!")}))
        << "an existing .wde file is not replaced";
    EXPECT_EQ(convert(DirectionWindowsToPalm, "dict.pdb", "y.pdb"),
              (Boxes{ErrorBox("Input database file is not a Windows database file (.wde)!")}));
    EXPECT_EQ(
        convert(DirectionWindowsToPalm, "dict.wde", "y.txt"),
        (Boxes{ErrorBox("Output database filename is not a Palm OS database filename (.pdb)!")}));
    EXPECT_EQ(convert(DirectionWindowsToPalm, "none.wde", "y.pdb"),
              (Boxes{ErrorBox("Cannot open input database file - check file name and type!")}));
    // The name is fine but its folder does not exist, so the file cannot be created. This message
    // differs from the one for a .wde that cannot be created.
    EXPECT_EQ(convert(DirectionWindowsToPalm, "dict.wde", "no/such/y.pdb"),
              (Boxes{ErrorBox("Cannot open output database file - check file name and type!")}));
    EXPECT_FALSE(Exists("x.wde"));
    EXPECT_FALSE(Exists("y.pdb"));

    // The name comes from the input file, with either kind of separator.
    std::filesystem::copy_file(Path("dict.wde"), Path("my.dict.wde"));
    // The whole path is given as input, so the folders have to be taken off as well as the
    // extension. What remains is "my.dict", seven letters and a closing zero.
    ASSERT_EQ(convert(DirectionWindowsToPalm, dir.File("my.dict.wde"), "named.pdb"), done);
    Bytes named = testing::ReadWholeFile(Path("named.pdb"));
    EXPECT_EQ(std::string(named.begin(), named.begin() + 8), std::string("my.dict\0", 8));
}

TEST_F(Driver, ListsRoundTripThroughAPdb) {
    MakeReference();
    std::map<std::string, int> expected;
    std::string words, phrases;
    for (int i = 0; i < 400; ++i) {
        // The first two letters spell the number in base 26, which keeps 400 words distinct; the
        // last one only adds variety. For example, 27 gives "bbxg", since 27 % 7 is 6.
        std::string w{static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26 % 26), 'x',
                      static_cast<char>('a' + i % 7)};
        // Multiplication and remainder are worked out before the addition, so frequencies start at
        // 1. The highest is 1 + 399 * 37 = 14764, which fits the five columns of a list line.
        int frequency = 1 + i * 37 % 30000;
        expected[w] = frequency;
        words += std::to_string(frequency) + "   " + w + "\r\n";
        phrases += std::to_string(1 + i % 900) + "   " + w + " and " + w + "\r\n";
    }
    WriteText("words.txt", words);
    WriteText("phrases.txt", phrases);
    Build([](auto&) {});
    Configure = [&](testing::ScriptedServices& s) {
        s.pdbToLists = [&](PdbToListsFields& f) {
            f.m_pdbFile = Path("out.pdb");
            f.m_wordListFile = Path("w.txt");
            f.m_phraseListFile = Path("p.txt");
        };
    };
    Press(JobPdbToLists);
    std::string w = Text("w.txt");
    std::string p = Text("p.txt");
    auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    // 400 words and 400 phrases went in, and one entry less comes out although the lists fit well
    // within the limit.
    EXPECT_EQ(lines(w) + lines(p), 799) << "pruning takes exactly one entry";
    // The words that came back are in order and keep their frequencies.
    std::string kept;
    char line[64];
    // The map runs through the words in sorted order, and each line found in the file is added to
    // "kept". The result equals the file only if the file is in that order, has no other lines and
    // has every frequency unchanged.
    for (const auto& [word, frequency] : expected) {
        std::snprintf(line, sizeof line, "%-5d   %s\r\n", frequency, word.c_str());
        if (w.find(line) != std::string::npos) kept += line;
    }
    EXPECT_EQ(w, kept);
    // The single pruned entry may be a word or a phrase, so either 399 or 400 words are right.
    EXPECT_GE(lines(w), 399);
}

TEST_F(Driver, NewDictionaryRefusesToReplaceUnlessAsked) {
    MakeReference("fresh.pdb");
    Bytes fresh = testing::ReadWholeFile(Path("fresh.pdb"));
    // An empty dictionary still has its 64 records: 78 bytes of header, 512 of record list and 906
    // of records make 1496.
    ASSERT_EQ(fresh.size(), 78u + 8 * 64 + 24 + 63 * 14);
    EXPECT_EQ(std::string(fresh.begin(), fresh.begin() + 10), std::string("Reference\0", 10));
    EXPECT_EQ(fresh[76] * 256 + fresh[77], 64);

    testing::ScriptedServices quiet;
    OperationsDriver maker(quiet, store);
    NewDictionaryFields f;
    f.m_outPdbFile = Path("fresh.pdb");
    maker.NewDictionary(f);
    EXPECT_EQ(quiet.shown,
              (Boxes{ErrorBox("Output database file already exists - not replaced!")}));
    f.m_replace = true;
    maker.NewDictionary(f);
    // These services are not reset between calls, so the boxes pile up and the newest one is at
    // the back.
    EXPECT_EQ(quiet.shown.back(), InfoBox("Output database created successfully!", "Success"));
    // Replacing is still allowed from the step before, so the refusal here comes from the
    // extension alone.
    f.m_outPdbFile = Path("fresh.txt");
    maker.NewDictionary(f);
    EXPECT_EQ(quiet.shown.back(),
              ErrorBox("Output database filename is not a Palm OS database filename (.pdb)!"));
    EXPECT_EQ(store.FindMemoryDatabase("tempdb"), MaxMemoryDatabases);
}

// Users keep dictionaries behind links and private: every job's output
// goes to the file a link leads to and keeps that file's permissions.
TEST_F(Driver, OutputsKeepLinksAndPermissions) {
    MakeReference();
    WriteText("words.txt", "7 zebra\n3 apple\n");
    WriteText("phrases.txt", "4 how are you\n");
    std::filesystem::create_directory(Path("private"));
    // The target gets old content and its own permissions inside "private", and a link of the same
    // name in the test folder leads to it. The link's text is relative and is resolved from the
    // folder the link is in.
    auto linked = [&](const std::string& name, mode_t mode) {
        WriteText("private/" + name, "old");
        ::chmod(Path("private/" + name).c_str(), mode);
        std::filesystem::create_symlink("private/" + name, Path(name));
    };
    linked("out.pdb", 0600);
    linked("w.txt", 0640);
    linked("p.txt", 0600);
    ASSERT_EQ(Build([](auto&) {}), BuiltAndPruned("0 words and 1 phrase"));
    Configure = [&](testing::ScriptedServices& s) {
        s.pdbToLists = [&](PdbToListsFields& f) {
            f.m_pdbFile = Path("out.pdb");
            f.m_wordListFile = Path("w.txt");
            f.m_phraseListFile = Path("p.txt");
        };
    };
    ASSERT_EQ(Press(JobPdbToLists).size(), 2u);
    EXPECT_EQ(Text("private/w.txt"), "3       apple\r\n7       zebra\r\n");
    for (const auto& [name, mode] :
         std::map<std::string, mode_t>{{"out.pdb", 0600}, {"w.txt", 0640}, {"p.txt", 0600}}) {
        SCOPED_TRACE(name);
        // A save that put its new file under the link's name would leave a plain file here and the
        // old content in "private".
        EXPECT_TRUE(std::filesystem::is_symlink(Path(name)));
        struct stat st {};
        // stat follows the link, so this is the mode of the file in "private". The modes 0600 and
        // 0640 would be lost if the new file kept its default one.
        ASSERT_EQ(::stat(Path(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_NE(Text(name), "old");
    }
    // Nothing else may remain beside the targets, such as a file used while saving.
    EXPECT_EQ(testing::TempDir::EntriesOf(Path("private")),
              (std::vector<std::string>{"out.pdb", "p.txt", "w.txt"}));
}

// The check for an existing file and the save are one step: a file made in
// between is still not replaced.
TEST_F(Driver, NewDictionaryNeverReplacesAFileThatAppearsMeanwhile) {
    PdbImage image;
    image.Init();
    WriteText("late.pdb", "theirs");
    // Saving as new is what NewDictionary does after its own check.
    EXPECT_EQ(image.Save(Path("late.pdb"), false), PdbFileExists);
    EXPECT_EQ(Text("late.pdb"), "theirs");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"late.pdb"});
}

namespace progress_steps {

// The reports of one step: at least `atLeast`, never going back, ending
// with all done.
void ExpectClimbsToTheEnd(const std::vector<testing::ProgressReport>& reports,
                          const std::string& step, std::uint64_t total, std::size_t atLeast) {
    // The reports of every step of a job come in one list, so those of the step in question are
    // picked out by name first.
    std::vector<testing::ProgressReport> mine;
    for (const auto& r : reports) {
        if (r.step == step) mine.push_back(r);
    }
    // This must end the function on failure: without any report the call to back() below would
    // have nothing to return.
    ASSERT_GE(mine.size(), atLeast) << step;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        EXPECT_EQ(mine[i].total, total) << step;
        EXPECT_LE(mine[i].done, total) << step;
        if (i > 0) EXPECT_GE(mine[i].done, mine[i - 1].done) << step;
    }
    EXPECT_EQ(mine.back().done, total) << step;
}

// Distinct words, as many as asked: aaa, baa, caa...
std::string ManyWords(std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) {
        std::string word;
        // Starting at 26 * 26 gives every number at least three digits, written lowest first: 0
        // becomes 676 and gives "aab", 1 gives "bab". The highest digit is not zero, so no two
        // numbers give the same word.
        for (std::size_t n = i + 26 * 26; n > 0; n /= 26) word += static_cast<char>('a' + n % 26);
        list += std::to_string(1 + i % 500) + "   " + word + "\r\n";
    }
    return list;
}

}  // namespace progress_steps

TEST_F(Driver, LongStepsReportProgressToTheFrontEnd) {
    std::string text;
    while (text.size() < 1'000'000) text += "the quick brown fox jumps over the lazy dog\n";
    WriteText("text.txt", text);
    Configure = [&](testing::ScriptedServices& s) {
        s.scanText = [&](ScanTextFields& f) {
            f.m_textFile = Path("text.txt");
            f.m_wordListFile = Path("w.txt");
        };
    };
    Press(JobScanText);
    // Progress is counted in bytes read, so the total is the size of the text. A text of a million
    // bytes has to bring at least four reports.
    progress_steps::ExpectClimbsToTheEnd(services.progress, "Scanning text file", text.size(), 4);
    EXPECT_EQ(services.progressEnds, 1);
    // A message box must not open while the progress display is still up, so each step has to end
    // its display before anything is shown.
    EXPECT_EQ(services.boxesOverProgress, 0);
    ASSERT_EQ(services.shown.size(), 1u);

    MakeReference();
    const std::string words = progress_steps::ManyWords(30'000);
    WriteText("words.txt", words);
    WriteText("phrases.txt", "4 how are you\n");
    // 30,000 words are far too many for 10K, which makes pruning long enough to report several
    // times.
    Build([](ListsToPdbFields& f) { f.m_sizeLimit = "10"; });
    progress_steps::ExpectClimbsToTheEnd(services.progress, "Reading word list", words.size(), 7);
    // The phrase list is one line of 14 bytes with its line end. Even so short a step has to
    // report once that it is done.
    progress_steps::ExpectClimbsToTheEnd(services.progress, "Reading phrase list", 14, 1);
    const auto& last = services.progress.back();
    EXPECT_EQ(last.step, "Pruning to the size limit");
    // The total of pruning is not known beforehand, so it is taken from the last report. The check
    // is then that it stayed the same and was reached.
    progress_steps::ExpectClimbsToTheEnd(services.progress, last.step, last.total, 3);
    EXPECT_GT(last.total, 100'000u) << "the bytes above the limit";
    // One end for each of the three steps: reading the words, reading the phrases and pruning.
    EXPECT_EQ(services.progressEnds, 3);
    EXPECT_EQ(services.boxesOverProgress, 0);
}

TEST_F(Driver, Utf8JobsReadAndWriteUtf8AndSayWhatTheySkipped) {
    const std::string skippedWords =
        " skipped: they hold characters Windows-1252 lacks, or bytes that are not UTF-8.";
    // Two of the four words count. The second begins with a letter that Windows-1252 lacks, and
    // the third has the byte E9 alone, which is Windows-1252 and not valid UTF-8. These are the
    // two reported as skipped.
    WriteText("text.txt",
              "Caf\xC3\xA9 \xC4\x86"
              "evapi caf\xE9 Stra\xC3\x9F"
              "e");
    Configure = [&](testing::ScriptedServices& s) {
        s.scanText = [&](ScanTextFields& f) {
            f.m_textFile = Path("text.txt");
            f.m_wordListFile = Path("w.txt");
            f.m_encoding = TextEncoding::Utf8;
        };
    };
    EXPECT_EQ(Press(JobScanText),
              (Boxes{InfoBox("2 words scaned in input file.  Word list saved.", "Word list saved"),
                     InfoBox("2 words" + skippedWords, "Word list saved")}));
    EXPECT_EQ(Text("w.txt"),
              "1       caf\xC3\xA9\r\n1       stra\xC3\x9F"
              "e\r\n");

    MakeReference();
    // One word can be stored and one cannot. The literal is broken before "evapi" so that its "e"
    // is not read as part of \x86.
    WriteText("words.txt",
              "5 caf\xC3\xA9\n3 \xC4\x86"
              "evapi\n");
    // The second phrase holds a heart sign, which Windows-1252 lacks. It is skipped while reading
    // and does not count as pruned, so the first phrase is the only one pruning can take.
    WriteText("phrases.txt", "4 d\xC3\xA9j\xC3\xA0 vu\n2 I \xE2\x99\xA5 NY\n");
    EXPECT_EQ(
        Build([](ListsToPdbFields& f) {
            f.m_encoding = TextEncoding::Utf8;
            f.m_sizeLimit = "999";
            // The output path is already set when this runs, so the name of the pruned list can be
            // made from it.
            f.m_prunedPhrasesFile = f.m_outPdbFile + ".pruned";
        }),
        (Boxes{
            InfoBox("Lexicard database file created successfully!", "Lexicard database saved"),
            InfoBox("Pruning removed 0 words and 1 phrase: it removes at least one entry, "
                    "even when the lists fit within 999K.",
                    "Lexicard database saved"),
            InfoBox("1 word list entry skipped: it holds a character Windows-1252 "
                    "lacks, or bytes that are not UTF-8.",
                    "Lexicard database saved"),
            InfoBox("1 phrase list entry skipped: it holds a character Windows-1252 "
                    "lacks, or bytes that are not UTF-8.",
                    "Lexicard database saved"),
            InfoBox("Pruned phrase list file created successfully!", "Pruned phrase list saved")}));
    // Pruning took the one phrase; its list is UTF-8 too.
    EXPECT_EQ(Text("out.pdb.pruned"), "4       d\xC3\xA9j\xC3\xA0 vu\r\n");

    Configure = [&](testing::ScriptedServices& s) {
        s.pdbToLists = [&](PdbToListsFields& f) {
            f.m_pdbFile = Path("out.pdb");
            f.m_wordListFile = Path("w.txt");
            // With no phrase list named, the job writes the words alone.
            f.m_phraseListFile = "";
            f.m_encoding = TextEncoding::Utf8;
        };
    };
    Press(JobPdbToLists);
    EXPECT_EQ(Text("w.txt"), "5       caf\xC3\xA9\r\n");
}

// A gzip header and the start of its data, and no more.
const std::string kCutGzip("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\xCB\x48\xCD\xC9", 14);

TEST_F(Driver, ScanReadsEveryTextNamedAndWritesNothingOnAFault) {
    std::filesystem::create_directories(Path("texts/sub"));
    WriteText("texts/1.txt", "the cat");
    // The file before this one ends in "cat" and this one begins with "s". Joined without a break
    // they would give "cats"; kept apart, the lone "s" is too short to count and six words remain,
    // as in joined.txt.
    WriteText("texts/sub/2.txt", "s sat");
    WriteText("3.txt", "on the mat");
    WriteText("joined.txt", "the cat\ns sat\non the mat");
    WriteText("cut.gz", kCutGzip);
    std::filesystem::create_directory(Path("empty"));
    auto scan = [&](std::vector<std::string> texts) {
        Configure = [=, this](testing::ScriptedServices& s) {
            s.scanText = [=, this](ScanTextFields& f) {
                // The first text has a field of its own and the others follow in a list, so at
                // least one name must be given.
                f.m_textFile = texts[0];
                f.m_moreTextFiles.assign(texts.begin() + 1, texts.end());
                f.m_wordListFile = Path("w.txt");
            };
        };
        return Press(JobScanText);
    };
    const Boxes saved{
        InfoBox("6 words scaned in input file.  Word list saved.", "Word list saved")};
    EXPECT_EQ(scan({Path("joined.txt")}), saved);
    const std::string expected = Text("w.txt");
    std::filesystem::remove(Path("w.txt"));
    EXPECT_EQ(scan({Path("texts"), Path("3.txt")}), saved);
    EXPECT_EQ(Text("w.txt"), expected);
    // The folder is replaced by the files in it and its subfolder, in the order in which they are
    // read. The empty name after the last one marks the end.
    EXPECT_EQ(services.files,
              (std::vector<std::string>{Path("texts/1.txt"), Path("texts/sub/2.txt"), Path("3.txt"),
                                        ""}));

    std::filesystem::remove(Path("w.txt"));
    // Read part way, or not at all: no list either way.
    Boxes shown = scan({Path("3.txt"), Path("cut.gz")});
    ASSERT_EQ(shown.size(), 1u);
    // The part in brackets gives the exact cause and is not fixed here, so only the beginning and
    // the end of the message are compared.
    EXPECT_TRUE(shown[0].text.starts_with("Cannot read text file " + Path("cut.gz") +
                                          ": it is damaged or cut short ("))
        << shown[0].text;
    EXPECT_TRUE(shown[0].text.ends_with(") - word list not saved")) << shown[0].text;
    // An empty folder is an error, not a scan of nothing: a list without words would otherwise
    // look like a result.
    EXPECT_EQ(scan({Path("empty")}),
              (Boxes{ErrorBox("Cannot read text file " + Path("empty") +
                              ": there are no files in it - word list not saved")}));
    EXPECT_EQ(scan({Path("3.txt"), Path("missing.txt")}),
              (Boxes{ErrorBox("Cannot open text file " + Path("missing.txt") +
                              ": there is no such file - word list not saved")}));
    // One text alone that cannot be opened stops the scan too.
    EXPECT_EQ(scan({Path("missing.txt")}),
              (Boxes{ErrorBox("Cannot open text file " + Path("missing.txt") +
                              ": there is no such file - word list not saved")}));
    // The list was removed before the first of these faults, so finding none shows that not one of
    // them wrote it, including the one that had already read 3.txt in full.
    EXPECT_FALSE(Exists("w.txt"));
}

// No job writes over a file it reads, whatever the name it is given: the
// same path, a symbolic link or a hard link. Only the new dictionary may
// replace its reference, when the user says so.
TEST_F(Driver, NoOutputOverAnInput) {
    MakeReference();
    WriteText("words.txt", "7 zebra\n3 apple\n");
    WriteText("phrases.txt", "4 how are you\n");
    WriteText("text.txt", "the cat sat on the mat\n");
    // Three other names for inputs: two symbolic links and a hard link. The hard link has nothing
    // in its path that leads to text.txt, so only the identity of the file gives it away.
    std::filesystem::create_symlink(Path("words.txt"), Path("link.txt"));
    std::filesystem::create_hard_link(Path("text.txt"), Path("hard.txt"));
    std::filesystem::create_symlink(Path("ref.pdb"), Path("ref-link.pdb"));
    // The content is kept by name, so that it can be compared after the refusals and once more
    // after the reference has been replaced.
    std::map<std::string, Bytes> inputs;
    for (const char* name : {"words.txt", "phrases.txt", "text.txt", "ref.pdb"})
        inputs[name] = testing::ReadWholeFile(Path(name));
    auto untouched = [&] {
        for (const auto& [name, bytes] : inputs)
            EXPECT_EQ(testing::ReadWholeFile(Path(name)), bytes) << name;
    };
    auto refused = [&](const std::string& text) {
        return Boxes{ErrorBox(text + " - nothing written!")};
    };

    EXPECT_EQ(Build([&](ListsToPdbFields& f) { f.m_outPdbFile = Path("link.txt"); }),
              refused("Cannot write output database file " + Path("link.txt") +
                      ": it is the same file as word list file " + Path("words.txt")));
    // Every output is checked against every input, not just the main one: here the list of pruned
    // words would go over the phrase list.
    EXPECT_EQ(Build([&](ListsToPdbFields& f) { f.m_prunedWordsFile = Path("phrases.txt"); }),
              refused("Cannot write pruned word list file " + Path("phrases.txt") +
                      ": it is the same file as phrase list file " + Path("phrases.txt")));
    // Nothing was asked so far: only the reference may be replaced on request, and the other
    // inputs are refused outright.
    EXPECT_TRUE(services.questions.empty());
    // Two outputs of one job on one file: the later would replace the earlier.
    EXPECT_EQ(Build([&](ListsToPdbFields& f) { f.m_prunedWordsFile = f.m_outPdbFile; }),
              refused("Cannot write pruned word list file " + Path("out.pdb") +
                      ": it is also the output database file " + Path("out.pdb")));
    EXPECT_EQ(Build([&](ListsToPdbFields& f) {
                  f.m_prunedWordsFile = Path("pp.txt");
                  // Neither output exists yet and there is no folder "sub", so the two cannot be
                  // recognised as one file on disk. They match because both paths come to the same
                  // name once the dots are folded.
                  f.m_prunedPhrasesFile = Path("sub/../pp.txt");
              }),
              refused("Cannot write pruned phrase list file " + Path("sub/../pp.txt") +
                      ": it is also the pruned word list file " + Path("pp.txt")));
    EXPECT_FALSE(Exists("out.pdb"));
    EXPECT_FALSE(Exists("pp.txt"));

    Configure = [&](testing::ScriptedServices& s) {
        s.scanText = [&](ScanTextFields& f) {
            f.m_textFile = Path("words.txt");
            // The input in conflict is not the first text but one of the further ones, and it is
            // reached through its hard link.
            f.m_moreTextFiles = {Path("hard.txt")};
            f.m_wordListFile = Path("text.txt");
        };
    };
    EXPECT_EQ(Press(JobScanText),
              refused("Cannot write word list file " + Path("text.txt") +
                      ": it is the same file as text file " + Path("hard.txt")));
    Configure = [&](testing::ScriptedServices& s) {
        s.pdbToLists = [&](PdbToListsFields& f) {
            f.m_pdbFile = Path("ref.pdb");
            f.m_wordListFile = Path("w.txt");
            f.m_phraseListFile = Path("ref-link.pdb");
        };
    };
    EXPECT_EQ(Press(JobPdbToLists),
              refused("Cannot write phrase list file " + Path("ref-link.pdb") +
                      ": it is the same file as database file " + Path("ref.pdb")));
    // w.txt would have been a valid output, but the check covers all names before the first list
    // is written.
    EXPECT_FALSE(Exists("w.txt")) << "refused before anything is written";
    // The link ends in ".wde", so its name is accepted for this direction and the refusal has to
    // come from the file it leads to.
    std::filesystem::create_symlink(Path("ref.pdb"), Path("ref.pdb.wde"));
    Configure = [&](testing::ScriptedServices& s) {
        s.format = [&](FormatFields& f) {
            f.m_inputFile = Path("ref.pdb");
            f.m_outputFile = Path("ref.pdb.wde");
            f.m_direction = DirectionPalmToWindows;
        };
    };
    EXPECT_EQ(Press(JobChangeFormat),
              refused("Cannot write output database file " + Path("ref.pdb.wde") +
                      ": it is the same file as input database file " + Path("ref.pdb")));
    untouched();

    // The reference: asked, and replaced only on yes.
    const std::string question = "The output database file " + Path("ref-link.pdb") +
                                 " is the reference database file " + Path("ref.pdb") +
                                 ". Replace the reference with the new dictionary?";
    // The answer is no unless a test sets it, so the question is asked once and the reference
    // stays.
    EXPECT_EQ(Build([&](ListsToPdbFields& f) { f.m_outPdbFile = Path("ref-link.pdb"); }),
              refused("Cannot write output database file " + Path("ref-link.pdb") +
                      ": it is the same file as reference database file " + Path("ref.pdb")));
    EXPECT_EQ(services.questions, std::vector<std::string>{question});
    EXPECT_EQ(
        services.reasons,
        std::vector<std::string>{
            "replacing the reference was not confirmed; on the command line, --force confirms it"});
    untouched();
    EXPECT_EQ(Build([&](ListsToPdbFields& f) {
                  f.m_outPdbFile = Path("ref-link.pdb");
                  services.answer = true;
              }),
              BuiltAndPruned("0 words and 1 phrase"));
    EXPECT_NE(testing::ReadWholeFile(Path("ref.pdb")), inputs["ref.pdb"]);
}

TEST_F(Driver, BuildSaysWhatPruningRemoved) {
    MakeReference();
    std::string words;
    for (int i = 0; i < 3000; ++i) {
        words += "5 w";
        // Exactly three letters follow the "w", lowest digit first: 0 gives "waaa" and 27 gives
        // "wbba". Three letters are enough for 17,576 words, so the 3000 are all different.
        for (int k = i, digits = 0; digits < 3; k /= 26, ++digits)
            words += static_cast<char>('a' + k % 26);
        words += "\n";
    }
    WriteText("words.txt", words);
    WriteText("phrases.txt", "4 how are you\n");
    const Boxes shown = Build([](ListsToPdbFields& f) { f.m_sizeLimit = "10"; });
    ASSERT_EQ(shown.size(), 2u);
    // Counted from the list written of what went.
    unsigned removed = 0;
    // The same lists are built a second time with a file for the pruned words. Its lines give the
    // number that the message of the first build must name.
    Build([&](ListsToPdbFields& f) {
        f.m_sizeLimit = "10";
        f.m_prunedWordsFile = Path("pruned.txt");
    });
    for (char c : Text("pruned.txt")) removed += c == '\n';
    ASSERT_GT(removed, 1000u);
    // When the lists do not fit, the message names the limit asked for, unlike the text in
    // BuiltAndPruned for lists that fit.
    EXPECT_EQ(shown[1], InfoBox("Pruning removed " + std::to_string(removed) +
                                    " words and 0 phrases to fit within 10K.",
                                "Lexicard database saved"));
}

// The job beside the four: a dictionary made to measure from texts and
// count files, its messages, its lists, and nothing written on bad input.
class MakeJob : public Driver {
  protected:
    // This does for MakeDictionary what Press does for the four jobs: fresh services, the run, and
    // the checks that "tempdb" is gone and the cursor is back. It does not use Configure or a job
    // number, since the driver's method is called directly.
    Boxes Make(const std::function<void(MakeFields&)>& edit) {
        services = testing::ScriptedServices{};
        services.make = [&](MakeFields& f) {
            f.m_textFiles = {Path("text.txt")};
            f.m_refPdbFile = Path("ref.pdb");
            f.m_outPdbFile = Path("out.pdb");
            f.m_sizeLimit = "10";
            // The test's changes come after the defaults, so a case can clear or replace any of
            // them.
            edit(f);
        };
        driver.MakeDictionary();
        EXPECT_EQ(store.FindMemoryDatabase("tempdb"), MaxMemoryDatabases);
        EXPECT_EQ(services.depth, 0) << "wait cursor left on";
        EXPECT_EQ(services.boxesOverProgress, 0);
        return services.shown;
    }
};

TEST_F(MakeJob, MakesTheDictionaryAndItsLists) {
    MakeReference();
    // This text gives "the" three times, "cat" twice, and "saw", "other" and "end" once each.
    WriteText("text.txt", "The cat saw the other cat; the end.\n");
    // A line may have the word or the count first, with a space or a tab between. Here "dog" comes
    // in with 4 and "cat" rises from 2 to 4, while the third line is skipped and reported.
    WriteText("counts.txt", "dog 4\n2\tcat\nnot a line\n");
    WriteText("phrases.txt", "5   how are you\r\n");
    const Boxes shown = Make([&](MakeFields& f) {
        f.m_countFiles = {Path("counts.txt")};
        f.m_phraseListFile = Path("phrases.txt");
        f.m_dbName = "Made";
        f.m_keptWordsFile = Path("kept.txt");
        f.m_droppedWordsFile = Path("dropped.txt");
        f.m_countsFile = Path("counts-out.txt");
    });
    EXPECT_EQ(shown,
              (Boxes{InfoBox("6 of 6 words counted kept in 1,156 bytes; they save an estimated "
                             "51.7% of the keystrokes of the input.",
                             "Dictionary made"),
                     InfoBox("1 count file line skipped: it is not a word and a count.",
                             "Dictionary made"),
                     InfoBox("Kept word list file created successfully!", "Dictionary made"),
                     InfoBox("Dropped word list file created successfully!", "Dictionary made"),
                     InfoBox("Count file created successfully!", "Dictionary made")}));
    PdbImage header;
    header.Init();
    std::vector<std::vector<std::uint8_t>> records;
    ASSERT_EQ(header.ReadFile(Path("out.pdb"), records), PdbOk);
    EXPECT_EQ(std::string(header.name.data()), "Made");
    // The kept list shows the frequencies the job gave the words, here 32767 for each of them, and
    // not how often they were counted.
    EXPECT_EQ(Text("kept.txt"),
              "32767   cat\r\n32767   dog\r\n32767   end\r\n32767   other\r\n32767   saw\r\n"
              "32767   the\r\n");
    // No word was dropped, but the file was asked for and is written empty.
    EXPECT_EQ(Text("dropped.txt"), "");
    // The counts are those of the text and the count file together, highest first and in
    // alphabetical order where they are equal. Count and word are parted by a tab, one of the
    // forms a count file may have.
    EXPECT_EQ(Text("counts-out.txt"),
              "4\tcat\r\n4\tdog\r\n3\tthe\r\n1\tend\r\n1\tother\r\n1\tsaw\r\n");
    EXPECT_TRUE(services.progress.size() > 0);
}

TEST_F(MakeJob, BadInputWritesNothing) {
    MakeReference();
    WriteText("text.txt", "hello world\n");
    WriteText("big.txt", "word 9223372036854775807\nword 1\n");
    // Numbers and signs are not words, and "x" has fewer than the two letters needed, so nothing
    // is counted.
    WriteText("none.txt", "1234, 56; - x\n");
    std::string phrases;
    for (int i = 0; i < 400; ++i) {
        phrases += "1   ";
        // The test for a trailing space makes the loop run at least once, so that number 0 gives
        // "a" and not an empty word.
        for (int k = i; k > 0 || phrases.back() == ' '; k /= 26)
            phrases += static_cast<char>('a' + k % 26);
        phrases += " words of a phrase\r\n";
    }
    WriteText("phrases.txt", phrases);
    struct Case {
        std::function<void(MakeFields&)> edit;
        std::string error;
    };
    // Each case spoils one thing in fields that are otherwise valid, and the error must be the
    // single box shown. The phrases are measured against 10 * 1024 = 10,240 bytes, the limit that
    // Make sets.
    const std::vector<Case> cases = {
        {[](MakeFields& f) { f.m_textFiles.clear(); },
         "Name at least one text or count file to count words in!"},
        {[](MakeFields& f) { f.m_sizeLimit = "1000"; },
         "Database size limit must be between 10K and 999K!"},
        {[](MakeFields& f) { f.m_minLength = "1"; }, "Minimum word length can not be less than 2!"},
        {[](MakeFields& f) { f.m_maxLength = "51"; },
         "Maximum word length can not be larger than 50!"},
        {[&](MakeFields& f) { f.m_refPdbFile = Path("nope.pdb"); },
         "Cannot open reference database file - check file name and type"},
        {[&](MakeFields& f) { f.m_textFiles.push_back(Path("missing.txt")); },
         "Cannot open " + Path("missing.txt") + ": there is no such file - no dictionary made!"},
        {[&](MakeFields& f) { f.m_countFiles = {Path("big.txt")}; },
         "A count in " + Path("big.txt") +
             ", line 2, alone or added up, is larger than 9223372036854775807 - no dictionary "
             "made!"},
        {[&](MakeFields& f) { f.m_textFiles = {Path("none.txt")}; },
         "No words counted in the texts and count files - no dictionary made!"},
        {[&](MakeFields& f) { f.m_phraseListFile = Path("phrases.txt"); },
         "The phrases alone take 64,936 bytes, more than the limit of 10,240 bytes - no "
         "dictionary made!"},
        {[&](MakeFields& f) { f.m_phraseListFile = Path("missing.txt"); },
         "Cannot open phrase list file!"},
        {[&](MakeFields& f) { f.m_textFiles.push_back(Path("empty")); },
         "Cannot read " + Path("empty") + ": there are no files in it - no dictionary made!"},
        {[&](MakeFields& f) {
             // The name "-" stands for standard input, which is used up by one reading, so the
             // second mention is refused.
             f.m_textFiles = {"-", "-"};
         },
         "Cannot open standard input: it is named more than once, and can be read once - no "
         "dictionary made!"},
        {[&](MakeFields& f) { f.m_countsFile = Path("text.txt"); },
         "Cannot write count file to save " + Path("text.txt") +
             ": it is the same file as text file " + Path("text.txt") + " - nothing written!"},
        {[&](MakeFields& f) { f.m_outPdbFile = Path("ref.pdb"); },
         "Cannot write output database file " + Path("ref.pdb") +
             ": it is the same file as reference database file " + Path("ref.pdb") +
             " - nothing written!"},
    };
    // The folder is needed when the cases run, not when the table is built, because each path is
    // used inside its lambda.
    std::filesystem::create_directory(Path("empty"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(Make([&](MakeFields& f) {
                      // Both lists are asked for in every case, so that their absence afterwards
                      // means something. They are set before the case's own change, which may
                      // itself name the count file.
                      f.m_keptWordsFile = Path("kept.txt");
                      f.m_countsFile = Path("counts-out.txt");
                      c.edit(f);
                  }),
                  (Boxes{ErrorBox(c.error)}));
        EXPECT_FALSE(Exists("out.pdb"));
        EXPECT_FALSE(Exists("kept.txt"));
        EXPECT_FALSE(Exists("counts-out.txt"));
    }
}

}  // namespace
}  // namespace lexicard
