// `make` choosing on small inputs from outside, under a limit small enough
// that it must choose: the limit kept, every bucket within its record, the
// dictionary checked clean, the handheld's order the order of the counts,
// never less saved than the most frequent words that fit, and the same
// bytes whatever order the counts come in.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dictionary/inspect.h"
#include "fuzz_support.h"
#include "make/make_dictionary.h"

namespace {

// The records of the dictionary made from `file` under `limit` bytes, or
// empty when nothing was made.
std::vector<lexicard::fuzz::Bytes> Made(const std::string& file, std::uint32_t limit,
                                        lexicard::MadeDictionary& made,
                                        lexicard::MakeResult& result, bool mostFrequent) {
    using namespace lexicard;
    fuzz::Workbench bench;
    MakeInputs in;
    in.countFiles = {fuzz::PutFile("counts.txt", reinterpret_cast<const std::uint8_t*>(file.data()),
                                   file.size())};
    in.mostFrequentOnly = mostFrequent;
    result = MakeDictionary(bench.dict, in, limit, made);
    if (result != MakeResult::kMade) return {};
    if (bench.dict.TotalSize() > limit) fuzz::Broken("the limit was not kept");
    return bench.Records();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lexicard;
    using namespace lexicard::fuzz;
    FuzzedDataProvider input(data, size);
    // Past the 24-byte header and 63 empty buckets: room for a few nodes.
    const auto limit = static_cast<std::uint32_t>(24 + 63 * 14) +
                       input.ConsumeIntegralInRange<std::uint32_t>(0, 600);
    // A count file: its lines, each ended.
    const std::string file = input.ConsumeRemainingBytesAsString();
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < file.size();) {
        std::size_t end = std::min(file.find('\n', at), file.size());
        lines.push_back(file.substr(at, end - at) + "\n");
        at = end + 1;
    }

    MadeDictionary made;
    MakeResult result;
    const std::vector<Bytes> records = Made(file, limit, made, result, false);
    if (result != MakeResult::kMade) return 0;
    DictionaryImage image;
    for (const Bytes& record : records) image.records.push_back(record);
    image.bigEndian = false;
    if (!CheckDictionary(image).empty()) Broken("the dictionary made does not check clean");
    // Within a bucket, frequencies rank as the counts rank.
    std::map<std::string, std::uint64_t> counted;
    for (const CountedWord& w : made.words) counted[std::string(w.text)] = w.count;
    std::map<char, std::vector<std::pair<std::uint64_t, std::uint16_t>>> buckets;
    for (const ListedEntry& e : ListEntries(image, false)) {
        auto c = counted.find(e.text);
        if (c == counted.end()) Broken("an entry that was not counted");
        buckets[e.text[0]].emplace_back(c->second, e.frequency);
    }
    for (auto& [letter, entries] : buckets) {
        std::sort(entries.begin(), entries.end());
        for (std::size_t i = 1; i < entries.size(); ++i) {
            if ((entries[i - 1].first == entries[i].first) !=
                    (entries[i - 1].second == entries[i].second) ||
                entries[i - 1].second > entries[i].second) {
                Broken("frequencies out of the counts' order");
            }
        }
    }
    // Never below the simple rule.
    MadeDictionary simple;
    MakeResult simpleResult;
    Made(file, limit, simple, simpleResult, true);
    if (simpleResult != MakeResult::kMade || made.choice.saved < simple.choice.saved)
        Broken("less saved than the most frequent words that fit");
    // The order of the lines changes nothing.
    std::reverse(lines.begin(), lines.end());
    std::string reversed;
    for (const std::string& line : lines) reversed += line;
    MadeDictionary again;
    if (Made(reversed, limit, again, result, false) != records)
        Broken("another order of the counts, other bytes");
    return 0;
}
