// The dictionary held in process memory for the long runs of edits of the
// jobs: counting the words of a text, reading lists, pruning. The header and
// the 63 buckets are loaded once at construction and written back once by
// Commit, byte for byte what the record operations would have made of them.
// An index from each stored entry to the node that ends it makes finding an
// entry one hash lookup instead of walks through sibling chains.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/native_bucket.h"
#include "dictionary/progress.h"

namespace lexicard {

class NativeDictionary {
  public:
    // Loads the header and the buckets of an attached dictionary. A bucket
    // whose record is missing or not a well-formed tree takes no entries,
    // loses none, and is left as it is.
    explicit NativeDictionary(Dictionary& dictionary);

    // One occurrence of a word: a stored word is raised as `BumpWord` raises
    // it, any other added as `AddWordDefault` adds it, with the same
    // refusals and the same changes to the header. Up to 8 bytes past the
    // word's end are read, so they must be readable; they change nothing.
    void Count(const std::uint8_t* word, std::size_t length, std::uint16_t maxLength) {
        Count(Prepare(word, length), maxLength);
    }

    // The same in steps, so that a caller holding several words can have
    // the memory of the later ones fetched while it counts the earlier:
    // Prepare, Preload, then Count, each word in the order of the text. Only
    // Count changes anything; the word's bytes must stay in place until then.
    struct Prepared {
        const std::uint8_t* word = nullptr;
        std::size_t length = 0;
        std::uint64_t hash = 0;
        int bucket = -1;
        // The node ending the word, when a bucket's StoredEntries found it.
        std::uint16_t node = 0;
    };
    Prepared Prepare(const std::uint8_t* word, std::size_t length) {
        Prepared p = Hash(word, length);
        Settle(p);
        return p;
    }
    // Prepare in two halves. Hash reads nothing that counting changes, so
    // another thread may hash words while this one counts; Settle, on the
    // counting thread, finishes the word before Preload.
    Prepared Hash(const std::uint8_t* word, std::size_t length) const {
        Prepared p{word, length, 0, -1};
        // Longer keys than a tree can hold are neither found nor added.
        if (length < 2 || length > kMaxEntryText + 1) return p;
        p.bucket = bucketOfFirst_[word[0]];
        if (p.bucket >= 0)
            p.hash = KeyHash(static_cast<std::size_t>(p.bucket), word + 1, length - 1);
        return p;
    }
    void Settle(Prepared& word);
    // Settle for a word whose node a StoredEntries found, in a bucket
    // loaded and usable: the node's memory fetched.
    void SettleFound(const Prepared& word) const {
        __builtin_prefetch(&buckets_[static_cast<std::size_t>(word.bucket)].tree.node(word.node));
    }
    void Preload(const Prepared& word) const;
    void Count(const Prepared& word, std::uint16_t maxLength);

    // The entries of a bucket that refuses any more. Until something is
    // removed each stays at its node, and counting any other word of the
    // bucket changes nothing: a thread that hashes words can look them up
    // here and leave those out, while this one counts.
    class StoredEntries {
      public:
        // The node ending the word of `Prepared`, or 0 when it is not
        // stored. Reads up to 7 bytes past the word. Inline: the scan's
        // cutting looks up most words of the text here.
        std::uint16_t Find(const Prepared& word) const {
            const std::uint8_t* key = word.word + 1;
            const std::size_t length = word.length - 1;
            const std::uint64_t head = Head(key, length);
            const auto tag = static_cast<std::uint8_t>(word.hash >> 56);
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t i = word.hash & mask;; i = (i + 1) & mask) {
                const Slot& slot = slots_[i];
                if (slot.node == 0) return 0;
                if (slot.head == head && slot.length == length && slot.tag == tag &&
                    (length <= 8 || SameKey(rests_.data() + slot.rest, key + 8, length - 8)))
                    return slot.node;
            }
        }
        void Prefetch(std::uint64_t hash) const {
            __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
        }
        // False for most words not stored, from a table of bits small
        // enough to stay in the cache; true for every word stored.
        bool MayHold(std::uint64_t hash) const {
            const std::size_t bit = BitOf(hash);
            return (bits_[bit / 64] >> (bit % 64) & 1) != 0;
        }

      private:
        friend class NativeDictionary;
        // A key's first 8 bytes are held in its slot: most keys are no
        // longer, and are found with one fetch.
        struct Slot {
            std::uint64_t head = 0;
            std::uint32_t rest = 0;  // offset in `rests_` of the bytes past 8
            std::uint16_t node = 0;  // 0 when free
            std::uint8_t length = 0;
            std::uint8_t tag = 0;  // part of the hash
        };
        // The bit of `bits_` a word's hash sets.
        std::size_t BitOf(std::uint64_t hash) const {
            return static_cast<std::size_t>(hash >> 24) & (bits_.size() * 64 - 1);
        }
        static std::uint64_t Head(const std::uint8_t* key, std::size_t length) {
            return Load8(key) & (length >= 8 ? ~0ull : (1ull << (8 * length)) - 1);
        }
        std::vector<Slot> slots_;
        std::vector<std::uint8_t> rests_;
        std::vector<std::uint64_t> bits_;
    };
    // Null while the bucket may still take entries, or is not loaded or
    // cannot be edited.
    std::unique_ptr<StoredEntries> Freeze(std::size_t bucket) const;

    // As the list readers add an entry: `FindWord` then `AddWord`, or
    // `FindPhrase` then `AddPhrase`. Up to 8 bytes past the text are read.
    void AddWordIfAbsent(const std::uint8_t* word, std::size_t length, std::uint16_t frequency);
    void AddPhraseIfAbsent(const std::uint8_t* phrase, std::size_t length, std::uint16_t frequency);

    // As `RemoveWord` or `RemovePhrase`: the entry goes, with every node
    // above it that then carries nothing; false when it is not stored.
    bool Remove(bool phrase, std::string_view text);
    // As `SetWordFrequency` or `SetPhraseFrequency`; false when the entry is
    // not stored.
    bool SetFrequency(bool phrase, std::string_view text, std::uint16_t frequency);
    // As `FindWord` then `AddWord` (or the phrase's), for one entry: true
    // when it was added.
    bool Add(bool phrase, std::string_view text, std::uint16_t frequency);

    // As `Dictionary::PruneOne`, drawing from the dictionary's generator; what went
    // is told to `removed`, when given: its bucket and key.
    struct PrunedEntry {
        std::size_t bucket = 0;
        std::string key;
        std::uint16_t frequency = 0;
    };
    bool PruneOne(PrunedEntry* removed = nullptr);
    std::uint32_t TotalSize() const { return header_.totalSize; }

    // Writes the changed buckets and header fields into the records.
    void Commit();

  private:
    // Reads up to 7 bytes past the key's end, which must be readable; they
    // are masked off. A multiply per 8 bytes leaves the high bits well
    // mixed; the last shift brings them down to the low bits the index uses.
    static std::uint64_t KeyHash(std::size_t bucket, const std::uint8_t* key, std::size_t length) {
        std::uint64_t h = (bucket << 8 | length) * 0x9E3779B97F4A7C15ull;
        std::size_t i = 0;
        for (; i + 8 <= length; i += 8) h = (h ^ Load8(key + i)) * 0xBF58476D1CE4E5B9ull;
        if (i < length) {
            std::uint64_t tail = Load8(key + i) & (~0ull >> (64 - 8 * (length - i)));
            h = (h ^ tail) * 0x94D049BB133111EBull;
        }
        return h ^ (h >> 29);
    }
    static std::uint64_t Load8(const std::uint8_t* p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // Whether two keys of `length` bytes are equal; reads up to 7 bytes past
    // the end of both, which must be readable.
    static bool SameKey(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) {
        std::size_t i = 0;
        for (; i + 8 <= length; i += 8) {
            if (Load8(a + i) != Load8(b + i)) return false;
        }
        return i == length ||
               ((Load8(a + i) ^ Load8(b + i)) & (~0ull >> (64 - 8 * (length - i)))) == 0;
    }

    struct NativeEntry {
        NativeBucket tree;
        bool loaded = false;
        bool usable = false;  // loaded, and a well-formed tree
        bool changed = false;
        std::uint16_t shift = 0;
        // As the record says, for a bucket not loaded or not usable.
        std::uint16_t recordLength = 0;
    };

    NativeEntry& Loaded(std::size_t bucket);
    // The bucket of a word or a phrase and its key, spelled as stored into
    // `key`; -1 when it has none.
    int KeyOf(bool phrase, std::string_view text, std::string& key) const;
    // The bucket holding a stored word or phrase and the node ending it;
    // node 0 when it is not stored.
    struct Held {
        NativeEntry* entry = nullptr;
        std::size_t bucket = 0;
        std::uint16_t node = 0;
    };
    Held Stored(bool phrase, std::string_view text);
    void BuildIndex();
    void IndexBucket(std::size_t bucket);
    std::uint16_t Lookup(std::size_t bucket, const std::uint8_t* key, std::size_t length,
                         std::uint64_t hash) const;
    void Index(std::size_t bucket, std::uint16_t node, const std::uint8_t* key, std::size_t length,
               std::uint64_t hash);
    void Place(std::uint64_t slot, std::uint64_t hash);
    void Grow();
    // The key spelled by the path to `node` into `out`; its length, or 0
    // when the path is longer than any key.
    std::size_t KeyOf(std::size_t bucket, std::uint16_t node, std::uint8_t* out) const;
    void Raise(std::size_t bucket, std::uint16_t node, std::size_t keyLength,
               std::uint16_t maxLength);
    // True when the entry was added.
    bool AddIfAbsent(std::size_t bucket, const std::uint8_t* key, std::size_t length,
                     std::uint16_t frequency);
    bool Add(std::size_t bucket, const std::uint8_t* key, std::size_t length, std::uint64_t hash,
             std::uint16_t frequency, bool indexed);
    static std::uint16_t DefaultFrequency(const NativeEntry& b);
    std::uint16_t Length(std::size_t bucket) const;
    std::uint16_t LargestBucketMaximum() const;
    // The header's maxFrequency after a word bucket's maximum changed;
    // `wasTop` when that bucket held it before.
    void FollowMaximum(std::size_t bucket, bool wasTop);

    Dictionary& dictionary_;
    std::array<NativeEntry, kBucketCount> buckets_{};
    std::array<std::int8_t, 256> bucketOfFirst_{};
    // Each word bucket's maximum (the phrase bucket's stays 0), for the
    // header's maxFrequency.
    // Pruning leaves them to be worked out when next needed.
    mutable std::array<std::uint16_t, kBucketCount> maxima_{};
    mutable bool maximaStale_ = false;
    // Open addressing, made at the first lookup. A slot holds the bucket and
    // node numbers, the key's length, part of its hash and where its bytes
    // lie in `keys_`; 0 when free.
    std::vector<std::uint64_t> slots_;
    std::size_t used_ = 0;
    std::vector<std::uint8_t> keys_;
    DictionaryHeader header_;
    DictionaryHeader loaded_;
};

// Prunes as the lists-to-database job does: `PruneOne` until the dictionary
// is at most `limitBytes`, at least once, stopping when nothing more can go.
// `progress` counts the bytes gone of those that must go.
// What pruning removed, and whether the dictionary was within the limit
// before the first entry went and is after the last.
struct PruneTally {
    std::uint32_t words = 0;
    std::uint32_t phrases = 0;
    bool fittedBefore = false;
    bool fitsAfter = false;
};
PruneTally PruneToSize(Dictionary& dictionary, std::uint32_t limitBytes,
                       std::vector<NativeDictionary::PrunedEntry>* removed = nullptr,
                       const ProgressFn& progress = {});

// What PruneToSize would make of the dictionary at each of `limitsBytes`
// (largest first), in one run: pruning at a limit goes on from where it
// stopped at the one before, which is where a fresh run would pass. After
// each limit the records are as PruneToSize leaves them and `reached` is
// told its index; false from it stops. Returns false when stopped.
bool PruneThrough(Dictionary& dictionary, const std::vector<std::uint32_t>& limitsBytes,
                  const std::function<bool(std::size_t)>& reached);

}  // namespace lexicard
