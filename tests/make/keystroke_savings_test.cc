// The keystrokes a dictionary saves: small cases worked out by hand, and
// generated dictionaries and texts against a brute-force typist who asks for
// the offers of every prefix of every word from the exported list.
#include "make/keystroke_savings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "brute_force_typist.h"
#include "dictionary/offer_table.h"
#include "list_file_test.h"
#include "text/letter_classes.h"
#include "text/text_encoding.h"

namespace lexicard {
namespace {

using testing::BruteForceTypist;
using testing::Figures;

Figures FiguresOf(const KeystrokeSavings& s) {
    // The values are matched by position, in the order Figures declares them. They are all plain
    // counts, so two swapped by mistake would still compile.
    return Figures{s.words, s.keystrokesWithout, s.keystrokesWith, s.offered, s.unknown};
}

class Savings : public testing::ListFileTest {
  protected:
    // The text goes through a real file and a TextSource, so reading and decoding are tested along
    // with the counting. Each call starts from a new KeystrokeSavings, so cases do not add up.
    KeystrokeSavings Evaluate(const DictionaryImage& image, const std::string& text,
                              std::size_t count,
                              TextEncoding encoding = TextEncoding::Windows1252) {
        OfferTable offers(image, count);
        KeystrokeSavings savings;
        TextSource source({Write("text.txt", text)}, TextOptions{encoding});
        EXPECT_EQ(EvaluateText(offers, source, savings), TextReadResult::kRead);
        EXPECT_EQ(savings.count, count);
        return savings;
    }
};

const std::string kLongest = "q" + std::string(98, 'u');  // 99 bytes, as long as an entry gets

TEST_F(Savings, FiguresWorkedOutByHand) {
    // Bucket t, most frequent first: the then they them there these to th.
    for (auto [word, frequency] : std::vector<std::pair<std::string, std::uint16_t>>{
             {"the", 100},
             {"then", 50},
             {"they", 40},
             {"them", 30},
             {"there", 20},
             {"these", 10},
             {"to", 8},
             {"th", 3},
             {"bat", 5},  // four equal frequencies, in list order
             {"bed", 5},
             {"bib", 5},
             {"bob", 5},
             {"don't", 7},
             {kLongest, 1}}) {
        ASSERT_TRUE(dict.AddWord(word, frequency)) << word;
    }
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
        // The order is words, without, with, offered, unknown. A word typed in full costs its
        // length plus one; a picked one costs the letters typed before the pick plus one. "the" is
        // 3 + 1 = 4 without and 1 + 1 = 2 with.
        Figures expected;
    };
    // "these" costs 4 + 1 = 5, as "thes" is the first prefix that puts it among five. "bob bib"
    // with three offers costs 3 + 2 = 5: after "b" the offers are bat, bed and bib, so bob waits
    // for "bo". Only the first letter is folded, so "THE" is looked up as "tHE" and is unknown.
    const std::vector<Case> cases = {
        {"offered after one letter", "the", 5, {1, 4, 2, 1, 0}},
        {"offered only late: 'these' is sixth until 'thes'", "these", 5, {1, 6, 5, 1, 0}},
        {"offered only once typed whole saves nothing", "to", 5, {1, 3, 3, 0, 0}},
        {"never offered, not even whole", "th", 5, {1, 3, 3, 0, 0}},
        {"capitalised first letter", "The", 5, {1, 4, 2, 1, 0}},
        {"all capitals: 'HE' is no entry of bucket t", "THE", 5, {1, 4, 4, 0, 1}},
        {"begins with an apostrophe", "'tis", 5, {1, 5, 5, 0, 1}},
        {"an apostrophe inside", "don't", 5, {1, 6, 2, 1, 0}},
        {"one letter: nothing to type before the pick", "a", 5, {1, 2, 2, 0, 1}},
        {"99 bytes", kLongest, 5, {1, 100, 2, 1, 0}},
        {"100 bytes", kLongest + "u", 5, {1, 101, 101, 0, 1}},
        {"ties: the fourth of equals waits for its second letter", "bob bib", 3, {2, 8, 5, 2, 0}},
        {"count 1: 'then' only once typed whole", "then the", 1, {2, 9, 7, 1, 0}},
        {"count 2: 'then' after one letter", "then the", 2, {2, 9, 4, 2, 0}},
        {"only word characters count", "The fox, the THE don't-to.\r\n", 5, {6, 25, 17, 3, 2}},
        {"no words", " ,.\r\n1234 ", 5, {0, 0, 0, 0, 0}},
    };
    // The same dictionary laid out in either byte order must give the same figures.
    for (bool bigEndian : {false, true}) {
        const DictionaryImage image = Image(bigEndian);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(FiguresOf(Evaluate(image, c.text, c.count)), c.expected);
        }
    }
    EXPECT_DOUBLE_EQ(Evaluate(Image(), "The fox, the THE don't-to.", 5).rate(), 1.0 - 17.0 / 25.0);
    // Without words there are no keystrokes to divide by, and the rate is defined as 0.
    EXPECT_EQ(Evaluate(Image(), "", 5).rate(), 0.0);
}

// A one-letter word can sit only in a bucket's root, which no job fills; a
// file that has one shows it in its list, and its pick can save nothing.
TEST_F(Savings, AOneLetterEntryIsKnownButSavesNothing) {
    DictionaryImage image = Image();
    image.records[1][4 + 2] = 7;  // bucket 'a' (record 2), root frequency
    // Makes sure that the changed byte really shows as an entry; otherwise the figures below would
    // be those of an unknown word.
    ASSERT_EQ(ListEntries(image, false), (std::vector<ListedEntry>{{"a", 7}}));
    // "A" folds to "a", so both words are known, yet each costs 1 + 1 = 2 either way and none
    // counts as offered.
    EXPECT_EQ(FiguresOf(Evaluate(image, "a A", 5)), (Figures{2, 4, 4, 0, 0}));
}

TEST_F(Savings, Utf8ForeignWordsAreTypedInFull) {
    ASSERT_TRUE(dict.AddWord("caf\xE9", 4));
    ASSERT_TRUE(dict.AddWord("the", 9));
    const DictionaryImage image = Image();
    struct Case {
        const char* name;
        std::string utf8;
        Figures expected;
    };
    // Lengths are in characters, not bytes: "caf\xC3\xA9" is 4 + 1 = 5. A foreign letter does not
    // split its word, so "th\xC4\x86" "e" is one unknown word of four characters. A byte that is
    // not UTF-8 counts as one character of a word: 5 + 4 + 2 = 11 for the three words of that
    // case.
    const std::vector<Case> cases = {
        {"a Windows-1252 letter", "caf\xC3\xA9", {1, 5, 2, 1, 0}},
        {"a letter Windows-1252 lacks: six characters",
         "\xC4\x86"
         "evapi",
         {1, 7, 7, 0, 1}},
        {"inside a known word",
         "th\xC4\x86"
         "e the",
         {2, 9, 7, 1, 1}},
        {"bytes that are not UTF-8", "the\xFF the \xC3", {3, 11, 9, 1, 2}},
        {"a symbol Windows-1252 lacks separates", "the\xE2\x86\x92the", {2, 8, 4, 2, 0}},
        {"a byte-order mark is no character", "\xEF\xBB\xBFthe", {1, 4, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FiguresOf(Evaluate(image, c.utf8, 5, TextEncoding::Utf8)), c.expected);
    }
}

// The reader takes 256 KiB at a time: a word, and a character of UTF-8, may
// start in one block and end in the next.
TEST_F(Savings, WordsAcrossTheReadersBlocksAreWhole) {
    ASSERT_TRUE(dict.AddWord("caf\xE9", 4));
    ASSERT_TRUE(dict.AddWord("the", 9));
    const DictionaryImage image = Image();
    constexpr std::size_t kBlock = 1 << 18;
    // Seven starting points move the block's end through the words: at kBlock - 6 it falls after
    // "ca", at kBlock - 2 after "th", and at kBlock "the" opens the new block.
    for (std::size_t before = kBlock - 6; before <= kBlock; ++before) {
        SCOPED_TRACE(before);
        const std::string windows1252 =
            std::string(before, ' ') + "the caf\xE9 " + std::string(150, 'z') + " The";
        // In order: "the", the four-letter word, the run of 150 and "The". The run is unknown and
        // costs 151 both ways; the others are picked after one letter.
        const Figures expected{4, 4 + 5 + 151 + 4, 2 + 2 + 151 + 2, 3, 1};
        EXPECT_EQ(FiguresOf(Evaluate(image, windows1252, 5)), expected);
        std::string utf8;
        AppendAsUtf8(utf8, windows1252);
        EXPECT_EQ(FiguresOf(Evaluate(image, utf8, 5, TextEncoding::Utf8)), expected);
        // With before at kBlock - 3, the two bytes of the foreign letter lie in different blocks.
        const std::string foreign = std::string(before, ' ') +
                                    "th\xC4\x86"
                                    "e";
        EXPECT_EQ(FiguresOf(Evaluate(image, foreign, 5, TextEncoding::Utf8)),
                  (Figures{1, 5, 5, 0, 1}));
    }
}

TEST_F(Savings, TextsThatCannotBeReadAreSaidSo) {
    const DictionaryImage image = Image();
    OfferTable offers(image, 5);
    KeystrokeSavings savings;
    TextSource missing({dir.File("missing.txt")});
    EXPECT_EQ(EvaluateText(offers, missing, savings), TextReadResult::kCannotOpen);
    EXPECT_EQ(missing.Failure(),
              "Cannot open text file " + dir.File("missing.txt") + ": there is no such file");
    // This needs a folder with no files to read in it, so it comes before the text is written.
    TextSource emptyFolder({dir.path().string()});
    EXPECT_EQ(EvaluateText(offers, emptyFolder, savings), TextReadResult::kReadError);
    std::string text = Write("text.txt", std::string(1 << 20, 'a'));
    TextSource stopped({text});
    // The callback asks for a stop whenever it is called, so the run ends as kCancelled and not as
    // a fault.
    EXPECT_EQ(EvaluateText(offers, stopped, savings, [] { return true; }),
              TextReadResult::kCancelled);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    TextOptions options;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        reports.emplace_back(done, total);
    };
    TextSource watched({text}, options);
    EXPECT_EQ(EvaluateText(offers, watched, savings), TextReadResult::kRead);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.back(), (std::pair<std::uint64_t, std::uint64_t>{1 << 20, 1 << 20}));
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    // The same savings went through the failed and cancelled runs above, yet the figures are those
    // of the last text alone: one word of 1 << 20 letters, far longer than an entry, typed in full
    // plus one.
    EXPECT_EQ(FiguresOf(savings), (Figures{1, (1 << 20) + 1, (1 << 20) + 1, 0, 1}));
}

TEST_F(Savings, GeneratedDictionariesAndTextsMatchTheBruteForceTypist) {
    static constexpr char kLetters[] = "aeinorst'\xE9";
    static constexpr char kSeparators[] = " ,.\r\n-\"1";
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        // gtest runs SetUp once for the whole test, so each seed runs it again by hand.
        SetUp();
        std::mt19937 random(seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        std::vector<std::string> words;
        for (int i = 0; i < 800; ++i) {
            // The first letter comes from seven, in both cases and with two accented ones, and one
            // to seven more follow, so words are 2 to 8 bytes long.
            std::string w(1, "tsaTS\xC9\xE9"[pick(7)]);
            for (std::size_t k = 1 + pick(7); k > 0; --k) w += kLetters[pick(10)];
            // Few frequencies, so ties are everywhere.
            auto frequency = static_cast<std::uint16_t>(1 + pick(5) * pick(4));
            // Only words the dictionary took are kept, each once; a repeated or refused one is
            // passed over.
            if (!dict.FindWord(w) && dict.AddWord(w, frequency)) words.push_back(w);
        }
        // Even seeds use the big-endian layout and odd ones the other.
        const DictionaryImage image = Image(seed % 2 == 0);
        // Known words in every case, unknown ones, apostrophes first, runs
        // longer than a tree holds, over blocks of the reader.
        std::string text;
        while (text.size() < 400000) {
            std::string w;
            switch (pick(8)) {
                case 0:
                    // kLetters has no 'x', so such a word is never in the dictionary.
                    w = std::string(1, kLetters[pick(10)]) + kLetters[pick(10)] + "x";
                    break;
                case 1:
                    // Lengths run from 95 to 104, on both sides of the 99 bytes an entry can have.
                    w = std::string(95 + pick(10), 's');
                    break;
                case 2:
                    w = words[pick(words.size())];
                    // Only a to z are raised; the accented letter stays as it is.
                    std::transform(w.begin(), w.end(), w.begin(), [](char c) {
                        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
                    });
                    break;
                default:
                    w = words[pick(words.size())];
                    // The new first letter may turn the word into another one, known or not; the
                    // typist judges each word afresh.
                    w[0] = "tTsS"[pick(4)];
            }
            text += w;
            for (std::size_t k = 1 + pick(2); k > 0; --k) text += kSeparators[pick(8)];
        }
        // The typist ranks what the finished image lists, not the words put in, so both sides
        // start from the same entries and the same order among equals.
        const std::vector<ListedEntry> listed = ListEntries(image, false);
        // One offer, three, and a random 5 to 24.
        for (std::size_t count : {std::size_t{1}, std::size_t{3}, 5 + pick(20)}) {
            SCOPED_TRACE(count);
            const Figures expected = BruteForceTypist(listed, count).Type(text);
            EXPECT_EQ(FiguresOf(Evaluate(image, text, count)), expected);
            // The same text in UTF-8 has no foreign word: the same figures.
            std::string utf8;
            AppendAsUtf8(utf8, text);
            EXPECT_EQ(FiguresOf(Evaluate(image, utf8, count, TextEncoding::Utf8)), expected);
        }
    }
}

}  // namespace
}  // namespace lexicard
