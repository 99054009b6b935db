/*
 * Works out what typing a text costs with and without a dictionary's offers. KeystrokeSavings::Add
 * prices one word, and the rest feeds it. EvaluateText prices words as they are read, on one
 * thread or in rounds shared by a crew whose sums are added at the end. TextWordTally reads a text
 * once with Read, after which Type can price the tally against one offer table after another.
 */
#include "make/keystroke_savings.h"

#include <unordered_map>

#include "engine/work_crew.h"
#include "make/word_corpus.h"
#include "text/text_rounds.h"

namespace lexicard {

void KeystrokeSavings::Add(const TextWord& word, const OfferTable& offers, std::uint64_t times) {
    words += times;
    const std::uint64_t typed = word.length + 1;
    keystrokesWithout += typed * times;
    OfferTable::Word found;
    // A foreign word is not looked up, so its bytes need not be set; Type relies on this.
    if (!word.foreign) found = offers.Find(word.bytes, static_cast<std::size_t>(word.length));
    if (!found.known) unknown += times;
    if (found.saved != 0) offered += times;
    // A five-letter word is 6 keystrokes typed; with 3 saved and `times` 2, this adds 6 here
    // against 12 without. The subtraction is unsigned, so `saved` must not exceed `typed`.
    keystrokesWith += (typed - found.saved) * times;
}

TextReadResult TextWordTally::Read(TextSource& text, const std::function<bool()>& cancelled,
                                   unsigned threads) {
    // Room for every word: none may be dropped.
    words_ = std::make_unique<WordCounts>(SIZE_MAX / 4, ThreadsFor(threads));
    byLength_.clear();
    const CorpusResult read = TallyText(*words_, byLength_, text, cancelled);
    if (read != CorpusResult::kRead) {
        // Both parts are emptied on failure, so Type cannot price half a text.
        words_.reset();
        byLength_.clear();
    }
    return text.result() != TextReadResult::kRead ? text.result()
           : read == CorpusResult::kRead          ? TextReadResult::kRead
                                                  : TextReadResult::kReadError;
}

KeystrokeSavings TextWordTally::Type(const OfferTable& offers) const {
    KeystrokeSavings savings;
    savings.count = offers.count();
    if (words_) {
        words_->ForEach([&](std::string_view text, std::uint64_t times) {
            TextWord w;
            w.bytes = reinterpret_cast<const std::uint8_t*>(text.data());
            w.length = text.size();
            savings.Add(w, offers, times);
        });
    }
    for (const auto& [length, times] : byLength_) {
        TextWord w;
        w.length = length;
        // Keeps Add from looking up a word of which only the length is known.
        w.foreign = true;
        savings.Add(w, offers, times);
    }
    return savings;
}

TextReadResult EvaluateText(const OfferTable& offers, TextSource& text, KeystrokeSavings& savings,
                            const std::function<bool()>& cancelled, unsigned threads) {
    savings = KeystrokeSavings{};
    savings.count = offers.count();
    const unsigned members = ThreadsFor(threads);
    if (members == 1) {
        // One thread reads as it always has, without the rounds' copies.
        return ReadTextWords(
            text, [&](const TextWord& word) { savings.Add(word, offers); }, cancelled);
    }
    WorkCrew crew(members);
    // A line each: every word adds to its thread's.
    struct alignas(64) Sums {
        KeystrokeSavings savings;
    };
    std::vector<Sums> each(crew.members());
    TextRounds rounds(text, crew);
    for (;;) {
        // Asked between rounds only, so a round once begun is finished. The members' sums are then
        // dropped, leaving `savings` with no words.
        if (cancelled && cancelled()) {
            text.Cancel();
            return TextReadResult::kCancelled;
        }
        if (rounds.Next() == 0) break;
        rounds.Cut([&](unsigned member, std::size_t, const TextWord& word) {
            each[member].savings.Add(word, offers);
        });
    }
    if (text.result() != TextReadResult::kRead) return text.result();
    // `count` is left out: it is a setting, not a sum, and was filled in at the start.
    for (const auto& [part] : each) {
        savings.words += part.words;
        savings.keystrokesWithout += part.keystrokesWithout;
        savings.keystrokesWith += part.keystrokesWith;
        savings.offered += part.offered;
        savings.unknown += part.unknown;
    }
    return TextReadResult::kRead;
}

}  // namespace lexicard
