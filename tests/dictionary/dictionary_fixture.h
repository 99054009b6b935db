// A dictionary attached to an in-memory tempdb, as every job has it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dictionary/bucket_layout.h"
#include "dictionary/dictionary.h"
#include "dictionary/inspect.h"
#include "engine/record_store.h"

namespace lexicard::testing {

using Bytes = std::vector<std::uint8_t>;

class DictionaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        theStore = &store;
        store.Initialize();
        CreateParams params{200, 0, 0};
        std::uint16_t count = 0;
        ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &params), StoreOk);
        ASSERT_EQ(store.OpenDatabase(DeviceMemory, "tempdb", count, db), StoreOk);
        dict.Clear();
        ASSERT_TRUE(dict.Attach(db, kDefaultFrequencyShift));
        RestartPruneDraws();
    }
    void TearDown() override { theStore = nullptr; }

    Bytes Record(std::uint16_t number) {
        std::uint16_t size = 0;
        EXPECT_EQ(store.GetRecordSize(db, number, size), StoreOk);
        Bytes out(size);
        if (size > 0) {
            EXPECT_EQ(store.ReadRecord(db, number, out.data(), 0, size), StoreOk);
        }
        return out;
    }
    // The 64 records as a .wde holds them (working order), or as a .pdb does.
    DictionaryImage Image(bool bigEndian = false) {
        if (bigEndian) dict.SwapByteOrder();
        DictionaryImage image;
        image.bigEndian = bigEndian;
        for (std::uint16_t n = 1; n <= 64; ++n) image.records.push_back(Record(n));
        if (bigEndian) dict.SwapByteOrder();
        return image;
    }
    // A node of bucket `index` as it lies in the record.
    TreeNode Node(std::size_t index, std::uint16_t offset) {
        Bytes b = Record(static_cast<std::uint16_t>(index + 2));
        BucketView v(b.data(), static_cast<std::uint16_t>(b.size()));
        return TreeNode{v.ch(offset),  0, v.frequency(offset), v.maxBelow(offset), v.child(offset),
                        v.next(offset)};
    }
    std::vector<std::pair<std::string, std::uint16_t>> Walked(std::size_t index) {
        std::vector<std::pair<std::string, std::uint16_t>> out;
        dict.bucket(index).Walk(index != kPhraseBucket,
                                [&](std::string_view text, std::uint16_t f) {
                                    out.emplace_back(std::string(text), f);
                                });
        return out;
    }

    // Every word of the 62 word buckets, bucket by bucket.
    std::vector<std::pair<std::string, std::uint16_t>> AllWords() {
        std::vector<std::pair<std::string, std::uint16_t>> all;
        for (std::size_t b = 0; b < kBucketCount; ++b) {
            if (b == kPhraseBucket) continue;
            for (auto& entry : Walked(b)) all.push_back(entry);
        }
        return all;
    }

    RecordStore store;
    std::uint16_t db = 0;
    Dictionary dict;
};

// Checks every structural promise of a bucket record; returns its entries.
inline std::map<std::string, std::uint16_t> CheckBucket(const Bytes& record, bool phrases) {
    std::map<std::string, std::uint16_t> entries;
    BucketView v(const_cast<std::uint8_t*>(record.data()),
                 static_cast<std::uint16_t>(record.size()));
    EXPECT_EQ(v.length(), record.size());
    EXPECT_EQ((record.size() - kRootOffset) % kNodeSize, 0u);
    EXPECT_EQ(v.frequency(kRootOffset), 0);
    EXPECT_EQ(v.next(kRootOffset), 0);
    std::vector<int> seen(v.nodeCount(), 0);
    seen[0] = 1;  // the root
    std::uint32_t counted = 0;
    // Returns the largest frequency at or below the chain starting at `node`.
    std::function<std::uint16_t(std::uint16_t, std::string)> chain = [&](std::uint16_t node,
                                                                         std::string prefix) {
        std::uint16_t best = 0;
        int previous = -1;
        for (std::uint16_t n = node; n != 0; n = v.Next(n)) {
            EXPECT_EQ(seen[BucketView::IndexOf(n)]++, 0) << "node " << n << " reached twice";
            if (seen[BucketView::IndexOf(n)] > 1) return best;
            EXPECT_LT(previous, int{v.ch(n)}) << "siblings out of order at " << n;
            previous = v.ch(n);
            std::string text = prefix + static_cast<char>(v.ch(n));
            std::uint16_t below = v.Child(n) ? chain(v.Child(n), text) : 0;
            EXPECT_EQ(v.maxBelow(n), below) << "maxBelow of '" << text << "'";
            if (v.Child(n)) {
                EXPECT_LT(n, v.Child(n)) << "child before its parent";
            }
            if (v.frequency(n) != 0 || (v.child(n) == 0 && v.next(n) == 0)) {
                ++counted;
                entries[text] = v.frequency(n);
            }
            best = std::max({best, v.frequency(n), below});
        }
        return best;
    };
    std::string root = phrases ? "" : std::string(1, static_cast<char>(v.ch(kRootOffset)));
    std::uint16_t top = v.Child(kRootOffset) ? chain(v.Child(kRootOffset), root) : 0;
    EXPECT_EQ(v.maxBelow(kRootOffset), top) << "bucket maximum";
    EXPECT_EQ(v.entryCount(), counted);
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], 1) << "node " << i << " unreachable";
    return entries;
}

}  // namespace lexicard::testing
