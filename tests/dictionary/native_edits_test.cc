// The edits of the dictionary window made on the tree in memory give the
// records, the header and the answers the record operations give: random
// runs of removals, frequency changes and additions, byte for byte after
// each one.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dictionary/inspect.h"
#include "dictionary/native_dictionary.h"
#include "engine/record_store.h"

namespace lexicard {
namespace {

// Both dictionaries of a run live in this one store, each in its own database, so their records
// can be compared directly.
class NativeEdits : public ::testing::Test {
  protected:
    void SetUp() override { store_.Initialize(); }

    // Creates and opens a database, attaches the dictionary to it and returns its handle. The
    // checks are EXPECT and not ASSERT because a fatal assertion can only be used in a function
    // returning void.
    std::uint16_t Fresh(const char* name, Dictionary& dictionary) {
        const CreateParams params{200, 0, 0};
        std::uint16_t count = 0;
        std::uint16_t db = 0;
        EXPECT_EQ(store_.CreateDatabase(DeviceMemory, 0, 0, name, &params), StoreOk);
        EXPECT_EQ(store_.OpenDatabase(DeviceMemory, name, count, db), StoreOk);
        dictionary.Clear();
        EXPECT_TRUE(dictionary.Attach(db, kDefaultFrequencyShift));
        return db;
    }

    RecordStore store_;
};

TEST_F(NativeEdits, MatchTheRecordOperationsByteForByte) {
    std::mt19937 random(7);
    // Makes words of 2 to 6 characters from few letters, so that many share prefixes. A phrase
    // gets a space, one letter and "o"; that letter is drawn from the first five, which leaves out
    // the apostrophe.
    auto text = [&](bool phrase) {
        static constexpr char kLetters[] = "abnst'";
        std::string t(1, "bBstST"[random() % 6]);
        for (std::size_t n = 1 + random() % 5; n > 0; --n) t += kLetters[random() % 6];
        if (phrase) t += std::string(" ") + kLetters[random() % 5] + "o";
        return t;
    };
    int removed = 0;
    int set = 0;
    int added = 0;
    int refused = 0;
    for (int seed = 0; seed < 6; ++seed) {
        Dictionary reference(store_);
        Dictionary edited(store_);
        const std::string a = "ref" + std::to_string(seed);
        const std::string b = "nat" + std::to_string(seed);
        const std::uint16_t referenceDb = Fresh(a.c_str(), reference);
        const std::uint16_t editedDb = Fresh(b.c_str(), edited);
        for (int i = 0; i < 120; ++i) {
            const bool phrase = random() % 5 == 0;
            const std::string t = text(phrase);
            // Frequency 0 now and then, as a list can give.
            const auto f = static_cast<std::uint16_t>(random() % 7 == 0 ? 0 : random() % 32767);
            // Text and frequency are drawn before this loop, so both dictionaries receive the same
            // additions in the same order.
            for (Dictionary* d : {&reference, &edited}) {
                if (phrase ? !d->FindPhrase(t) : !d->FindWord(t))
                    phrase ? d->AddPhrase(t, f) : d->AddWord(t, f);
            }
        }
        // The two must start out identical, or a later difference could not be blamed on the
        // edits.
        ASSERT_EQ(ImageOfDatabase(store_, referenceDb).records,
                  ImageOfDatabase(store_, editedDb).records);

        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
            const bool phrase = random() % 4 == 0;
            // Mostly entries held, sometimes a prefix or something absent.
            std::vector<ListedEntry> held =
                ListEntries(ImageOfDatabase(store_, referenceDb), phrase);
            std::string t = text(phrase);
            // About four times in five a held entry replaces the random text. The test for an
            // empty list also guards the remainder by its size.
            if (!held.empty() && random() % 5 != 0) t = held[random() % held.size()].text;
            // Cutting the last character can name a node on the way to an entry that is no entry
            // itself. Texts of two characters are left alone, so something always remains after
            // the first.
            if (random() % 6 == 0 && t.size() > 2) t.pop_back();
            const int op = static_cast<int>(random() % 3);
            const auto f = static_cast<std::uint16_t>(1 + random() % 32767);
            bool expected = false;
            if (op == 0) {
                expected = phrase ? reference.RemovePhrase(t) : reference.RemoveWord(t);
            } else if (op == 1) {
                expected =
                    phrase ? reference.SetPhraseFrequency(t, f) : reference.SetWordFrequency(t, f);
            } else {
                // An addition counts as refused when the entry is already held. The record
                // operation is then not called, while the native Add below has to refuse by
                // itself.
                expected = !(phrase ? reference.FindPhrase(t) : reference.FindWord(t)) &&
                           (phrase ? reference.AddPhrase(t, f) : reference.AddWord(t, f));
            }
            // The tree is built anew from the edited dictionary at each step, so every edit starts
            // from what the previous Commit wrote.
            NativeDictionary native(edited);
            const bool got = op == 0   ? native.Remove(phrase, t)
                             : op == 1 ? native.SetFrequency(phrase, t, f)
                                       : native.Add(phrase, t, f);
            // Commit also runs after a refused edit, and the comparison below then shows that it
            // left the records as they were.
            native.Commit();
            ASSERT_EQ(got, expected) << (op == 0 ? "remove " : op == 1 ? "set " : "add ") << t;
            ASSERT_EQ(ImageOfDatabase(store_, editedDb).records,
                      ImageOfDatabase(store_, referenceDb).records)
                << (op == 0   ? "remove "
                    : op == 1 ? "set "
                              : "add ")
                << t;
            if (!expected) {
                ++refused;
            } else {
                (op == 0 ? removed : op == 1 ? set : added) += 1;
            }
        }
        for (auto [db, name] : {std::pair{referenceDb, a}, std::pair{editedDb, b}}) {
            store_.CloseDatabase(db);
            store_.DeleteDatabase(DeviceMemory, name.c_str());
        }
    }
    // Every kind of edit was made, and refused.
    EXPECT_GT(removed, 100);
    // These minimums keep the test from passing on a run that hardly exercised one kind of edit.
    // With 6 * 300 = 1800 steps, each of the three operations is tried about 600 times.
    EXPECT_GT(set, 100);
    EXPECT_GT(added, 50);
    EXPECT_GT(refused, 50);
}

}  // namespace
}  // namespace lexicard
