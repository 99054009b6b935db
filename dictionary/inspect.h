// Read-only looks at a dictionary's records as a file holds them: totals,
// a check of every structural promise, the entries in list order, the
// handheld's predictions for a prefix, and the difference of two
// dictionaries. Nothing here trusts the bytes: damaged records are reported
// or skipped, never followed outside themselves or round in circles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexicard {

class RecordStore;

// The records of a dictionary database, record 1 (the header) first. A file
// may hold fewer than 64.
struct DictionaryImage {
    std::vector<std::vector<std::uint8_t>> records;
    // A .pdb holds its records big-endian; a .wde in the working order.
    bool bigEndian = true;
};

// Records 1 to 64 of an open database of `store`, in the working order; one
// it does not hold is empty.
DictionaryImage ImageOfDatabase(RecordStore& store, std::uint16_t db);

struct BucketSummary {
    std::size_t index = 0;
    std::uint8_t keyChar = 0;
    std::uint16_t entries = 0;  // the bucket's entryCount
    std::uint16_t bytes = 0;    // its length
    std::uint16_t maxFrequency = 0;
    bool full = false;  // at the 64000-byte limit, where insertions stop
};

struct DictionarySummary {
    std::uint32_t words = 0;  // the header's entryCount
    std::uint16_t phrases = 0;
    std::uint32_t totalSize = 0;
    std::uint16_t maxFrequency = 0;
    std::vector<BucketSummary> buckets;  // 63, a missing or short one all zero
};

DictionarySummary Summarize(const DictionaryImage& image);

struct Problem {
    int bucket = -1;  // -1: the header or the database as a whole
    std::uint32_t offset = 0;
    std::string text;
};

// Everything that breaks the format's promises, bucket by bucket.
std::vector<Problem> CheckDictionary(const DictionaryImage& image);
// A problem as `lexicard check` prints it, in UTF-8, without a line break:
// "bucket 3 (c), offset 14: ..." or "header, offset 0: ...".
std::string ProblemText(const Problem& problem);

struct ListedEntry {
    std::string text;  // spelled as the lists spell it
    std::uint16_t frequency = 0;
    bool operator==(const ListedEntry&) const = default;
};

// The words (all word buckets) or the phrases, in the order of the lists.
std::vector<ListedEntry> ListEntries(const DictionaryImage& image, bool phrases);

// The `count` most frequent entries beginning with `prefix`, highest first,
// equal frequencies in list order, found by a best-first walk led by
// maxBelow from the prefix's node. `visited`, when given, receives the
// number of nodes the walk looked at.
std::vector<ListedEntry> Predict(const DictionaryImage& image, std::string_view prefix,
                                 std::size_t count, bool phrases, std::size_t* visited = nullptr);

struct EntryDifference {
    struct Changed {
        std::string text;
        std::uint16_t from = 0;
        std::uint16_t to = 0;
        bool operator==(const Changed&) const = default;
    };
    std::vector<ListedEntry> removed;  // only in the first, in its order
    std::vector<ListedEntry> added;    // only in the second, in its order
    std::vector<Changed> changed;      // in the first's order
    bool empty() const { return removed.empty() && added.empty() && changed.empty(); }
};

EntryDifference DiffEntries(const std::vector<ListedEntry>& a, const std::vector<ListedEntry>& b);

}  // namespace lexicard
