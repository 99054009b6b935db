/*
 * Builds a dictionary from counted text within a size limit. Count fills one table from the texts
 * and the count files, and MakeDictionary turns it into a word list with a fixed order, lets
 * ChooseWords pick what fits the space left beside the phrases, and adds the picked words with
 * frequencies worked out per bucket. The phrases must already be in the dictionary, since its size
 * on entry is taken off the limit. Results and the file being read are reported through made, also
 * when the call stops early.
 */
#include "lists/make_dictionary.h"

#include <algorithm>
#include <map>

#include "dictionary/native_dictionary.h"
#include "dictionary/word_hash.h"

namespace lexicard {
namespace {

constexpr std::uint64_t kNodeBytes = 10;

MakeResult Count(const MakeInputs& in, WordCounts& counts, MadeDictionary& made) {
    // Texts first, then count files, into the same table, so a word found in both kinds of source
    // is counted together.
    for (bool files : {false, true}) {
        for (const std::string& path : files ? in.countFiles : in.texts) {
            // Set before reading, so after a failure it still names the file concerned. It is
            // cleared once the reads have succeeded.
            made.file = path;
            TextOptions options{in.encoding, {}};
            if (in.progress) {
                const char* what = files ? "Reading count file" : "Counting words";
                // The label is captured by value because it is local to this loop, while the
                // options are used by the read below.
                options.progress = [&in, what](std::uint64_t done, std::uint64_t total) {
                    in.progress(what, done, total);
                };
            }
            const CorpusResult read =
                files ? CountFile(counts, path, options, made.skipped, made.line)
                      : CountText(counts, path, in.minLength, in.maxLength, options, made.skipped);
            switch (read) {
                case CorpusResult::kRead:
                    break;
                case CorpusResult::kCannotOpen:
                    return MakeResult::kCannotOpen;
                case CorpusResult::kTooLarge:
                    return MakeResult::kCountTooLarge;
                case CorpusResult::kReadError:
                case CorpusResult::kCancelled:
                    return MakeResult::kCannotRead;
            }
        }
    }
    made.file.clear();
    return MakeResult::kMade;
}

}  // namespace

MakeResult MakeDictionary(Dictionary& dictionary, const MakeInputs& in, std::uint32_t limitBytes,
                          MadeDictionary& made) {
    made = MadeDictionary{};
    WordCounts counts(in.tableCapacity);
    if (MakeResult r = Count(in, counts, made); r != MakeResult::kMade) return r;
    made.bound = counts.dropped() ? counts.bound() : 0;
    for (const WordCounts::Counted& c : counts.All()) {
        // Three times "the" adds 3 * (3 + 1) = 12, the extra one being the space. One-letter words
        // count here although they are left out of the choice.
        made.keystrokes += c.count * (c.text.size() + 1);
        // A one-letter word has no node of its own to end in.
        if (c.text.size() >= 2) made.words.push_back(CountedWord{std::string(c.text), c.count});
    }
    if (made.words.empty()) return MakeResult::kNothingCounted;
    // The table's order depends on its size and history; the choice must
    // not. Hashes order the words as cheaply as anything, and the same way
    // every time.
    {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> keys(made.words.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const auto* text = reinterpret_cast<const std::uint8_t*>(made.words[i].text.data());
            // The index travels with the hash, so the sort moves small pairs instead of strings.
            keys[i] = {HashWord(text[0], text + 1, made.words[i].text.size() - 1),
                       static_cast<std::uint32_t>(i)};
        }
        std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
            // Equal hashes fall back to the text, otherwise two such words could come out in
            // either order.
            if (a.first != b.first) return a.first < b.first;
            return made.words[a.second].text < made.words[b.second].text;
        });
        std::vector<CountedWord> ordered;
        ordered.reserve(keys.size());
        // Safe after the sort alone, as the comparison reads the texts that are moved out here.
        for (const auto& key : keys) ordered.push_back(std::move(made.words[key.second]));
        made.words.swap(ordered);
    }

    // The header, the 62 word buckets empty and the phrases as read.
    const std::uint64_t fixed = dictionary.TotalSize();
    // Has to come before the subtraction below, which is unsigned and would wrap to a huge budget.
    if (fixed > limitBytes) {
        made.totalSize = static_cast<std::uint32_t>(fixed);
        return MakeResult::kPhrasesTooLarge;
    }
    // The budget is in nodes: a limit of 60000 with 10000 already used leaves 50000 / 10 = 5000.
    const std::uint64_t budget = (limitBytes - fixed) / kNodeBytes;
    ProgressFn choosing;
    if (in.progress) {
        choosing = [&in](std::uint64_t done, std::uint64_t total) {
            in.progress("Choosing words", done, total);
        };
    }
    made.choice = ChooseWords(made.words, budget, in.offers, in.mostFrequentOnly, choosing);

    // Each bucket's counts become its frequencies.
    std::map<char, std::vector<std::size_t>> byBucket;
    // Grouped by first character, because frequencies are scaled within a bucket and not over the
    // whole list.
    for (std::size_t i : made.choice.kept) byBucket[made.words[i].text[0]].push_back(i);
    {
        NativeDictionary native(dictionary);
        std::string padded;
        for (const auto& [first, kept] : byBucket) {
            std::vector<std::uint64_t> bucketCounts;
            for (std::size_t i : kept) bucketCounts.push_back(made.words[i].count);
            const std::vector<std::uint16_t> frequencies = FrequenciesOf(bucketCounts);
            for (std::size_t k = 0; k < kept.size(); ++k) {
                padded = made.words[kept[k]].text;
                // Taken before the padding, so the zeros do not become part of the word.
                const std::size_t length = padded.size();
                padded.append(8, '\0');  // read past the end, changing nothing
                native.AddWordIfAbsent(reinterpret_cast<const std::uint8_t*>(padded.data()), length,
                                       frequencies[k]);
            }
        }
        // Must come before TotalSize is read below, so that the size reported includes the new
        // words.
        native.Commit();
    }
    made.totalSize = dictionary.TotalSize();
    return MakeResult::kMade;
}

}  // namespace lexicard
