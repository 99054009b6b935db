// A text cut into words on several threads at once. The text is read on the
// caller in stretches ("units") that end just after an ASCII separator,
// where no word is open and UTF-8 is between characters, so that each may
// be cut on its own; a round of units is shared out among the members of a
// crew, each cutting its units in text order. A unit with no such
// separator (a run of letters longer than a unit) goes on into the next,
// which the same member then cuts, so that every word is the one a reader
// in text order meets.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/work_crew.h"
#include "text/text_source.h"
#include "text/text_words.h"

namespace lexicard {

class TextRounds {
  public:
    static constexpr std::size_t kUnitBytes = std::size_t{1} << 18;

    // `unitsEach`: units a round gives each member.
    TextRounds(TextSource& text, WorkCrew& crew, std::size_t unitsEach = 2);
    ~TextRounds();
    TextRounds(const TextRounds&) = delete;
    TextRounds& operator=(const TextRounds&) = delete;

    // Reads the next round: its units, 0 at the end of the text or on a
    // fault (text.result() tells which).
    std::size_t Next();
    // Cuts the round's units on every member at once, calling
    // word(member, unit, w) for each word, a member's words in text order
    // (a word that goes on past its unit comes with the unit it ends in).
    using WordFn = std::function<void(unsigned member, std::size_t unit, const TextWord& w)>;
    void Cut(const WordFn& word);
    // Calls before(member, unit) on a member before it cuts each unit.
    void Cut(const WordFn& word, const std::function<void(unsigned, std::size_t)>& before);

    std::size_t units() const { return round_; }

  private:
    struct Unit;
    class Cutter;

    bool NextUnit(Unit& unit);
    void Fill(Unit& unit, std::size_t size, bool utf8, bool ends);

    TextSource& text_;
    WorkCrew& crew_;
    std::vector<std::unique_ptr<Unit>> units_;
    std::vector<std::unique_ptr<Cutter>> cutters_;
    std::size_t round_ = 0;
    std::vector<std::uint8_t> carry_;  // bytes read that no unit has taken yet
    std::size_t carried_ = 0;
    bool carryUtf8_ = false;
    bool ended_ = false;
    bool utf8Begun_ = false;
    int open_ = -1;  // the member whose cutter holds a word begun, or none
    std::uint64_t next_ = 0;
};

}  // namespace lexicard
