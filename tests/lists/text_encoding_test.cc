// UTF-8 text and lists: read as the same text in Windows-1252 would be, and
// what Windows-1252 cannot hold skipped whole.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "list_file_test.h"
#include "lists/list_files.h"
#include "lists/text_encoding.h"
#include "lists/text_scanner.h"

namespace lexicard {
namespace {

using Entries = std::vector<std::pair<std::string, std::uint16_t>>;

std::string Utf8Of(std::string_view windows1252) {
    std::string out;
    AppendAsUtf8(out, windows1252);
    return out;
}

class Encodings : public testing::ListFileTest {
  protected:
    // Scans `text` into a fresh dictionary and returns its word list, in
    // the same encoding.
    std::string ScanToList(const std::string& text, TextEncoding encoding, std::uint32_t& count,
                           std::uint32_t& skipped, std::uint16_t min = 2, std::uint16_t max = 30) {
        SetUp();
        count =
            ScanText(dict, Write("text.txt", text), min, max, TextOptions{encoding, {}}, &skipped);
        std::string list = dir.File("words.txt");
        EXPECT_TRUE(WriteWordList(dict, list, encoding));
        return Read(list);
    }
    std::vector<std::string> ScannedWords(const std::string& utf8, std::uint32_t& count,
                                          std::uint32_t& skipped) {
        ScanToList(utf8, TextEncoding::Utf8, count, skipped);
        std::vector<std::string> words;
        for (auto& [text, f] : AllWords()) words.push_back(Utf8Of(text));
        return words;
    }
};

// Every byte value, in words, runs longer than a piece, and lines of both
// ends, placed so that runs and characters cross the blocks the scanner
// reads.
std::string MixedText(std::uint32_t seed, std::size_t size) {
    std::mt19937 random(seed);
    const std::string letters = "etaoinshrdlucmwETAOIN'\xE9\xE8\xDF\xE0\xFC\x8A\x9C\x9E\x9F";
    std::string text;
    while (text.size() < size) {
        switch (random() % 12) {
            case 0:
                text += static_cast<char>(random() % 256);
                break;
            case 1:
                text.append(90 + random() % 30, letters[random() % letters.size()]);
                break;
            case 2:
                text += random() % 2 ? "\r\n" : "\n";
                break;
            default:
                for (std::size_t n = 1 + random() % 12; n > 0; --n)
                    text += letters[random() % letters.size()];
                text += " .,-\t"[random() % 5];
        }
    }
    return text;
}

TEST_F(Encodings, Utf8TextScansToTheWordsOfTheSameTextInWindows1252) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        // One text longer than a block, one much shorter.
        const std::string text = MixedText(seed, seed == 1 ? 700'000 : 20'000);
        std::uint32_t count = 0, skipped = 0, utf8Count = 0, utf8Skipped = 0;
        const std::string list = ScanToList(text, TextEncoding::Windows1252, count, skipped);
        const std::string utf8List =
            ScanToList(Utf8Of(text), TextEncoding::Utf8, utf8Count, utf8Skipped);
        EXPECT_GT(count, 500u);
        EXPECT_EQ(utf8Count, count) << seed;
        EXPECT_EQ(utf8Skipped, 0u) << seed;
        EXPECT_EQ(utf8List, Utf8Of(list)) << seed;
    }
}

TEST_F(Encodings, WordsWithCharactersWindows1252LacksAreSkippedWhole) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
        std::uint32_t count;
        std::uint32_t skipped;
    };
    const std::vector<Case> cases = {
        {"Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
         "e, Stra\xC3\x9F"
         "e",
         {"br\xC3\xBBl\xC3\xA9"
          "e",
          "caf\xC3\xA9", "cr\xC3\xA8me",
          "stra\xC3\x9F"
          "e"},
         4,
         0},
        // A letter Windows-1252 lacks: the word goes, its neighbours stay.
        {"grilled \xC4\x86"
         "evapi today",
         {"grilled", "today"},
         2,
         1},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text", {"text"}, 1, 1},
        // Not UTF-8: a Windows-1252 byte, a stray continuation, a cut sequence.
        {"caf\xE9 bar \x80x rest \xE2\x82", {"bar", "rest"}, 2, 2},
        // Symbols Windows-1252 lacks separate words, as punctuation does.
        {"love\xE2\x99\xA5peace \xF0\x9F\x98\x80 ok", {"love", "ok", "peace"}, 3, 0},
        // A byte order mark is not text; later, it is a separator.
        {"\xEF\xBB\xBFhello\xEF\xBB\xBFworld", {"hello", "world"}, 2, 0},
        // What would not have been taken anyway is not counted as skipped.
        {"\xC4\x86 '\xC4\x86"
         "evapi' " +
             std::string(40, 'a') + "\xC4\x86",
         {},
         0,
         0},
    };
    for (const Case& c : cases) {
        std::uint32_t count = 0, skipped = 0;
        EXPECT_EQ(ScannedWords(c.text, count, skipped), c.words) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_EQ(skipped, c.skipped) << c.text;
    }
}

TEST_F(Encodings, AForeignWordAcrossTheScannersBlocksIsStillSkippedWhole) {
    // The raw reads are 252 KiB; the word straddles the first one's end.
    for (std::size_t at : {258'045u, 258'047u, 258'048u}) {
        std::string text(at, ' ');
        text +=
            "ab\xC4\x86"
            "evapi end";
        std::uint32_t count = 0, skipped = 0;
        EXPECT_EQ(ScannedWords(text, count, skipped), (std::vector<std::string>{"end"})) << at;
        EXPECT_EQ(skipped, 1u) << at;
    }
}

TEST_F(Encodings, ListsRoundTripInBothEncodings) {
    const Entries words = {{"caf\xE9", 30},
                           {"stra\xDF"
                            "e",
                            7},
                           {"\x9C"
                            "uvre",
                            5},
                           {"na\xEFve", 2},
                           {"zebra", 9}};
    // Phrases keep every byte after the first: symbols, a tab, an unassigned byte.
    const Entries phrases = {
        {"price \x80 5", 3}, {"tab\there", 4}, {"odd \x81 byte", 2}, {"d\xE9j\xE0 vu", 6}};
    for (auto& [w, f] : words) ASSERT_TRUE(dict.AddWord(w, f));
    for (auto& [p, f] : phrases) ASSERT_TRUE(dict.AddPhrase(p, f));
    const Entries originalWords = AllWords();
    const Entries originalPhrases = Walked(kPhraseBucket);

    std::map<TextEncoding, std::pair<std::string, std::string>> files;
    for (TextEncoding encoding : {TextEncoding::Windows1252, TextEncoding::Utf8}) {
        const std::string tag = encoding == TextEncoding::Utf8 ? "utf8" : "cp1252";
        std::string w = dir.File("w-" + tag), p = dir.File("p-" + tag);
        ASSERT_TRUE(WriteWordList(dict, w, encoding));
        ASSERT_TRUE(WritePhraseList(dict, p, encoding));
        files[encoding] = {Read(w), Read(p)};
    }
    EXPECT_EQ(files[TextEncoding::Utf8].first, Utf8Of(files[TextEncoding::Windows1252].first));
    EXPECT_EQ(files[TextEncoding::Utf8].second, Utf8Of(files[TextEncoding::Windows1252].second));
    EXPECT_NE(files[TextEncoding::Utf8].first, files[TextEncoding::Windows1252].first);

    for (auto& [encoding, lists] : files) {
        SetUp();
        std::uint32_t skippedWords = 9, skippedPhrases = 9;
        ASSERT_TRUE(ReadWordList(dict, Write("w", lists.first), {encoding, {}}, &skippedWords));
        ASSERT_TRUE(
            ReadPhraseList(dict, Write("p", lists.second), {encoding, {}}, &skippedPhrases));
        EXPECT_EQ(AllWords(), originalWords);
        EXPECT_EQ(Walked(kPhraseBucket), originalPhrases);
        EXPECT_EQ(skippedWords, 0u);
        EXPECT_EQ(skippedPhrases, 0u);
    }
}

TEST_F(Encodings, Utf8ListEntriesWindows1252CannotHoldAreSkipped) {
    const std::string wordList =
        "\xEF\xBB\xBF"
        "9   zebra\r\n"  // after a byte order mark
        "5   \xC4\x86"
        "evapi\r\n"                   // a letter Windows-1252 lacks
        "7   apple \xE2\x99\xA5\r\n"  // a symbol after the word: not part of it
        "3   caf\xE9\n"               // not UTF-8
        "4   d\xC3\xA9j\xC3\xA0\n";
    const std::string phraseList =
        "4   I \xE2\x99\xA5 NY\r\n"   // inside the phrase: skipped
        "2   \xE2\x86\x92 to go\r\n"  // before it: cut off as any symbol is
        "6   caf\xC3\xA9 au lait\r\n";
    std::uint32_t skippedWords = 0, skippedPhrases = 0;
    ASSERT_TRUE(ReadWordList(dict, Write("w", wordList), {TextEncoding::Utf8, {}}, &skippedWords));
    ASSERT_TRUE(
        ReadPhraseList(dict, Write("p", phraseList), {TextEncoding::Utf8, {}}, &skippedPhrases));
    EXPECT_EQ(AllWords(), (Entries{{"apple", 7}, {"d\xE9j\xE0", 4}, {"zebra", 9}}));
    EXPECT_EQ(Walked(kPhraseBucket), (Entries{{"caf\xE9 au lait", 6}, {"to go", 2}}));
    EXPECT_EQ(skippedWords, 2u);
    EXPECT_EQ(skippedPhrases, 1u);
}

TEST_F(Encodings, LongUtf8LinesAreCutWhereTheirWindows1252FormIs) {
    // 149 characters a piece, however many bytes each takes in UTF-8: the
    // first piece is too long a phrase, the second is six letters.
    const std::string line = "3   " + std::string(90, 'x') + " " + std::string(60, '\xE9') + "\r\n";
    for (TextEncoding encoding : {TextEncoding::Windows1252, TextEncoding::Utf8}) {
        SetUp();
        const std::string file = encoding == TextEncoding::Utf8 ? Utf8Of(line) : line;
        ASSERT_TRUE(ReadPhraseList(dict, Write("p", file), {encoding, {}}));
        EXPECT_EQ(Walked(kPhraseBucket), (Entries{{std::string(6, '\xE9'), 1}}));
    }
}

TEST(TextEncodingNames, OnlyTheTwoNamesAreKnown) {
    TextEncoding e = TextEncoding::Windows1252;
    EXPECT_TRUE(TextEncodingNamed("utf-8", e));
    EXPECT_EQ(e, TextEncoding::Utf8);
    EXPECT_TRUE(TextEncodingNamed("cp1252", e));
    EXPECT_EQ(e, TextEncoding::Windows1252);
    EXPECT_FALSE(TextEncodingNamed("latin1", e));
}

}  // namespace
}  // namespace lexicard
