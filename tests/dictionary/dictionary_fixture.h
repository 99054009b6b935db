// A dictionary attached to an in-memory tempdb, as every job has it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dictionary/bucket_layout.h"
#include "dictionary/dictionary.h"
#include "dictionary/inspect.h"
#include "dictionary/tree_check.h"
#include "engine/record_store.h"

namespace lexicard::testing {

using Bytes = std::vector<std::uint8_t>;

class DictionaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store.Initialize();
        CreateParams params{200, 0, 0};
        std::uint16_t count = 0;
        ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &params), StoreOk);
        ASSERT_EQ(store.OpenDatabase(DeviceMemory, "tempdb", count, db), StoreOk);
        dict.Clear();
        ASSERT_TRUE(dict.Attach(db, kDefaultFrequencyShift));
    }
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
    Dictionary dict{store};
};

// Checks every promise of a bucket record, as `check` does, and that the
// root holds no entry; returns its entries (every entry end, a frequency-0
// leaf included) with their frequencies.
inline std::map<std::string, std::uint16_t> CheckBucket(const Bytes& record, bool phrases) {
    const TreeReader v(record.data(), record.size());
    bool clean = true;
    CheckTree(v, [&clean](std::uint32_t offset, const std::string& text, bool) {
        clean = false;
        ADD_FAILURE() << "offset " << offset << ": " << text;
    });
    EXPECT_EQ(v.frequency(kRootOffset), 0);
    std::map<std::string, std::uint16_t> entries;
    if (!clean) return entries;
    std::function<void(std::uint16_t, const std::string&)> chain = [&](std::uint16_t node,
                                                                       const std::string& prefix) {
        for (std::uint16_t n = node; n != 0; n = v.Next(n)) {
            const std::string text = prefix + static_cast<char>(v.ch(n));
            if (v.IsEntryEnd(n)) entries[text] = v.frequency(n);
            if (v.Child(n) != 0) chain(v.Child(n), text);
        }
    };
    chain(v.Child(kRootOffset),
          phrases ? "" : std::string(1, static_cast<char>(v.ch(kRootOffset))));
    return entries;
}

}  // namespace lexicard::testing
