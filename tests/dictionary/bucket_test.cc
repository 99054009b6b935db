// The character tree of one bucket, on the worked example of an 'a' bucket.
#include <gtest/gtest.h>

#include "dictionary_fixture.h"

namespace lexicard {
namespace {

using testing::DictionaryTest;

// Works directly on the bucket whose root is 'a', so the texts given to it lack their first
// letter: "pple" stands for "apple".
class BucketTree : public DictionaryTest {
  protected:
    // Bucket 0 lies in record 2, since record 1 is the header. This is why the tests read
    // Record(2).
    Bucket& a() { return dict.bucket(0); }
    // Offsets count from the start of the record, and 0 in child or next means there is none. The
    // failing offset is printed, as one test calls this many times.
    void ExpectNode(std::uint16_t at, char ch, std::uint16_t frequency, std::uint16_t maxBelow,
                    std::uint16_t child, std::uint16_t next) {
        TreeNode n = Node(0, at);
        EXPECT_EQ(n.ch, static_cast<std::uint8_t>(ch)) << at;
        EXPECT_EQ(n.frequency, frequency) << at;
        EXPECT_EQ(n.maxBelow, maxBelow) << at;
        EXPECT_EQ(n.child, child) << at;
        EXPECT_EQ(n.next, next) << at;
    }
};

TEST_F(BucketTree, WorkedExampleOfInsertFindWalkAndRemove) {
    // The record has a 4-byte head and then 10 bytes per node, the root at offset 4 included: five
    // nodes make 4 + 50 = 54. maxBelow is the highest frequency beneath a node without its own, so
    // the final 'e' has 7 and 0.
    ASSERT_TRUE(a().Insert("pple", 7));
    ExpectNode(4, 'a', 0, 7, 14, 0);
    ExpectNode(14, 'p', 0, 7, 24, 0);
    ExpectNode(24, 'p', 0, 7, 34, 0);
    ExpectNode(34, 'l', 0, 7, 44, 0);
    ExpectNode(44, 'e', 7, 0, 0, 0);
    EXPECT_EQ(a().Length(), 54);
    EXPECT_EQ(a().EntryCount(), 1);

    // Siblings are kept in character order. 'n' is appended at 54 but sorts before 'p', so the
    // root's child now points to 54 and 'n' links on to 14.
    ASSERT_TRUE(a().Insert("nt", 3));
    ExpectNode(4, 'a', 0, 7, 54, 0);
    ExpectNode(54, 'n', 0, 3, 64, 14);
    ExpectNode(64, 't', 3, 0, 0, 0);
    EXPECT_EQ(a().Length(), 74);

    // The path "pp" exists already, so only the frequency at 24 changes: the length stays at 74
    // while the count rises to 3.
    ASSERT_TRUE(a().Insert("pp", 5));
    EXPECT_EQ(a().Length(), 74);
    ExpectNode(24, 'p', 5, 7, 34, 0);
    EXPECT_EQ(a().EntryCount(), 3);

    // Contains gives the offset of the entry's last node, or 0 if the text is missing or only the
    // beginning of a longer entry. FindNode accepts any path, and the empty text leads to the
    // root.
    EXPECT_EQ(a().Contains("pp"), 24);
    EXPECT_EQ(a().Contains("p"), 0);
    EXPECT_EQ(a().Contains("pl"), 0);
    EXPECT_EQ(a().Contains("ppl"), 0);
    EXPECT_EQ(a().FindNode("p"), 14);
    EXPECT_EQ(a().FindNode(""), 4);
    using Entries = std::vector<std::pair<std::string, std::uint16_t>>;
    EXPECT_EQ(Walked(0), (Entries{{"ant", 3}, {"app", 5}, {"apple", 7}}));

    // Only 'l' and 'e' go, because "pp" is an entry of its own. The 20 bytes close up: 'n' moves
    // from 54 to 34 and 't' from 64 to 44, the links follow, and maxBelow falls from 7 to 5 up to
    // the root.
    ASSERT_TRUE(a().Remove("pple"));
    ExpectNode(4, 'a', 0, 5, 34, 0);
    ExpectNode(14, 'p', 0, 5, 24, 0);
    ExpectNode(24, 'p', 5, 0, 0, 0);
    ExpectNode(34, 'n', 0, 3, 44, 14);
    ExpectNode(44, 't', 3, 0, 0, 0);
    EXPECT_EQ(a().Length(), 54);
    EXPECT_EQ(a().EntryCount(), 2);
    testing::CheckBucket(Record(2), false);
}

// One word inserted twice counts as two, so EntryCount is not the number of distinct entries.
TEST_F(BucketTree, ReinsertingReplacesTheFrequencyAndStillCounts) {
    ASSERT_TRUE(a().Insert("nt", 3));
    ASSERT_TRUE(a().Insert("nt", 9));
    EXPECT_EQ(Node(0, 24).frequency, 9);
    EXPECT_EQ(a().EntryCount(), 2);
    EXPECT_EQ(a().MaxFrequency(), 9);
}

TEST_F(BucketTree, DefaultFrequencyFollowsTheBucketMaximum) {
    struct Case {
        std::uint16_t maximum;
        std::uint16_t expected;
    };
    // The default is the bucket's maximum divided by 32, rounded down but at least 1: 63 gives 1,
    // 64 gives 2 and 32767 gives 1023.
    for (Case c : {Case{0, 1}, Case{63, 1}, Case{64, 2}, Case{32767, 1023}}) {
        // Sets up the store again, so each case begins with an empty bucket and its own maximum.
        SetUp();
        if (c.maximum) ASSERT_TRUE(a().Insert("top", c.maximum));
        ASSERT_TRUE(a().InsertDefault("new"));
        EXPECT_EQ(Node(0, static_cast<std::uint16_t>(a().Contains("new"))).frequency, c.expected)
            << c.maximum;
    }
}

TEST_F(BucketTree, BumpStepsByAFractionOfTheMaximumAndCapsAboveIt) {
    struct Case {
        std::uint16_t top, entry, expected;
    };
    // With a maximum of 3200 the step is 100, so 100 becomes 200, but 3190 stops at 3201, one
    // above the maximum. With a maximum of 7 the step is still 1.
    for (Case c : {Case{7, 5, 6}, Case{7, 7, 8}, Case{3200, 3190, 3201}, Case{3200, 100, 200}}) {
        SetUp();
        ASSERT_TRUE(a().Insert("top", c.top));
        if (c.entry != c.top) ASSERT_TRUE(a().Insert("entry", c.entry));
        std::string key = c.entry == c.top ? "top" : "entry";
        ASSERT_TRUE(a().Bump(key, 50));
        EXPECT_EQ(Node(0, a().Contains(key)).frequency, c.expected) << c.top << " " << c.entry;
        testing::CheckBucket(Record(2), false);
    }
}

// The bump reaches 32768, one too many, and every frequency is divided by 8: 32768 becomes 4096
// and 800 becomes 100. 7 would become 0 but is held at 1, so the entry stays visible to Walk.
TEST_F(BucketTree, BumpPastTheLimitRescalesTheWholeBucket) {
    ASSERT_TRUE(a().Insert("top", 32767));
    ASSERT_TRUE(a().Insert("mid", 800));
    ASSERT_TRUE(a().Insert("low", 7));
    ASSERT_TRUE(a().Bump("top", 50));  // 32768
    EXPECT_EQ(Node(0, a().Contains("top")).frequency, 4096);
    EXPECT_EQ(Node(0, a().Contains("mid")).frequency, 100);
    EXPECT_EQ(Node(0, a().Contains("low")).frequency, 1);
    EXPECT_EQ(a().MaxFrequency(), 4096);
    testing::CheckBucket(Record(2), false);
}

TEST_F(BucketTree, ZeroFrequencyEntriesAreLeavesOnlyAndNeverWalked) {
    ASSERT_TRUE(a().Insert("nt", 0));
    EXPECT_EQ(a().Contains("nt"), 24);
    EXPECT_TRUE(Walked(0).empty());
    ASSERT_TRUE(a().Insert("nts", 4));  // 't' gains a child
    EXPECT_EQ(a().Contains("nt"), 0);
    ASSERT_TRUE(a().Insert("ntz", 0));
    ASSERT_TRUE(a().Insert("nta", 2));  // 'z' keeps no next sibling: still an entry end
    EXPECT_NE(a().Contains("ntz"), 0);
}

TEST_F(BucketTree, AFullRecordRefusesEveryInsertion) {
    // Each text repeats a different character 98 times, so no nodes are shared and every insertion
    // adds 980 bytes.
    for (int c = 1; a().Length() < kMaxBucketLength; ++c) {
        ASSERT_TRUE(a().Insert(std::string(98, static_cast<char>(c)), 1));
    }
    const auto before = Record(2);
    // This text was the first one inserted and needs no new node, yet a full record refuses even
    // the change of its frequency.
    EXPECT_FALSE(a().Insert(std::string(98, '\x01'), 5));
    EXPECT_FALSE(a().Insert("new", 5));
    EXPECT_EQ(Record(2), before);
}

TEST_F(BucketTree, LeastFrequentRemovableEntryGoesFirst) {
    ASSERT_TRUE(a().Insert("pple", 7));
    ASSERT_TRUE(a().Insert("nt", 3));
    ASSERT_TRUE(a().Insert("pp", 5));
    ASSERT_TRUE(a().RemoveLeastFrequent());
    using Entries = std::vector<std::pair<std::string, std::uint16_t>>;
    EXPECT_EQ(Walked(0), (Entries{{"app", 5}, {"apple", 7}}));
    EXPECT_EQ(a().EntryCount(), 2);
    EXPECT_EQ(a().Length(), 54);

    // 'app' (5) ends in a node with a child, so it is never the candidate.
    ASSERT_TRUE(a().RemoveLeastFrequent());
    EXPECT_EQ(Walked(0), (Entries{{"app", 5}}));
}

TEST_F(BucketTree, EqualFrequenciesGoInRecordOrder) {
    ASSERT_TRUE(a().Insert("xa", 2));  // nodes 14 'x', 24 'a'
    ASSERT_TRUE(a().Insert("ba", 2));  // nodes 34 'b', 44 'a': a candidate too, but later
    ASSERT_TRUE(a().Insert("y", 1));   // 'x' gains a next sibling; 'y' at 54 is rarer
    using Entries = std::vector<std::pair<std::string, std::uint16_t>>;
    // Takes "ay" with frequency 1. The next call has to choose between two entries of frequency 2
    // and takes "axa", which lies earlier in the record although Walk lists it later.
    ASSERT_TRUE(a().RemoveLeastFrequent());
    EXPECT_EQ(Walked(0), (Entries{{"aba", 2}, {"axa", 2}}));
    ASSERT_TRUE(a().RemoveLeastFrequent());
    EXPECT_EQ(Walked(0), (Entries{{"aba", 2}}));
    ASSERT_TRUE(a().RemoveLeastFrequent());
    EXPECT_TRUE(Walked(0).empty());
    EXPECT_EQ(a().Length(), 14);
    // An empty bucket also returns true, so the result does not tell whether something was
    // removed; the length does.
    ASSERT_TRUE(a().RemoveLeastFrequent());  // nothing left to remove
    EXPECT_EQ(a().Length(), 14);
}

}  // namespace
}  // namespace lexicard
