// Which counted words make the dictionary that saves the most keystrokes in
// the bytes it may take. A word is worth its count times the keystrokes the
// handheld's offers save on it, as `evaluate` counts them, with the words
// kept ranked by count; it costs the tree nodes only it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/bucket_layout.h"
#include "dictionary/progress.h"

namespace lexicard {

struct CountedWord {
    // Folded first letter, then the key; 2 to 99 bytes, held by the caller
    // (a counting table holds millions).
    std::string_view text;
    std::uint64_t count = 0;
};

// The nodes a bucket may hold: a record stops taking insertions at
// kMaxBucketLength bytes.
inline constexpr std::uint32_t kBucketNodeLimit = (kMaxBucketLength - kEmptyBucketSize) / kNodeSize;

struct WordChoice {
    std::vector<std::size_t> kept;  // indices of the words given, ascending
    std::uint64_t nodes = 0;        // tree nodes the kept words take, 10 bytes each
    std::uint64_t saved = 0;        // keystrokes their picks save over the counts
    bool mostFrequent = false;      // the most frequent words that fit won
};

// The words to keep within `budget` tree nodes, each bucket within
// kBucketNodeLimit, with `offers` offers a prefix. Two choices are made and
// the one that saves more is given: the most frequent words that fit, and a
// greedy one that starts from the most frequent words taking twice the
// budget and drops, again and again, the word that saves least for the
// bytes its going frees. With `mostFrequentOnly` the first alone. The order
// of `words` changes nothing.
WordChoice ChooseWords(const std::vector<CountedWord>& words, std::uint64_t budget,
                       std::size_t offers, bool mostFrequentOnly = false,
                       const ProgressFn& progress = {});

// The keystrokes saved over the counts when `kept` (indices, any order) are
// the dictionary's words, ranked by count, equal counts in list order.
std::uint64_t SavedKeystrokes(const std::vector<CountedWord>& words,
                              const std::vector<std::size_t>& kept, std::size_t offers);

// The keystrokes each of `kept` saves when picked, in the order of `kept`.
std::vector<std::uint8_t> SavedPerWord(const std::vector<CountedWord>& words,
                                       const std::vector<std::size_t>& kept, std::size_t offers);

// Frequencies for one bucket's counts: 1 to 32767, in the counts' order,
// equal only where the counts are, as near proportional as that allows. At
// most 32767 distinct counts.
std::vector<std::uint16_t> FrequenciesOf(const std::vector<std::uint64_t>& counts);

}  // namespace lexicard
