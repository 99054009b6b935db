#include "make/keystroke_savings.h"

#include <unordered_map>

#include "engine/work_crew.h"
#include "text/text_rounds.h"

namespace lexicard {

void KeystrokeSavings::Add(const TextWord& word, const OfferTable& offers, std::uint64_t times) {
    words += times;
    const std::uint64_t typed = word.length + 1;
    keystrokesWithout += typed * times;
    OfferTable::Word found;
    if (!word.foreign) found = offers.Find(word.bytes, static_cast<std::size_t>(word.length));
    if (!found.known) unknown += times;
    if (found.saved != 0) offered += times;
    keystrokesWith += (typed - found.saved) * times;
}

TextReadResult TextWordTally::Read(TextSource& text, const std::function<bool()>& cancelled) {
    words_.clear();
    // A foreign word, or one longer than any entry, is typed in full
    // whatever its letters: those of one length are one.
    std::unordered_map<std::string, std::size_t> index;
    std::string key;
    const TextReadResult read = ReadTextWords(
        text,
        [&](const TextWord& w) {
            const bool byLength = w.foreign || w.length > TextWord::kHeld;
            key.assign(1, byLength ? '\1' : '\0');
            if (byLength) {
                key += std::to_string(w.length);
            } else {
                key.append(reinterpret_cast<const char*>(w.bytes),
                           static_cast<std::size_t>(w.length));
            }
            auto [at, added] = index.try_emplace(key, words_.size());
            if (added) {
                Tallied t;
                if (!byLength) t.bytes = key.substr(1);
                t.length = w.length;
                t.foreign = w.foreign;
                words_.push_back(std::move(t));
            }
            ++words_[at->second].times;
        },
        cancelled);
    if (read != TextReadResult::kRead) words_.clear();
    return read;
}

KeystrokeSavings TextWordTally::Type(const OfferTable& offers) const {
    KeystrokeSavings savings;
    savings.count = offers.count();
    for (const Tallied& t : words_) {
        TextWord w;
        w.bytes = reinterpret_cast<const std::uint8_t*>(t.bytes.data());
        w.length = t.length;
        // One longer than any entry is never found: typed as a foreign one.
        w.foreign = t.foreign || t.length > TextWord::kHeld;
        savings.Add(w, offers, t.times);
    }
    return savings;
}

TextReadResult EvaluateText(const OfferTable& offers, TextSource& text, KeystrokeSavings& savings,
                            const std::function<bool()>& cancelled, unsigned threads) {
    savings = KeystrokeSavings{};
    savings.count = offers.count();
    WorkCrew crew(ThreadsFor(threads));
    std::vector<KeystrokeSavings> each(crew.members());
    TextRounds rounds(text, crew);
    for (;;) {
        if (cancelled && cancelled()) {
            text.Cancel();
            return TextReadResult::kCancelled;
        }
        if (rounds.Next() == 0) break;
        rounds.Cut([&](unsigned member, std::size_t, const TextWord& word) {
            each[member].Add(word, offers);
        });
    }
    if (text.result() != TextReadResult::kRead) return text.result();
    for (const KeystrokeSavings& part : each) {
        savings.words += part.words;
        savings.keystrokesWithout += part.keystrokesWithout;
        savings.keystrokesWith += part.keystrokesWith;
        savings.offered += part.offered;
        savings.unknown += part.unknown;
    }
    return TextReadResult::kRead;
}

}  // namespace lexicard
