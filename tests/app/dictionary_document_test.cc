// A dictionary opened for editing: what it shows, each edit through the
// dictionary's own operations, undo to the exact bytes, saving in both
// formats, and damaged files kept read-only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "app/document/dictionary_document.h"
#include "app/document/edit_script.h"
#include "app/inspect/inspect_report.h"
#include "app/jobs/operations_driver.h"
#include "built_dictionary.h"
#include "engine/record_store.h"
#include "engine_test_util.h"
#include "fault_file_system.h"
#include "pdb/database_stamp.h"
#include "pdb/pdb_image.h"
#include "scripted_services.h"

namespace lexicard {
namespace {

using Entries = std::vector<ListedEntry>;

// Every test gets its own fixture, so its own temporary folder and record store. Tests build a
// dictionary with Build, open it with Open and read it back through Words and Phrases. Documents
// opened in one test share the fixture's store but have their own path, header and history. File
// names are given bare and Path puts them in the temporary folder.
class Document : public ::testing::Test {
  protected:
    // SOURCE_DATE_EPOCH fixes the time that saved files are stamped with, so dates can be compared
    // exactly. The value is 2010-03-15 00:00:00 UTC, which SaveAndEditStampTheModificationDate
    // expects as the creation date.
    void SetUp() override {
        store.Initialize();
        ::setenv("SOURCE_DATE_EPOCH", "1268611200", 1);
    }
    // The environment belongs to the whole process, so a value left here would also reach tests of
    // other fixtures run after this one.
    void TearDown() override { ::unsetenv("SOURCE_DATE_EPOCH"); }
    std::string Path(const std::string& name) { return dir.File(name); }
    void WriteText(const std::string& name, const std::string& text) {
        testing::WriteWholeFile(Path(name), testing::Bytes(text.begin(), text.end()));
    }
    // A dictionary built by the jobs from the given lists, as dict.pdb, and
    // converted to dict.wde.
    void Build(const std::string& words, const std::string& phrases) {
        // The message boxes of the build and of the conversion are gathered in one list and
        // checked at the end. An error box from either job then fails the test and prints its own
        // text.
        std::vector<testing::Shown> shown =
            testing::BuildDictionary(dir.path().string(), words, phrases, Path("dict.pdb"));
        testing::ScriptedServices services;
        services.job = JobChangeFormat;
        services.format = [&](FormatFields& f) {
            f.m_inputFile = Path("dict.pdb");
            f.m_outputFile = Path("dict.wde");
            f.m_direction = DirectionPalmToWindows;
        };
        OperationsDriver(services).OnOk();
        shown.insert(shown.end(), services.shown.begin(), services.shown.end());
        for (const auto& box : shown) ASSERT_EQ(box.icon, MessageIcon::Information) << box.text;
    }
    // ASSERT_EQ can stand only in a function returning void, so the document comes in by reference
    // instead of being returned. A damaged dictionary that can still be read passes here too,
    // since its result is also kRead.
    void Open(DictionaryDocument& document, const std::string& name) {
        const DictionaryRead read = document.Open(Path(name));
        ASSERT_EQ(read.kind, ReadResult::kRead) << read.message;
    }
    // The flag picks the list, false for words and true for phrases, with the same meaning as the
    // first argument of Add, Remove and SetFrequency.
    Entries Words(const DictionaryDocument& d) { return ListEntries(d.Image(), false); }
    Entries Phrases(const DictionaryDocument& d) { return ListEntries(d.Image(), true); }

    testing::TempDir dir;
    RecordStore store;
};

// "Pruning takes at least one entry": the builds below lose the rarest phrase.
const char kWords[] = "7 zebra\n3 apple\n9 cherry\n2 caf\xE9\n";
// "gone" has the lowest count and is there to be pruned. What remains for the tests to compare is
// "how are you" with 5 and "see you" with 4, while the four words stay.
const char kPhrases[] = "5 how are you\n4 see you\n1 gone\n";

TEST_F(Document, OpensBothFormatsWithTheSameEntries) {
    Build(kWords, kPhrases);
    // Entries come back in alphabetical order, not in the order of kWords, and their text is in
    // Windows-1252, where E9 is the single byte for e with an acute accent.
    const Entries words = {{"apple", 3}, {"caf\xE9", 2}, {"cherry", 9}, {"zebra", 7}};
    for (const char* name : {"dict.pdb", "dict.wde"}) {
        DictionaryDocument document(store);
        Open(document, name);
        EXPECT_FALSE(document.readOnly()) << name;
        EXPECT_EQ(Words(document), words) << name;
        // The extra parentheses around Entries{...} are needed because the preprocessor does not
        // treat braces as grouping and would split the macro's arguments at the commas inside.
        EXPECT_EQ(Phrases(document), (Entries{{"how are you", 5}, {"see you", 4}})) << name;
        EXPECT_EQ(Summarize(document.Image()).words, 4u);
        // Predictions come by falling frequency, not alphabetically: cherry with 9 stands before
        // the word with 2. Ten are asked for, and the two that begin with "c" are returned without
        // filling up.
        EXPECT_EQ(Predict(document.Image(), "c", 10, false),
                  (Entries{{"cherry", 9}, {"caf\xE9", 2}}));
    }
    DictionaryDocument pdb(store), wde(store);
    Open(pdb, "dict.pdb");
    Open(wde, "dict.wde");
    EXPECT_EQ(pdb.header().name, "LexicardDB");
    EXPECT_EQ(pdb.header().creator, "K418");
    // For the .wde the name shown is that of the file without its extension and the type is empty,
    // whereas the .pdb shows the name and creator from its header.
    EXPECT_EQ(wde.header().name, "dict");
    EXPECT_EQ(wde.header().type, "");
    EXPECT_EQ(pdb.kind(), DictionaryFileKind::kPdb);
    EXPECT_EQ(wde.kind(), DictionaryFileKind::kWde);
}

TEST_F(Document, EditsKeepTheTreesExactAndUndoToTheSameBytes) {
    Build(kWords, kPhrases);
    const testing::Bytes file = testing::ReadWholeFile(Path("dict.pdb"));
    DictionaryDocument document(store);
    Open(document, "dict.pdb");
    // This has to be a copy, not a reference: the document goes on changing its own image, and the
    // records are compared with this state after the undo.
    const DictionaryImage original = document.Image();

    std::vector<DictionaryDocument::Edit> edits;
    // Add takes UTF-8. The literal is split after \x9F because a hexadecimal escape takes in every
    // hexadecimal digit that follows it, and the next letter, "e", is one.
    edits.push_back(document.Add(false,
                                 "Stra\xC3\x9F"
                                 "e",
                                 12));
    edits.push_back(document.Add(true, "d\xC3\xA9j\xC3\xA0 vu", 6));
    edits.push_back(document.SetFrequency(false, "apple", 30));
    // Two words removed by one call make a single edit, with one "before" and one "after" for
    // both.
    edits.push_back(document.Remove(false, {"cherry", "zebra"}));
    edits.push_back(document.Remove(true, {"see you"}));
    for (const auto& edit : edits) {
        ASSERT_TRUE(edit.done()) << edit.message;
        EXPECT_FALSE(edit.before.empty());
    }
    // The added word was typed as UTF-8 with a capital and is listed in lower case in
    // Windows-1252: the bytes C3 9F became the one byte DF, and "S" became "s".
    EXPECT_EQ(Words(document), (Entries{{"apple", 30},
                                        {"caf\xE9", 2},
                                        {"stra\xDF"
                                         "e",
                                         12}}));
    EXPECT_EQ(Phrases(document), (Entries{{"d\xE9j\xE0 vu", 6}, {"how are you", 5}}));
    EXPECT_TRUE(CheckDictionary(document.Image()).empty());
    const DictionarySummary summary = Summarize(document.Image());
    // Four words at the start, one added and two removed leave three. The highest frequency is now
    // the 30 given to apple, since cherry with 9 is gone and the new word has 12.
    EXPECT_EQ(summary.words, 3u);
    EXPECT_EQ(summary.maxFrequency, 30);
    EXPECT_EQ(Predict(document.Image(), "a", 1, false), (Entries{{"apple", 30}}));
    EXPECT_EQ(testing::ReadWholeFile(Path("dict.pdb")), file) << "edits never touch the file";

    const DictionaryImage edited = document.Image();
    // Undo has to run from the newest edit to the oldest. Each "before" was taken with the earlier
    // edits already in place, so restoring in another order could bring back parts of a later
    // state. Redo below runs forwards for the same reason.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) document.Restore(it->before);
    EXPECT_EQ(document.Image().records, original.records);
    for (const auto& edit : edits) document.Restore(edit.after);
    EXPECT_EQ(document.Image().records, edited.records);
}

// The history of edits: named steps, undone and redone to the exact bytes,
// a new edit dropping what was undone, and where the file stands: clean when
// read or saved and when undone back to there, never again once an edit
// made after undoing past it lost that point.
TEST_F(Document, TheHistoryUndoesAndRedoesAndKnowsWhereTheFileStands) {
    Build(kWords, kPhrases);
    DictionaryDocument document(store);
    Open(document, "dict.pdb");
    // A reference is enough: the history is read through it after every edit, undo and save below,
    // and even after the document is opened again.
    const EditHistory& history = document.history();
    const DictionaryImage original = document.Image();
    EXPECT_TRUE(history.IsClean());
    EXPECT_FALSE(document.Undo());

    ASSERT_TRUE(document.Add(true, "d\xC3\xA9j\xC3\xA0 vu", 6).done());
    // SetFrequency names an existing entry by its listed Windows-1252 text, here with the byte E9,
    // while Add takes UTF-8. The name of the step is given in UTF-8 again, as C3 A9.
    ASSERT_TRUE(document.SetFrequency(false, "caf\xE9", 30).done());
    const DictionaryImage two = document.Image();
    ASSERT_TRUE(document.Remove(false, {"cherry", "zebra"}).done());
    ASSERT_FALSE(document.Add(false, "zebra!", 3).done());  // refused: no step
    EXPECT_EQ(history.count(), 3u);
    // A removal of several entries is named by their number. Removing a single one is named by its
    // text, as in "remove see you" further down.
    EXPECT_EQ(history.UndoName(), "remove 2 entries");
    EXPECT_FALSE(history.IsClean());

    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.Image().records, two.records);
    EXPECT_EQ(history.UndoName(), "frequency of caf\xC3\xA9");
    EXPECT_EQ(history.RedoName(), "remove 2 entries");
    ASSERT_TRUE(document.Undo());
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.Image().records, original.records);
    EXPECT_TRUE(history.IsClean());
    EXPECT_FALSE(document.Undo());
    while (document.Redo()) {
    }
    EXPECT_EQ(history.UndoName(), "remove 2 entries");

    ASSERT_TRUE(document.Save().done());
    // Saving keeps the steps and moves the clean point: it now lies after the third step, so one
    // undo leaves it and one redo returns to it.
    EXPECT_TRUE(history.IsClean());
    ASSERT_TRUE(document.Undo());
    EXPECT_FALSE(history.IsClean());
    ASSERT_TRUE(document.Redo());
    EXPECT_TRUE(history.IsClean());
    // Undone past the save, then a new edit: the saved state is out of reach.
    ASSERT_TRUE(document.Undo());
    // The history again has three steps, as it had at the save, but the third is a different edit.
    // Comparing step counts would therefore call this state clean by mistake. Undoing to the very
    // start is not clean either, because the file on disk holds the saved edits.
    ASSERT_TRUE(document.Remove(true, {"see you"}).done());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.UndoName(), "remove see you");
    while (document.Undo()) EXPECT_FALSE(history.IsClean());

    // Read again: nothing to undo, and clean.
    ASSERT_EQ(document.Open(Path("dict.pdb")).kind, ReadResult::kRead);
    EXPECT_EQ(history.count(), 0u);
    EXPECT_TRUE(history.IsClean());
}

TEST_F(Document, RefusalsSayWhyAndChangeNothing) {
    Build(kWords, kPhrases);
    DictionaryDocument document(store);
    Open(document, "dict.pdb");
    const DictionaryImage before = document.Image();
    struct Case {
        bool phrase;
        std::string text;
        std::uint16_t frequency;
        std::string message;
    };
    // Each case breaks one rule. "Apple" is put in lower case before the lookup, so it meets the
    // existing "apple", and the message shows the stored spelling. The letter written as C4 86 is
    // valid UTF-8 but has no place in Windows-1252.
    const std::vector<Case> cases = {
        {false, "apple", 5, "The dictionary already holds \"apple\"."},
        {false, "Apple", 5, "The dictionary already holds \"apple\"."},
        {false, "ice cream", 5,
         "A word is letters and apostrophes, and does not begin with an apostrophe."},
        {false, "'tis", 5,
         "A word is letters and apostrophes, and does not begin with an apostrophe."},
        {false, "a", 5, "A word has 2 to 99 characters."},
        {false,
         "\xC4\x86"
         "evapi",
         5, "The word holds a character Windows-1252 lacks."},
        {false, "pear", 0, "The frequency must be between 1 and 32767."},
        {true, "- dash", 5, "A phrase begins with a letter or an apostrophe."},
    };
    for (const Case& c : cases) {
        auto edit = document.Add(c.phrase, c.text, c.frequency);
        EXPECT_FALSE(edit.done()) << c.text;
        EXPECT_EQ(edit.message, c.message) << c.text;
    }
    // One missing word refuses the whole removal: "apple" is in the dictionary and must stay
    // because "pear" is not. The comparison of records at the end covers this and the two calls
    // below.
    EXPECT_FALSE(document.Remove(false, {"apple", "pear"}).done());
    EXPECT_FALSE(document.SetFrequency(false, "pear", 5).done());
    // 40000 fits in sixteen bits, so it is the range check of 1 to 32767 that has to stop it, not
    // the type.
    EXPECT_FALSE(document.SetFrequency(false, "apple", 40000).done());
    EXPECT_EQ(document.Image().records, before.records);
}

TEST_F(Document, AnAdditionThatWouldPassTheBucketLimitIsRefused) {
    // Words of 'q' until the bucket reaches its 64000-byte limit.
    std::string words;
    // The number is written in base 26 with the lowest digit first and filled up with "a" to five
    // letters: 0 gives "qaaaa", 1 gives "qbaaa" and 27 gives "qbbaa". Four digits are enough for
    // 8000 different words.
    for (int i = 0; i < 8000; ++i) {
        std::string word = "q";
        for (int n = i; n > 0 || word.size() < 5; n /= 26) word += static_cast<char>('a' + n % 26);
        words += "1 " + word + "\n";
    }
    Build(words, "2 one phrase\n");
    DictionaryDocument document(store);
    Open(document, "dict.pdb");
    // Filled to the limit, then pruning took one word: a node short of it.
    const BucketSummary q = Summarize(document.Image()).buckets[16];
    ASSERT_GT(q.bytes, 64000 - 10) << "the list reader stops at the limit";
    ASSERT_LE(q.bytes, 64000);
    const DictionaryImage before = document.Image();
    // Words from the list have five letters, so most of this long one needs room of its own, and
    // fewer than ten bytes are left in the bucket.
    auto edit = document.Add(false, "quuuuuuuuuuuuux", 3);
    EXPECT_FALSE(edit.done());
    EXPECT_EQ(edit.message,
              "\"quuuuuuuuuuuuux\" was not added: the bucket of words beginning with \"q\" would "
              "pass 64000 bytes.");
    EXPECT_EQ(document.Image().records, before.records);
    EXPECT_TRUE(document.Add(false, "pear", 3).done()) << "other buckets still take words";
}

TEST_F(Document, SavesInItsFormatAndAsTheOther) {
    Build(kWords, kPhrases);
    // 0640 differs from the 0644 a new file gets under the common umask of 022, so finding it
    // after the save shows that the mode was carried over to the new file.
    ASSERT_EQ(::chmod(Path("dict.pdb").c_str(), 0640), 0);
    DictionaryDocument document(store);
    Open(document, "dict.pdb");
    ASSERT_TRUE(document.SetFrequency(false, "zebra", 100).done());
    ASSERT_TRUE(document.Save().done());
    struct stat st {};
    ASSERT_EQ(::stat(Path("dict.pdb").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(RunCheck(Path("dict.pdb")).exitCode, 0);

    DictionaryDocument reopened(store);
    Open(reopened, "dict.pdb");
    EXPECT_EQ(Predict(reopened.Image(), "z", 1, false), (Entries{{"zebra", 100}}));
    EXPECT_EQ(reopened.header().name, "LexicardDB");

    // Over the existing .wde, and a .wde back to a .pdb: the same entries.
    ASSERT_TRUE(reopened.SaveAs(Path("dict.wde")).done());
    // After Save As the document belongs to the new file: path and kind follow it, and a later
    // Save would write the .wde.
    EXPECT_EQ(reopened.path(), Path("dict.wde"));
    EXPECT_EQ(reopened.kind(), DictionaryFileKind::kWde);
    DictionaryDocument wde(store);
    Open(wde, "dict.wde");
    EXPECT_EQ(Words(wde), Words(reopened));
    ASSERT_TRUE(wde.Add(false, "kiwi", 4).done());
    ASSERT_TRUE(wde.Save().done());
    ASSERT_TRUE(wde.SaveAs(Path("back.pdb")).done());
    EXPECT_EQ(RunCheck(Path("dict.wde")).exitCode, 0);
    EXPECT_EQ(RunCheck(Path("back.pdb")).exitCode, 0);
    DictionaryDocument back(store);
    Open(back, "back.pdb");
    EXPECT_EQ(Words(back), Words(wde));
    // The name is "dict" and not "back": it is the one the document had when read from dict.wde,
    // and is not made from the name of the target.
    EXPECT_EQ(back.header().name, "dict");

    const Outcome<> refused = back.SaveAs(Path("dict.txt"));
    EXPECT_FALSE(refused.done());
    EXPECT_EQ(refused.message, "A dictionary is saved as a .pdb or a .wde file.");
    // Files still being written carry ".lexicard-" in their names. None may remain after the
    // saves, nor after the refused one.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".lexicard-"), std::string::npos);
}

// The window's Save and `lexicard edit` write the dictionary as modified
// now (SOURCE_DATE_EPOCH stands for now); its creation stays.
TEST_F(Document, SaveAndEditStampTheModificationDate) {
    Build(kWords, kPhrases);
    // The dates are read straight from the file with PdbImage and not from a document's header, so
    // the checks see what was really written.
    auto dates = [this] {
        PdbImage header;
        std::vector<std::vector<std::uint8_t>> records;
        EXPECT_EQ(header.ReadFile(Path("dict.pdb"), records), PdbOk);
        return std::pair{header.creationDate, header.modificationDate};
    };
    const std::uint32_t built = PalmStampOf(1268611200);
    ASSERT_EQ(dates(), std::pair(built, built));
    ::setenv("SOURCE_DATE_EPOCH", "1300000000", 1);
    {
        // The document lives in a block of its own, so it is gone before RunEdit changes the same
        // file from outside.
        DictionaryDocument document(store);
        Open(document, "dict.pdb");
        ASSERT_TRUE(document.SetFrequency(false, "zebra", 100).done());
        ASSERT_TRUE(document.Save().done());
        EXPECT_EQ(document.header().modified, PalmStampOf(1300000000));
    }
    EXPECT_EQ(dates(), std::pair(built, PalmStampOf(1300000000)));
    ::setenv("SOURCE_DATE_EPOCH", "1400000000", 1);
    EditStep step;
    ASSERT_TRUE(ParseEditStep(EditStep::Kind::kAdd, false, "kiwi=4", step).done());
    ASSERT_EQ(RunEdit(Path("dict.pdb"), {step}).exitCode, 0);
    EXPECT_EQ(dates(), std::pair(built, PalmStampOf(1400000000)));
}

// A file replaced, rewritten in place or removed since it was read shows as
// changed; the document's own save does not. Opening its own path again is
// a reload that brings the new entries; one that fails changes nothing.
// Save As never writes over the file read under another name; under its
// own name, however spelled, it is a Save.
TEST_F(Document, SaveAsRefusesTheFileReadUnderAnotherName) {
    Build(kWords, kPhrases);
    // These names lead to dict.pdb in three ways: a second directory entry for the same file, a
    // link with the other extension, and a link to the folder it is in. Comparing the text of the
    // paths would miss the first two.
    std::filesystem::create_hard_link(Path("dict.pdb"), Path("hard.pdb"));
    std::filesystem::create_symlink(Path("dict.pdb"), Path("soft.wde"));
    std::filesystem::create_directory(Path("sub"));
    std::filesystem::create_directory_symlink(dir.path(), Path("again"));
    struct Case {
        std::string target;
        const char* word;
        bool saved;
    };
    // The refusals first: a save moves a new file over dict.pdb, which
    // parts it from its hard link.
    const Case cases[] = {
        {Path("hard.pdb"), "kiwi", false},
        {Path("soft.wde"), "lime", false},
        {Path("again") + "/dict.pdb", "pear", false},
        {Path("dict.pdb"), "plum", true},
        {Path("sub") + "/../dict.pdb", "fig", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        DictionaryDocument document(store);
        Open(document, "dict.pdb");
        // Each case has its own word because a saved word stays in dict.pdb. With a shared one, a
        // later case could find the word left by an earlier case.
        ASSERT_TRUE(document.Add(false, c.word, 5).done());
        const testing::Bytes before = testing::ReadWholeFile(Path("dict.pdb"));
        const Outcome<> saved = document.SaveAs(c.target);
        EXPECT_EQ(saved.done(), c.saved) << saved.message;
        EXPECT_EQ(document.path(), Path("dict.pdb"));
        EXPECT_EQ(document.history().IsClean(), c.saved);
        DictionaryDocument reread(store);
        Open(reread, "dict.pdb");
        const Entries words = Words(reread);
        const bool holds =
            std::find(words.begin(), words.end(), ListedEntry{c.word, 5}) != words.end();
        EXPECT_EQ(holds, c.saved);
        if (!c.saved) {
            EXPECT_EQ(testing::ReadWholeFile(Path("dict.pdb")), before);
            EXPECT_NE(saved.message.find(c.target), std::string::npos) << saved.message;
            EXPECT_NE(saved.message.find(Path("dict.pdb")), std::string::npos) << saved.message;
        }
    }
}

TEST_F(Document, KnowsWhenItsFileChangedOnDisk) {
    Build(kWords, kPhrases);
    DictionaryDocument document(store);
    Open(document, "dict.pdb");
    EXPECT_FALSE(document.ChangedOnDisk());
    ASSERT_TRUE(document.Add(false, "kiwi", 4).done());
    // A save puts a new file in place of the old one, so the document has to take note of the new
    // file, or it would report its own save as a change from outside.
    ASSERT_TRUE(document.Save().done());
    EXPECT_FALSE(document.ChangedOnDisk()) << "its own save";

    // With one word and no phrase, pruning removes nothing, so the new file holds exactly mango
    // with 8.
    testing::BuildDictionary(dir.path().string(), "8 mango\n", "", Path("other.pdb"));
    std::filesystem::rename(Path("other.pdb"), Path("dict.pdb"));
    EXPECT_TRUE(document.ChangedOnDisk()) << "replaced";
    ASSERT_EQ(document.Open(document.path()).kind, ReadResult::kRead);
    EXPECT_FALSE(document.ChangedOnDisk());
    EXPECT_EQ(Words(document), (Entries{{"mango", 8}}));

    {
        // Growing the file by one byte keeps the same file under the same name, unlike the rename
        // above, and changes its size, so the check need not depend on how fine the clock of the
        // file system is.
        std::filesystem::resize_file(Path("dict.pdb"),
                                     std::filesystem::file_size(Path("dict.pdb")) + 1);
        EXPECT_TRUE(document.ChangedOnDisk()) << "rewritten in place";
    }
    std::filesystem::remove(Path("dict.pdb"));
    EXPECT_TRUE(document.ChangedOnDisk()) << "removed";
    EXPECT_EQ(document.Open(document.path()).kind, ReadResult::kCannotOpen);
    EXPECT_EQ(Words(document), (Entries{{"mango", 8}})) << "a failed reload keeps what it had";
}

TEST_F(Document, ADamagedDictionaryOpensReadOnlyWithItsProblems) {
    Build(kWords, kPhrases);
    testing::Bytes file = testing::ReadWholeFile(Path("dict.pdb"));
    testing::DamageTotalSize(file);
    testing::WriteWholeFile(Path("damaged.pdb"), file);
    DictionaryDocument document(store);
    // Damage of this kind does not make reading fail. The result is still kRead, and the damage
    // shows through readOnly() and problems().
    Open(document, "damaged.pdb");
    EXPECT_TRUE(document.readOnly());
    ASSERT_FALSE(document.problems().empty());
    EXPECT_EQ(Words(document).size(), 4u) << "still shown";
    auto edit = document.Add(false, "pear", 3);
    EXPECT_FALSE(edit.done());
    EXPECT_EQ(edit.message, "The dictionary is damaged and cannot be edited.");
    EXPECT_FALSE(document.Save().done());
    EXPECT_EQ(testing::ReadWholeFile(Path("damaged.pdb")), file);

    EXPECT_EQ(document.Open(Path("missing.pdb")).kind, ReadResult::kCannotOpen);
    // The extension does not decide: this file can be opened but its content is no dictionary,
    // which gives another result than a missing file.
    WriteText("notes.pdb", "not a dictionary");
    EXPECT_EQ(document.Open(Path("notes.pdb")).kind, ReadResult::kNotDictionary);
}

// A .wde is made in a scratch folder and copied over the target through the
// document's file system: a failure at any call leaves the target as it
// was (or, past the rename, as saved) and no scratch folder behind.
TEST_F(Document, ASaveAsWdeFailingAtAnyCallLeavesNoScratchFolder) {
    Build(kWords, kPhrases);
    // TMPDIR is pointed at this empty folder, so a scratch folder left behind by any attempt would
    // show up as an entry in it.
    std::filesystem::create_directory(Path("tmp"));
    const char* was = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer getenv returned. Afterwards
    // "was" serves only to tell whether the variable was set at all.
    const std::string wasValue = was != nullptr ? was : "";
    ::setenv("TMPDIR", Path("tmp").c_str(), 1);
    const testing::Bytes before = testing::ReadWholeFile(Path("dict.wde"));
    testing::FaultFileSystem files;
    std::vector<testing::Bytes> failed;
    bool saved = false;
    // Round n makes the n-th file system call fail, with a fresh document each time. The first
    // round whose save succeeds ends the loop, as the save then got by without reaching a failure.
    // The limit of 100 stops a save that would go on failing.
    for (std::uint64_t call = 1; call < 100 && !saved; ++call) {
        SCOPED_TRACE(call);
        DictionaryDocument document(store, files);
        Open(document, "dict.pdb");
        ASSERT_TRUE(document.Add(false, "kiwi", 4).done());
        // The fault is set up after the open and the edit have succeeded, so that it hits a call
        // made by SaveAs.
        files.FailCall(call);
        const Outcome<> outcome = document.SaveAs(Path("dict.wde"));
        saved = outcome.done();
        if (!saved) {
            EXPECT_EQ(outcome.message, "Cannot save " + Path("dict.wde"));
            EXPECT_EQ(document.path(), Path("dict.pdb"));
            // The bytes are kept for later because a failure past the rename leaves the new
            // content, and what that looks like is known only once a save has succeeded.
            failed.push_back(testing::ReadWholeFile(Path("dict.wde")));
        }
        EXPECT_TRUE(testing::TempDir::EntriesOf(Path("tmp")).empty());
    }
    if (was != nullptr) {
        ::setenv("TMPDIR", wasValue.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    ASSERT_TRUE(saved);
    EXPECT_GE(failed.size(), 4u) << "the scratch folder, its read, the new file, its writes";
    const testing::Bytes after = testing::ReadWholeFile(Path("dict.wde"));
    // If the two were equal, the next check could not tell an untouched target from a saved one.
    EXPECT_NE(after, before);
    for (const testing::Bytes& bytes : failed) EXPECT_TRUE(bytes == before || bytes == after);
    DictionaryDocument reread(store);
    Open(reread, "dict.wde");
    const Entries words = Words(reread);
    EXPECT_NE(std::find(words.begin(), words.end(), ListedEntry{"kiwi", 4}), words.end());
}

}  // namespace
}  // namespace lexicard
