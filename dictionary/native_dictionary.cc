/*
 * Keeps the buckets' trees, the header's totals and a hash index from key to node in memory while
 * entries are counted, added, changed and pruned. A bucket's tree is loaded at first use, and the
 * index is built when a lookup first needs it. Edits go to the tree and the header copy together,
 * and Commit writes what changed to the records. Removals empty the index, since rebuilding it
 * renumbers the nodes. The two functions at the end run repeated pruning over one such object.
 */
#include "dictionary/native_dictionary.h"

#include <algorithm>
#include <cstring>

#include "dictionary/bucket_layout.h"

namespace lexicard {
namespace {

// A slot of the index, from its low bits up: node number, bucket number,
// key length, part of the hash, and the offset of the key's bytes.
constexpr std::uint32_t kNodeBits = 13;  // node numbers stay below 6554
// 13 bits of node number and 6 of bucket number, so bucket numbers up to 63 fit.
constexpr std::uint32_t kRefBits = 19;   // and a bucket number above them
constexpr std::uint32_t kLengthBits = 7;
constexpr std::uint32_t kTagBits = 12;
// 19 + 7 + 12 = 38, which leaves 26 bits for the offset: 64 MiB of key bytes. Widening any field
// below takes from that range.
constexpr std::uint32_t kOffsetShift = kRefBits + kLengthBits + kTagBits;
constexpr std::uint64_t kRefMask = (1u << kRefBits) - 1;
constexpr std::uint64_t kCheckMask = (1ull << kOffsetShift) - 1;
// A power of two, since probing masks the hash with the size less one; Grow doubles it and so
// keeps it one.
constexpr std::size_t kInitialSlots = 1u << 12;
constexpr std::size_t kKeyPadding = 8;
// Below this many bytes of words, pruning takes phrases instead.
constexpr std::uint32_t kWordPartThreshold = 4096;
// Room for the longest key and the 8 bytes the hash may read past its end.
constexpr std::size_t kKeyRoom = kMaxEntryText + 9;

// What a slot must hold, below the key's offset, for a key to match it.
std::uint64_t CheckOf(std::size_t bucket, std::uint16_t node, std::size_t length,
                      std::uint64_t hash) {
    // The top bits of the hash, while the slot's position comes from the low ones, so that keys
    // meeting at one position still mostly differ in their tags.
    std::uint64_t tag = hash >> (64 - kTagBits);
    return tag << (kRefBits + kLengthBits) | std::uint64_t{length} << kRefBits |
           std::uint64_t{bucket} << kNodeBits | node;
}

}  // namespace

// Reads the header and the heads of the buckets but no tree, so that buckets never touched cost no
// loading.
NativeDictionary::NativeDictionary(Dictionary& dictionary) : dictionary_(dictionary) {
    // What adding an entry would re-check each time, checked once.
    dictionary_.Attach(dictionary_.db(), dictionary_.shift());
    // `loaded_` stays as the records have it, and Commit compares against it to write just the
    // header fields that differ.
    header_ = loaded_ = dictionary_.ReadHeader();
    bucketOfFirst_.fill(-1);
    for (std::size_t c = 0; c < 256; ++c) {
        auto index = BucketIndexOf(FoldChar(static_cast<std::uint8_t>(c)));
        // Bytes that lead to no word bucket keep -1, and the callers drop such words. Folding
        // happens here once, so a word's first byte can index the table unfolded.
        if (index && *index != kPhraseBucket) bucketOfFirst_[c] = static_cast<std::int8_t>(*index);
    }
    // Buckets are loaded when first used; until then their records' heads
    // tell their sizes and maxima.
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        const Bucket& source = dictionary_.bucket(i);
        buckets_[i].shift = source.shift();
        buckets_[i].recordLength = source.Length();
        if (i != kPhraseBucket) maxima_[i] = source.MaxFrequency();
    }
}

// Gives the bucket with its tree loaded if it can be. `loaded` is set before the outcome is known,
// so a record that fails is not tried again; callers must test `usable` before touching the tree.
NativeDictionary::NativeEntry& NativeDictionary::Loaded(std::size_t bucket) {
    NativeEntry& b = buckets_[bucket];
    if (b.loaded) return b;
    const Bucket& source = dictionary_.bucket(bucket);
    b.loaded = true;
    b.usable = b.tree.Load(source.store(), source.db(), source.record());
    // With an index already made, the new bucket's entries must join it, or lookups would miss
    // them and add them twice. With none, BuildIndex takes them in later.
    if (b.usable && !slots_.empty()) IndexBucket(bucket);
    return b;
}

// Starts afresh from the usable buckets. Those not loaded yet are left out and join through
// Loaded. Compacting renumbers nodes, so a node number held from before a removal must not be used
// after this.
void NativeDictionary::BuildIndex() {
    slots_.assign(kInitialSlots, 0);
    keys_.assign(kKeyPadding, 0);
    used_ = 0;
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        if (!buckets_[i].usable) continue;
        // After removals: the numbers the index keeps must stay valid
        // through the insertions that may follow.
        buckets_[i].tree.Compact();
        IndexBucket(i);
    }
}

// Node 0 is the root and spells nothing, so the walk starts at 1.
void NativeDictionary::IndexBucket(std::size_t bucket) {
    const NativeBucket& tree = buckets_[bucket].tree;
    // Larger than any key because KeyHash reads whole 8-byte words. Bytes left from a longer key
    // before do no harm, as the hash masks off what lies past the length.
    std::uint8_t key[kKeyRoom] = {};
    for (std::size_t n = 1; n < tree.NodeCount(); ++n) {
        auto node = static_cast<std::uint16_t>(n);
        if (tree.IsRemoved(node) || !tree.IsEntryEnd(node)) continue;
        std::size_t length = KeyOf(bucket, node, key);
        if (length != 0) Index(bucket, node, key, length, KeyHash(bucket, key, length));
    }
}

// Follows the parents from the last node up to the root, then turns the bytes round: a path c, a,
// t is gathered as "tac" and written as "cat". For a word bucket the result lacks the word's first
// byte, which the bucket stands for.
std::size_t NativeDictionary::KeyOf(std::size_t bucket, std::uint16_t node,
                                    std::uint8_t* out) const {
    const NativeBucket& tree = buckets_[bucket].tree;
    std::uint8_t reversed[kMaxEntryText];
    std::size_t length = 0;
    for (std::uint16_t n = node; n != 0; n = tree.parent(n)) {
        // Tested before the write, so a path of exactly kMaxEntryText bytes still passes and a
        // longer one gives 0 without overrunning the array.
        if (length == kMaxEntryText) return 0;
        reversed[length++] = tree.node(n).ch;
    }
    for (std::size_t i = 0; i < length; ++i) out[i] = reversed[length - 1 - i];
    return length;
}

// Probes onward from the hash's position until the key or a free slot turns up. The index must
// exist, as an empty table gives no valid mask. The loop ends because Place keeps at least half of
// the slots free.
std::uint16_t NativeDictionary::Lookup(std::size_t bucket, const std::uint8_t* key,
                                       std::size_t length, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    // Node number 0 never ends a key: the check below leaves it out.
    const std::uint64_t check = CheckOf(bucket, 0, length, hash);
    constexpr std::uint64_t kNodeMask = (1u << kNodeBits) - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0) return 0;
        // Compares bucket, length and tag at once with the node bits cleared; the key's bytes are
        // read only when these agree.
        if ((slot & kCheckMask & ~kNodeMask) != check) continue;
        if (SameKey(keys_.data() + (slot >> kOffsetShift), key, length)) {
            return static_cast<std::uint16_t>(slot & kNodeMask);
        }
    }
}

// Appends the key's bytes and places a slot for them. It does not look for the key first, so the
// caller must know that it is not indexed.
void NativeDictionary::Index(std::size_t bucket, std::uint16_t node, const std::uint8_t* key,
                             std::size_t length, std::uint64_t hash) {
    // The bytes stay followed by 8 zero bytes, for SameKey.
    const std::uint64_t offset = keys_.size() - kKeyPadding;
    // Cuts into the old padding: with 8 bytes held and a key of 3, the offset is 0, the size goes
    // to 3 and then, padded again, to 11, so the next key starts at 3.
    keys_.resize(static_cast<std::size_t>(offset) + length);
    std::memcpy(keys_.data() + offset, key, length);
    keys_.resize(keys_.size() + kKeyPadding, 0);
    Place(offset << kOffsetShift | CheckOf(bucket, node, length, hash), hash);
}

void NativeDictionary::Place(std::uint64_t slot, std::uint64_t hash) {
    // Grows before the table is more than half full: with 4096 slots, the 2049th key gives 4098 >
    // 4096 and doubles it. Lookup relies on the free slots this leaves.
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = slot;
    ++used_;
}

// Moves the slots unchanged into a table twice as large. A slot holds 12 bits of its hash, too few
// to place it again, so the hash is worked out anew from the bucket, the length and the stored
// bytes.
void NativeDictionary::Grow() {
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    // Place counts the entries again as they move. They fill at most a quarter of the new table,
    // so Place does not call back into Grow.
    used_ = 0;
    std::uint8_t key[kKeyRoom] = {};
    for (std::uint64_t slot : old) {
        if (slot == 0) continue;
        const std::size_t length = (slot >> kRefBits) & ((1u << kLengthBits) - 1);
        const std::size_t bucket = (slot & kRefMask) >> kNodeBits;
        std::memcpy(key, keys_.data() + (slot >> kOffsetShift), length);
        Place(slot, KeyHash(bucket, key, length));
    }
}

// Makes sure that the index and the word's bucket are loaded, then fetches the memory the next
// step reads. It may load and build, so it belongs on the thread that counts.
void NativeDictionary::Settle(Prepared& p) {
    if (p.length < 2 || p.length > kMaxEntryText + 1) return;
    if (slots_.empty()) BuildIndex();
    // Count does not test `usable` itself; the -1 set here is what keeps it away from a bucket
    // that cannot be edited.
    if (p.bucket < 0 || !Loaded(static_cast<std::size_t>(p.bucket)).usable) {
        p.bucket = -1;
        return;
    }
    if (p.node != 0) {
        __builtin_prefetch(&buckets_[static_cast<std::size_t>(p.bucket)].tree.node(p.node));
        return;
    }
    __builtin_prefetch(&slots_[p.hash & (slots_.size() - 1)]);
}

// Copies the entries of a full bucket into a separate table that later counting does not write to.
// Below the size limit it gives null, because a word missing from the copy could still be added to
// the tree.
std::unique_ptr<NativeDictionary::StoredEntries> NativeDictionary::Freeze(
    std::size_t bucket) const {
    const NativeEntry& b = buckets_[bucket];
    if (!b.usable || b.tree.Length() < kMaxBucketLength) return nullptr;
    auto stored = std::make_unique<StoredEntries>();
    const NativeBucket& tree = b.tree;
    std::size_t entries = 0;
    for (std::size_t n = 1; n < tree.NodeCount(); ++n) {
        auto node = static_cast<std::uint16_t>(n);
        if (!tree.IsRemoved(node) && tree.IsEntryEnd(node)) ++entries;
    }
    // The smallest power of two, from 16 up, with at least two slots an entry: 100 entries need
    // 200 and get 256. Find depends on the free slots to end its search.
    std::size_t size = 16;
    while (size < entries * 2) size *= 2;
    stored->slots_.assign(size, {});
    stored->rests_.assign(kKeyPadding, 0);
    // 16 bits a word: about one word not stored in 16 passes.
    stored->bits_.assign(std::max<std::size_t>(size * 8 / 64, 1), 0);
    std::uint8_t key[kKeyRoom] = {};
    for (std::size_t n = 1; n < tree.NodeCount(); ++n) {
        auto node = static_cast<std::uint16_t>(n);
        if (tree.IsRemoved(node) || !tree.IsEntryEnd(node)) continue;
        const std::size_t length = KeyOf(bucket, node, key);
        if (length == 0) continue;
        const std::uint64_t hash = KeyHash(bucket, key, length);
        // `head` holds up to 8 bytes of the key, with those past its end zeroed, so a short key is
        // settled by comparing head, length and tag alone.
        StoredEntries::Slot slot{StoredEntries::Head(key, length), 0, node,
                                 static_cast<std::uint8_t>(length),
                                 static_cast<std::uint8_t>(hash >> 56)};
        if (length > 8) {
            // Followed by 8 bytes, for SameKey.
            slot.rest = static_cast<std::uint32_t>(stored->rests_.size() - kKeyPadding);
            // Inserted before the closing zero bytes, which stay last. An 11-byte key puts 3 bytes
            // here, the first such key at offset 0.
            stored->rests_.insert(stored->rests_.end() - kKeyPadding, key + 8, key + length);
        }
        std::size_t i = hash & (size - 1);
        while (stored->slots_[i].node != 0) i = (i + 1) & (size - 1);
        stored->slots_[i] = slot;
        // Taken from hash bits 24 upward, apart from the low bits that choose the slot.
        const std::size_t bit = stored->BitOf(hash);
        stored->bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    return stored;
}

// Fetches ahead and changes nothing. A slot that matches in bucket, length and tag is taken
// without comparing bytes, since a wrong guess costs no more than a useless fetch; Count does the
// full comparison.
void NativeDictionary::Preload(const Prepared& p) const {
    if (p.bucket < 0 || p.node != 0 || slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t check =
        CheckOf(static_cast<std::size_t>(p.bucket), 0, p.length - 1, p.hash);
    constexpr std::uint64_t kNodeMask = (1u << kNodeBits) - 1;
    std::size_t i = p.hash & mask;
    // Stops after 8 probes, so a long run of taken slots cannot make this hint as dear as the
    // lookup.
    for (int probes = 0; probes < 8; ++probes, i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0) return;
        if ((slot & kCheckMask & ~kNodeMask) != check) continue;
        const NativeBucket& tree = buckets_[static_cast<std::size_t>(p.bucket)].tree;
        const auto node = static_cast<std::uint16_t>(slot & kNodeMask);
        __builtin_prefetch(keys_.data() + (slot >> kOffsetShift));
        if (node < tree.NodeCount()) __builtin_prefetch(&tree.node(node));
        return;
    }
}

// Raises the word if stored, else adds it. Expects `p` to have gone through Settle, or to carry a
// node found in a bucket that is loaded and usable.
void NativeDictionary::Count(const Prepared& p, std::uint16_t maxLength) {
    if (p.bucket < 0) return;
    const auto bucket = static_cast<std::size_t>(p.bucket);
    NativeEntry& b = buckets_[bucket];
    const std::uint8_t* key = p.word + 1;
    const std::size_t keyLength = p.length - 1;
    if (p.node != 0) {
        Raise(bucket, p.node, keyLength, maxLength);
        return;
    }
    // A removal since Settle may have emptied the index.
    if (slots_.empty()) BuildIndex();
    const std::uint16_t node = Lookup(bucket, key, keyLength, p.hash);
    // The index can still name a node that has stopped counting as an entry's end, for instance
    // after SetFrequency. Such a key is added again, and the last argument keeps it from getting a
    // second slot.
    if (node != 0 && b.tree.IsEntryEnd(node)) {
        Raise(bucket, node, keyLength, maxLength);
    } else {
        Add(bucket, key, keyLength, p.hash, DefaultFrequency(b), node != 0);
    }
}

// The bucket's maximum shifted down, but at least 1: with a shift of 4, a maximum of 800 gives 50,
// and one of 10 gives 0 and so 1. Shifting a 32-bit value by 32 or more is undefined, hence the
// test.
std::uint16_t NativeDictionary::DefaultFrequency(const NativeEntry& b) {
    std::uint32_t frequency = b.shift < 32 ? std::uint32_t{b.tree.MaxFrequency()} >> b.shift : 0;
    return static_cast<std::uint16_t>(frequency == 0 ? 1 : frequency);
}

// Needs readable bytes past the key, as KeyHash and SameKey read 8 at a time.
bool NativeDictionary::AddIfAbsent(std::size_t bucket, const std::uint8_t* key, std::size_t length,
                                   std::uint16_t frequency) {
    // Keys longer than a tree holds are neither found nor added.
    if (length == 0 || length > kMaxEntryText) return false;
    const NativeEntry& b = Loaded(bucket);
    // A full bucket takes nothing, and a stored entry is left alone: either
    // way nothing changes.
    if (!b.usable || b.tree.Length() >= kMaxBucketLength) return false;
    // Comes after Loaded, so that this bucket is among those indexed. Compacting leaves `b` valid
    // and the length tested above unchanged, as removed nodes were not counted in it.
    if (slots_.empty()) BuildIndex();
    const std::uint64_t hash = KeyHash(bucket, key, length);
    const std::uint16_t node = Lookup(bucket, key, length, hash);
    if (node != 0 && b.tree.IsEntryEnd(node)) return false;
    return Add(bucket, key, length, hash, frequency, node != 0);
}

// The first byte picks the bucket and the rest is the key, so a word of one byte has no key and is
// passed over.
void NativeDictionary::AddWordIfAbsent(const std::uint8_t* word, std::size_t length,
                                       std::uint16_t frequency) {
    if (length < 2) return;
    const int bucket = bucketOfFirst_[word[0]];
    if (bucket >= 0) AddIfAbsent(static_cast<std::size_t>(bucket), word + 1, length - 1, frequency);
}

// A phrase is stored whole, first byte included, so its limit is one byte shorter than a word's.
// The copy lets that byte be folded without touching the caller's text.
void NativeDictionary::AddPhraseIfAbsent(const std::uint8_t* phrase, std::size_t length,
                                         std::uint16_t frequency) {
    if (length < 2 || length > kMaxEntryText) return;
    std::uint8_t key[kKeyRoom] = {};
    std::memcpy(key, phrase, length);
    key[0] = FoldChar(key[0]);
    AddIfAbsent(kPhraseBucket, key, length, frequency);
}

// After removals the maxima of usable buckets are taken from their trees again; the others keep
// what their records said.
std::uint16_t NativeDictionary::LargestBucketMaximum() const {
    std::uint16_t top = 0;
    if (maximaStale_) {
        for (std::size_t i = 0; i < kBucketCount; ++i) {
            if (i != kPhraseBucket && buckets_[i].usable)
                maxima_[i] = buckets_[i].tree.MaxFrequency();
        }
        maximaStale_ = false;
    }
    for (std::uint16_t m : maxima_) top = m > top ? m : top;
    return top;
}

void NativeDictionary::Raise(std::size_t bucket, std::uint16_t node, std::size_t keyLength,
                             std::uint16_t maxLength) {
    NativeEntry& b = buckets_[bucket];
    // The key lacks the word's first byte, so a limit of 10 still lets a word of 11 bytes be
    // raised.
    if (keyLength > maxLength) return;
    // Must be asked before the raise, which may rescale the bucket and bring its maximum down.
    const bool wasTop = b.tree.MaxFrequency() == header_.maxFrequency;
    b.tree.Bump(node, b.shift);
    b.changed = true;
    FollowMaximum(bucket, wasTop);
}

// Looks through the buckets only when the one that held the top may have lost it. If a raise to
// 32800 rescales the top bucket to 4100 while another stands at 9000, the header takes 9000.
void NativeDictionary::FollowMaximum(std::size_t bucket, bool wasTop) {
    const std::uint16_t m = buckets_[bucket].tree.MaxFrequency();
    // Stored before the search below, which reads this array.
    maxima_[bucket] = m;
    if (m > header_.maxFrequency) {
        header_.maxFrequency = m;
    } else if (wasTop) {
        // The top bucket came down (a raise that rescaled it, or a lowered
        // entry): the top may be elsewhere now.
        header_.maxFrequency = LargestBucketMaximum();
    }
}

bool NativeDictionary::Add(std::size_t bucket, const std::uint8_t* key, std::size_t length,
                           std::uint64_t hash, std::uint16_t frequency, bool indexed) {
    NativeEntry& b = buckets_[bucket];
    const std::uint16_t old = b.tree.Length();
    std::uint16_t node =
        b.tree.Insert(std::string_view(reinterpret_cast<const char*>(key), length), frequency);
    // The tree refused the entry, so the header and the index stay as they were.
    if (node == 0) return false;
    b.changed = true;
    // Phrases do not count in entryCount.
    if (bucket != kPhraseBucket) {
        maxima_[bucket] = b.tree.MaxFrequency();
        header_.entryCount += 1;
    }
    // Grows by 10 bytes for each node made: a key that shares all but its last byte with a stored
    // path adds 10, and one whose path is already there adds 0.
    header_.totalSize += static_cast<std::uint32_t>(b.tree.Length() - old);
    if (!indexed) Index(bucket, node, key, length, hash);
    return true;
}

std::uint16_t NativeDictionary::Length(std::size_t bucket) const {
    const NativeEntry& b = buckets_[bucket];
    return b.usable ? b.tree.Length() : b.recordLength;
}

// Picks a bucket, then takes out its least frequent removable entry. With enough bytes of words it
// draws among the word buckets longer than average, otherwise it takes a phrase. False means that
// the chosen bucket yielded nothing, and the callers stop there.
bool NativeDictionary::PruneOne(PrunedEntry* removed) {
    // Removals leave the index behind; it is made anew if a lookup follows.
    slots_.clear();
    const std::uint32_t wordPart = header_.totalSize - Length(kPhraseBucket);
    std::size_t chosen = kPhraseBucket;
    if (wordPart >= kWordPartThreshold) {
        // The average over the word buckets, rounded down: 62000 bytes over 62 buckets give 1000,
        // and a bucket of exactly 1000 is not eligible.
        const std::uint32_t average = wordPart / (kBucketCount - 1);
        // When no word bucket is above the average, drawing would never end:
        // the longest one goes instead, without a draw.
        std::size_t longest = 0;
        std::uint16_t longestLength = Length(0);
        bool anyAbove = false;
        for (std::size_t i = 0; i < kBucketCount; ++i) {
            if (i == kPhraseBucket) continue;
            const std::uint16_t length = Length(i);
            // The same strict comparison as in the drawing loop, so when this is true there is a
            // bucket the draw can settle on.
            anyAbove = anyAbove || length > average;
            if (length > longestLength) {
                longest = i;
                longestLength = length;
            }
        }
        chosen = longest;
        while (anyAbove) {
            // Rejected draws move the generator on too, so adding or saving a draw would change
            // which buckets later prunings choose.
            const std::size_t draw = dictionary_.pruneDraws().Next() % kBucketCount;
            if (draw == kPhraseBucket || Length(draw) <= average) continue;
            chosen = draw;
            break;
        }
    }
    NativeEntry& b = Loaded(chosen);
    if (!b.usable) return false;
    const std::uint16_t oldLength = b.tree.Length();
    const std::uint16_t oldCount = b.tree.EntryCount();
    const std::uint16_t last = b.tree.NextToRemove();
    if (last == 0) return false;
    // The key and frequency are read while the node is still in the tree.
    if (removed != nullptr) {
        std::uint8_t key[kKeyRoom] = {};
        removed->bucket = chosen;
        removed->key.assign(reinterpret_cast<const char*>(key), KeyOf(chosen, last, key));
        removed->frequency = b.tree.node(last).frequency;
    }
    b.tree.RemoveEntry(last);
    b.changed = true;
    // The difference is negative and wraps as unsigned, so that the addition subtracts: going from
    // 104 to 84 bytes takes 20 off the total.
    header_.totalSize += static_cast<std::uint32_t>(b.tree.Length() - oldLength);
    if (chosen != kPhraseBucket) {
        // Only marked here, which spares a long pruning run from working out the maxima at every
        // entry.
        maximaStale_ = true;
        header_.entryCount += static_cast<std::uint32_t>(b.tree.EntryCount() - oldCount);
    }
    return b.tree.Length() < oldLength;
}

// Checks a phrase's length but not a word's; Add tests the key's size itself before using it.
int NativeDictionary::KeyOf(bool phrase, std::string_view text, std::string& key) const {
    if (text.size() < 2) return -1;
    if (phrase) {
        if (text.size() > kMaxEntryText) return -1;
        key.assign(text);
        key[0] = static_cast<char>(FoldChar(static_cast<std::uint8_t>(key[0])));
        return static_cast<int>(kPhraseBucket);
    }
    key.assign(text.substr(1));
    return bucketOfFirst_[static_cast<std::uint8_t>(text[0])];
}

// Walks the tree instead of using the index, so it works just after a removal without a rebuild.
// The entry pointer refers into `buckets_` and stays good while this object lives.
NativeDictionary::Held NativeDictionary::Stored(bool phrase, std::string_view text) {
    std::string key;
    const int found = KeyOf(phrase, text, key);
    if (found < 0) return {};
    const auto bucket = static_cast<std::size_t>(found);
    NativeEntry& b = Loaded(bucket);
    if (!b.usable) return {};
    return Held{&b, bucket, b.tree.FindEntry(key)};
}

bool NativeDictionary::Remove(bool phrase, std::string_view text) {
    const Held held = Stored(phrase, text);
    if (held.node == 0) return false;
    NativeEntry& b = *held.entry;
    const std::uint16_t node = held.node;
    // Removals leave the index behind; it is made anew if a lookup follows.
    slots_.clear();
    const std::uint16_t oldLength = b.tree.Length();
    const std::uint16_t oldCount = b.tree.EntryCount();
    b.tree.RemoveEntry(node);
    b.changed = true;
    header_.totalSize += static_cast<std::uint32_t>(b.tree.Length() - oldLength);
    if (!phrase) {
        maximaStale_ = true;
        header_.entryCount += static_cast<std::uint32_t>(b.tree.EntryCount() - oldCount);
    }
    return true;
}

// The tree keeps its shape, so neither the totals nor the index need a change.
bool NativeDictionary::SetFrequency(bool phrase, std::string_view text, std::uint16_t frequency) {
    const Held held = Stored(phrase, text);
    if (held.node == 0) return false;
    NativeEntry& b = *held.entry;
    const std::uint16_t node = held.node;
    const std::size_t bucket = held.bucket;
    const bool wasTop = b.tree.MaxFrequency() == header_.maxFrequency;
    b.tree.SetFrequency(node, frequency);
    b.changed = true;
    // Phrase frequencies have no part in the header's maximum.
    if (!phrase) FollowMaximum(bucket, wasTop);
    return true;
}

bool NativeDictionary::Add(bool phrase, std::string_view text, std::uint16_t frequency) {
    std::string key;
    const int found = KeyOf(phrase, text, key);
    if (found < 0 || key.empty() || key.size() > kMaxEntryText) return false;
    const auto bucket = static_cast<std::size_t>(found);
    key.resize(key.size() + 8);  // the bytes a lookup may read past the key
    return AddIfAbsent(bucket, reinterpret_cast<const std::uint8_t*>(key.data()), key.size() - 8,
                       frequency);
}

// Can be called repeatedly: the flags are cleared and `loaded_` is brought up to date, so the next
// call writes just what changed since. The trees stay in memory, ready for more edits.
void NativeDictionary::Commit() {
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        NativeEntry& b = buckets_[i];
        if (!b.changed) continue;
        const Bucket& target = dictionary_.bucket(i);
        b.tree.Store(target.store(), target.db(), target.record());
        b.changed = false;
    }
    if (header_.entryCount != loaded_.entryCount || header_.totalSize != loaded_.totalSize) {
        dictionary_.SetTotals(header_.entryCount, header_.totalSize);
    }
    if (header_.maxFrequency != loaded_.maxFrequency) {
        dictionary_.SetMaxFrequency(header_.maxFrequency);
    }
    loaded_ = header_;
}

// Prunes first and compares sizes after, so one entry goes even from a dictionary already within
// the limit; `fittedBefore` tells the caller of that case.
PruneTally PruneToSize(Dictionary& dictionary, std::uint32_t limitBytes,
                       std::vector<NativeDictionary::PrunedEntry>* removed,
                       const ProgressFn& progress) {
    constexpr std::uint32_t kPrunesPerReport = 1024;
    NativeDictionary native(dictionary);
    NativeDictionary::PrunedEntry entry;
    PruneTally tally;
    // Progress is the bytes gone of those that must go.
    const std::uint32_t start = native.TotalSize();
    tally.fittedBefore = start <= limitBytes;
    // 0 when the dictionary already fits, where a plain unsigned subtraction would wrap to a huge
    // number.
    const std::uint64_t toGo = start > limitBytes ? start - limitBytes : 0;
    for (std::uint32_t pruning = 1;; ++pruning) {
        bool pruned = native.PruneOne(&entry);
        if (pruned) {
            ++(entry.bucket == kPhraseBucket ? tally.phrases : tally.words);
            if (removed != nullptr) removed->push_back(entry);
        }
        // Tested after the tally, so the entry that brings the size within the limit is counted
        // and listed too.
        if (!pruned || native.TotalSize() <= limitBytes) break;
        if (progress && pruning % kPrunesPerReport == 0)
            progress(std::min<std::uint64_t>(start - native.TotalSize(), toGo), toGo);
    }
    tally.fitsAfter = native.TotalSize() <= limitBytes;
    native.Commit();
    if (progress) progress(toGo, toGo);
    return tally;
}

bool PruneThrough(Dictionary& dictionary, const std::vector<std::uint32_t>& limitsBytes,
                  const std::function<bool(std::size_t)>& reached) {
    // One object serves all the limits, so the trees are loaded once and each limit goes on from
    // the last.
    NativeDictionary native(dictionary);
    // Stays true after the first pruning, so the forced removal happens once. With limits 5000 and
    // 4995, if the first stops at 4990 the second removes nothing, just as a fresh run would stop
    // there.
    bool started = false;
    bool exhausted = false;
    for (std::size_t i = 0; i < limitsBytes.size(); ++i) {
        // As PruneToSize: at least one entry goes, then more while the
        // dictionary is over the limit, until nothing more can go.
        while (!exhausted && (!started || native.TotalSize() > limitsBytes[i])) {
            exhausted = !native.PruneOne();
            started = true;
        }
        // Written before `reached` is called, so that the callback finds the records as they stand
        // at this limit.
        native.Commit();
        if (!reached(i)) return false;
    }
    return true;
}

}  // namespace lexicard
