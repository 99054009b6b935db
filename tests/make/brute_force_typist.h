// The straightforward typist of a text, kept as the oracle of the keystroke
// simulation: every prefix of every word asked for its offers from the
// exported list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/inspect.h"
#include "text/letter_classes.h"

namespace lexicard::testing {

struct Figures {
    std::uint64_t words, without, with, offered, unknown;
    bool operator==(const Figures&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Figures& f) {
    return out << "{words " << f.words << ", without " << f.without << ", with " << f.with
               << ", offered " << f.offered << ", unknown " << f.unknown << "}";
}

// The straightforward typist: the word cut by the letter classes, every
// prefix's offers ranked from the exported list, the word picked at the
// first one that offers it.
class BruteForceTypist {
  public:
    BruteForceTypist(std::vector<ListedEntry> listed, std::size_t count)
        : listed_(std::move(listed)), count_(count) {}

    Figures Type(const std::string& text) {
        Figures f{};
        std::size_t at = 0;
        while (at < text.size()) {
            if (!IsWordChar(static_cast<std::uint8_t>(text[at]))) {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < text.size() && IsWordChar(static_cast<std::uint8_t>(text[end]))) ++end;
            const auto [known, cost] = Cost(text.substr(at, end - at));
            ++f.words;
            f.without += end - at + 1;
            f.with += cost;
            f.offered += cost < end - at + 1;
            f.unknown += !known;
            at = end;
        }
        return f;
    }

  private:
    std::pair<bool, std::size_t> Cost(const std::string& word) {
        std::string folded = word;
        folded[0] = static_cast<char>(FoldChar(static_cast<std::uint8_t>(folded[0])));
        auto memo = memo_.find(folded);
        if (memo != memo_.end()) return memo->second;
        bool known = false;
        for (const ListedEntry& e : listed_) known = known || e.text == folded;
        std::size_t cost = word.size() + 1;
        for (std::size_t k = 1; k < word.size() && known; ++k) {
            std::vector<ListedEntry> offers;
            for (const ListedEntry& e : listed_)
                if (e.text.starts_with(std::string_view(folded).substr(0, k))) offers.push_back(e);
            std::stable_sort(offers.begin(), offers.end(), [](const auto& x, const auto& y) {
                return x.frequency > y.frequency;
            });
            if (offers.size() > count_) offers.resize(count_);
            if (std::any_of(offers.begin(), offers.end(),
                            [&](const ListedEntry& e) { return e.text == folded; })) {
                cost = k + 1;
                break;
            }
        }
        return memo_[folded] = {known, cost};
    }

    std::vector<ListedEntry> listed_;
    std::size_t count_;
    std::map<std::string, std::pair<bool, std::size_t>> memo_;
};

}  // namespace lexicard::testing
