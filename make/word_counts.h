// Exact 64-bit counts of words, each under its text as the dictionary files
// it: the first letter folded (which gives the bucket), the rest byte for
// byte. The table holds a bounded number of words; when more distinct words
// come, the rarer half is dropped and the largest count dropped is added to
// `bound()`. So every count is low by at most `bound()`, a word that occurs
// more often than that is in the table at the end, and a table that never
// filled counts exactly.
//
// The table may be kept in parts, words shared out among them by hash, so
// that several threads count at once, each into its own part; the capacity,
// the dropping and so every count are the whole table's, as with one part.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/word_hash.h"

namespace lexicard {

class WordCounts {
  public:
    static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;
    static constexpr std::uint64_t kLargestCount = (std::uint64_t{1} << 63) - 1;

    explicit WordCounts(std::size_t capacity = kDefaultCapacity, unsigned parts = 1);

    // Adds `count` to a word given as typed (Windows-1252, 1 to 99 bytes,
    // beginning with a letter); false when its total would pass
    // kLargestCount, which leaves it as it was.
    bool Add(std::string_view word, std::uint64_t count = 1);
    // Add on each in turn, the memory of a few fetched together; the index
    // of the first refused, or n.
    std::size_t AddAll(const std::string_view* words, const std::uint64_t* counts, std::size_t n);

    // Add on words already folded (by Fold, on another thread if need be):
    // they lie one after another in `folded`, word k ending at ends[k].
    static void Fold(std::string_view word, std::string& into);
    std::size_t AddFolded(std::string_view folded, const std::uint32_t* ends,
                          const std::uint64_t* counts, std::size_t n);

    // Counting by parts. A word's key: its length, its text folded and
    // zero-padded, compared three 8-byte words at a time; the text of a word
    // longer than kInline lies in `longs`, the key holding its first bytes
    // and where it lies. The words of a part are counted as keys.
    static constexpr std::size_t kInline = 23;
    struct Key {
        std::uint64_t w[3];
        std::uint64_t hash;
        std::size_t length() const { return static_cast<std::uint8_t>(w[0]); }
    };
    // The key of a word as typed, its first letter folded by the table; a
    // long word's text is appended to `longs`. `typed` must be readable 24
    // bytes on whatever the word's length, as the text cutters leave it
    // (kWordReadable): the key is three loads, the bytes past the word
    // masked off.
    Key KeyOf(const std::uint8_t* typed, std::size_t length, std::string& longs) const {
        Key key;
        const std::uint64_t head = LoadBytes<std::uint64_t>(typed);
        key.w[0] =
            LowBytes((head >> 8) << 16 | std::uint64_t{fold_[typed[0]]} << 8 | length, length + 1);
        key.w[1] = LowBytes(LoadBytes<std::uint64_t>(typed + 7), length > 7 ? length - 7 : 0);
        const char* text = nullptr;
        if (length <= kInline) {
            key.w[2] =
                LowBytes(LoadBytes<std::uint64_t>(typed + 15), length > 15 ? length - 15 : 0);
        } else {
            key.w[2] = longs.size();
            longs += static_cast<char>(fold_[typed[0]]);
            longs.append(reinterpret_cast<const char*>(typed) + 1, length - 1);
            text = longs.data() + key.w[2];
        }
        key.hash = HashKey(key.w, text);
        return key;
    }
    // Of a word already folded.
    static Key FoldedKey(const std::uint8_t* folded, std::size_t length, std::string& longs) {
        return MakeKey(folded[0], folded + 1, length, longs);
    }
    unsigned parts() const { return static_cast<unsigned>(parts_.size()); }
    static_assert(std::endian::native == std::endian::little, "a key's length is its low byte");
    // Part 0, whose thread also reads the text, takes a smaller share: 64
    // slices of the hashes are dealt out among the parts.
    unsigned PartOf(const Key& key) const { return slices_[key.hash >> 58]; }
    // How many words more the table takes before it drops the rarest.
    std::size_t room() const { return capacity_ - size(); }
    // How many of the words (all of `part`, by PartOf) are not in the table
    // yet, those met twice counted twice; reads `part` alone. found[k] is
    // where word k is, for AddToPart, or 0.
    std::size_t Unknown(unsigned part, const Key* keys, std::size_t n, const std::string& longs,
                        std::uint32_t* found) const;
    // Counts the words, all of `part`, into it; changes `part` alone, so that
    // each part may be filled by a thread of its own. The caller sees that
    // they fit in room(): nothing is dropped. False when a count would pass
    // kLargestCount (that word is left as it was, the others counted).
    // `found`, when given, is what Unknown found of the same words, with
    // the part unchanged since: those words are not looked up again.
    bool AddToPart(unsigned part, const Key* keys, std::size_t n, const std::string& longs,
                   const std::uint32_t* found = nullptr);
    // One word, as Add counts it: into its part, dropping the rarest first
    // when the table is full.
    bool AddKey(const Key& key, const std::string& longs, std::uint64_t count = 1) {
        return Insert(key, longs, count);
    }

    struct Counted {
        std::string_view text;  // folded
        std::uint64_t count;
    };
    // Every word counted, in no order; the views live as long as the table
    // is not changed.
    std::vector<Counted> All() const;
    // Calls visit(text, count) for every word counted, in no order.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (const Part& part : parts_) {
            for (std::size_t i = 0; i < part.cells; ++i) {
                const Slot& s = part.table[i];
                if (s.count != 0) visit(part.Text(s), s.count);
            }
        }
    }
    // Room for about `words` words without growing, up to the capacity.
    void Reserve(std::size_t words);
    std::size_t size() const {
        std::size_t used = 0;
        for (const Part& part : parts_) used += part.used;
        return used;
    }
    std::uint64_t bound() const { return bound_; }
    bool dropped() const { return purges_ > 0; }

  private:
    // A part is grown before more than this share of its slots is taken:
    // the run a lookup walks stays short.
    static constexpr std::size_t kFullerThan = 6;  // in eighths
    // 32 bytes, two to a cache line: most lookups read one line and no other.
    struct Slot {
        std::uint64_t w[3];
        std::uint64_t count;  // 0: free
    };
    // A line of its own: each thread counts into its own part.
    struct alignas(64) Part {
        Part() = default;
        Part(Part&& o) noexcept
            : used(o.used),
              cells(o.cells),
              table(o.table),
              memory(o.memory),
              longs(std::move(o.longs)) {
            o.cells = o.used = 0;
            o.table = nullptr;
            o.memory = nullptr;
        }
        Part& operator=(Part&&) = delete;
        ~Part() { std::free(memory); }

        std::size_t used = 0;
        std::size_t cells = 0;
        Slot* table = nullptr;  // `cells` of them, on a cache line's edge
        void* memory = nullptr;
        std::string longs;  // the texts of the long words

        std::string_view Text(const Slot& s) const {
            const auto length = static_cast<std::uint8_t>(s.w[0]);
            if (length <= kInline) return {reinterpret_cast<const char*>(s.w) + 1, length};
            return {longs.data() + s.w[2], length};
        }
        std::size_t Home(std::uint64_t hash) const {
            return static_cast<std::size_t>(((hash & 0xFFFFFFFFu) * cells) >> 32);
        }
        // The slot of the key, or the free one where it would go.
        Slot* Find(const Key& key, const std::string& keyLongs);
        const Slot* Find(const Key& key, const std::string& keyLongs) const {
            return const_cast<Part*>(this)->Find(key, keyLongs);
        }
        void Fetch(const Key& key) const { __builtin_prefetch(&table[Home(key.hash)]); }
        // A new word, with room for it.
        void Put(Slot* into, const Key& key, const std::string& keyLongs, std::uint64_t count);
        // Whether one more word would take it past kFullerThan.
        bool Full() const { return (used + 1) * 8 > cells * kFullerThan; }
        // A word's slot where its hash puts it, in a table not holding it.
        void Place(const Slot& s);
        void Resize(std::size_t cells);
        void KeepAbove(std::uint64_t threshold);
    };

    static Key MakeKey(std::uint8_t first, const std::uint8_t* rest, std::size_t length,
                       std::string& longs);
    static std::uint64_t LowBytes(std::uint64_t v, std::size_t n) {
        return n >= 8 ? v : v & ((std::uint64_t{1} << (8 * n)) - 1);
    }
    // `text`: a long word's, or null.
    static std::uint64_t HashKey(const std::uint64_t* w, const char* text) {
        constexpr std::uint64_t kMix1 = 0x9E3779B97F4A7C15ull;
        constexpr std::uint64_t kMix2 = 0xC2B2AE3D27D4EB4Full;
        constexpr std::uint64_t kMix3 = 0x165667B19E3779F9ull;
        std::uint64_t third = w[2];
        if (text != nullptr) {
            const auto length = static_cast<std::uint8_t>(w[0]);
            third = HashWord(static_cast<std::uint8_t>(text[0]),
                             reinterpret_cast<const std::uint8_t*>(text) + 1, length - 1U);
        }
        std::uint64_t h = w[0] * kMix1 ^ std::rotl(w[1] * kMix2, 21) ^ std::rotl(third * kMix3, 42);
        h ^= h >> 29;
        h *= kMix1;
        return h ^ (h >> 32);
    }
    bool Insert(const Key& key, const std::string& longs, std::uint64_t count);
    void DropRarest();

    std::size_t capacity_;
    std::vector<Part> parts_;
    std::uint64_t bound_ = 0;
    unsigned purges_ = 0;
    std::uint8_t fold_[256];
    std::uint8_t slices_[64];      // the part of each
    std::size_t sliced_[64] = {};  // how many each part has
};

}  // namespace lexicard
