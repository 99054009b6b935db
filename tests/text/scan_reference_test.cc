// The scanner against the first, straightforward one: every record of the
// dictionary, the count and the word list must come out the same.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "engine/record_store.h"
#include "reference_scanner.h"
#include "text/list_files.h"
#include "text/text_scanner.h"
#include "two_dictionaries.h"

namespace lexicard {
namespace {

// Texts with every letter class, apostrophes, all sorts of separators,
// runs past 100 bytes, words that pile up in a few buckets.
class TextMaker {
  public:
    explicit TextMaker(std::uint64_t seed) : random_(seed) {
        for (int b = 0; b < 256; ++b) {
            if (IsLetter(static_cast<std::uint8_t>(b))) letters_.push_back(static_cast<char>(b));
        }
    }

    char Letter() {
        // Mostly small ASCII letters, as in real text; every other class too.
        if (random_.Below(4) != 0) return static_cast<char>('a' + random_.Below(26));
        return letters_[random_.Below(letters_.size())];
    }
    std::string Word(std::size_t minLength, std::size_t maxLength, char first = 0) {
        std::size_t length = minLength + random_.Below(maxLength - minLength + 1);
        std::string w(1, first != 0 ? first : Letter());
        while (w.size() < length) w += random_.Below(15) == 0 ? '\'' : Letter();
        return w;
    }
    std::string Separator() {
        static const char* const kSeparators[] = {
            " ",  " ", " ",  ", ",   ". ",   "\r\n", "\n",   "\r",   "\t",   " - ",
            "42", "(", ") ", "\x80", "\xA0", "\xBF", "\x1A", "\x8B", "\x9D", "!\r\n\r\n"};
        std::string s = kSeparators[random_.Below(std::size(kSeparators))];
        if (random_.Below(40) == 0) s += std::string(1, '\0');
        return s;
    }
    std::string Run(std::size_t length) {
        std::string r;
        while (r.size() < length) r += random_.Below(30) == 0 ? '\'' : Letter();
        return r;
    }
    std::vector<std::string> Vocabulary(std::size_t size, std::size_t minLength,
                                        std::size_t maxLength, char first = 0) {
        std::vector<std::string> words;
        for (std::size_t i = 0; i < size; ++i) words.push_back(Word(minLength, maxLength, first));
        return words;
    }
    // `words` occurrences drawn from `vocabulary` with a skew, decorated.
    std::string Text(const std::vector<std::string>& vocabulary, std::size_t words) {
        std::string text;
        for (std::size_t i = 0; i < words; ++i) {
            std::string w = vocabulary[random_.Skewed(vocabulary.size())];
            switch (random_.Below(40)) {
                case 0:
                    w = "'" + w + "'";
                    break;
                case 1:
                    w = Run(95 + random_.Below(220));
                    break;
                case 2:
                    if (w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 32);
                    break;
                default:
                    break;
            }
            text += w;
            text += Separator();
        }
        return text;
    }
    testing::SplitMix& random() { return random_; }

  private:
    testing::SplitMix random_;
    std::string letters_;
};

class ScanAgainstReference : public testing::TwoDictionariesTest {
  protected:
    // Scans `text` both ways into fresh dictionaries and compares them.
    void Compare(const std::string& text, std::uint16_t minLength, std::uint16_t maxLength,
                 const std::string& what, const std::string& wordList = "",
                 TextEncoding encoding = TextEncoding::Auto) {
        SCOPED_TRACE(what + " with lengths " + std::to_string(minLength) + ".." +
                     std::to_string(maxLength));
        std::string path = WriteFile("text.txt", text);
        Dictionary fast(store_);
        Dictionary reference(store_);
        std::uint16_t fastDb = FreshDictionary("fast", fast);
        std::uint16_t referenceDb = FreshDictionary("reference", reference);
        if (!wordList.empty()) {
            std::string list = WriteFile("list.txt", wordList);
            ASSERT_TRUE(ReadWordList(fast, list));
            ASSERT_TRUE(ReadWordList(reference, list));
        }
        std::uint32_t fastCount =
            ScanText(fast, path, minLength, maxLength, TextOptions{encoding, {}});
        std::uint32_t referenceCount =
            testing::ReferenceScanText(reference, path, minLength, maxLength);
        EXPECT_EQ(fastCount, referenceCount);
        ExpectSameRecords(fastDb, referenceDb, "after the scan");
        ASSERT_TRUE(WriteWordList(fast, dir_.File("fast.txt")));
        ASSERT_TRUE(WriteWordList(reference, dir_.File("reference.txt")));
        EXPECT_EQ(testing::ReadWholeFile(dir_.File("fast.txt")),
                  testing::ReadWholeFile(dir_.File("reference.txt")));
        facts_.bytes = text.size();
        facts_.fullBuckets = 0;
        for (std::size_t b = 0; b < kBucketCount; ++b) {
            if (b == kPhraseBucket) continue;
            facts_.fullBuckets += reference.bucket(b).Length() >= 64000 ? 1 : 0;
        }
        store_.CloseDatabase(fastDb);
        store_.CloseDatabase(referenceDb);
    }

    // What the last comparison went through, so a test can show that its
    // text reached the case it is about.
    struct Facts {
        std::size_t bytes = 0;
        int fullBuckets = 0;
    } facts_;
};

TEST_F(ScanAgainstReference, MixedTextsAcrossSeedsAndLimits) {
    struct Limits {
        std::uint16_t min, max;
    };
    const Limits limits[] = {{2, 50}, {3, 9}, {2, 2}, {50, 50}, {5, 30}};
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        TextMaker maker(seed);
        auto vocabulary = maker.Vocabulary(4000, 2, 16);
        std::string text = maker.Text(vocabulary, 45000);
        Compare(text, 2, 50, "seed " + std::to_string(seed));
        const Limits& other = limits[1 + seed % (std::size(limits) - 1)];
        Compare(text, other.min, other.max, "seed " + std::to_string(seed));
        EXPECT_GT(facts_.bytes, std::size_t{1} << 18) << "the text crosses no block";
    }
}

TEST_F(ScanAgainstReference, FrequenciesDrivenThroughRescales) {
    for (std::uint64_t seed = 11; seed <= 12; ++seed) {
        TextMaker maker(seed);
        // A few words, two buckets, seen tens of thousands of times each.
        std::vector<std::string> hot = maker.Vocabulary(5, 2, 9, 't');
        for (const std::string& w : maker.Vocabulary(4, 3, 8, '\xE9')) hot.push_back(w);
        hot.push_back("the");
        hot.push_back("The");
        hot.push_back("tHE");
        std::string text = maker.Text(hot, 150000);
        Compare(text, 2, 50, "hot words, seed " + std::to_string(seed));
    }
}

TEST_F(ScanAgainstReference, BucketsFilledToTheirLimit) {
    TextMaker maker(21);
    // Thousands of distinct words in three buckets, far past 64000 bytes
    // each, seen again after the buckets are full.
    std::vector<std::string> many = maker.Vocabulary(3000, 4, 20, 'q');
    for (const std::string& w : maker.Vocabulary(3000, 4, 20, '\xFF')) many.push_back(w);
    for (const std::string& w : maker.Vocabulary(2000, 4, 20, '\x8A')) many.push_back(w);
    std::string text;
    for (int round = 0; round < 3; ++round) {
        for (const std::string& w : many) text += w + maker.Separator();
    }
    Compare(text, 2, 50, "full buckets");
    EXPECT_EQ(facts_.fullBuckets, 3);
    Compare(text, 4, 12, "full buckets");
}

TEST_F(ScanAgainstReference, RunsAndWordsAtEveryBlockEdge) {
    // At each multiple of 4 KiB, whatever the reader's block size, one of
    // the ways a word can meet the edge of a block.
    TextMaker maker(31);
    std::string text;
    const std::size_t kEdge = 4096;
    for (std::size_t edge = kEdge; edge <= (std::size_t{1} << 20); edge += kEdge) {
        while (text.size() + 400 < edge) text += maker.Word(2, 12) + maker.Separator();
        text.append(edge - 300 - text.size(), ' ');
        switch ((edge / kEdge) % 8) {
            case 0:  // a word ending on the edge
                text.append(294, ' ');
                text += "edges" + std::string(1, "abc"[edge % 3]);
                break;
            case 1:  // a full piece ending on the edge, the next byte dropped
                text.append(200, ' ');
                text += maker.Run(100) + "xy";
                break;
            case 2:  // a word across the edge
                text.append(296, ' ');
                text += "acro" + maker.Word(3, 8);
                break;
            case 3:  // a run of 250 across the edge
                text.append(150, '.');
                text += maker.Run(250);
                break;
            case 4:  // a word starting on the edge
                text.append(300, '\n');
                text += maker.Word(2, 9);
                break;
            case 5:  // a separator ending a piece of 100 on the edge
                text.append(199, ' ');
                text += maker.Run(100) + " ok";
                break;
            case 6:  // CR LF split by the edge
                text.append(299, ' ');
                text += "\r\nword";
                break;
            default:  // an apostrophe opening a word on the edge
                text.append(300, ' ');
                text += "'tis";
                break;
        }
        text += maker.Separator();
    }
    Compare(text, 2, 50, "block edges");
    Compare(text, 3, 4, "block edges");
}

// Runs far longer than a block, each leaving a last piece of another
// length (none, a letter, a word, a quote, a full piece), read as the text
// tells and as Windows-1252 told.
TEST_F(ScanAgainstReference, RunsLongerThanBlocks) {
    TextMaker maker(37);
    std::string text;
    const std::size_t lengths[] = {4097,  4200,   10100,  10101, 10102,  20250,
                                   70000, 131172, 200049, 65536, 300000, 101 * 999 + 100};
    for (std::size_t length : lengths) {
        for (int k = 0; k < 40; ++k) text += maker.Word(2, 12) + maker.Separator();
        std::string run = maker.Run(length);
        // Now and then the last piece opens with a quote.
        if (length % 101 > 1 && length % 7 == 0) run[length - length % 101] = '\'';
        text += run + maker.Separator();
    }
    for (const TextEncoding encoding : {TextEncoding::Auto, TextEncoding::Windows1252}) {
        Compare(text, 2, 50, "long runs", "", encoding);
        Compare(text, 3, 9, "long runs", "", encoding);
    }
}

TEST_F(ScanAgainstReference, DictionariesThatAlreadyHoldWords) {
    TextMaker maker(41);
    auto vocabulary = maker.Vocabulary(3000, 2, 10);
    // Half the words listed first, some with frequency 0, some prefixes of
    // others, and a header whose maxFrequency is still 0.
    std::string list;
    for (std::size_t i = 0; i < vocabulary.size(); i += 2) {
        std::size_t frequency = maker.random().Below(5) == 0 ? 0 : maker.random().Below(40000);
        list += std::to_string(frequency) + "   " + vocabulary[i] + "\r\n";
        if (i % 10 == 0) list += "7   " + vocabulary[i] + "s\r\n";
    }
    std::string text = maker.Text(vocabulary, 30000);
    Compare(text, 2, 50, "listed words", list);
    Compare(text, 3, 7, "listed words", list);
}

TEST_F(ScanAgainstReference, SmallTexts) {
    using namespace std::string_literals;
    const std::string texts[] = {""s,
                                 "a"s,
                                 "ab"s,
                                 "'"s,
                                 "ab'"s,
                                 "x y zz zz zz"s,
                                 "don't 'quoted' dogs' \x8A\x8C\x8E\x9F \xC0\xDE\xDF\xFF"s,
                                 "\r\r\n\n\x1A\x00zz\x00"s};
    for (const std::string& t : texts) Compare(t, 2, 50, "\"" + t + "\"");
    std::string hundred(100, 'k');
    Compare(hundred, 2, 50, "a run of exactly 100");
    Compare(hundred + "z", 2, 50, "a run of 101");
    Compare(hundred + "zw", 2, 50, "a run of 102");
    Compare(hundred + hundred + "abc", 2, 50, "a run of 203");
}

}  // namespace
}  // namespace lexicard
