#include "text/text_rounds.h"

#include <cstring>

#include "text/letter_classes.h"
#include "text/word_cutter.h"
#include "text/word_mask.h"

namespace lexicard {

struct alignas(64) TextRounds::Unit {
    std::vector<std::uint8_t> bytes;  // kMaskBytes over, for the masks
    std::size_t size = 0;
    bool utf8 = false;
    bool first = false;  // the first bytes of the texts in UTF-8
    bool ends = true;    // no word goes on past it
    unsigned member = 0;
};

// A member's cutter, which keeps a word open from one unit to the next when
// a unit ends inside one.
class alignas(64) TextRounds::Cutter {
  public:
    Cutter(unsigned member) : member_(member) {}

    void Cut(const Unit& unit, std::size_t index, const WordFn& word) {
        word_ = &word;
        index_ = index;
        if (unit.utf8) cutter_.SetFirst(unit.first);
        cutter_.Feed(unit.bytes.data(), unit.size, unit.utf8);
        if (unit.ends) cutter_.End();
    }
    void operator()(const TextWord& w) const { (*word_)(member_, index_, w); }

  private:
    const unsigned member_;
    const WordFn* word_ = nullptr;
    std::size_t index_ = 0;
    TextCutter<const Cutter> cutter_{*this};
};

TextRounds::TextRounds(TextSource& text, WorkCrew& crew, std::size_t unitsEach)
    : text_(text), crew_(crew) {
    for (std::size_t i = 0; i < crew.members() * unitsEach; ++i) {
        units_.push_back(std::make_unique<Unit>());
        units_.back()->bytes.resize(2 * kUnitBytes + kMaskBytes);
    }
    for (unsigned m = 0; m < crew.members(); ++m) cutters_.push_back(std::make_unique<Cutter>(m));
    carry_.resize(2 * kUnitBytes);
}

TextRounds::~TextRounds() = default;

std::size_t TextRounds::Next() {
    round_ = 0;
    while (round_ < units_.size() && NextUnit(*units_[round_])) ++round_;
    return round_;
}

void TextRounds::Cut(const WordFn& word) {
    Cut(word, {});
}

void TextRounds::Cut(const WordFn& word, const std::function<void(unsigned, std::size_t)>& before) {
    crew_.Run([&](unsigned member) {
        for (std::size_t i = 0; i < round_; ++i) {
            if (units_[i]->member != member) continue;
            if (before) before(member, i);
            cutters_[member]->Cut(*units_[i], i, word);
        }
    });
}

bool TextRounds::NextUnit(Unit& unit) {
    if (ended_) return false;
    std::size_t have = carried_;
    std::memcpy(unit.bytes.data(), carry_.data(), have);
    bool utf8 = carryUtf8_;
    const std::size_t got = text_.Read(unit.bytes.data() + have, kUnitBytes);
    const bool readUtf8 = text_.encoding() == TextEncoding::Utf8;
    carried_ = 0;
    if (got == 0) {
        ended_ = true;
        if (have == 0 && open_ < 0) return false;
        // Whatever is left, or nothing but the end of a word left open.
        Fill(unit, have, have > 0 && utf8, true);
        return true;
    }
    if (have > 0 && readUtf8 != utf8) {
        // A text in another encoding: what was held back goes alone, the
        // text's line break ending its last word.
        std::memcpy(carry_.data(), unit.bytes.data() + have, got);
        carried_ = got;
        carryUtf8_ = readUtf8;
        Fill(unit, have, utf8, true);
        return true;
    }
    utf8 = readUtf8;
    carryUtf8_ = utf8;
    have += got;
    // Up to the last ASCII separator; the rest goes with the next unit.
    std::size_t cut = have;
    while (cut > 0 && (unit.bytes[cut - 1] >= 0x80 || kWordChars.word[unit.bytes[cut - 1]])) --cut;
    if (cut == 0) {
        Fill(unit, have, utf8, false);  // no separator at all
        return true;
    }
    carried_ = have - cut;
    std::memcpy(carry_.data(), unit.bytes.data() + cut, carried_);
    Fill(unit, cut, utf8, true);
    return true;
}

void TextRounds::Fill(Unit& unit, std::size_t size, bool utf8, bool ends) {
    unit.size = size;
    std::memset(unit.bytes.data() + size, 0, kMaskBytes);
    unit.utf8 = utf8;
    unit.first = utf8 && !utf8Begun_;
    utf8Begun_ = utf8Begun_ || utf8;
    unit.ends = ends;
    // Units to members in turn, save that a unit a word goes on into is cut
    // by the member that cut the word's beginning.
    unit.member = open_ >= 0 ? static_cast<unsigned>(open_)
                             : static_cast<unsigned>(next_++ % crew_.members());
    open_ = ends ? -1 : static_cast<int>(unit.member);
}

}  // namespace lexicard
