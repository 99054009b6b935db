// Arbitrary bytes as one bucket record of a dictionary, in the byte order of
// a .pdb file, then the tree operations in an order the input's tail
// chooses: byte-order swaps, walks, finds, adds, raises, removals and
// pruning, through the record operations and the dictionary in memory.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "dictionary/inspect.h"
#include "dictionary/native_bucket.h"
#include "dictionary/native_dictionary.h"
#include "dictionary/offer_table.h"
#include "dictionary/tree_check.h"
#include "fuzz_support.h"

namespace {

// Keys that start in the chosen bucket and share prefixes often, so that
// operations meet the nodes the record already has.
std::string KeyFor(FuzzedDataProvider& input, std::uint8_t first) {
    static constexpr char kLetters[] = "aeinrst'\xE9 ";
    std::string key(1, static_cast<char>(first));
    auto length = input.ConsumeIntegralInRange<std::size_t>(0, 12);
    for (std::size_t i = 0; i < length; ++i) {
        if (input.ConsumeIntegralInRange<int>(0, 7) == 0) {
            key += static_cast<char>(input.ConsumeIntegral<std::uint8_t>());
        } else {
            key += kLetters[input.ConsumeIntegralInRange<std::size_t>(0, sizeof kLetters - 2)];
        }
    }
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lexicard;
    using namespace lexicard::fuzz;
    FuzzedDataProvider input(data, size);
    const auto index = input.ConsumeIntegralInRange<std::size_t>(0, kBucketCount - 1);
    const auto recordSize = input.ConsumeIntegralInRange<std::size_t>(0, 4096);
    Bytes record = input.ConsumeBytes<std::uint8_t>(recordSize);
    const std::uint8_t first = BucketKeyChar(index);
    const bool phrases = index == kPhraseBucket;

    Workbench bench;
    auto number = static_cast<std::uint16_t>(index + 2);
    bench.store.ResizeRecord(bench.db, number, static_cast<std::uint16_t>(record.size()));
    if (!record.empty()) {
        bench.store.WriteRecord(bench.db, number, record.data(), 0,
                                static_cast<std::uint16_t>(record.size()));
    }
    // The tree in memory takes the record for editing exactly when the check
    // finds nothing wrong with its shape.
    {
        bool stops = false;
        CheckTree(TreeReader(record.data(), record.size()),
                  [&stops](std::uint32_t, const std::string&, bool stopsEditing) {
                      stops = stops || stopsEditing;
                  });
        NativeBucket tree;
        if (tree.Load(bench.store, bench.db, number) == stops)
            Broken("editing and the check disagree");
    }
    // The read-only looks first, on the record as a .pdb and a .wde hold it.
    DictionaryImage image = {bench.Records(), true};
    image.records[index + 1] = record;
    for (bool bigEndian : {true, false}) {
        image.bigEndian = bigEndian;
        CheckDictionary(image);
        Summarize(image);
        ListEntries(image, phrases);
        for (const char* rest : {"", "a", "ae"}) {
            Predict(image, static_cast<char>(first) + std::string(rest), 10, phrases);
        }
        const OfferTable offers(image, 3);
        for (const ListedEntry& e : ListEntries(image, false)) offers.Find(e.text);
    }
    Dictionary& dict = bench.dict;
    Bucket& bucket = dict.bucket(index);
    dict.SwapByteOrder();  // to the working order

    std::size_t seen = 0;
    auto visit = [&seen](std::string_view text, std::uint16_t) { seen += text.size(); };
    // Swapping the whole dictionary costs as much as the rest of a run.
    int swapsLeft = 4;
    for (int op = 0; op < 400 && input.remaining_bytes() > 0; ++op) {
        std::string key = KeyFor(input, first);
        auto frequency = input.ConsumeIntegral<std::uint16_t>();
        auto maxLength = input.ConsumeIntegralInRange<std::uint16_t>(2, 50);
        switch (input.ConsumeIntegralInRange<int>(0, 14)) {
            case 0:
                if (swapsLeft-- > 0) {
                    dict.SwapByteOrder();
                    dict.SwapByteOrder();
                }
                break;
            case 1:
                bucket.Walk(!phrases, visit);
                break;
            case 2:
                phrases ? dict.FindPhrase(key) : dict.FindWord(key);
                break;
            case 3:
                phrases ? dict.AddPhrase(key, frequency) : dict.AddWord(key, frequency);
                break;
            case 4:
                dict.AddWordDefault(key);
                break;
            case 5:
                dict.BumpWord(key, maxLength);
                break;
            case 6:
                dict.PruneOne();
                break;
            case 7:
                bucket.Remove(key.substr(1));
                break;
            case 8:
                bucket.SetFrequency(key.substr(1), frequency, maxLength);
                break;
            case 9:
                bucket.RemoveLeastFrequent();
                break;
            case 10:
                bucket.Contains(key.substr(1));
                bucket.Insert(key.substr(1), frequency);
                break;
            case 11: {
                NativeDictionary native(dict);
                // The dictionary in memory may read 8 bytes past a key.
                std::string padded = key + std::string(8, '\0');
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(padded.data());
                native.Count(bytes, key.size(), maxLength);
                native.AddWordIfAbsent(bytes, key.size(), frequency);
                native.AddPhraseIfAbsent(bytes, key.size(), frequency);
                native.Commit();
                break;
            }
            case 12: {
                NativeDictionary native(dict);
                for (int i = 0; i < 3; ++i) native.PruneOne();
                native.Commit();
                break;
            }
            case 13:
                PruneToSize(dict, frequency);
                break;
            default:
                bucket.InsertDefault(key.substr(1));
                bucket.Bump(key.substr(1), maxLength);
                break;
        }
    }
    bucket.Walk(!phrases, visit);
    dict.SwapByteOrder();
    return 0;
}
