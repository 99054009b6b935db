// Word and phrase list files from outside. The readers must build the same
// dictionary as the straightforward readers of the tests; pruning then
// runs on it, and what is written must read back as the same lists.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "dictionary/native_dictionary.h"
#include "fuzz_support.h"
#include "lists/list_files.h"
#include "lists/reference_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lexicard;
    using namespace lexicard::fuzz;
    FuzzedDataProvider input(data, size);
    const bool phrases = input.ConsumeBool();
    // In bytes; small enough that pruning has work to do on small inputs.
    const auto limit = input.ConsumeIntegralInRange<std::uint32_t>(0, 3000);
    Bytes text = input.ConsumeRemainingBytes<std::uint8_t>();
    std::string list = PutFile("in.txt", text.data(), text.size());
    auto read = phrases ? ReadPhraseList : ReadWordList;
    auto write = phrases ? WritePhraseList : WriteWordList;

    std::vector<Bytes> expected;
    {
        Workbench bench;
        bool ok = phrases ? testing::ReferenceReadPhraseList(bench.dict, list)
                          : testing::ReferenceReadWordList(bench.dict, list);
        if (!ok) Broken("the reference cannot read the list");
        expected = bench.Records();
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
    return 0;
}
