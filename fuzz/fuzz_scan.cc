// Text files from outside through the scanner, which must count exactly as
// the straightforward scanner of the tests does.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "fuzz_support.h"
#include "lists/list_files.h"
#include "lists/reference_scanner.h"
#include "lists/text_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lexicard;
    using namespace lexicard::fuzz;
    FuzzedDataProvider input(data, size);
    const auto minimum = input.ConsumeIntegralInRange<std::uint16_t>(2, 50);
    const auto maximum = input.ConsumeIntegralInRange<std::uint16_t>(minimum, 50);
    Bytes text = input.ConsumeRemainingBytes<std::uint8_t>();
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
    return 0;
}
