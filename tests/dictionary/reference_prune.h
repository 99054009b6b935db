// Pruning as first written: each removal scans the whole bucket record for
// its candidate and for the path back to the root, and goes through the
// record operations. Kept only to check the pruning in memory against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/bucket_layout.h"
#include "dictionary/dictionary.h"
#include "engine/record_store.h"

namespace lexicard::testing {

// The key of the entry that goes next, or nothing: the candidate with the
// smallest frequency, the first in record order among equals.
inline bool ReferenceLeastFrequentKey(const Bucket& bucket, std::string& key) {
    std::uint16_t size = 0;
    std::uint8_t* data = nullptr;
    if (bucket.store().LockRecord(bucket.db(), bucket.record(), size, data) != StoreOk)
        return false;
    struct Unlock {
        const Bucket& b;
        ~Unlock() { b.store().UnlockRecord(b.db(), b.record(), false); }
    } unlock{bucket};
    const BucketView v(data, size);
    if (!v.HasRoot()) return false;
    std::uint16_t candidate = 0;
    for (std::uint32_t n = kRootOffset + kNodeSize; n + kNodeSize <= v.size(); n += kNodeSize) {
        if (v.child(n) != 0 || v.next(n) != 0) continue;
        if (candidate == 0 || v.frequency(n) < v.frequency(candidate)) {
            candidate = static_cast<std::uint16_t>(n);
        }
    }
    if (candidate == 0) return false;
    // Who links to each node: its parent through `child`, or its preceding
    // sibling through `next`.
    std::vector<std::uint16_t> referrer(v.nodeCount(), 0);
    std::vector<bool> throughChild(v.nodeCount(), false);
    for (std::uint32_t n = kRootOffset; n + kNodeSize <= v.size(); n += kNodeSize) {
        if (std::uint16_t c = v.Child(n); c != 0 && referrer[BucketView::IndexOf(c)] == 0) {
            referrer[BucketView::IndexOf(c)] = static_cast<std::uint16_t>(n);
            throughChild[BucketView::IndexOf(c)] = true;
        }
        if (std::uint16_t s = v.Next(n); s != 0 && referrer[BucketView::IndexOf(s)] == 0) {
            referrer[BucketView::IndexOf(s)] = static_cast<std::uint16_t>(n);
        }
    }
    key.assign(1, static_cast<char>(v.ch(candidate)));
    std::uint16_t cur = candidate;
    for (std::uint32_t steps = 0; steps < v.nodeCount(); ++steps) {
        std::size_t index = BucketView::IndexOf(cur);
        std::uint16_t r = referrer[index];
        if (r == 0) return false;
        if (throughChild[index]) {
            if (r == kRootOffset) return true;
            key.insert(key.begin(), static_cast<char>(v.ch(r)));
        }
        cur = r;
    }
    return false;
}

// One step of pruning; `removed` receives the bucket and key taken.
inline bool ReferencePruneOne(Dictionary& dict, std::string* removed = nullptr) {
    const std::uint32_t wordPart = dict.TotalSize() - dict.bucket(kPhraseBucket).Length();
    std::size_t chosen = kPhraseBucket;
    if (wordPart >= 4096) {
        const std::uint32_t average = wordPart / (kBucketCount - 1);
        std::size_t longest = 0;
        bool anyAbove = false;
        for (std::size_t i = 0; i < kBucketCount; ++i) {
            if (i == kPhraseBucket) continue;
            std::uint16_t length = dict.bucket(i).Length();
            anyAbove = anyAbove || length > average;
            if (length > dict.bucket(longest).Length()) longest = i;
        }
        chosen = longest;
        while (anyAbove) {
            std::size_t draw = dict.pruneDraws().Next() % kBucketCount;
            if (draw == kPhraseBucket || dict.bucket(draw).Length() <= average) continue;
            chosen = draw;
            break;
        }
    }
    Bucket& b = dict.bucket(chosen);
    std::uint16_t oldLength = b.Length();
    std::uint16_t oldCount = b.EntryCount();
    std::string key;
    if (ReferenceLeastFrequentKey(b, key)) {
        b.Remove(key);
        if (removed != nullptr) *removed = std::to_string(chosen) + ":" + key;
    }
    std::uint16_t newLength = b.Length();
    DictionaryHeader h = dict.ReadHeader();
    std::uint32_t entries = h.entryCount;
    if (chosen != kPhraseBucket) {
        entries += static_cast<std::uint32_t>(std::int64_t{b.EntryCount()} - oldCount);
    }
    dict.SetTotals(entries,
                   h.totalSize + static_cast<std::uint32_t>(std::int64_t{newLength} - oldLength));
    return newLength < oldLength;
}

}  // namespace lexicard::testing
