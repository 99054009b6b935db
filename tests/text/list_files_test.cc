// Word and phrase list files: the line format, the readers' parsing rules,
// the writers' order, and a round trip.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "fault_file_system.h"
#include "list_file_test.h"
#include "text/letter_classes.h"
#include "text/list_files.h"

namespace lexicard {
namespace {

using Entries = std::vector<std::pair<std::string, std::uint16_t>>;

using ListFiles = testing::ListFileTest;

// Goes through all 256 byte values and states the letters a second time as plain ranges, so a
// wrong entry for any byte is found.
TEST(LetterClasses, WordsAreLettersAndApostrophes) {
    for (int b = 0; b < 256; ++b) {
        auto c = static_cast<std::uint8_t>(b);
        // From 192 up every byte counts as a letter, even 0xD7 and 0xF7, the multiplication and
        // division signs of Windows-1252; the word list below expects the same.
        bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 192 || b == 138 ||
                      b == 140 || b == 142 || b == 154 || b == 156 || b == 158 || b == 159;
        EXPECT_EQ(IsLetter(c), letter) << b;
        EXPECT_EQ(IsWordChar(c), letter || b == '\'') << b;
        // Every valid first byte has a bucket.
        if (letter) EXPECT_TRUE(BucketIndexOf(FoldChar(c)).has_value()) << b;
    }
    // An apostrophe may stand inside a word or at its end; the next list shows that it may not
    // come first.
    for (const char* good : {"rock'n'roll", "dogs'", "a", "\xD7\xF7"})
        EXPECT_TRUE(IsValidWord(good)) << good;
    for (const char* bad : {"'tis", "ice cream", "mp3", "", "e-mail"})
        EXPECT_FALSE(IsValidWord(bad)) << bad;
    // 99 bytes is the longest valid word.
    EXPECT_TRUE(IsValidWord(std::string(99, 'w')));
    EXPECT_FALSE(IsValidWord(std::string(100, 'w')));
}

TEST_F(ListFiles, EmptyDictionaryGivesEmptyFiles) {
    std::string words = dir.File("w.txt"), phrases = dir.File("p.txt");
    ASSERT_TRUE(WriteWordList(dict, words));
    ASSERT_TRUE(WritePhraseList(dict, phrases));
    // Zero bytes: an empty list has no heading and no blank line.
    EXPECT_EQ(std::filesystem::file_size(words), 0u);
    EXPECT_EQ(std::filesystem::file_size(phrases), 0u);
}

TEST_F(ListFiles, LinesAreFrequencyPaddedThenTextWithCrLf) {
    // The last line shows that no space is needed after the number. Its word has one letter, so it
    // is refused and missing from the output below.
    ASSERT_TRUE(ReadWordList(dict, Write("in.txt", "7 Zebra\n12      house\n65535x\n")));
    ASSERT_TRUE(dict.AddPhrase("How are you", 300));
    std::string words = dir.File("w.txt"), phrases = dir.File("p.txt");
    ASSERT_TRUE(WriteWordList(dict, words));
    ASSERT_TRUE(WritePhraseList(dict, phrases));
    EXPECT_EQ(Read(words), "12      house\r\n7       zebra\r\n");
    EXPECT_EQ(Read(phrases), "300     how are you\r\n");
    // Goes straight into the bucket for a, with the key lacking that letter, because the reader
    // would cap 54321 at 32767.
    dict.bucket(0).Insert("bc", 54321);  // five digits fill the field
    ASSERT_TRUE(WriteWordList(dict, words));
    // 5 digits, 3 spaces, "abc" and CR LF make 13 bytes; the other 2 begin the next line.
    EXPECT_EQ(Read(words).substr(0, 15), "54321   abc\r\n12");
}

TEST_F(ListFiles, ReaderParsesFrequenciesAndTrimsText) {
    const std::string list =
        "5 cat\n"
        "9 Cat\n"  // same word after folding: the first line wins
        "0 zero\n"
        "40000 big\n"
        "65537 wrap\n"
        "70000 over\n"
        "5apples\n"
        "  5 spaced\n"  // first byte not a digit: frequency 1
        "plain\n"
        "3 don't\n"
        "3 'twas\n"
        "3 cats.\n"
        "3 ice cream\n"
        "42\n"
        "\n"
        "4 tab\there\r\n"
        "8 x\n";  // one letter: refused by the dictionary
    ASSERT_TRUE(ReadWordList(dict, Write("w.txt", list)));
    Entries words = AllWords();
    // Frequencies keep 16 bits and are then capped at 32767: 65537 becomes 1, 70000 becomes 4464,
    // and 40000, which fits in 16 bits, is cut to 32767. The full stop after "cats" is dropped,
    // and lines with no valid word give nothing.
    Entries expected{{"apples", 5},  {"big", 32767}, {"cat", 5},    {"cats", 3}, {"don't", 3},
                     {"over", 4464}, {"plain", 1},   {"spaced", 1}, {"wrap", 1}};
    EXPECT_EQ(words, expected);
    EXPECT_TRUE(dict.FindWord("zero")) << "a frequency of 0 is stored, though never written";
    EXPECT_FALSE(dict.FindWord("ice"));
}

TEST_F(ListFiles, PhraseReaderKeepsInnerBytesAndCutsLongLines) {
    // The second piece begins with a letter and not a digit, so its phrase gets frequency 1 and
    // not the 7 at the head of the line.
    std::string longLine = "7 " + std::string(200, 'q') + "\n";
    const std::string list =
        "3   2 for 1\n"
        "4 ice cream  \r\n"
        "5 ab\rcd\n"  // a lone CR is an ordinary byte
        "6 end\ttab\t\n" +
        longLine;
    // What stands before the first letter is dropped, so "2 for 1" is kept as "for 1". Spaces at
    // the end are trimmed, but a tab there stays.
    ASSERT_TRUE(ReadPhraseList(dict, Write("p.txt", list)));
    Entries phrases = Walked(kPhraseBucket);
    // The 202-byte line is read as pieces of 149 and 53 bytes; the first
    // piece's 147-letter phrase is too long to keep, the second one stays.
    Entries expected{{"ab\rcd", 5},
                     {"end\ttab\t", 6},
                     {"for 1", 3},
                     {"ice cream", 4},
                     {std::string(53, 'q'), 1}};
    EXPECT_EQ(phrases, expected);
}

TEST_F(ListFiles, ReadingStopsOnlyAtTheEndAndSkipsPastNuls) {
    static const char kRaw[] =
        "2 ab\x1a"
        "cd\n3 x\0yz\n4 ok";
    // The length is given because the text holds a NUL, at which a plain C string would end; the 1
    // taken off is the literal's own closing NUL.
    std::string list(kRaw, sizeof kRaw - 1);
    // On the second line the text ends at the NUL and "yz" is skipped, not joined to "x". The last
    // line has no line end and is read all the same.
    ASSERT_TRUE(ReadWordList(dict, Write("w.txt", list)));
    EXPECT_TRUE(dict.FindWord("ok"));
    EXPECT_FALSE(dict.FindWord("xyz"));
    EXPECT_FALSE(dict.FindWord("ab"));  // 0x1A is an ordinary byte, inside the text
}

TEST_F(ListFiles, WordListComesBucketByBucket) {
    // Added out of order on purpose of the check below. Some literals are split because a hex
    // escape would take a following e, a or other hex digit as its own.
    for (const char* w : {"zoo", "apple", "\x9Aima",
                          "\xDF"
                          "e",
                          "\xFF"
                          "y",
                          "\x9E"
                          "ar",
                          "\x9C"
                          "uf",
                          "an", "answer", "and", "Bee"}) {
        ASSERT_TRUE(dict.AddWord(w, 2)) << w;
    }
    std::string words = dir.File("w.txt");
    ASSERT_TRUE(WriteWordList(dict, words));
    // Within a bucket the words are in order, but the buckets after z don't follow byte values:
    // 0xDF, 0xFF, 0x9E, 0x9C, 0x9A.
    EXPECT_EQ(Read(words),
              "2       an\r\n2       and\r\n2       answer\r\n2       apple\r\n2       bee\r\n"
              "2       zoo\r\n2       \xDF"
              "e\r\n2       \xFF"
              "y\r\n2       \x9E"
              "ar\r\n"
              "2       \x9C"
              "uf\r\n2       \x9Aima\r\n");
}

TEST_F(ListFiles, WrittenListReadsBackToTheSameEntries) {
    // A fixed seed gives the same sequence on every run and platform, so a failure can be
    // repeated.
    std::mt19937 random(5);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz'\xE9\xDF\xC0";
    for (int i = 0; i < 3000; ++i) {
        // Twelve first letters, capitals among them, so words that differ in case alone meet in
        // the same entry.
        std::string word(1, "abcxyzABC\xE0\x8A\xDE"[random() % 12]);
        for (std::size_t n = 1 + random() % 9; n > 0; --n)
            word += letters[random() % letters.size()];
        // Frequencies run from 1 to 32767, the range that survives the trip: a 0 would not be
        // written and anything higher would be capped.
        if (!dict.FindWord(word))
            dict.AddWord(word, static_cast<std::uint16_t>(1 + random() % 32767));
        std::string phrase = word + " " + std::to_string(random() % 100);
        if (!dict.FindPhrase(phrase))
            dict.AddPhrase(phrase, static_cast<std::uint16_t>(1 + random() % 500));
    }
    std::string words = dir.File("w.txt"), phrases = dir.File("p.txt");
    ASSERT_TRUE(WriteWordList(dict, words));
    ASSERT_TRUE(WritePhraseList(dict, phrases));
    // Taken before SetUp, which empties the dictionary these entries come from.
    Entries originalWords = AllWords();
    Entries originalPhrases = Walked(kPhraseBucket);

    // The folder belongs to the fixture object and not to SetUp, so the written files are still
    // there to read.
    SetUp();  // a fresh, empty dictionary
    ASSERT_TRUE(ReadWordList(dict, words));
    ASSERT_TRUE(ReadPhraseList(dict, phrases));
    EXPECT_EQ(AllWords(), originalWords);
    EXPECT_EQ(Walked(kPhraseBucket), originalPhrases);
    // The header counts words alone; the phrases read back are not in it.
    EXPECT_EQ(dict.ReadHeader().entryCount, originalWords.size());
}

TEST_F(ListFiles, FailuresLeaveExistingFilesAlone) {
    EXPECT_FALSE(ReadWordList(dict, dir.File("missing.txt")));
    EXPECT_FALSE(ReadPhraseList(dict, dir.File("missing.txt")));
    // A folder in the way makes reading and writing fail, and it must still be a folder
    // afterwards.
    std::filesystem::create_directory(dir.File("folder"));
    EXPECT_FALSE(ReadWordList(dict, dir.File("folder")));
    EXPECT_FALSE(WriteWordList(dict, dir.File("folder")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
    EXPECT_FALSE(WriteWordList(dict, dir.File("no/such/dir.txt")));

    ASSERT_TRUE(dict.AddWord("new", 3));
    std::string existing = Write("old.txt", "old contents");
    // Writing over an existing file is allowed and replaces its whole contents.
    ASSERT_TRUE(WriteWordList(dict, existing));
    EXPECT_EQ(Read(existing), "3       new\r\n");
    // Nothing but the list is left beside it.
    std::size_t files = 0;
    // The folder made above is not a regular file, so the count of 1 stands for old.txt alone.
    for (auto& entry : std::filesystem::directory_iterator(dir.File("")))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

// A list that breaks off part way is not read, as one that cannot be
// opened: none of it is added, so a job never goes on without the rest.
TEST_F(ListFiles, AListThatBreaksOffIsNotReadAndAddsNothing) {
    // More than 300,000 bytes, so that a failure after 200,000 falls well inside the list.
    std::string list;
    for (std::uint32_t i = 0; list.size() < 300'000; ++i) {
        std::string word = "w";
        // Writes i in base 26, lowest digit first, so no two words are equal: 27 gives "wbb".
        // Every third line gets " day" and becomes a phrase, which lets one list serve both
        // readers.
        for (std::uint32_t n = i; n > 0; n /= 26) word += static_cast<char>('a' + n % 26);
        list += std::to_string(1 + i % 500) + "   " + word + (i % 3 == 0 ? " day" : "") + "\r\n";
    }
    const std::string path = Write("list.txt", list);
    struct Case {
        const char* name;
        TextEncoding encoding;
        bool phrases;
        std::uint64_t failRead;   // the read of the file that fails, or 0 for
        std::uint64_t failAfter;  // the bytes it gives before a read fails
    };
    for (const Case& c : std::vector<Case>{
             {"words, the first read", TextEncoding::Windows1252, false, 1, 0},
             {"words, the second read", TextEncoding::Windows1252, false, 2, 0},
             {"words, part way", TextEncoding::Windows1252, false, 0, 200'000},
             {"words in UTF-8, part way", TextEncoding::Utf8, false, 0, 200'000},
             {"words told, part way", TextEncoding::Auto, false, 0, 200'000},
             {"phrases, part way", TextEncoding::Windows1252, true, 0, 200'000},
             {"phrases told, the first read", TextEncoding::Auto, true, 1, 0},
         }) {
        SCOPED_TRACE(c.name);
        testing::FaultFileSystem files;
        TextOptions options{c.encoding, {}};
        options.files = &files;
        // Starts from an empty dictionary on every call, so the entries of the good read can't be
        // mistaken for some left by the failed one.
        auto read = [&] {
            SetUp();  // a fresh, empty dictionary
            return c.phrases ? ReadPhraseList(dict, path, options)
                             : ReadWordList(dict, path, options);
        };
        // The same list is first read without a fault, which shows that the later refusal comes
        // from the fault and not from the text.
        ASSERT_TRUE(read());
        EXPECT_GT(AllWords().size() + Walked(kPhraseBucket).size(), 1000u);
        if (c.failRead != 0) {
            files.FailRead(c.failRead);
        } else {
            files.FailReadAfter(c.failAfter);
        }
        EXPECT_FALSE(read());
        // Exactly one failed read: the fault was met, and the reader did not run into it again.
        EXPECT_EQ(files.readsFailed(), 1u);
        EXPECT_EQ(dict.ReadHeader().entryCount, 0u);
        EXPECT_EQ(AllWords(), Entries{});
        EXPECT_EQ(Walked(kPhraseBucket), Entries{});
    }
}

TEST_F(ListFiles, PrunedListsKeepTheOrderOfRemovalAndSpellAsTheLists) {
    // Bucket 19 with "hen" is "then", and 27 with 0xEF is the word 0xDF 0xEF. The buckets are out
    // of order, so a writer that sorted them would be noticed.
    std::vector<NativeDictionary::PrunedEntry> removed = {
        {19, "hen", 5}, {kPhraseBucket, "see you", 2}, {0, "pple", 3}, {27, "\xEF", 1}};
    // The flag picks words (false) or phrases (true) from the one list of removals; entries of the
    // other kind are passed over.
    ASSERT_TRUE(WritePrunedList(removed, false, dir.File("pw.txt")));
    ASSERT_TRUE(WritePrunedList(removed, true, dir.File("pp.txt")));
    EXPECT_EQ(Read(dir.File("pw.txt")), "5       then\r\n3       apple\r\n1       \xDF\xEF\r\n");
    EXPECT_EQ(Read(dir.File("pp.txt")), "2       see you\r\n");
}

}  // namespace
}  // namespace lexicard
