/*
 * Adds up typing costs over one text: EvaluateText clears the totals, then has the text reader
 * call Add for each word it finds.
 */
#include "lists/keystroke_savings.h"

namespace lexicard {

void KeystrokeSavings::Add(const TextWord& word, const OfferTable& offers) {
    ++words;
    const std::uint64_t typed = word.length + 1;
    keystrokesWithout += typed;
    OfferTable::Word found;
    if (!word.foreign) found = offers.Find(word.bytes, static_cast<std::size_t>(word.length));
    if (!found.known) ++unknown;
    if (found.saved != 0) ++offered;
    // A five-letter word has typed 6; with saved at 3, this adds 3.
    keystrokesWith += typed - found.saved;
}

TextReadResult EvaluateText(const OfferTable& offers, const std::string& path,
                            const TextOptions& options, KeystrokeSavings& savings,
                            const std::function<bool()>& cancelled) {
    // The reset also clears count, so count is set after it.
    savings = KeystrokeSavings{};
    savings.count = offers.count();
    return ReadTextWords(
        path, options, [&](const TextWord& word) { savings.Add(word, offers); }, cancelled);
}

}  // namespace lexicard
