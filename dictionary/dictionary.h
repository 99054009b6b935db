// The dictionary: 64 records of a database, a header and 63 buckets, each
// bucket a character tree of words (by first letter) or of phrases.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/record_store.h"

#include "dictionary/bucket.h"

namespace lexicard {

inline constexpr std::size_t kBucketCount = 63;
inline constexpr std::size_t kPhraseBucket = 26;
inline constexpr std::uint16_t kHeaderRecord = 1;
inline constexpr std::uint16_t kHeaderSize = 24;
inline constexpr std::uint16_t kDefaultFrequencyShift = 5;
// A working memory database for a dictionary: 200 records, the rest as the
// engine chooses.
inline constexpr CreateParams kWorkingDatabaseParams{200, 0, 0};
// A dictionary's .wde file, as the conversion and the dictionary window write
// it and as a memory copy of one is made: 128 records in 2048 units of 4096
// bytes.
inline constexpr CreateParams kCopyParams{128, 2048, 4096};

// The header record's fields (little-endian while worked on).
struct DictionaryHeader {
    std::uint32_t entryCount = 0;
    std::uint32_t totalSize = 0;
    std::uint16_t maxFrequency = 0;
    std::uint16_t reserved10 = 0;
    std::array<std::uint8_t, 12> reserved12{};
};

// Folds the first character of an entry to choose its bucket (Windows-1252).
std::uint8_t FoldChar(std::uint8_t c);
// The bucket of a folded first character; none for characters without one.
std::optional<std::size_t> BucketIndexOf(std::uint8_t folded);
// The character a bucket's root holds.
std::uint8_t BucketKeyChar(std::size_t index);

// The generator that picks the buckets pruning draws from. Each dictionary
// has its own, from the start, so that a build writes the same bytes
// whatever ran before it in the process, on whichever thread.
class PruneDraws {
  public:
    std::uint16_t Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<std::uint16_t>((state_ >> 16) & 32767u);
    }

  private:
    std::uint32_t state_ = 1;
};

class Dictionary {
  public:
    // Works on databases of `store`, which must outlive the dictionary.
    explicit Dictionary(RecordStore& store) : store_(&store) {}

    void Clear();
    bool Attach(std::uint16_t db, std::uint16_t shift);
    // Clear, then Attach with the default shift: how the jobs, the window
    // and the sweep take up a working database.
    bool AttachTo(std::uint16_t db) {
        Clear();
        return Attach(db, kDefaultFrequencyShift);
    }
    std::uint32_t TotalSize() const;
    void SetMaxFrequency(std::uint16_t value);
    // Writes the header's entryCount and totalSize, for edits made outside
    // the records and stored back in one go.
    void SetTotals(std::uint32_t entryCount, std::uint32_t totalSize);
    DictionaryHeader ReadHeader() const;

    bool FindWord(std::string_view word) const;
    bool AddWord(std::string_view word, std::uint16_t frequency);
    bool AddWordDefault(std::string_view word);
    bool BumpWord(std::string_view word, std::uint16_t maxLength);
    bool FindPhrase(std::string_view phrase) const;
    bool AddPhrase(std::string_view phrase, std::uint16_t frequency);

    // Removes one entry; false when nothing could be removed.
    bool PruneOne();
    // What PruneOne draws from.
    PruneDraws& pruneDraws() { return pruneDraws_; }

    // One stored entry edited in place: removed as pruning removes one (the
    // header's totals follow), or given a frequency as raising gives one
    // (maxBelow along its path and the header's maxFrequency follow). False
    // when the entry is not stored or its record cannot change.
    bool RemoveWord(std::string_view word);
    bool RemovePhrase(std::string_view phrase);
    bool SetWordFrequency(std::string_view word, std::uint16_t frequency);
    bool SetPhraseFrequency(std::string_view phrase, std::uint16_t frequency);
    void SwapByteOrder();

    RecordStore& store() const { return *store_; }
    Bucket& bucket(std::size_t index) { return buckets_[index]; }
    const Bucket& bucket(std::size_t index) const { return buckets_[index]; }
    std::uint16_t db() const { return db_; }
    std::uint16_t shift() const { return shift_; }

  private:
    Bucket* WordBucket(std::string_view word, std::string_view& key);
    const Bucket* WordBucket(std::string_view word, std::string_view& key) const;
    void AddToHeader(std::size_t offset, std::int64_t change);
    // Without a frequency, the bucket's default one.
    bool AddWordWith(std::string_view word, std::optional<std::uint16_t> frequency);
    bool RemoveKey(Bucket& bucket, std::string_view key, bool countsInHeader);
    // After a word bucket's maximum changed: the header's maxFrequency.
    void FollowMaxFrequency(const Bucket& changed, bool wasTop);

    RecordStore* store_;
    std::uint16_t db_ = 0;
    std::uint16_t shift_ = 0;
    std::array<Bucket, kBucketCount> buckets_{};
    PruneDraws pruneDraws_;
};

}  // namespace lexicard
