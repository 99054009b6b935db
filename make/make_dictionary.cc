#include "make/make_dictionary.h"

#include <algorithm>
#include <map>

#include "dictionary/native_dictionary.h"
#include "engine/memory_advice.h"
#include "engine/work_crew.h"
#include "text/text_file.h"

namespace lexicard {
namespace {

constexpr std::uint64_t kNodeBytes = 10;

MakeResult Count(const MakeInputs& in, WordCounts& counts, MadeDictionary& made) {
    if (StandardInputNamedTwice(in.texts)) {
        made.file = kStandardInputShown;
        made.why = kStandardInputTwice;
        return MakeResult::kCannotOpen;
    }
    // A file reached by two texts is counted once.
    const auto once = std::make_shared<FilesOnce>();
    for (bool files : {false, true}) {
        for (const std::string& path : files ? in.countFiles : in.texts) {
            made.file = path;
            TextOptions options{in.encoding, {}, in.reading};
            options.once = once;
            options.files = in.files;
            // A part of a text the sweep wrote may begin where its NUL was.
            options.refuseNotText = !files && !in.textsAreParts;
            if (files || !in.textsAreParts) {
                options.warn = in.warn;
                options.readAs = in.readAs;
            } else if (in.encoding == TextEncoding::Auto) {
                options.encoding = TextEncoding::Utf8;
            }
            if (in.progress) {
                const char* what = files ? "Reading count file" : "Counting words";
                options.progress = [&in, what](std::uint64_t done, std::uint64_t total) {
                    in.progress(what, done, total);
                };
            }
            CorpusResult read = CorpusResult::kRead;
            if (files) {
                read = CountFile(counts, path, options, made.skippedLines, made.line, &made.why);
                if (read == CorpusResult::kCannotOpen)
                    made.why = WhyNotReadable(path, options.Files());
            } else {
                TextSource text({path}, options);
                read = CountText(counts, text, in.minLength, in.maxLength, made.skippedWords);
                if (text.result() != TextReadResult::kRead) {
                    made.file = text.fault().file;
                    made.why = text.fault().why;
                }
            }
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

MakeResult CountWords(const MakeInputs& in, MadeDictionary& made) {
    made = MadeDictionary{};
    made.table = std::make_unique<WordCounts>(in.tableCapacity, ThreadsFor(in.threads));
    WordCounts& counts = *made.table;
    if (MakeResult r = Count(in, counts, made); r != MakeResult::kMade) return r;
    made.bound = counts.dropped() ? counts.bound() : 0;
    made.words.reserve(counts.size());
    // Megabytes written once, in large pages where the platform has them:
    // a page fault for every few hundred words costs more than the walk.
    AdviseLargeTable(made.words.data(), made.words.capacity() * sizeof(CountedWord));
    counts.ForEach([&](std::string_view text, std::uint64_t count) {
        made.keystrokes += count * (text.size() + 1);
        // A one-letter word has no node of its own to end in.
        if (text.size() >= 2) made.words.push_back(CountedWord{text, count});
    });
    return made.words.empty() ? MakeResult::kNothingCounted : MakeResult::kMade;
}

MakeResult MakeDictionary(Dictionary& dictionary, const MakeInputs& in, std::uint32_t limitBytes,
                          MadeDictionary& made) {
    if (MakeResult r = CountWords(in, made); r != MakeResult::kMade) return r;
    return ChooseAndFill(dictionary, in, limitBytes, made);
}

MakeResult ChooseAndFill(Dictionary& dictionary, const MakeInputs& in, std::uint32_t limitBytes,
                         MadeDictionary& made) {
    made.choice = WordChoice{};
    made.totalSize = 0;
    // The header, the 62 word buckets empty and the phrases as read.
    const std::uint64_t fixed = dictionary.TotalSize();
    if (fixed > limitBytes) {
        made.totalSize = static_cast<std::uint32_t>(fixed);
        return MakeResult::kPhrasesTooLarge;
    }
    const std::uint64_t budget = (limitBytes - fixed) / kNodeBytes;
    ProgressFn choosing;
    if (in.progress) {
        choosing = [&in](std::uint64_t done, std::uint64_t total) {
            in.progress("Choosing words", done, total);
        };
    }
    made.choice = ChooseWords(made.words, budget, in.offers, in.mostFrequentOnly, choosing);

    // Each bucket's counts become its frequencies. The words go in in text
    // order: the table's order depends on its size and history, and the
    // bytes of a bucket on the order its words go in.
    std::vector<std::size_t> kept = made.choice.kept;
    std::sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
        return made.words[a].text < made.words[b].text;
    });
    std::map<char, std::vector<std::size_t>> byBucket;
    for (std::size_t i : kept) byBucket[made.words[i].text[0]].push_back(i);
    {
        NativeDictionary native(dictionary);
        std::string padded;
        for (const auto& [first, inBucket] : byBucket) {
            std::vector<std::uint64_t> bucketCounts;
            for (std::size_t i : inBucket) bucketCounts.push_back(made.words[i].count);
            const std::vector<std::uint16_t> frequencies = FrequenciesOf(bucketCounts);
            for (std::size_t k = 0; k < inBucket.size(); ++k) {
                padded.assign(made.words[inBucket[k]].text);
                const std::size_t length = padded.size();
                padded.append(8, '\0');  // read past the end, changing nothing
                native.AddWordIfAbsent(reinterpret_cast<const std::uint8_t*>(padded.data()), length,
                                       frequencies[k]);
            }
        }
        native.Commit();
    }
    made.totalSize = dictionary.TotalSize();
    return MakeResult::kMade;
}

}  // namespace lexicard
