// Two dictionaries side by side, one for the code under test and one for
// the straightforward version it must match, and a generator of inputs that
// is the same on every machine.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "engine/record_store.h"
#include "engine_test_util.h"

namespace lexicard::testing {

// splitmix64.
class SplitMix {
  public:
    explicit SplitMix(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    // Rank r with a weight of about 1 / (r + 1).
    std::size_t Skewed(std::size_t n) {
        double unit = static_cast<double>(Next() >> 11) / 9007199254740992.0;
        auto r =
            static_cast<std::size_t>(std::exp(unit * std::log(static_cast<double>(n) + 1.0)) - 1.0);
        return r < n ? r : n - 1;
    }

  private:
    std::uint64_t state_;
};

class TwoDictionariesTest : public ::testing::Test {
  protected:
    void SetUp() override { store_.Initialize(); }

    // Writes `text` to a file of the scratch folder; its path.
    std::string WriteFile(const std::string& name, const std::string& text) {
        std::string path = dir_.File(name);
        WriteWholeFile(path, Bytes(text.begin(), text.end()));
        return path;
    }
    // A new, empty dictionary in its own memory database.
    std::uint16_t FreshDictionary(const char* name, Dictionary& dict) {
        CreateParams params{200, 0, 0};
        std::uint16_t count = 0;
        std::uint16_t db = 0;
        store_.DeleteDatabase(DeviceMemory, name);
        EXPECT_EQ(store_.CreateDatabase(DeviceMemory, 0, 0, name, &params), StoreOk);
        EXPECT_EQ(store_.OpenDatabase(DeviceMemory, name, count, db), StoreOk);
        dict.Clear();
        EXPECT_TRUE(dict.Attach(db, kDefaultFrequencyShift));
        return db;
    }
    std::vector<Bytes> Records(std::uint16_t db) {
        std::vector<Bytes> records;
        for (std::uint16_t r = 1; r <= kBucketCount + 1; ++r) {
            std::uint16_t size = 0;
            store_.GetRecordSize(db, r, size);
            Bytes bytes(size);
            if (size > 0) store_.ReadRecord(db, r, bytes.data(), 0, size);
            records.push_back(bytes);
        }
        return records;
    }
    // Every record of the two the same; the first few that differ named.
    void ExpectSameRecords(std::uint16_t db, std::uint16_t referenceDb, const std::string& when) {
        std::vector<Bytes> tested = Records(db);
        std::vector<Bytes> reference = Records(referenceDb);
        int differing = 0;
        for (std::size_t r = 0; r < tested.size() && differing < 3; ++r) {
            bool same = tested[r] == reference[r];
            EXPECT_TRUE(same) << "record " << r + 1 << " " << when;
            differing += same ? 0 : 1;
        }
    }

    RecordStore store_;
    TempDir dir_;
};

}  // namespace lexicard::testing
