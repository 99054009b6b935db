// Counting words into a dictionary as the text scanner files them, for
// texts of any size: the word buckets are held in memory from construction
// to Commit, with an index from each word to the node that ends it, so an
// occurrence costs one lookup and one walk up its path instead of walks
// through sibling chains inside the records.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/native_bucket.h"

namespace lexicard {

class WordCounter {
  public:
    // Loads the header and the word buckets of an attached dictionary. A
    // bucket whose record is missing or not a well-formed tree takes no
    // words and is left as it is.
    explicit WordCounter(Dictionary& dictionary);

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
    };
    Prepared Prepare(const std::uint8_t* word, std::size_t length) const;
    void Preload(const Prepared& word) const;
    void Count(const Prepared& word, std::uint16_t maxLength);

    // Writes the changed buckets and header fields into the records.
    void Commit();

  private:
    struct WordBucket {
        NativeBucket tree;
        bool usable = false;
        bool changed = false;
        std::uint16_t shift = 0;
    };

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
    void Add(WordBucket& b, std::size_t bucket, const std::uint8_t* key, std::size_t length,
             std::uint64_t hash, bool indexed);
    std::uint16_t LargestBucketMaximum() const;

    Dictionary& dictionary_;
    std::array<WordBucket, kBucketCount> buckets_{};
    std::array<std::int8_t, 256> bucketOfFirst_{};
    // Each word bucket's maximum (the phrase bucket's stays 0), for the
    // header's maxFrequency.
    std::array<std::uint16_t, kBucketCount> maxima_{};
    // Open addressing. A slot holds the bucket and node numbers, the key's
    // length, part of its hash and where its bytes lie in `keys_`; 0 when
    // free.
    std::vector<std::uint64_t> slots_;
    std::size_t used_ = 0;
    std::vector<std::uint8_t> keys_;
    DictionaryHeader header_;
    DictionaryHeader loaded_;
};

}  // namespace lexicard
