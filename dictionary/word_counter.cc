/*
 * Counts words into the trees of the word buckets in memory and writes the result back in one
 * step. The first letter picks the bucket, and the remaining bytes are the key, which a hash table
 * maps to the tree node that ends it. Count looks the key up, then raises a stored word or adds a
 * new one, and both keep the header held in memory in step with the trees. The table stores node
 * numbers instead of text, so a key is checked, or rebuilt for rehashing, by walking parent links
 * to the root. Counts reach the records when Commit runs.
 */
#include "dictionary/word_counter.h"

#include <cstring>

#include "dictionary/bucket_layout.h"

namespace lexicard {
namespace {

constexpr std::uint32_t kNodeBits = 13;  // node numbers stay below 6554
// Six bits are left for the bucket, so bucket numbers must stay below 64 or they would run into
// the tag in the top 13 bits.
constexpr std::uint32_t kRefBits = 19;   // and a bucket number above them
constexpr std::uint32_t kRefMask = (1u << kRefBits) - 1;
// The size must be a power of two, since probes wrap by masking with size - 1.
constexpr std::size_t kInitialSlots = 1u << 12;
// Room for the longest key and the 8 bytes the hash may read past its end.
constexpr std::size_t kKeyRoom = kMaxEntryText + 9;

std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Reads up to 7 bytes past the key's end, which must be readable; they are
// masked off.
std::uint64_t HashKey(std::size_t bucket, const std::uint8_t* key, std::size_t length) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull * (bucket + 1) ^ length;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        h = (h ^ Load64(key + i)) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    if (i < length) {
        // With length 11, i is 8, three bytes remain and the mask is 0xFFFFFF, which picks the
        // first bytes on a little-endian host. The test above keeps the shift below 64.
        std::uint64_t tail = Load64(key + i) & (~0ull >> (64 - 8 * (length - i)));
        h = (h ^ tail) * 0x94D049BB133111EBull;
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

std::uint32_t TagOf(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> (64 - (32 - kRefBits)));
}

std::uint32_t RefOf(std::size_t bucket, std::uint16_t node) {
    // Bucket 2 and node 5 give 2 * 8192 + 5 = 16389. Node 0 is the root and is never indexed, so
    // an occupied slot is never 0.
    return static_cast<std::uint32_t>(bucket << kNodeBits) | node;
}

}  // namespace

WordCounter::WordCounter(Dictionary& dictionary) : dictionary_(dictionary) {
    // What adding a word would re-check each time, checked once.
    dictionary_.Attach(dictionary_.db(), dictionary_.shift());
    header_ = loaded_ = dictionary_.ReadHeader();
    bucketOfFirst_.fill(-1);
    for (std::size_t c = 0; c < 256; ++c) {
        auto index = BucketIndexOf(FoldChar(static_cast<std::uint8_t>(c)));
        if (index && *index != kPhraseBucket) bucketOfFirst_[c] = static_cast<std::int8_t>(*index);
    }
    slots_.assign(kInitialSlots, 0);
    std::uint8_t key[kKeyRoom] = {};
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        if (i == kPhraseBucket) continue;
        const Bucket& source = dictionary_.bucket(i);
        WordBucket& b = buckets_[i];
        b.shift = source.shift();
        b.usable = b.tree.Load(source.db(), source.record());
        if (!b.usable) {
            // The bucket takes no words, but its maximum still counts in LargestBucketMaximum.
            b.maxFrequency = source.MaxFrequency();
            continue;
        }
        for (std::size_t n = 1; n < b.tree.NodeCount(); ++n) {
            auto node = static_cast<std::uint16_t>(n);
            if (!b.tree.IsEntryEnd(node)) continue;
            std::size_t length = KeyOf(i, node, key);
            if (length != 0) Index(i, node, HashKey(i, key, length));
        }
    }
}

std::size_t WordCounter::KeyOf(std::size_t bucket, std::uint16_t node, std::uint8_t* out) const {
    const NativeBucket& tree = buckets_[bucket].tree;
    std::uint8_t reversed[kMaxEntryText];
    std::size_t length = 0;
    for (std::uint16_t n = node; n != 0; n = tree.node(n).parent) {
        // Keeps the walk inside the buffer; the constructor leaves a node with such a path out of
        // the index.
        if (length == kMaxEntryText) return 0;
        reversed[length++] = tree.node(n).ch;
    }
    for (std::size_t i = 0; i < length; ++i) out[i] = reversed[length - 1 - i];
    return length;
}

std::uint16_t WordCounter::Lookup(std::size_t bucket, const std::uint8_t* key, std::size_t length,
                                  std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = TagOf(hash);
    const NativeBucket& tree = buckets_[bucket].tree;
    // The probe ends because Index keeps at least half the slots free.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint32_t slot = slots_[i];
        if (slot == 0) return 0;
        if (slot >> kRefBits != tag || ((slot & kRefMask) >> kNodeBits) != bucket) continue;
        auto node = static_cast<std::uint16_t>(slot & ((1u << kNodeBits) - 1));
        // The tag only narrows the search; the path up to the root decides.
        std::uint16_t n = node;
        std::size_t k = length;
        // Compares from the last letter back. For the key "at" the node must hold t, its parent a,
        // and the next parent be the root; key and path have to run out together.
        while (k > 0 && n != 0 && tree.node(n).ch == key[k - 1]) {
            n = tree.node(n).parent;
            --k;
        }
        if (k == 0 && n == 0) return node;
    }
}

// Does not look for the key first, so the caller must know it has no slot yet.
void WordCounter::Index(std::size_t bucket, std::uint16_t node, std::uint64_t hash) {
    // With 4096 slots the 2049th key doubles the table. This comes before the mask is taken,
    // because Grow changes the size.
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = TagOf(hash) << kRefBits | RefOf(bucket, node);
    ++used_;
}

// A slot keeps only part of the hash, so each key is spelled out again from its tree and hashed
// anew. The doubled table has room for all the old keys, so Index does not call back into Grow.
void WordCounter::Grow() {
    std::vector<std::uint32_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    used_ = 0;
    std::uint8_t key[kKeyRoom] = {};
    for (std::uint32_t slot : old) {
        if (slot == 0) continue;
        std::size_t bucket = (slot & kRefMask) >> kNodeBits;
        auto node = static_cast<std::uint16_t>(slot & ((1u << kNodeBits) - 1));
        std::size_t length = KeyOf(bucket, node, key);
        Index(bucket, node, HashKey(bucket, key, length));
    }
}

void WordCounter::Count(std::string_view word, std::uint16_t maxLength) {
    // Longer keys than a tree can hold are neither found nor added.
    if (word.size() < 2 || word.size() > kMaxEntryText + 1) return;
    int bucket = bucketOfFirst_[static_cast<std::uint8_t>(word[0])];
    if (bucket < 0) return;
    WordBucket& b = buckets_[static_cast<std::size_t>(bucket)];
    if (!b.usable) return;
    std::uint8_t key[kKeyRoom];
    const std::size_t length = word.size() - 1;
    std::memcpy(key, word.data() + 1, length);
    std::memset(key + length, 0, 8);
    const std::uint64_t hash = HashKey(static_cast<std::size_t>(bucket), key, length);
    std::uint16_t node = Lookup(static_cast<std::size_t>(bucket), key, length, hash);
    // An indexed node need not end an entry at this moment. Such a word is added again, and the
    // flag tells Add that its slot exists.
    if (node != 0 && b.tree.IsEntryEnd(node)) {
        Raise(b, node, length, maxLength);
    } else {
        Add(b, static_cast<std::size_t>(bucket), word.substr(1), hash, node != 0);
    }
}

std::uint16_t WordCounter::LargestBucketMaximum() const {
    std::uint16_t top = 0;
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        if (i == kPhraseBucket) continue;
        const WordBucket& b = buckets_[i];
        std::uint16_t m = b.usable ? b.tree.MaxFrequency() : b.maxFrequency;
        if (m > top) top = m;
    }
    return top;
}

void WordCounter::Raise(WordBucket& b, std::uint16_t node, std::size_t keyLength,
                        std::uint16_t maxLength) {
    if (keyLength > maxLength) return;
    // Has to be read before Bump, which can change the bucket's maximum.
    const bool wasTop = b.tree.MaxFrequency() == header_.maxFrequency;
    b.tree.Bump(node, b.shift);
    b.changed = true;
    const std::uint16_t m = b.tree.MaxFrequency();
    if (m > header_.maxFrequency) {
        header_.maxFrequency = m;
    } else if (wasTop) {
        // The raise rescaled the top bucket: the top is elsewhere now.
        header_.maxFrequency = LargestBucketMaximum();
    }
}

void WordCounter::Add(WordBucket& b, std::size_t bucket, std::string_view key, std::uint64_t hash,
                      bool indexed) {
    const std::uint16_t old = b.tree.Length();
    // A new word starts at a fraction of the bucket's maximum: 200 with shift 4 gives 12, while 5
    // gives 0 and is lifted to 1. Shifting by 32 or more would be undefined.
    std::uint32_t frequency = b.shift < 32 ? b.tree.MaxFrequency() >> b.shift : 0;
    if (frequency == 0) frequency = 1;
    std::uint16_t node = b.tree.Insert(key, static_cast<std::uint16_t>(frequency));
    // A refused insertion leaves the header, the index and the changed flag as they were.
    if (node == 0) return;
    b.changed = true;
    header_.entryCount += 1;
    header_.totalSize += static_cast<std::uint32_t>(b.tree.Length() - old);
    if (!indexed) Index(bucket, node, hash);
}

void WordCounter::Commit() {
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        WordBucket& b = buckets_[i];
        if (!b.changed) continue;
        b.tree.Store(dictionary_.bucket(i).db(), dictionary_.bucket(i).record());
        b.changed = false;
    }
    if (header_.entryCount != loaded_.entryCount || header_.totalSize != loaded_.totalSize) {
        dictionary_.SetTotals(header_.entryCount, header_.totalSize);
    }
    if (header_.maxFrequency != loaded_.maxFrequency) {
        dictionary_.SetMaxFrequency(header_.maxFrequency);
    }
    // The records now match the header, so a second Commit with no counting in between writes
    // nothing.
    loaded_ = header_;
}

}  // namespace lexicard
