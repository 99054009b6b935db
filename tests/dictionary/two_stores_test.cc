// Two engines side by side: a dictionary built in each at once, one
// operation here and one there, each in a memory database of the same name,
// comes out byte for byte as the same dictionary built alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/inspect.h"
#include "dictionary/native_dictionary.h"
#include "engine/record_store.h"
#include "engine_test_util.h"
#include "pdb/pdb_image.h"

namespace lexicard {
namespace {

using Step = std::function<void(Dictionary&)>;

// A run of edits that touches every kind of record operation: additions to
// many buckets, raises that rescale, removals, frequency changes and an
// edit in memory stored back at once. Nothing in it draws from the process's
// pruning sequence, which two interleaved builds would share.
std::vector<Step> Steps(std::uint32_t seed) {
    std::vector<Step> steps;
    std::uint32_t state = seed;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFFu;
    };
    auto word = [&next] {
        std::string w(1, static_cast<char>("abcmstzAS\xE9"[next() % 10]));
        for (std::uint32_t n = 1 + next() % 6; n > 0; --n)
            w += static_cast<char>("aeinorst'"[next() % 9]);
        return w;
    };
    for (int i = 0; i < 400; ++i) {
        const std::string w = word();
        const auto f = static_cast<std::uint16_t>(next() % 32767);
        switch (next() % 6) {
            case 0:
            case 1:
                steps.push_back([w, f](Dictionary& d) { d.AddWord(w, f); });
                break;
            case 2:
                steps.push_back([w](Dictionary& d) { d.BumpWord(w, 50); });
                break;
            case 3:
                steps.push_back([w](Dictionary& d) { d.AddPhrase(w + " and " + w, 3); });
                break;
            case 4:
                steps.push_back([w, f](Dictionary& d) {
                    if (!d.RemoveWord(w)) d.SetWordFrequency(w, static_cast<std::uint16_t>(f | 1));
                });
                break;
            default:
                steps.push_back([w, f](Dictionary& d) {
                    NativeDictionary native(d);
                    native.Add(false, w + "x", static_cast<std::uint16_t>(f | 1));
                    native.Commit();
                });
                break;
        }
    }
    return steps;
}

// An engine with the jobs' working database open in it.
struct Engine {
    Engine() {
        store.Initialize();
        std::uint16_t count = 0;
        EXPECT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &kWorkingDatabaseParams),
                  StoreOk);
        EXPECT_EQ(store.OpenDatabase(DeviceMemory, "tempdb", count, db), StoreOk);
        EXPECT_TRUE(dictionary.AttachTo(db));
    }
    // The records, then the .pdb a job would write of them.
    std::vector<testing::Bytes> Finish(const std::string& pdb) {
        std::vector<testing::Bytes> out = ImageOfDatabase(store, db).records;
        dictionary.SwapByteOrder();
        PdbImage image;
        image.Init(store, db);
        image.SetNameAndDates("Side by side", 3600000000u, 64);
        EXPECT_EQ(image.Save(pdb), PdbOk);
        dictionary.SwapByteOrder();
        out.push_back(testing::ReadWholeFile(pdb));
        return out;
    }

    RecordStore store;
    std::uint16_t db = 0;
    Dictionary dictionary{store};
};

TEST(TwoStores, DictionariesBuiltAtOnceMatchEachBuiltAlone) {
    testing::TempDir dir;
    const std::vector<Step> first = Steps(1);
    const std::vector<Step> second = Steps(2);
    auto alone = [&](const std::vector<Step>& steps, const std::string& name) {
        Engine engine;
        for (const Step& step : steps) step(engine.dictionary);
        return engine.Finish(dir.File(name));
    };
    const std::vector<testing::Bytes> firstAlone = alone(first, "first-alone.pdb");
    const std::vector<testing::Bytes> secondAlone = alone(second, "second-alone.pdb");
    ASSERT_NE(firstAlone, secondAlone) << "the two runs must build different dictionaries";

    Engine a;
    Engine b;
    ASSERT_EQ(a.db, b.db) << "the same handle in each, as well as the same name";
    for (std::size_t i = 0; i < first.size() || i < second.size(); ++i) {
        if (i < first.size()) first[i](a.dictionary);
        if (i < second.size()) second[i](b.dictionary);
    }
    EXPECT_EQ(a.Finish(dir.File("first.pdb")), firstAlone);
    EXPECT_EQ(b.Finish(dir.File("second.pdb")), secondAlone);
    const DictionarySummary summary = Summarize(DictionaryImage{
        std::vector<testing::Bytes>(firstAlone.begin(), firstAlone.end() - 1), false});
    EXPECT_GT(summary.words, 100u) << "a dictionary worth comparing";
    EXPECT_GT(summary.phrases, 10u);
}

}  // namespace
}  // namespace lexicard
