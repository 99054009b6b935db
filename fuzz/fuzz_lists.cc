// Word and phrase list files from outside. The readers must build the same
// dictionary as the straightforward readers of the tests, and so must the
// same list in UTF-8; pruning then runs on it, and what is written must
// read back as the same lists. Read as a count file, the same bytes must
// give counts that are written and read back as they were, in either
// encoding.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/native_dictionary.h"
#include "fuzz_support.h"
#include "make/word_corpus.h"
#include "text/list_files.h"
#include "text/reference_lists.h"

namespace {

using Counted = std::vector<std::pair<std::string, std::uint64_t>>;

Counted Sorted(const lexicard::WordCounts& counts) {
    Counted all;
    for (const auto& c : counts.All()) all.emplace_back(c.text, c.count);
    std::sort(all.begin(), all.end());
    return all;
}

// The count file's words, written and read again, in `encoding`.
void CountsReadBack(const std::string& path, lexicard::TextEncoding encoding) {
    using namespace lexicard;
    WordCounts counts;
    std::uint64_t skipped = 0;
    std::uint64_t line = 0;
    if (CountFile(counts, path, TextOptions{encoding, {}}, skipped, line) != CorpusResult::kRead)
        return;  // a count too large is said, and that is all
    std::vector<CountedWord> words;
    std::vector<std::size_t> order;
    for (const auto& c : counts.All()) {
        order.push_back(words.size());
        words.push_back(CountedWord{c.text, c.count});
    }
    const std::string written = fuzz::Scratch::Get().File("counts.txt");
    if (!WriteCountFile(words, order, written, encoding)) fuzz::Broken("cannot write counts");
    WordCounts again;
    if (CountFile(again, written, TextOptions{encoding, {}}, skipped, line) != CorpusResult::kRead)
        fuzz::Broken("written counts do not read");
    if (Sorted(again) != Sorted(counts)) fuzz::Broken("counts do not read back as written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lexicard;
    using namespace lexicard::fuzz;
    FuzzedDataProvider input(data, size);
    const bool phrases = input.ConsumeBool();
    // In bytes; small enough that pruning has work to do on small inputs.
    const auto limit = input.ConsumeIntegralInRange<std::uint32_t>(0, 3000);
    Bytes text = input.ConsumeRemainingBytes<std::uint8_t>();
    std::string list = PutFile("in.txt", text.data(), text.size());
    auto read = [phrases](Dictionary& dict, const std::string& path,
                          TextEncoding encoding = TextEncoding::Windows1252,
                          std::uint32_t* skipped = nullptr) {
        TextOptions options{encoding, {}};
        return phrases ? ReadPhraseList(dict, path, options, skipped)
                       : ReadWordList(dict, path, options, skipped);
    };
    auto write = [phrases](const Dictionary& dict, const std::string& path,
                           TextEncoding encoding = TextEncoding::Windows1252) {
        return phrases ? WritePhraseList(dict, path, encoding)
                       : WriteWordList(dict, path, encoding);
    };

    std::vector<Bytes> expected;
    {
        Workbench bench;
        bool ok = phrases ? testing::ReferenceReadPhraseList(bench.dict, list)
                          : testing::ReferenceReadWordList(bench.dict, list);
        if (!ok) Broken("the reference cannot read the list");
        expected = bench.Records();
    }
    std::string utf8;
    AppendAsUtf8(utf8, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    {
        Workbench fromUtf8;
        std::uint32_t skipped = 0;
        if (!read(fromUtf8.dict,
                  PutFile("in-utf8.txt", reinterpret_cast<const std::uint8_t*>(utf8.data()),
                          utf8.size()),
                  TextEncoding::Utf8, &skipped))
            Broken("cannot read the UTF-8 list");
        if (fromUtf8.Records() != expected || skipped != 0)
            Broken("the UTF-8 form of a list reads otherwise");
    }
    Workbench bench;
    if (!read(bench.dict, list)) Broken("cannot read the list");
    if (bench.Records() != expected) Broken("the reader differs from the reference");

    std::string written = Scratch::Get().File("written.txt");
    if (!write(bench.dict, written)) Broken("cannot write the list");
    PruneToSize(bench.dict, limit);
    if (!write(bench.dict, Scratch::Get().File("pruned.txt"))) Broken("cannot write pruned");

    Workbench again;
    if (!read(again.dict, written)) Broken("cannot read the written list");
    std::string rewritten = Scratch::Get().File("rewritten.txt");
    if (!write(again.dict, rewritten)) Broken("cannot write the list again");
    if (ReadAll(written) != ReadAll(rewritten)) Broken("a written list does not read back");
    std::string writtenUtf8 = Scratch::Get().File("written-utf8.txt");
    if (!write(again.dict, writtenUtf8, TextEncoding::Utf8)) Broken("cannot write UTF-8");
    const Bytes windows1252 = ReadAll(written);
    std::string expectedUtf8;
    AppendAsUtf8(expectedUtf8, std::string_view(reinterpret_cast<const char*>(windows1252.data()),
                                                windows1252.size()));
    if (ReadAll(writtenUtf8) != Bytes(expectedUtf8.begin(), expectedUtf8.end()))
        Broken("the UTF-8 list is not the same list");
    CountsReadBack(list, TextEncoding::Windows1252);
    CountsReadBack(list, TextEncoding::Utf8);
    return 0;
}
