// The keystrokes a dictionary of every word counted in a text would save on
// another text, as `lexicard evaluate` counts them, with no limit of size:
// the ceiling the dictionaries made to a limit are measured against.
//   unpruned TRAINING HELD_OUT [OFFERS] [utf-8]
#include <cstdio>
#include <string>
#include <unordered_map>

#include "dictionary/dictionary.h"
#include "make/keystroke_savings.h"
#include "make/word_choice.h"
#include "make/word_corpus.h"
#include "make/word_counts.h"

// Counts the words of TRAINING, works out what each would save, then replays HELD_OUT word by word
// and sums the keystrokes with and without the dictionary.
int main(int argc, char** argv) {
    using namespace lexicard;
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: unpruned TRAINING HELD_OUT [OFFERS] [utf-8]\n");
        return 2;
    }
    // std::stoul throws when the argument is not a number, which ends the program.
    const std::size_t offers = argc > 3 ? std::stoul(argv[3]) : 5;
    TextOptions options;
    if (argc > 4) TextEncodingNamed(argv[4], options.encoding);
    WordCounts counts;
    std::uint64_t skipped = 0;
    TextSource training({argv[1]}, options);
    if (CountText(counts, training, 2, 50, skipped) != CorpusResult::kRead) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<CountedWord> words;
    // Lists each position in `words`, so SavedPerWord is given the whole vocabulary with nothing
    // left out.
    std::vector<std::size_t> all;
    for (const WordCounts::Counted& c : counts.All()) {
        // One-byte words are left out here, just as Dictionary takes no word shorter than two
        // bytes.
        if (c.text.size() < 2) continue;
        all.push_back(words.size());
        words.push_back(CountedWord{c.text, c.count});
    }
    const std::vector<std::uint8_t> saved = SavedPerWord(words, all, offers);
    std::unordered_map<std::string, std::uint8_t> savedOf;
    for (std::size_t i = 0; i < words.size(); ++i) savedOf[std::string(words[i].text)] = saved[i];

    KeystrokeSavings s;
    const TextReadResult read = ReadTextWords(argv[2], options, [&](const TextWord& w) {
        ++s.words;
        // A word of 5 letters costs 6 keystrokes without help; when its entry saves 3,
        // keystrokesWith grows by 3.
        s.keystrokesWithout += w.length + 1;
        std::uint8_t picked = 0;
        bool known = false;
        // Foreign words and those over 99 bytes are never looked up, so they count as unknown and
        // at full cost.
        if (!w.foreign && w.length <= 99) {
            std::string folded(reinterpret_cast<const char*>(w.bytes), w.length);
            folded[0] = static_cast<char>(FoldChar(static_cast<std::uint8_t>(folded[0])));
            if (auto found = savedOf.find(folded); found != savedOf.end()) {
                known = true;
                picked = found->second;
            }
        }
        s.unknown += !known;
        // A word can be known and still save nothing, and then it adds to neither `unknown` nor
        // `offered`.
        s.offered += picked != 0;
        s.keystrokesWith += w.length + 1 - picked;
    });
    if (read != TextReadResult::kRead) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    std::printf("%zu words counted, savings %.4f\n", words.size(), s.rate());
    return 0;
}
