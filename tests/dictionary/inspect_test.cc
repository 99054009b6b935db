// Looking at a dictionary's records: totals, the check of every kind of
// damage, and predictions against a brute-force ranking of the lists.
#include "dictionary/inspect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "dictionary_fixture.h"

namespace lexicard {
namespace {

using testing::Bytes;

using InspectTest = testing::DictionaryTest;

// The phrase is counted apart, so `words` is 3 and not 4. Both byte orders must give the same
// summary, since the numbers describe the dictionary and not how its records are laid out.
TEST_F(InspectTest, SummaryGivesTheHeaderAndEachBucket) {
    ASSERT_TRUE(dict.AddWord("apple", 7));
    ASSERT_TRUE(dict.AddWord("apply", 9));
    ASSERT_TRUE(dict.AddWord("zoo", 2));
    ASSERT_TRUE(dict.AddPhrase("how are you", 4));
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        DictionarySummary s = Summarize(Image(bigEndian));
        EXPECT_EQ(s.words, 3u);
        EXPECT_EQ(s.phrases, 1u);
        EXPECT_EQ(s.totalSize, dict.TotalSize());
        ASSERT_EQ(s.buckets.size(), 63u);
        EXPECT_EQ(s.buckets[0].keyChar, 'a');
        EXPECT_EQ(s.buckets[0].entries, 2u);
        EXPECT_EQ(s.buckets[0].maxFrequency, 9u);
        EXPECT_EQ(s.buckets[0].bytes, dict.bucket(0).Length());
        EXPECT_EQ(s.buckets[25].entries, 1u);
        // No word begins with 'b', so bucket 1 holds just its 4-byte record header and the 10-byte
        // root node: 4 + 10 = 14.
        EXPECT_EQ(s.buckets[1].bytes, 14u);
        EXPECT_FALSE(s.buckets[0].full);
    }
    // A bucket at the limit, where insertions stop, is full.
    DictionaryImage image = Image(false);
    // Bucket 1 is record 3, found at index 2 because index 0 holds record 1, the header. The size
    // is 4 + 6400 * 10. The image is little-endian, so the length field takes its low byte first:
    // 64004 is 0xFA04, stored as 0x04 and then 0xFA.
    image.records[2].resize(64004);
    image.records[2][0] = static_cast<std::uint8_t>(64004 & 0xFF);
    image.records[2][1] = static_cast<std::uint8_t>(64004 >> 8);
    DictionarySummary s = Summarize(image);
    EXPECT_TRUE(s.buckets[1].full);
    EXPECT_EQ(s.buckets[1].bytes, 64004u);
}

// A small dictionary and, for each kind of damage, a change to its bytes
// and the one problem it must bring.
TEST_F(InspectTest, EachKindOfDamageIsReportedOnce) {
    // Bucket 'b': root, then "a" (freq 0, child), "ad" 5, "at" 3, "e" 2.
    ASSERT_TRUE(dict.AddWord("bad", 5));
    ASSERT_TRUE(dict.AddWord("bat", 3));
    ASSERT_TRUE(dict.AddWord("be", 2));
    // Each case damages a copy of this image. It has to be big-endian, because put16 writes the
    // high byte first and the header cases change bytes 3 and 7 as the low bytes of their fields.
    const DictionaryImage clean = Image(true);
    ASSERT_TRUE(CheckDictionary(clean).empty()) << CheckDictionary(clean)[0].text;
    // The record opens with its length and entryCount, 2 bytes each; the root follows at 4 and
    // each node takes 10 bytes, so the record ends at 54. Within a node the letter is at +0, the
    // frequency at +2, maxBelow at +4, the child link at +6 and the link to the next sibling at
    // +8.
    const std::uint16_t a = 14, ad = 24, at = 34, e = 44;  // node offsets in record 3
    auto put16 = [](Bytes& r, std::size_t at16, std::uint16_t v) {
        r[at16] = static_cast<std::uint8_t>(v >> 8);
        r[at16 + 1] = static_cast<std::uint8_t>(v);
    };
    // Bucket -1 stands for the header record, and the offset is then that of the field: 0 for
    // entryCount, 4 for totalSize. In a bucket it is the node's offset, or 0 for the record as a
    // whole.
    struct Expected {
        int bucket;
        std::uint32_t offset;
        const char* text;  // the start of the problem's text
    };
    struct Case {
        const char* name;
        std::function<void(DictionaryImage&)> damage;
        std::vector<Expected> problems;
    };
    // Some changes break several rules, and the problems are then listed in the order reported.
    // Clearing the next link of "ad" cuts off "at", so the bucket's count and the header's both
    // disagree with the 2 entries still reached. Link 45 falls between nodes, which start at 4 +
    // 10k; 64 fits that grid but lies past the end at 54. 'Z' (90) may not follow its sibling 'a'
    // (97).
    const std::vector<Case> cases = {
        {"missing record", [](auto& i) { i.records.pop_back(); }, {{62, 0, "record 64 missing"}}},
        {"short header",
         [](auto& i) { i.records[0].resize(20); },
         {{-1, 0, "header record is 20"}}},
        {"short bucket record",
         [](auto& i) { i.records[5].resize(10); },
         {{4, 0, "record is 10 bytes"}}},
        {"length not the size",
         [&](auto& i) { put16(i.records[2], 0, 60); },
         {{1, 0, "length 60 is not the record's size 54"}, {-1, 4, "totalSize"}}},
        {"link between nodes",
         [&](auto& i) { put16(i.records[2], at + 8, 45); },
         {{1, at, "link 45 leads outside"}}},
        {"link outside",
         [&](auto& i) { put16(i.records[2], e + 8, 64); },
         {{1, e, "link 64 leads outside"}}},
        {"node reached twice",
         [&](auto& i) { put16(i.records[2], e + 6, at); },
         {{1, at, "node reached twice"}}},
        {"node never reached",
         [&](auto& i) { put16(i.records[2], ad + 8, 0); },
         {{1, at, "node never reached"},
          {1, 0, "entryCount 3 is not the 2"},
          {-1, 0, "entryCount 3 is not the 2"}}},
        {"child stored before its parent",
         [&](auto& i) {
             // "a" becomes the child of "e", which the record stores after it.
             put16(i.records[2], 4 + 6, e);
             // The sibling link from "a" to "e" has to go: with "a" below "e", it would lead back
             // up and reach "e" twice.
             put16(i.records[2], a + 8, 0);
             put16(i.records[2], e + 6, a);
             // "ad", with frequency 5, now lies below "e", so maxBelow of "e" must become 5.
             // Otherwise the check would find a second problem besides the storage order.
             put16(i.records[2], e + 4, 5);
         },
         {{1, a, "node stored before its parent"}}},
        {"siblings out of order",
         [&](auto& i) { i.records[2][e] = 'Z'; },
         {{1, e, "sibling 'Z' (90)"}}},
        {"maxBelow wrong",
         [&](auto& i) { put16(i.records[2], a + 4, 4); },
         {{1, a, "maxBelow 4 is not 5"}}},
        {"entryCount wrong",
         [&](auto& i) { put16(i.records[2], 2, 9); },
         {{1, 0, "entryCount 9 is not the 3"}}},
        {"frequency too high",
         [&](auto& i) {
             // The maxBelow of "e" itself stays as it is, because that field covers the nodes
             // beneath a node and not the node's own frequency.
             put16(i.records[2], e + 2, 40000);
             put16(i.records[2], 4 + 4, 40000);  // the root's maxBelow follows
         },
         {{1, e, "frequency 40000 is above 32767"}}},
        {"header totalSize", [&](auto& i) { i.records[0][7] ^= 1; }, {{-1, 4, "totalSize"}}},
        {"header entryCount",
         [&](auto& i) { i.records[0][3] ^= 2; },
         {{-1, 0, "entryCount 1 is not the 3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DictionaryImage image = clean;
        c.damage(image);
        std::vector<Problem> problems = CheckDictionary(image);
        // This must stop the test on a mismatch, since the loop below indexes the expected
        // problems by the position of the reported ones. It also catches surplus reports.
        ASSERT_EQ(problems.size(), c.problems.size());
        for (std::size_t k = 0; k < problems.size(); ++k) {
            EXPECT_EQ(problems[k].bucket, c.problems[k].bucket);
            EXPECT_EQ(problems[k].offset, c.problems[k].offset);
            EXPECT_TRUE(problems[k].text.starts_with(c.problems[k].text)) << problems[k].text;
        }
    }
}

// Entries are added out of order but must come out sorted, a word before its extension ("apple",
// "apples"). The second argument of ListEntries selects phrases instead of words.
TEST_F(InspectTest, ListsComeInTheListWritersOrder) {
    ASSERT_TRUE(dict.AddWord("zebra", 2));
    ASSERT_TRUE(dict.AddWord("apples", 5));
    ASSERT_TRUE(dict.AddWord("apple", 7));
    ASSERT_TRUE(dict.AddPhrase("see you", 4));
    ASSERT_TRUE(dict.AddPhrase("bye now", 1));
    for (bool bigEndian : {false, true}) {
        DictionaryImage image = Image(bigEndian);
        EXPECT_EQ(ListEntries(image, false),
                  (std::vector<ListedEntry>{{"apple", 7}, {"apples", 5}, {"zebra", 2}}));
        EXPECT_EQ(ListEntries(image, true),
                  (std::vector<ListedEntry>{{"bye now", 1}, {"see you", 4}}));
    }
}

// The handheld's offer for a prefix, worked out by brute force: every listed
// entry that begins with the folded prefix, most frequent first, equal
// frequencies in list order.
std::vector<ListedEntry> BruteForce(const std::vector<ListedEntry>& listed, std::string prefix,
                                    std::size_t count) {
    // Stored entries have only their first character folded, so the rest of the prefix is compared
    // as it stands. The prefix must not be empty; the caller takes at least one character.
    prefix[0] = static_cast<char>(FoldChar(static_cast<std::uint8_t>(prefix[0])));
    std::vector<ListedEntry> matching;
    for (const ListedEntry& e : listed)
        if (e.text.starts_with(prefix)) matching.push_back(e);
    // The sort must be stable: the input is in list order, and that order decides between equal
    // frequencies.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const auto& x, const auto& y) { return x.frequency > y.frequency; });
    if (matching.size() > count) matching.resize(count);
    return matching;
}

TEST_F(InspectTest, PredictionsMatchABruteForceRanking) {
    static constexpr char kLetters[] = "aeinorst";
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // The framework runs SetUp once per test, so the loop calls it again for each further
        // seed.
        SetUp();
        std::mt19937_64 random(seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        std::vector<std::string> words;
        for (int i = 0; i < 3000; ++i) {
            std::string w(1, "tTsS"[pick(4)]);  // folded to two buckets
            for (std::size_t k = 2 + pick(6); k > 0; --k) w += kLetters[pick(8)];
            // Few frequencies, so ties are everywhere.
            auto frequency = static_cast<std::uint16_t>(1 + pick(6) * pick(3));
            // Words are kept in their spelling before folding, so a prefix cut from one can begin
            // with 'T' or 'S', and Predict has to fold it to find anything.
            if (dict.AddWord(w, frequency)) words.push_back(w);
            if (i % 10 == 0) dict.AddPhrase(w + " " + kLetters[pick(8)], frequency);
        }
        DictionaryImage image = Image(seed % 2 == 0);
        const std::vector<ListedEntry> listedWords = ListEntries(image, false);
        const std::vector<ListedEntry> listedPhrases = ListEntries(image, true);
        // Index 20 is record 21, bucket 19, the words in 't'. Words in 's' are held to the same
        // node count, as both letters are drawn equally often; phrases live in another bucket and
        // are left out of the limit below.
        std::size_t bucketNodes = (image.records[20].size() - 4) / 10;
        for (int trial = 0; trial < 60; ++trial) {
            const std::string& from = words[pick(words.size())];
            std::string prefix = from.substr(0, 1 + pick(4));
            std::size_t count = 1 + pick(12);
            bool phrases = trial % 4 == 0;
            SCOPED_TRACE(prefix);
            std::size_t visited = 0;
            auto got = Predict(image, prefix, count, phrases, &visited);
            EXPECT_EQ(got, BruteForce(phrases ? listedPhrases : listedWords, prefix, count));
            if (!phrases) EXPECT_LT(visited, bucketNodes / 4) << "not a best-first walk";
        }
        // No word begins with 'q', so that bucket is empty. The 't' bucket is well filled, but 'z'
        // is not among the letters used, so the second prefix fails inside the tree.
        EXPECT_TRUE(Predict(image, "q", 5, false).empty());
        EXPECT_TRUE(Predict(image, "tzz", 5, false).empty());
    }
}

// An entry with the same frequency on both sides, such as "plum", belongs to no group. A changed
// entry carries the old frequency first and then the new one.
TEST(DiffEntries, GroupsInListOrder) {
    std::vector<ListedEntry> a{{"apple", 7}, {"pear", 3}, {"plum", 2}, {"zebra", 1}};
    std::vector<ListedEntry> b{{"apple", 9}, {"fig", 4}, {"plum", 2}, {"quince", 5}};
    EntryDifference d = DiffEntries(a, b);
    EXPECT_EQ(d.removed, (std::vector<ListedEntry>{{"pear", 3}, {"zebra", 1}}));
    EXPECT_EQ(d.added, (std::vector<ListedEntry>{{"fig", 4}, {"quince", 5}}));
    EXPECT_EQ(d.changed, (std::vector<EntryDifference::Changed>{{"apple", 7, 9}}));
    EXPECT_TRUE(DiffEntries(a, a).empty());
}

}  // namespace
}  // namespace lexicard
