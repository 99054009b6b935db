// The dictionary's layout, header upkeep, word and phrase operations,
// pruning and byte-order conversion.
#include <gtest/gtest.h>

#include <random>

#include "dictionary_fixture.h"

namespace lexicard {
namespace {

using testing::Bytes;
using testing::DictionaryTest;

// Reads a little-endian value. The top byte is widened to unsigned before its shift, because 128
// or more shifted by 24 would overflow a signed int.
std::uint32_t HeaderField32(const Bytes& h, std::size_t at) {
    return static_cast<std::uint32_t>(h[at] | h[at + 1] << 8 | h[at + 2] << 16) |
           static_cast<std::uint32_t>(h[at + 3]) << 24;
}

TEST_F(DictionaryTest, AttachCreatesTheHeaderAndSixtyThreeEmptyBuckets) {
    // Opening the database a second time is only a way to get its record count: one header and 63
    // buckets.
    std::uint16_t count = 0, other = 0;
    ASSERT_EQ(store.OpenDatabase(DeviceMemory, "tempdb", count, other), StoreOk);
    EXPECT_EQ(count, 64);
    Bytes header = Record(1);
    ASSERT_EQ(header.size(), 24u);
    EXPECT_EQ(HeaderField32(header, 0), 0u);
    // The header's 24 bytes and 63 empty buckets of 14 bytes each: 24 + 882 = 906.
    EXPECT_EQ(HeaderField32(header, 4), 906u);
    EXPECT_EQ(dict.TotalSize(), 906u);
    struct Case {
        std::uint16_t record;
        std::uint8_t key;
    };
    // Record numbers are bucket numbers plus 2. The cases sit at the edges of the key ranges: 'a',
    // the phrase bucket's 123, 223 to 255, and the last three keys, which run downwards.
    for (Case c : {Case{2, 97}, Case{28, 123}, Case{29, 223}, Case{61, 255}, Case{62, 158},
                   Case{63, 156}, Case{64, 154}}) {
        Bytes bucket = Record(c.record);
        // An empty bucket is its length, 14, with the low byte first, and a root node that holds
        // nothing but the key character at offset 4.
        Bytes expected(14, 0);
        expected[0] = 14;
        expected[4] = c.key;
        EXPECT_EQ(bucket, expected) << c.record;
    }
}

TEST_F(DictionaryTest, AttachingAgainChangesNothing) {
    ASSERT_TRUE(dict.AddWord("cat", 7));
    std::vector<Bytes> before;
    for (std::uint16_t n = 1; n <= 64; ++n) before.push_back(Record(n));
    Dictionary again(store);
    again.Clear();
    // The database already has its records, so this attach must take them as they are instead of
    // laying out empty ones.
    ASSERT_TRUE(again.Attach(db, 5));
    for (std::uint16_t n = 1; n <= 64; ++n) EXPECT_EQ(Record(n), before[n - 1u]) << n;
}

TEST(FirstCharacters, FoldAndBucket) {
    struct Case {
        std::uint8_t in, folded;
        int bucket;
    };
    // Letters a to z take buckets 0 to 25, and codes 223 to 255 take the code minus 196, so 224
    // goes to 28. 223 folds to itself, while 192 to 222 move up by 32 like the cases 215 to 247
    // and 222 to 254. A bucket of -1 means that no word may start with the character.
    for (Case c : {Case{'A', 'a', 0}, Case{'z', 'z', 25}, Case{138, 154, 62}, Case{140, 156, 61},
                   Case{142, 158, 60}, Case{159, 255, 59}, Case{192, 224, 28}, Case{215, 247, 51},
                   Case{223, 223, 27}, Case{222, 254, 58}, Case{'5', '5', -1}, Case{'\'', '\'', -1},
                   Case{'{', '{', -1}, Case{128, 128, -1}, Case{191, 191, -1}, Case{160, 160, -1},
                   Case{154, 154, 62}}) {
        EXPECT_EQ(FoldChar(c.in), c.folded) << int{c.in};
        auto bucket = BucketIndexOf(FoldChar(c.in));
        EXPECT_EQ(bucket ? static_cast<int>(*bucket) : -1, c.bucket) << int{c.in};
    }
    EXPECT_FALSE(BucketIndexOf(123).has_value());  // the phrase bucket is never a word's
}

TEST_F(DictionaryTest, WordsGoToTheBucketOfTheirFoldedFirstCharacter) {
    ASSERT_TRUE(dict.AddWord("cat", 7));
    EXPECT_EQ(dict.ReadHeader().entryCount, 1u);
    // The first letter is the bucket's root, so "cat" adds only the nodes for "at": 906 + 20 =
    // 926.
    EXPECT_EQ(dict.TotalSize(), 926u);
    EXPECT_EQ(Record(4).size(), 34u);  // bucket 'c' holds "at"
    // Only the first character is folded; the rest must match exactly.
    EXPECT_TRUE(dict.FindWord("Cat"));
    EXPECT_FALSE(dict.FindWord("cAT"));

    // The literal is split because a hex escape takes in every hex digit that follows, and the 'c'
    // of "clair" is one.
    ASSERT_TRUE(
        dict.AddWord("\xC9"
                     "clair",
                     3));  // É folds to é, bucket 37
    using Entries = std::vector<std::pair<std::string, std::uint16_t>>;
    EXPECT_EQ(Walked(37), (Entries{{"\xE9"
                                    "clair",
                                    3}}));

    // Refused are a digit, an apostrophe, a lone letter, which would leave nothing to store below
    // the root, the empty word, the phrase bucket's own key '{', and a code that has no bucket.
    // The count checked below must not move.
    for (const char* refused : {"1st", "'tis", "a", "", "{x",
                                "\x80"
                                "bc"}) {
        EXPECT_FALSE(dict.AddWord(refused, 5)) << refused;
        EXPECT_FALSE(dict.FindWord(refused)) << refused;
    }
    EXPECT_EQ(dict.ReadHeader().entryCount, 2u);
}

TEST_F(DictionaryTest, PhrasesLiveInTheirOwnBucketAndDoNotCount) {
    ASSERT_TRUE(dict.AddPhrase("How are you", 4));
    EXPECT_EQ(dict.ReadHeader().entryCount, 0u);
    // Unlike a word, a phrase stores its first character in a node as well: "how are you" has 11
    // characters and takes 110 bytes.
    EXPECT_EQ(dict.TotalSize(), 906u + 110u);
    EXPECT_TRUE(dict.FindPhrase("how are you"));
    EXPECT_TRUE(dict.FindPhrase("How are you"));
    EXPECT_FALSE(dict.FindPhrase("how are You"));
    using Entries = std::vector<std::pair<std::string, std::uint16_t>>;
    EXPECT_EQ(Walked(kPhraseBucket), (Entries{{"how are you", 4}}));

    // A phrase may have 2 to 99 characters. Both sides of the upper limit are tried, and then a
    // single character.
    EXPECT_TRUE(dict.AddPhrase(std::string(99, 'p'), 1));
    EXPECT_FALSE(dict.AddPhrase(std::string(100, 'q'), 1));
    EXPECT_FALSE(dict.FindPhrase(std::string(100, 'q')));
    EXPECT_FALSE(dict.AddPhrase("x", 1));
}

TEST_F(DictionaryTest, ScannerSequenceRaisesTheWordAndTheHeaderMaximum) {
    ASSERT_TRUE(dict.AddWordDefault("the"));
    ASSERT_EQ(Walked(19).at(0).second, 1);
    // Adding a word with the default frequency leaves the header's maximum alone; the bump below
    // is what raises it.
    EXPECT_EQ(dict.ReadHeader().maxFrequency, 0);
    ASSERT_TRUE(dict.BumpWord("the", 30));
    EXPECT_EQ(Walked(19).at(0).second, 2);
    EXPECT_EQ(dict.ReadHeader().maxFrequency, 2);
    // The maximum is now 2, still too small for a default above 1. "them" is listed second because
    // it continues the path of "the".
    ASSERT_TRUE(dict.AddWordDefault("them"));
    EXPECT_EQ(Walked(19).at(1), (std::pair<std::string, std::uint16_t>{"them", 1}));
}

TEST_F(DictionaryTest, RescalingTheTopBucketRecomputesTheHeaderMaximum) {
    ASSERT_TRUE(dict.AddWord("top", 32767));
    ASSERT_TRUE(dict.AddWord("next", 6000));
    // Puts the header in step with the word just added, so that the bump starts from a true
    // maximum.
    dict.SetMaxFrequency(32767);
    ASSERT_TRUE(dict.BumpWord("top", 30));  // 32768: bucket 't' is divided by 8
    // Rescaling leaves "top" at 4096, below "next" in another bucket. The new maximum therefore
    // has to be looked up across the buckets and cannot be taken from the one just rescaled.
    EXPECT_EQ(dict.ReadHeader().maxFrequency, 6000);
    ASSERT_TRUE(dict.BumpWord("next", 30));
    EXPECT_EQ(dict.ReadHeader().maxFrequency, 6001);  // the step is capped at the top + 1
}

// Pruning picks buckets with these numbers, so the sequence decides which words are lost. The
// pruning tests also use it as a counter: if Next() gives 41 no draw was made, and 6334 means two
// were.
TEST(PruneDraws, FollowTheFixedSequence) {
    PruneDraws generator;
    std::vector<std::uint16_t> draws;
    for (int i = 0; i < 10; ++i) draws.push_back(generator.Next());
    EXPECT_EQ(draws, (std::vector<std::uint16_t>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358,
                                                 26962, 24464}));
}

class Pruning : public DictionaryTest {
  protected:
    // `nodes` single-node words spread over buckets from `first` on.
    void AddWords(int nodes, std::size_t first = 0) {
        // Every word has two letters and so costs one node, 10 bytes, with 26 words filling a
        // bucket to 274. Frequencies rise with i, which makes the first word of each bucket its
        // rarest.
        for (int i = 0; i < nodes; ++i) {
            std::size_t bucket = first + static_cast<std::size_t>(i) / 26;
            if (bucket == kPhraseBucket) ++bucket;
            std::string word{static_cast<char>(BucketKeyChar(bucket)),
                             static_cast<char>('a' + i % 26)};
            ASSERT_TRUE(dict.AddWord(word, static_cast<std::uint16_t>(100 + i))) << word;
        }
    }
    // The phrase bucket is left out but the header's 24 bytes are included. This is the figure the
    // tests hold against 4096.
    std::uint32_t WordPart() { return dict.TotalSize() - dict.bucket(kPhraseBucket).Length(); }
};

TEST_F(Pruning, SmallWordPartsLosePhrasesInstead) {
    ASSERT_TRUE(dict.AddPhrase("ab", 1));
    AddWords(320);
    // 24 for the header, 62 empty word buckets of 14 and 320 nodes of 10 give 4092, just under
    // 4096, so the phrases have to shrink.
    ASSERT_EQ(WordPart(), 4092u);
    std::uint16_t phrases = dict.bucket(kPhraseBucket).Length();
    ASSERT_TRUE(dict.PruneOne());
    EXPECT_LT(dict.bucket(kPhraseBucket).Length(), phrases);
    EXPECT_EQ(WordPart(), 4092u);
    EXPECT_EQ(dict.pruneDraws().Next(), 41) << "no draw was needed";
    // An empty phrase bucket gives nothing more.
    EXPECT_FALSE(dict.PruneOne());
}

TEST_F(Pruning, LargeWordPartsDrawAmongLongerBuckets) {
    ASSERT_TRUE(dict.AddPhrase("ab", 1));
    // One word more than in the test before lifts the word part over 4096 and switches pruning to
    // the word buckets.
    AddWords(321);  // 4102 bytes; buckets 0-11 full, 12 holds one word
    ASSERT_EQ(WordPart(), 4102u);
    // Average 66: buckets 0 to 11 (274 bytes) are longer. The draws give
    // buckets 41, 8: bucket 8 ('i') is taken.
    std::uint16_t before = dict.bucket(8).Length();
    std::uint32_t entries = dict.ReadHeader().entryCount;
    // The first draw, 41, names an empty bucket of 14 bytes, which is below the average, so a
    // second is made: 18467 modulo 63 is 8.
    ASSERT_TRUE(dict.PruneOne());
    EXPECT_EQ(dict.bucket(8).Length(), before - 10);
    EXPECT_EQ(dict.ReadHeader().entryCount, entries - 1);
    EXPECT_EQ(WordPart(), 4092u);
    EXPECT_EQ(dict.pruneDraws().Next(), 6334) << "exactly two draws";
}

TEST_F(Pruning, BucketFortyOneGoesFirstWhenItIsLong) {
    // The word part is 892 + 3380 = 4272 bytes. Bucket 41 is as long as the other filled ones, so
    // the first draw, 41, is accepted at once.
    AddWords(26 * 13, 41 - 12);  // buckets 29 to 41 full
    ASSERT_GE(WordPart(), 4096u);
    std::uint16_t before = dict.bucket(41).Length();
    ASSERT_TRUE(dict.PruneOne());
    EXPECT_EQ(dict.bucket(41).Length(), before - 10);
}

TEST_F(Pruning, EvenBucketsEndTheDrawWithTheLongestLowestOne) {
    // Every word bucket holds the same: none is above the average.
    for (std::size_t b = 0; b < kBucketCount; ++b) {
        if (b == kPhraseBucket) continue;
        for (char c : std::string("abcdef")) {
            std::string word{static_cast<char>(BucketKeyChar(b)), c};
            ASSERT_TRUE(dict.AddWord(word, 5));
        }
    }
    ASSERT_GE(WordPart(), 4096u);
    // Each word bucket is 74 bytes long and the average is 4612 / 62, a little over 74, so no
    // bucket exceeds it and drawing could not succeed. The longest bucket is taken, and among
    // equals the one with the lowest number.
    ASSERT_TRUE(dict.PruneOne());
    EXPECT_EQ(dict.bucket(0).Length(), 64);
    EXPECT_EQ(dict.bucket(1).Length(), 74);
    EXPECT_EQ(dict.pruneDraws().Next(), 41) << "no draw was made";
}

TEST_F(DictionaryTest, SwapByteOrderOfAnEmptyDictionary) {
    dict.SwapByteOrder();
    Bytes header = Record(1);
    // 906 is 0x038A, now with its high byte first.
    EXPECT_EQ(Bytes(header.begin(), header.begin() + 12),
              (Bytes{0, 0, 0, 0, 0, 0, 0x03, 0x8A, 0, 0, 0, 0}));
    Bytes bucket = Record(2);
    Bytes expected(14, 0);
    // The length 14 moves to the second byte, while the key at offset 4 is a single byte and
    // stays.
    expected[1] = 14;
    expected[4] = 'a';
    EXPECT_EQ(bucket, expected);
}

TEST_F(DictionaryTest, SwapByteOrderTwiceRestoresAnyBytes) {
    std::mt19937 random(11);
    // Records of every awkward size, including ones too short for their fields.
    for (std::uint16_t n = 1; n <= 64; ++n) {
        // Record 1 gets 7 bytes, too few for a second header field, and the others get sizes that
        // mostly end inside a node.
        auto size = static_cast<std::uint16_t>(n == 1 ? 7 : (n * 37) % 90);
        ASSERT_EQ(store.ResizeRecord(db, n, size), StoreOk);
        Bytes data(size);
        for (auto& b : data) b = static_cast<std::uint8_t>(random());
        if (size) ASSERT_EQ(store.WriteRecord(db, n, data.data(), 0, size), StoreOk);
    }
    std::vector<Bytes> before;
    for (std::uint16_t n = 1; n <= 64; ++n) before.push_back(Record(n));
    dict.SwapByteOrder();
    // Head and root take 14 bytes, so the last 7 of the 21 are only part of a node and must not be
    // touched. Swapping some of them would be harmless to the round trip but would go by fields
    // that are not whole.
    Bytes once = Record(3);  // 21 bytes: the head and one whole node
    EXPECT_EQ(once[0], before[2][1]);
    EXPECT_EQ(once[4], before[2][4]) << "a node's character is not swapped";
    EXPECT_EQ(once[6], before[2][7]);
    EXPECT_EQ(Bytes(once.begin() + 14, once.end()), Bytes(before[2].begin() + 14, before[2].end()))
        << "a partial node is left alone";
    Bytes header = Record(1);  // 7 bytes: only entryCount is whole
    EXPECT_EQ(header[0], before[0][3]);
    EXPECT_EQ(Bytes(header.begin() + 4, header.end()),
              Bytes(before[0].begin() + 4, before[0].end()));
    // The second swap can restore everything only if both passes choose the same fields, even
    // though the first has changed the bytes, the length field among them.
    dict.SwapByteOrder();
    for (std::uint16_t n = 1; n <= 64; ++n) EXPECT_EQ(Record(n), before[n - 1u]) << n;
}

TEST_F(DictionaryTest, SwapConvertsTheRootLikeAnyNode) {
    ASSERT_TRUE(dict.bucket(0).Insert("pple", 7));  // 54 bytes, 5 nodes
    Bytes before = Record(2);
    dict.SwapByteOrder();
    Bytes after = Record(2);
    // The head consists of two 16-bit fields, at offsets 0 and 2.
    for (std::size_t at : {0u, 2u}) EXPECT_EQ(after[at], before[at + 1]);
    for (std::size_t node = 4; node < 54; node += 10) {
        EXPECT_EQ(after[node], before[node]);
        // The four 16-bit fields of a node start at its offset 2; the character at 0 was checked
        // above as unchanged.
        for (std::size_t field = 2; field < 10; field += 2) {
            EXPECT_EQ(after[node + field], before[node + field + 1]) << node << "+" << field;
        }
    }
}

}  // namespace
}  // namespace lexicard
