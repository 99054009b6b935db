// Cutting text into words and counting them into the dictionary.
#include <gtest/gtest.h>

#include <filesystem>

#include "dictionary_fixture.h"
#include "engine_test_util.h"
#include "text/text_scanner.h"

namespace lexicard {
namespace {

using Entries = std::vector<std::pair<std::string, std::uint16_t>>;

class Scanner : public testing::DictionaryTest {
  protected:
    // Adds to whatever the dictionary already holds. Tests that want an empty one call SetUp
    // first; the damaged bucket test relies on the adding up.
    std::uint32_t Scan(const std::string& text, std::uint16_t min = 2, std::uint16_t max = 30) {
        std::string path = dir.File("text.txt");
        testing::WriteWholeFile(path, testing::Bytes(text.begin(), text.end()));
        return ScanText(dict, path, min, max);
    }
    testing::TempDir dir;
};

TEST_F(Scanner, CountsOccurrencesWithinTheLengthLimits) {
    struct Case {
        std::string text;
        std::uint32_t count;
        std::vector<std::string> words;
    };
    // `count` is of occurrences and `words` of distinct entries, so "mail" twice gives 2 and one
    // word, the lone "e" and "g" being too short. An apostrophe may stand inside or at the end of
    // a word but not begin one. Only the first letter is made small: "The" joins "the", while
    // "THE" becomes "tHE".
    const std::vector<Case> cases = {
        {"", 0, {}},
        {"123 ... !? 42\n", 0, {}},
        {"I can't stop", 2, {"can't", "stop"}},
        {"e-mail, e.g. mail", 2, {"mail"}},
        {"'quoted'", 0, {}},
        {"dogs' bones", 2, {"bones", "dogs'"}},
        {"the the The THE", 4, {"tHE", "the"}},
        {"ends with word", 3, {"ends", "with", "word"}},
        {"a\r\nbb\rcc\x1a"
         "dd",
         3,
         {"bb", "cc", "dd"}},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(Scan(c.text), c.count) << c.text;
        std::vector<std::string> words;
        for (auto& [text, f] : AllWords()) words.push_back(text);
        EXPECT_EQ(words, c.words) << c.text;
    }
}

TEST_F(Scanner, RepeatedWordsAreRaised) {
    EXPECT_EQ(Scan("the the the cat"), 4u);
    EXPECT_EQ(AllWords(), (Entries{{"cat", 1}, {"the", 3}}));
    // The highest count of one word, 3 for "the", while entryCount is of distinct words.
    EXPECT_EQ(dict.ReadHeader().maxFrequency, 3);
    EXPECT_EQ(dict.ReadHeader().entryCount, 2u);
}

TEST_F(Scanner, LengthLimitsAreInclusive) {
    EXPECT_EQ(Scan("abcd abcde abc", 4, 5), 2u);
    EXPECT_EQ(AllWords(), (Entries{{"abcd", 1}, {"abcde", 1}}));
    SetUp();
    // A word over the maximum is left out whole, not cut down to five letters.
    EXPECT_EQ(Scan("abcdef", 2, 5), 0u);
}

TEST_F(Scanner, LongRunsAreCutIntoHundredBytePieces) {
    // Cycling through the alphabet makes each stretch of the run recognizable. The first hundred
    // bytes exceed the maximum of 50 and count nothing; the last 19 are found by substr(101),
    // which counts from 0.
    std::string run;
    for (int i = 0; i < 120; ++i) run += static_cast<char>('a' + i % 26);
    EXPECT_EQ(Scan(run + " ok", 2, 50), 2u);
    // Bytes 102 to 120 of the run (byte 101 is dropped) form a word.
    EXPECT_EQ(AllWords(), (Entries{{"ok", 1}, {run.substr(101), 1}}));
    SetUp();
    // The byte after a full piece is dropped even when it is a separator.
    EXPECT_EQ(Scan(std::string(100, 'x') + " yz", 2, 50), 1u);
}

TEST_F(Scanner, CapitalsWithoutAPlaceOfTheirOwnFoldToSmallOnes) {
    // The first three move up by 0x10, as \x8A to \x9A, but \x9F goes to \xFF, so no single offset
    // serves them all.
    EXPECT_EQ(Scan("\x8A"
                   "ar \x8C"
                   "uvre \x8E"
                   "ivot \x9F"
                   "ork"),
              4u);
    Entries expected{{"\xFF"
                      "ork",
                      1},
                     {"\x9E"
                      "ivot",
                      1},
                     {"\x9C"
                      "uvre",
                      1},
                     {"\x9A"
                      "ar",
                      1}};
    EXPECT_EQ(AllWords(), expected);
}

TEST_F(Scanner, ADamagedBucketIsLeftAsItIs) {
    Scan("apple bee");
    // Bucket 'a' (record 2): a length that is not the record's size.
    testing::Bytes damaged = Record(2);
    damaged[0] = static_cast<std::uint8_t>(damaged[0] + 10);
    ASSERT_EQ(store.WriteRecord(db, 2, damaged.data(), 0, 2), StoreOk);
    // Taken after the damage, so the difference at the end is due to the second scan alone. It is
    // 1, for "cat": "bee" was there already and rises from 1 to 3, and "ant" is counted but not
    // stored.
    std::uint32_t headerBefore = dict.ReadHeader().entryCount;
    // Its words still count; the other buckets take theirs.
    EXPECT_EQ(Scan("apple ant bee bee cat"), 5u);
    EXPECT_EQ(Record(2), damaged);
    EXPECT_EQ(Walked(1), (Entries{{"bee", 3}}));
    EXPECT_EQ(Walked(2), (Entries{{"cat", 1}}));
    EXPECT_EQ(dict.ReadHeader().entryCount, headerBefore + 1);
}

TEST_F(Scanner, UnreadableFilesCountNothing) {
    EXPECT_EQ(ScanText(dict, dir.File("missing.txt"), 2, 30), 0u);
    // Unlike a missing file, a folder can be opened for reading on Linux, and only the read itself
    // fails.
    std::filesystem::create_directory(dir.File("folder"));
    EXPECT_EQ(ScanText(dict, dir.File("folder"), 2, 30), 0u);
    EXPECT_EQ(dict.TotalSize(), 906u);
}

}  // namespace
}  // namespace lexicard
