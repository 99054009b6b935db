// Text files from outside through the scanner, which must count exactly as
// the straightforward scanner of the tests does, also when it reads the
// same text in UTF-8. The bytes taken for UTF-8 must not break it either.
// The words a typist meets are the text's runs of word characters, whole.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "text/letter_classes.h"
#include "text/list_files.h"
#include "text/reference_scanner.h"
#include "text/text_scanner.h"
#include "text/text_source.h"
#include "text/text_words.h"

namespace {

using Words = std::vector<std::pair<std::uint64_t, std::string>>;

// Each word's length and the bytes a word holds.
Words WordsOf(const std::string& path, lexicard::TextEncoding encoding) {
    Words words;
    lexicard::ReadTextWords(path, {encoding, {}}, [&](const lexicard::TextWord& w) {
        const auto held = static_cast<std::size_t>(std::min<std::uint64_t>(w.length, 100));
        words.emplace_back(w.length,
                           w.foreign ? std::string() : std::string(w.bytes, w.bytes + held));
    });
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lexicard;
    using namespace lexicard::fuzz;
    FuzzedDataProvider input(data, size);
    const auto minimum = input.ConsumeIntegralInRange<std::uint16_t>(2, 50);
    const auto maximum = input.ConsumeIntegralInRange<std::uint16_t>(minimum, 50);
    Bytes text = input.ConsumeRemainingBytes<std::uint8_t>();
    // A text that begins as an archive would is read unpacked: fuzz_archive's.
    if (ReadAsPacked(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())))
        return 0;
    std::string path = PutFile("in.txt", text.data(), text.size());

    std::vector<Bytes> expected;
    std::uint32_t expectedCount = 0;
    {
        Workbench bench;
        expectedCount = testing::ReferenceScanText(bench.dict, path, minimum, maximum);
        expected = bench.Records();
    }
    Workbench bench;
    std::uint32_t count = ScanText(bench.dict, path, minimum, maximum);
    if (count != expectedCount) Broken("the scanner counts otherwise than the reference");
    if (bench.Records() != expected) Broken("the scanner differs from the reference");
    if (!WriteWordList(bench.dict, Scratch::Get().File("words.txt"))) Broken("cannot write");

    std::string utf8;
    AppendAsUtf8(utf8, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    const TextOptions asUtf8{TextEncoding::Utf8, {}};
    std::uint32_t skipped = 0;
    {
        Workbench fromUtf8;
        std::string utf8Path =
            PutFile("in-utf8.txt", reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
        if (ScanText(fromUtf8.dict, utf8Path, minimum, maximum, asUtf8, &skipped) != count ||
            skipped != 0 || fromUtf8.Records() != expected)
            Broken("the UTF-8 form of a text scans otherwise");
    }
    Workbench raw;
    ScanText(raw.dict, path, minimum, maximum, asUtf8, &skipped);

    Words runs;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        while (end < text.size() && IsWordChar(text[end])) ++end;
        if (end > at) {
            runs.emplace_back(
                end - at,
                std::string(text.begin() + static_cast<std::ptrdiff_t>(at),
                            text.begin() + static_cast<std::ptrdiff_t>(std::min(end, at + 100))));
        }
        at = end == at ? at + 1 : end;
    }
    if (WordsOf(path, TextEncoding::Windows1252) != runs) Broken("the words are not the runs");
    const std::string utf8Path = Scratch::Get().File("in-utf8.txt");
    if (WordsOf(utf8Path, TextEncoding::Utf8) != runs) Broken("the UTF-8 form has other words");
    WordsOf(path, TextEncoding::Utf8);
    return 0;
}
