// The name a job gives a database: stored as typed or refused, never cut or
// changed; and the name a .wde turned back into a .pdb gets.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/jobs/jobs.h"
#include "job_test.h"
#include "pdb/database_stamp.h"
#include "pdb/pdb_image.h"
#include "scripted_services.h"

namespace lexicard {
namespace {

using testing::ErrorBox;
using testing::Shown;
using Boxes = std::vector<Shown>;

class DatabaseName : public testing::JobTest {
  protected:
    template <typename Fields>
    Boxes Run(void (*job)(const Fields&, JobServices&, RecordStore&), const Fields& fields) {
        testing::ScriptedServices services;
        job(fields, services, store);
        return services.shown;
    }
    static bool Failed(const Boxes& shown) {
        for (const Shown& s : shown)
            if (s.icon == MessageIcon::Error) return true;
        return false;
    }
    // The header's name of a .pdb, or "(none)" when it cannot be read.
    std::string NameIn(const std::string& file) const {
        PdbImage header;
        std::vector<std::vector<std::uint8_t>> records;
        if (header.ReadFile(Path(file), records) != PdbOk) return "(none)";
        return std::string(header.name.data());
    }
    void MakeReference(const std::string& file, const std::string& name) {
        NewDictionaryFields fresh;
        fresh.m_outPdbFile = Path(file);
        fresh.m_dbName = name;
        fresh.m_replace = true;
        ASSERT_FALSE(Failed(Run(RunNewDictionary, fresh)));
    }
    // Makes `wde` from a fresh dictionary named `name`, and leaves no .pdb.
    void MakeWde(const std::string& wde, const std::string& name) {
        MakeReference("scratch.pdb", name);
        FormatFields toWde;
        toWde.m_inputFile = Path("scratch.pdb");
        toWde.m_outputFile = Path(wde);
        toWde.m_direction = DirectionPalmToWindows;
        ASSERT_FALSE(Failed(Run(RunChangeFormat, toWde)));
        std::remove(Path("scratch.pdb").c_str());
    }
};

const std::string k31(31, 'n');
const std::string k32(32, 'n');
// 31 characters, 62 bytes of UTF-8: "é" is one byte in Windows-1252.
const std::string kAccents31 = [] {
    std::string s;
    for (int i = 0; i < 31; ++i) s += "\xC3\xA9";
    return s;
}();
const std::string kCevapi =
    "\xC4\x86"
    "evapi \xE6\x97\xA5\xE6\x9C\xAC";  // Ćevapi 日本

struct NameCase {
    std::string name;
    std::string stored;   // in Windows-1252; empty: refused
    std::string refusal;  // the error of new (build and make say the same)
};

const std::vector<NameCase>& NameCases() {
    static const std::vector<NameCase> cases{
        {k31, k31, ""},
        {k32, "",
         "Database name \"" + k32 +
             "\" is longer than 31 bytes in Windows-1252 (it takes 32) - nothing written!"},
        {kAccents31, std::string(31, '\xE9'), ""},
        {kAccents31 + "x", "",
         "Database name \"" + kAccents31 +
             "x\" is longer than 31 bytes in Windows-1252 (it takes 32) - nothing written!"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80", ""},
        {kCevapi, "",
         "Database name \"" + kCevapi +
             "\" holds \"\xC4\x86\", which Windows-1252 lacks - nothing written!"},
        {"Smile \xF0\x9F\x98\x80", "",
         "Database name \"Smile \xF0\x9F\x98\x80\" holds \"\xF0\x9F\x98\x80\", which "
         "Windows-1252 lacks - nothing written!"},
    };
    return cases;
}

TEST(DatabaseNameProblem, SaysWhyANameDoesNotFit) {
    for (const NameCase& c : NameCases()) {
        const std::string problem = DatabaseNameProblem(c.name);
        EXPECT_EQ(problem.empty(), !c.stored.empty()) << c.name << ": " << problem;
    }
    EXPECT_EQ(DatabaseNameProblem(""), "");
}

TEST_F(DatabaseName, NewStoresTheNameOrRefusesIt) {
    for (const NameCase& c : NameCases()) {
        std::remove(Path("new.pdb").c_str());
        NewDictionaryFields fresh;
        fresh.m_outPdbFile = Path("new.pdb");
        fresh.m_dbName = c.name;
        const Boxes shown = Run(RunNewDictionary, fresh);
        if (c.stored.empty()) {
            EXPECT_EQ(shown, (Boxes{ErrorBox(c.refusal)})) << c.name;
            EXPECT_EQ(NameIn("new.pdb"), "(none)") << "nothing is written: " << c.name;
        } else {
            EXPECT_FALSE(Failed(shown)) << c.name;
            EXPECT_EQ(NameIn("new.pdb"), c.stored);
        }
    }
    NewDictionaryFields nameless;
    nameless.m_outPdbFile = Path("new.pdb");
    nameless.m_dbName = "";
    EXPECT_EQ(Run(RunNewDictionary, nameless),
              (Boxes{ErrorBox("A database needs a name - nothing written!")}));
    EXPECT_EQ(NameIn("new.pdb"), "(none)");
}

// Build and make take the reference's header: a name that fits replaces its
// name, an empty one keeps it, and one that does not fit stops the job.
TEST_F(DatabaseName, BuildAndMakeStoreTheNameKeepTheReferencesOrRefuse) {
    MakeReference("ref.pdb", "Reference");
    WriteText("words.txt", "5 apple\r\n7 banana\r\n");
    WriteText("text.txt", "The cat saw the dog. The dog saw the cat.\n");
    std::vector<NameCase> cases = NameCases();
    cases.push_back({"", "Reference", ""});
    for (const NameCase& c : cases) {
        for (bool make : {false, true}) {
            std::remove(Path("out.pdb").c_str());
            Boxes shown;
            if (make) {
                MakeFields f;
                f.m_textFiles = {Path("text.txt")};
                f.m_refPdbFile = Path("ref.pdb");
                f.m_outPdbFile = Path("out.pdb");
                f.m_dbName = c.name;
                shown = Run(RunMake, f);
            } else {
                ListsToPdbFields f;
                f.m_wordListFile = Path("words.txt");
                f.m_phraseListFile = "";
                f.m_refPdbFile = Path("ref.pdb");
                f.m_outPdbFile = Path("out.pdb");
                f.m_dbName = c.name;
                shown = Run(RunListsToPdb, f);
            }
            const char* job = make ? "make" : "build";
            if (c.stored.empty()) {
                EXPECT_EQ(shown, (Boxes{ErrorBox(c.refusal)})) << job << ": " << c.name;
                EXPECT_EQ(NameIn("out.pdb"), "(none)") << job << ": " << c.name;
            } else {
                EXPECT_FALSE(Failed(shown)) << job << ": " << c.name;
                EXPECT_EQ(NameIn("out.pdb"), c.stored) << job;
            }
        }
    }
}

// A .wde turned back into a .pdb: the name given, else that of the .pdb of
// the same stem beside it (a round trip keeps its name), else the .wde's
// file name.
TEST_F(DatabaseName, ConvertToPdbTakesTheNameGivenTheNeighboursOrTheFiles) {
    struct Case {
        const char* given;
        const char* neighbour;  // the .pdb beside the .wde, named so ("": none); null: no .pdb
        std::string stored;     // empty: refused
        std::string refusal;
    };
    const std::vector<Case> cases{
        {"", nullptr, "dict", ""},
        {"", "Kept name", "Kept name", ""},
        {"", "", "dict", ""},
        {"Given", "Kept name", "Given", ""},
        {"Given", nullptr, "Given", ""},
        {"Caf\xC3\xA9", nullptr, "Caf\xE9", ""},
        {k32.c_str(), "Kept name", "",
         "Database name \"" + k32 +
             "\" is longer than 31 bytes in Windows-1252 (it takes 32) - nothing written!"},
        {kCevapi.c_str(), nullptr, "",
         "Database name \"" + kCevapi +
             "\" holds \"\xC4\x86\", which Windows-1252 lacks - nothing written!"},
    };
    for (const Case& c : cases) {
        std::remove(Path("dict.pdb").c_str());
        std::remove(Path("dict.wde").c_str());
        std::remove(Path("out.pdb").c_str());
        MakeWde("dict.wde", "Inside");
        if (c.neighbour != nullptr) {
            MakeReference("dict.pdb", *c.neighbour != '\0' ? c.neighbour : "Unnamed");
            if (*c.neighbour == '\0') {
                testing::Bytes nameless = testing::ReadWholeFile(Path("dict.pdb"));
                nameless[0] = 0;
                testing::WriteWholeFile(Path("dict.pdb"), nameless);
            }
        }
        FormatFields back;
        back.m_inputFile = Path("dict.wde");
        back.m_outputFile = Path("out.pdb");
        back.m_direction = DirectionWindowsToPalm;
        back.m_dbName = c.given;
        const Boxes shown = Run(RunChangeFormat, back);
        if (c.stored.empty()) {
            EXPECT_EQ(shown, (Boxes{ErrorBox(c.refusal)})) << c.given;
            EXPECT_EQ(NameIn("out.pdb"), "(none)");
        } else {
            EXPECT_FALSE(Failed(shown)) << c.given;
            EXPECT_EQ(NameIn("out.pdb"), c.stored) << c.given;
        }
    }
}

// The classic rule's name is checked as a typed one is: cut, it would be
// another name.
TEST_F(DatabaseName, AFileNameThatDoesNotFitIsRefusedUnlessANameIsGiven) {
    const std::string wde = k32 + ".wde";
    MakeWde(wde, "Inside");
    FormatFields back;
    back.m_inputFile = Path(wde);
    back.m_outputFile = Path("out.pdb");
    back.m_direction = DirectionWindowsToPalm;
    EXPECT_EQ(Run(RunChangeFormat, back),
              (Boxes{ErrorBox("Database name \"" + k32 +
                              "\" (the input file's name) is longer than 31 bytes in "
                              "Windows-1252 (it takes 32) - nothing written!")}));
    EXPECT_EQ(NameIn("out.pdb"), "(none)");
    back.m_dbName = "Short";
    EXPECT_FALSE(Failed(Run(RunChangeFormat, back)));
    EXPECT_EQ(NameIn("out.pdb"), "Short");
}

}  // namespace
}  // namespace lexicard
