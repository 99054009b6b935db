// A seeded random mix of additions, raises, removals and prunes; after every
// step each bucket must still be a well-formed tree holding exactly the
// expected entries, and the header must agree with the buckets.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "dictionary_fixture.h"

namespace lexicard {
namespace {

using Entries = std::map<std::string, std::uint16_t>;

// The fixture makes random words and reads the whole dictionary back into a map, which the test
// compares with its own record of what should be there. The parameter is the random seed.
class Invariants : public testing::DictionaryTest, public ::testing::WithParamInterface<int> {
  protected:
    std::string RandomWord(std::mt19937& random) {
        // A small alphabet, so that words share prefixes and extend each other.
        static const std::string first = "abcAB\xE9\x8A\xDF";
        static const std::string rest = "abcde'";
        std::string word(1, first[random() % first.size()]);
        // The loop runs until the word has length + 1 characters, so words are 2 to 7 long. There
        // is always something after the first character, which matters because a word bucket's
        // tree holds only that remainder.
        std::size_t length = 1 + random() % 6;
        while (word.size() <= length) word.push_back(rest[random() % rest.size()]);
        return word;
    }
    // Every bucket checked; the entries of all of them, words spelled whole.
    Entries CheckAll() {
        Entries all;
        std::uint32_t lengths = 0, words = 0;
        for (std::size_t b = 0; b < kBucketCount; ++b) {
            SCOPED_TRACE("bucket " + std::to_string(b));
            // Record 1 is the header, so bucket b is in record b + 2.
            testing::Bytes record = Record(static_cast<std::uint16_t>(b + 2));
            for (auto& [text, f] : testing::CheckBucket(record, b == kPhraseBucket)) {
                // The tag keeps phrases apart from words in the one map and lets the test name a
                // phrase by the same key.
                all[(b == kPhraseBucket ? "phrase:" : "") + text] = f;
            }
            lengths += static_cast<std::uint32_t>(record.size());
            // The header's entryCount covers words only, while its totalSize includes the phrase
            // bucket and the 24 bytes of the header record itself.
            if (b != kPhraseBucket) words += dict.bucket(b).EntryCount();
        }
        DictionaryHeader h = dict.ReadHeader();
        EXPECT_EQ(h.totalSize, 24 + lengths);
        EXPECT_EQ(h.entryCount, words);
        return all;
    }
};

TEST_P(Invariants, HoldAfterEveryStep) {
    std::mt19937 random(static_cast<std::uint32_t>(GetParam()));
    Entries expected;
    for (int step = 0; step < 600; ++step) {
        std::string word = RandomWord(random);
        // Words that differ only in the case of the first letter are one entry, so the expected
        // key folds that character, and only that one.
        std::string key(1, static_cast<char>(FoldChar(static_cast<std::uint8_t>(word[0]))));
        key += word.substr(1);
        // The frequency is at least 1, which leaves 0 free to mark an expected entry whose
        // frequency is not compared.
        auto f = static_cast<std::uint16_t>(1 + random() % 2000);
        std::string what;
        switch (random() % 6) {
            case 0:
            case 1:
                what = "add " + word;
                if (!dict.FindWord(word)) {
                    ASSERT_TRUE(dict.AddWord(word, f));
                    expected[key] = f;
                }
                break;
            case 2:
                what = "sight " + word;
                if (dict.FindWord(word)) {
                    ASSERT_TRUE(dict.BumpWord(word, 50));
                } else {
                    ASSERT_TRUE(dict.AddWordDefault(word));
                }
                expected[key] = 0;  // frequency checked by the tree invariants only
                break;
            case 3: {
                std::string phrase = word + " " + RandomWord(random);
                what = "phrase " + phrase;
                if (!dict.FindPhrase(phrase)) {
                    ASSERT_TRUE(dict.AddPhrase(phrase, f));
                    phrase[0] = static_cast<char>(FoldChar(static_cast<std::uint8_t>(phrase[0])));
                    expected["phrase:" + phrase] = f;
                }
                break;
            }
            case 4: {
                what = "remove " + word;
                auto bucket = BucketIndexOf(static_cast<std::uint8_t>(key[0]));
                if (dict.FindWord(word)) {
                    // The bucket stands for the first letter, so only the rest is passed. Removing
                    // directly from the bucket bypasses the dictionary, and the header still holds
                    // the old totals afterwards.
                    ASSERT_TRUE(dict.bucket(*bucket).Remove(word.substr(1)));
                    expected.erase(key);
                    // Keep the header in step, as pruning does.
                    DictionaryHeader h = dict.ReadHeader();
                    std::uint32_t size = 24;
                    for (std::size_t b = 0; b < kBucketCount; ++b) size += dict.bucket(b).Length();
                    std::uint8_t raw[8];
                    for (int i = 0; i < 4; ++i)
                        raw[i] = static_cast<std::uint8_t>((h.entryCount - 1) >> (8 * i));
                    for (int i = 0; i < 4; ++i)
                        raw[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
                    // Only the first 8 bytes are replaced: entryCount and then totalSize, each low
                    // byte first, so 300 is written as 2C 01 00 00.
                    ASSERT_EQ(store.WriteRecord(db, 1, raw, 0, 8), StoreOk);
                }
                break;
            }
            default: {
                what = "prune";
                // PruneOne does not say which entry it took. Comparing the contents before and
                // after finds it, and exactly one may be gone.
                Entries before = CheckAll();
                if (dict.PruneOne()) {
                    Entries after = CheckAll();
                    ASSERT_EQ(after.size() + 1, before.size());
                    for (auto& [text, freq] : before) {
                        if (!after.count(text)) expected.erase(text);
                    }
                }
                break;
            }
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
        Entries actual = CheckAll();
        std::set<std::string> actualKeys, expectedKeys;
        // The keys must be gathered before the next loop, because `actual[text]` there inserts a
        // missing entry with frequency 0 and would hide its absence from the comparison of the
        // sets.
        for (auto& [text, freq] : actual) actualKeys.insert(text);
        for (auto& [text, freq] : expected) {
            expectedKeys.insert(text);
            if (freq != 0) EXPECT_EQ(actual[text], freq) << text;
        }
        ASSERT_EQ(actualKeys, expectedKeys);
        // Failed expectations do not end the test by themselves. Leaving here reports the first
        // bad step without the failures that would follow from it.
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Invariants, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace lexicard
