// Count files from outside, as `make` reads them. The reader, which takes
// lines apart on a thread of its own 8 bytes at a time, must give the counts,
// the lines skipped and the line of a count too large that the plain rules
// of the tests give, in either encoding; a small table must keep the bound
// it states.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <map>
#include <string>

#include "fuzz_support.h"
#include "make/reference_count_file.h"
#include "make/word_corpus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lexicard;
    using namespace lexicard::fuzz;
    FuzzedDataProvider input(data, size);
    const TextEncoding encoding =
        input.ConsumeBool() ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    const bool small = input.ConsumeBool();
    const std::string file = input.ConsumeRemainingBytesAsString();
    const std::string path =
        PutFile("counts.txt", reinterpret_cast<const std::uint8_t*>(file.data()), file.size());

    const testing::ReferenceCounts expected = testing::ReferenceCountFile(file, encoding);
    // Small enough to fill on small inputs: the rarest go, within the bound.
    WordCounts counts(small ? 4 : WordCounts::kDefaultCapacity);
    std::uint64_t skipped = 0;
    std::uint64_t line = 0;
    const CorpusResult read = CountFile(counts, path, TextOptions{encoding, {}}, skipped, line);
    if (expected.tooLarge != 0) {
        // A small table may have dropped what the count was added to.
        if (small) return 0;
        if (read != CorpusResult::kTooLarge) Broken("a count too large was taken");
        if (line != expected.tooLarge) Broken("another line named for the count too large");
        return 0;
    }
    if (read != CorpusResult::kRead) Broken("a count file that reads was refused");
    if (skipped != expected.skipped) Broken("another number of lines skipped");
    std::map<std::string, std::uint64_t> got;
    counts.ForEach([&](std::string_view text, std::uint64_t count) {
        if (!got.emplace(std::string(text), count).second) Broken("a word counted twice");
    });
    if (!small) {
        if (got != expected.counts) Broken("counts other than the plain rules give");
        return 0;
    }
    // Every count kept is low by at most the bound, and a word counted more
    // often than the bound is kept.
    for (const auto& [word, count] : expected.counts) {
        auto kept = got.find(word);
        if (kept == got.end()) {
            if (count > counts.bound()) Broken("a word above the bound was dropped");
            continue;
        }
        if (kept->second > count || count - kept->second > counts.bound())
            Broken("a count off by more than the bound");
    }
    if (got.size() > expected.counts.size()) Broken("a word counted that is not in the file");
    return 0;
}
