// A .pdb from elsewhere can put anything into the dictionary's records.
// Whatever they hold, no operation may read or write outside a record or
// loop forever (the sanitizer build catches a stray access).
#include <gtest/gtest.h>

#include <random>

#include "dictionary/inspect.h"
#include "dictionary/native_bucket.h"
#include "dictionary/tree_check.h"
#include "dictionary_fixture.h"

namespace lexicard {
namespace {

class DamagedRecords : public testing::DictionaryTest {};

// The tree in memory edits a bucket exactly when the check finds nothing
// wrong with its shape: whatever the damage, the two never disagree.
TEST_F(DamagedRecords, ABucketIsEditedExactlyWhenItsShapeChecksClean) {
    std::mt19937 random(11);
    int loaded = 0;
    int refused = 0;
    int reportedYetLoaded = 0;
    for (int round = 0; round < 80; ++round) {
        SetUp();
        for (const char* w : {"apple", "ant", "apply", "bee", "been", "bed", "zoo"})
            dict.AddWord(w, static_cast<std::uint16_t>(1 + random() % 9));
        dict.AddWord("axe", 0);  // an entry of frequency 0, as a list can give
        for (std::uint16_t n = 2; n <= 64; ++n) {
            if (round > 0 && random() % 3 != 0) {
                std::uint16_t size = 0;
                std::uint8_t* bytes = nullptr;
                ASSERT_EQ(store.LockRecord(db, n, size, bytes), StoreOk);
                for (int hits = 1 + static_cast<int>(random() % 3); hits > 0 && size > 0; --hits)
                    bytes[random() % size] = static_cast<std::uint8_t>(random() % 60);
                store.UnlockRecord(db, n, true);
            }
            const testing::Bytes record = Record(n);
            bool stops = false;
            bool reported = false;
            CheckTree(TreeReader(record.data(), record.size()),
                      [&](std::uint32_t, const std::string&, bool stopsEditing) {
                          reported = true;
                          stops = stops || stopsEditing;
                      });
            NativeBucket tree;
            const bool load = tree.Load(store, db, n);
            ASSERT_EQ(load, !stops) << "round " << round << ", record " << n;
            (load ? loaded : refused) += 1;
            if (load && reported) ++reportedYetLoaded;
        }
    }
    // Both ways were met, and a frequency-0 entry's count is reported yet
    // edited.
    EXPECT_GT(loaded, 100);
    EXPECT_GT(refused, 100);
    EXPECT_GT(reportedYetLoaded, 0);
}

TEST_F(DamagedRecords, StayContained) {
    std::mt19937 random(3);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        SetUp();
        for (const char* w : {"apple", "ant", "apply", "bee", "been", "zoo"}) dict.AddWord(w, 9);
        dict.AddPhrase("a phrase", 3);
        // Damage: random bytes in some records, odd sizes in others.
        for (std::uint16_t n = 1; n <= 64; ++n) {
            std::uint16_t size = 0;
            store.GetRecordSize(db, n, size);
            int kind = static_cast<int>(random() % 4);
            if (kind == 1) {
                size = static_cast<std::uint16_t>(random() % 120);
                ASSERT_EQ(store.ResizeRecord(db, n, size), StoreOk);
            }
            if (kind >= 1) {
                std::uint8_t* bytes = nullptr;
                ASSERT_EQ(store.LockRecord(db, n, size, bytes), StoreOk);
                for (int hits = static_cast<int>(random() % 12); hits > 0 && size > 0; --hits) {
                    std::uint8_t value = random() % 3 == 0
                                             ? static_cast<std::uint8_t>(random())
                                             : static_cast<std::uint8_t>(random() % 80);
                    bytes[random() % size] = value;
                }
                store.UnlockRecord(db, n, true);
            }
        }
        if (round % 7 == 0) {
            // A huge bucket whose length field says otherwise.
            ASSERT_EQ(store.ResizeRecord(db, 3, 65534), StoreOk);
        }
        // The read-only looks report what they find and stay inside too.
        DictionaryImage image;
        image.bigEndian = round % 2 == 1;
        for (std::uint16_t n = 1; n <= 64; ++n) image.records.push_back(Record(n));
        for (const Problem& p : CheckDictionary(image)) {
            ASSERT_GE(p.bucket, -1);
            ASSERT_LT(p.bucket, 63);
            std::size_t record = p.bucket < 0 ? 0 : static_cast<std::size_t>(p.bucket) + 1;
            EXPECT_LT(p.offset, std::max<std::size_t>(image.records[record].size(), 24));
        }
        Summarize(image);
        for (bool phrases : {false, true}) {
            for (const ListedEntry& e : ListEntries(image, phrases))
                ASSERT_LE(e.text.size(), kMaxEntryText);
            for (const char* prefix : {"a", "ap", "b", "z"})
                EXPECT_LE(Predict(image, prefix, 5, phrases).size(), 5u);
        }
        for (const char* w : {"apple", "ant", "bee", "zoo", "new", "Apple"}) {
            if (dict.FindWord(w)) {
                dict.BumpWord(w, 50);
            } else {
                dict.AddWordDefault(w);
            }
            dict.AddWord(std::string(w) + "s", 4);
        }
        dict.FindPhrase("a phrase");
        dict.AddPhrase("another one", 2);
        for (std::size_t b = 0; b < kBucketCount; ++b) {
            dict.bucket(b).Walk(b != kPhraseBucket, [](std::string_view, std::uint16_t) {});
            dict.bucket(b).Remove("pple");
            dict.bucket(b).RemoveLeastFrequent();
        }
        for (int i = 0; i < 20 && dict.PruneOne(); ++i) {
        }
        dict.SwapByteOrder();
        dict.SwapByteOrder();
    }
}

}  // namespace
}  // namespace lexicard
