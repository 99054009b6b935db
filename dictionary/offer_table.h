// How soon the handheld offers each word of a dictionary: for every word
// entry, the fewest letters typed after which it is among the `count` offers
// that `Predict` gives. Worked out once per node of the trees, so that a
// text of millions of words costs one lookup a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/inspect.h"

namespace lexicard {

class OfferTable {
  public:
    // What the table knows of a word as typed.
    struct Word {
        bool known = false;  // an entry of the word list (frequency above 0)
        // Keystrokes the pick saves: the word's length less the letters typed
        // before it is offered; 0 when it is offered only once typed whole,
        // or never.
        std::uint8_t saved = 0;
    };

    OfferTable(const DictionaryImage& image, std::size_t count);

    // A word as typed, Windows-1252: its first letter folded gives the
    // bucket, the rest must be an entry's text byte for byte.
    Word Find(std::string_view word) const {
        return Find(reinterpret_cast<const std::uint8_t*>(word.data()), word.size());
    }
    Word Find(const std::uint8_t* word, std::size_t length) const;

    std::size_t count() const { return count_; }
    std::size_t size() const { return entries_; }

  private:
    static constexpr std::size_t kLongest = 99;
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t offset = 0;  // of the folded text in `texts_`
        std::uint8_t length = 0;   // 0: the slot is free
        std::uint8_t saved = 0;
    };

    void Add(std::string_view folded, std::uint8_t saved);
    void Grow();

    std::size_t count_;
    std::size_t entries_ = 0;
    std::vector<Slot> slots_;
    std::string texts_;
    std::uint8_t fold_[256];
};

}  // namespace lexicard
