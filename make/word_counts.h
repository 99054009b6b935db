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

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

    // Counting by parts. Words folded, one after another in `folded` (word k
    // ending at ends[k], 1 to 99 bytes), hashed by Hash, each counted once.
    static std::uint64_t Hash(const std::uint8_t* folded, std::size_t length);
    // The same of a word as typed, from its first letter folded and the rest.
    static std::uint64_t Hash(std::uint8_t first, const std::uint8_t* rest, std::size_t length);
    std::uint8_t Folded(std::uint8_t letter) const { return fold_[letter]; }
    unsigned parts() const { return static_cast<unsigned>(parts_.size()); }
    unsigned PartOf(std::uint64_t hash) const {
        return static_cast<unsigned>(((hash >> 32) * parts_.size()) >> 32);
    }
    // How many words more the table takes before it drops the rarest.
    std::size_t room() const { return capacity_ - size(); }
    // How many of the words (all of `part`) are not in the table yet, those
    // met twice counted twice; reads `part` alone. found[k] is where word k
    // is, for AddToPart, or 0.
    std::size_t Unknown(unsigned part, const char* folded, const std::uint32_t* ends,
                        const std::uint64_t* hashes, std::size_t n, std::uint32_t* found) const;
    // Counts the words, all of `part`, into it; changes `part` alone, so that
    // each part may be filled by a thread of its own. The caller sees that
    // they fit in room(): nothing is dropped. False when a count would pass
    // kLargestCount (that word is left as it was, the others counted).
    // `found`, when given, is what Unknown found of the same words, with
    // the part unchanged since: those words are not looked up again.
    bool AddToPart(unsigned part, const char* folded, const std::uint32_t* ends,
                   const std::uint64_t* hashes, std::size_t n,
                   const std::uint32_t* found = nullptr);
    // One word, as Add counts it: into its part, dropping the rarest first
    // when the table is full.
    bool AddHashed(const std::uint8_t* folded, std::size_t length, std::uint64_t hash,
                   std::uint64_t count = 1) {
        return Insert(folded, length, hash, count);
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
            const std::string_view records(part.records);
            for (std::size_t at = 1; at < records.size();) {
                const auto length = static_cast<std::uint8_t>(records[at + 8]);
                visit(records.substr(at + 9, length), part.CountAt(at));
                at += 9 + std::size_t{length};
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
    // A word's record in a part's `records`: its count (8 bytes, unaligned),
    // its length (1 byte), its text. The records lie in the order the words
    // came, so that a walk over them is a walk over memory in order.
    struct Slot {
        std::uint32_t tag = 0;     // the hash's high half
        std::uint32_t offset = 0;  // of the record; 0 is free (nothing is there)
    };
    struct Part {
        std::size_t used = 0;
        std::vector<Slot> cells;
        std::string records;

        std::uint64_t CountAt(std::size_t offset) const {
            std::uint64_t count;
            std::memcpy(&count, records.data() + offset, sizeof count);
            return count;
        }
        void SetCountAt(std::size_t offset, std::uint64_t count) {
            std::memcpy(records.data() + offset, &count, sizeof count);
        }
        std::uint64_t Home(const Slot& slot) const;
        void Place(const Slot& slot);
        void Rehash(std::size_t cells);
        Slot* Find(const std::uint8_t* folded, std::size_t length, std::uint64_t hash);
        const Slot* Find(const std::uint8_t* folded, std::size_t length, std::uint64_t hash) const {
            return const_cast<Part*>(this)->Find(folded, length, hash);
        }
        // Fetches the memory a word's lookup needs: its slot, then once that
        // is in, its record.
        void FetchSlot(std::uint64_t hash) const {
            __builtin_prefetch(&cells[hash & (cells.size() - 1)]);
        }
        void FetchRecord(std::uint64_t hash) const;
        // A new word, with room for it.
        void Append(Slot* slot, const std::uint8_t* folded, std::size_t length, std::uint64_t hash,
                    std::uint64_t count);
        void Grow();
        void KeepAbove(std::uint64_t threshold);
    };

    bool Insert(const std::uint8_t* folded, std::size_t length, std::uint64_t hash,
                std::uint64_t count);
    void DropRarest();

    std::size_t capacity_;
    std::vector<Part> parts_;
    std::uint64_t bound_ = 0;
    unsigned purges_ = 0;
    std::uint8_t fold_[256];
};

}  // namespace lexicard
