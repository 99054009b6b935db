// How many keystrokes a dictionary saves: a person types every word of a
// text, picking each word as soon as the handheld offers it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dictionary/offer_table.h"
#include "lists/text_words.h"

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
    // One word more, as the table knows it.
    void Add(const TextWord& word, const OfferTable& offers);
};

// Every word of the text at `path` typed with the dictionary of `offers`.
TextReadResult EvaluateText(const OfferTable& offers, const std::string& path,
                            const TextOptions& options, KeystrokeSavings& savings,
                            const std::function<bool()>& cancelled = {});

}  // namespace lexicard
