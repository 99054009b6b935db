// How many keystrokes a dictionary saves: a person types every word of a
// text, picking each word as soon as the handheld offers it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <map>
#include <memory>

#include "dictionary/offer_table.h"
#include "make/word_counts.h"
#include "text/text_words.h"

namespace lexicard {

struct KeystrokeSavings {
    std::uint64_t words = 0;
    // A word costs its length and the space after it, typed in full.
    std::uint64_t keystrokesWithout = 0;
    // A word picked after k letters costs k + 1: the pick brings the space.
    std::uint64_t keystrokesWith = 0;
    std::uint64_t offered = 0;  // words picked from the offers
    std::uint64_t unknown = 0;  // words that are no entry of the dictionary
    std::uint64_t count = 0;    // offers shown for a prefix

    // 1 - with / without; 0 for a text without words.
    double rate() const {
        return keystrokesWithout == 0 ? 0.0
                                      : 1.0 - static_cast<double>(keystrokesWith) /
                                                  static_cast<double>(keystrokesWithout);
    }
    // One word more (or `times` the same word), as the table knows it.
    void Add(const TextWord& word, const OfferTable& offers, std::uint64_t times = 1);
};

// The words of a text, each distinct one once with how often it came: the
// same figures as the text typed word by word, for typing one text with
// many dictionaries.
// A word is kept under its first letter folded, as the handheld looks it
// up; one it can never offer (longer than any entry, or holding a character
// Windows-1252 lacks) only by its length.
class TextWordTally {
  public:
    // On `threads` threads, 0 for the cores available.
    TextReadResult Read(TextSource& text, const std::function<bool()>& cancelled = {},
                        unsigned threads = 0);
    KeystrokeSavings Type(const OfferTable& offers) const;
    std::size_t distinct() const { return (words_ ? words_->size() : 0) + byLength_.size(); }

  private:
    std::unique_ptr<WordCounts> words_;
    std::map<std::uint64_t, std::uint64_t> byLength_;  // times a length
};

// Every word of the texts typed with the dictionary of `offers`, on
// `threads` threads (0: the cores available); the figures are sums, the
// same on any number.
TextReadResult EvaluateText(const OfferTable& offers, TextSource& text, KeystrokeSavings& savings,
                            const std::function<bool()>& cancelled = {}, unsigned threads = 0);

}  // namespace lexicard
