// `evaluate` on a text from outside with a dictionary from outside: the
// offers worked out once per node must type every word as the straightforward
// typist of the tests types it, who asks every prefix for its offers.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "dictionary/inspect.h"
#include "dictionary/offer_table.h"
#include "fuzz_support.h"
#include "make/brute_force_typist.h"
#include "make/keystroke_savings.h"
#include "text/list_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lexicard;
    using namespace lexicard::fuzz;
    FuzzedDataProvider input(data, size);
    const auto count = input.ConsumeIntegralInRange<std::size_t>(1, 8);
    // The word list first, of a length the input chooses; then the text.
    const std::string list = input.ConsumeRandomLengthString(4096);
    const std::string text = input.ConsumeRemainingBytesAsString();
    // A text that begins as an archive would is read unpacked: fuzz_archive's.
    if (ReadAsPacked(text)) return 0;

    Workbench bench;
    const std::string listPath =
        PutFile("words.txt", reinterpret_cast<const std::uint8_t*>(list.data()), list.size());
    if (!ReadWordList(bench.dict, listPath, TextOptions{})) Broken("a word list did not read");
    DictionaryImage image;
    for (Bytes& record : bench.Records()) image.records.push_back(std::move(record));
    image.bigEndian = false;

    const std::string textPath =
        PutFile("text.txt", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const OfferTable offers(image, count);
    KeystrokeSavings savings;
    TextSource source({textPath});
    if (EvaluateText(offers, source, savings) != TextReadResult::kRead)
        Broken("a text did not read");
    const testing::Figures got{savings.words, savings.keystrokesWithout, savings.keystrokesWith,
                               savings.offered, savings.unknown};
    const testing::Figures expected =
        testing::BruteForceTypist(ListEntries(image, false), count).Type(text);
    if (!(got == expected)) Broken("figures other than the typist's");
    return 0;
}
