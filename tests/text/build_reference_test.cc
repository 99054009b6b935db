// Reading lists and pruning against the first, straightforward versions:
// the same entries removed in the same order, and every record the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/native_dictionary.h"
#include "engine/record_store.h"
#include "reference_lists.h"
#include "reference_prune.h"
#include "text/letter_classes.h"
#include "text/list_files.h"
#include "two_dictionaries.h"

namespace lexicard {
namespace {

// Lines of word and phrase lists, as people write them and as the writer does.
class ListMaker {
  public:
    // How the frequencies fall: Spread runs from 0 to 32999, FewValues takes 1 to 3 and so makes
    // many ties, and WithZeros makes about a quarter of them 0.
    enum class Frequencies { Spread, FewValues, WithZeros };

    // Collects every byte IsLetter accepts, so that accented letters and capitals turn up in the
    // lists too. The seed fixes the whole run of draws.
    ListMaker(std::uint64_t seed, Frequencies frequencies)
        : random_(seed), frequencies_(frequencies) {
        for (int b = 0; b < 256; ++b) {
            if (IsLetter(static_cast<std::uint8_t>(b))) letters_.push_back(static_cast<char>(b));
        }
    }

    // One first letter and 1 to 9 more characters, so 2 to 10 bytes. An apostrophe can come
    // anywhere but first, where it would make the word invalid. A `first` of 0 means a random
    // letter.
    std::string Word(char first = 0) {
        std::string w(1, first != 0 ? first : Letter());
        for (std::size_t n = 1 + random_.Below(9); n > 0; --n)
            w += random_.Below(20) == 0 ? '\'' : Letter();
        return w;
    }
    // The upper ends lie beyond what the reader keeps as it stands: 32768 to 32999 are above its
    // cap of 32767, and 65536 to 69999 go past 16 bits.
    std::string Frequency() {
        switch (frequencies_) {
            case Frequencies::FewValues:
                return std::to_string(1 + random_.Below(3));
            case Frequencies::WithZeros:
                return std::to_string(random_.Below(4) == 0 ? 0 : random_.Below(70000));
            default:
                return std::to_string(random_.Below(33000));
        }
    }
    // A line as the writer makes it, or in one of the looser forms readers
    // take.
    std::string Line(const std::string& text) {
        std::string f = Frequency();
        // Nine lines in twelve take the writer's form. The others have no frequency, or none of
        // the usual space and a full stop at the end, or blanks in front, which make the reader
        // take the frequency as 1.
        switch (random_.Below(12)) {
            case 0:
                return text + "\n";
            case 1:
                return f + text + ".\r\n";
            case 2:
                return "  " + f + "   " + text + "  \r\n";
            default:
                // Pads to the writer's eight columns: "42" gets 6 spaces, and a five-digit number
                // gets 3.
                return f + std::string(f.size() < 5 ? 8 - f.size() : 3, ' ') + text + "\r\n";
        }
    }
    // With `first` given, all the words begin with it, since a repeated word is extended at its
    // end; that is how a test fills one bucket.
    std::string WordList(std::size_t lines, char first = 0) {
        std::vector<std::string> seen;
        std::string list;
        for (std::size_t i = 0; i < lines; ++i) {
            std::string w;
            // Repeats, and words that extend or begin others.
            if (!seen.empty() && random_.Below(8) == 0) {
                w = seen[random_.Below(seen.size())];
                if (random_.Below(2) == 0) w += Letter();
            } else {
                w = Word(first);
            }
            // Repeats and extended words go back in as well, so a word can be extended again and
            // again.
            seen.push_back(w);
            list += Line(w);
        }
        return list;
    }
    std::string PhraseList(std::size_t lines) {
        std::string list;
        for (std::size_t i = 0; i < lines; ++i) {
            std::string p = Word();
            // One to three more words, so a phrase has two to four and at least one space.
            for (std::size_t n = 1 + random_.Below(3); n > 0; --n) p += " " + Word();
            list += Line(p);
        }
        return list;
    }

  private:
    // Three letters in four are plain a to z; the rest come from all the letters, capitals and
    // accented ones included.
    char Letter() {
        if (random_.Below(4) != 0) return static_cast<char>('a' + random_.Below(26));
        return letters_[random_.Below(letters_.size())];
    }

    // Every draw moves this on, so two lists from one maker differ even when asked for with the
    // same arguments.
    testing::SplitMix random_;
    Frequencies frequencies_;
    std::string letters_;
};

// Builds and prunes a pair of dictionaries, one with the code under test and one with the
// reference. Compare leaves its figures in the fields below, where a test reads them before the
// next call replaces them.
class BuildAgainstReference : public testing::TwoDictionariesTest {
  protected:
    // Builds from the lists both ways and prunes to `limitK` kilobytes, or
    // to just below the dictionary's size when `limitK` is 0.
    void Compare(const std::string& words, const std::string& phrases, std::uint32_t limitK,
                 const std::string& what) {
        SCOPED_TRACE(what + ", limit " + std::to_string(limitK) + "K");
        std::string wordPath = WriteFile("words.txt", words);
        std::string phrasePath = WriteFile("phrases.txt", phrases);
        Dictionary fast(store_);
        Dictionary reference(store_);
        std::uint16_t fastDb = FreshDictionary("fast", fast);
        std::uint16_t referenceDb = FreshDictionary("reference", reference);

        ASSERT_TRUE(ReadWordList(fast, wordPath));
        ASSERT_TRUE(ReadPhraseList(fast, phrasePath));
        ASSERT_TRUE(testing::ReferenceReadWordList(reference, wordPath));
        ASSERT_TRUE(testing::ReferenceReadPhraseList(reference, phrasePath));
        // Compared before pruning as well, so a difference in reading isn't taken for one in
        // pruning.
        ExpectSameRecords(fastDb, referenceDb, "after reading");

        built_ = reference.TotalSize();
        // Rounds down to a whole KiB strictly below the size: both 65000 and 65536 give 63 KiB,
        // 64512 bytes. Taking 1 off first is what keeps an exact multiple from giving its own
        // size.
        std::uint32_t limit = limitK != 0 ? limitK * 1024 : (built_ - 1) / 1024 * 1024;
        std::vector<NativeDictionary::PrunedEntry> pruned;
        PruneToSize(fast, limit, &pruned);
        std::vector<std::string> referencePruned;
        std::string removed;
        // The limit is looked at after a removal, so one entry goes even when the dictionary is
        // already small enough. The loop also ends when nothing more can be removed.
        while (testing::ReferencePruneOne(reference, &removed)) {
            referencePruned.push_back(removed);
            if (reference.TotalSize() <= limit) break;
        }
        std::vector<std::string> fastPruned;
        // Spelled as the reference reports its removals, bucket, colon and key, so that the two
        // lists can be compared as strings.
        for (const auto& entry : pruned)
            fastPruned.push_back(std::to_string(entry.bucket) + ":" + entry.key);
        EXPECT_EQ(fastPruned.size(), referencePruned.size());
        // A bare truth check keeps gtest from printing both lists, which can run to thousands of
        // entries.
        EXPECT_TRUE(fastPruned == referencePruned) << "the entries removed differ";
        ExpectSameRecords(fastDb, referenceDb, "after pruning");
        phrasesPruned_ = 0;
        // Counts the entries that start with the phrase bucket's number. The colon belongs to the
        // prefix, so a longer number with the same first digits doesn't match.
        for (const std::string& entry : referencePruned)
            phrasesPruned_ += entry.rfind(std::to_string(kPhraseBucket) + ":", 0) == 0 ? 1u : 0u;
        removed_ = referencePruned.size();
        // Both are closed here, as the same two names are used again by the next Compare.
        store_.CloseDatabase(fastDb);
        store_.CloseDatabase(referenceDb);
    }

    // The size after reading and before pruning, taken from the reference.
    std::uint32_t built_ = 0;
    std::size_t removed_ = 0;
    std::size_t phrasesPruned_ = 0;
};

TEST_F(BuildAgainstReference, ListsAcrossSeedsAndLimits) {
    using F = ListMaker::Frequencies;
    // Indexed by seed - 1: seed 1 is Spread, 2 is FewValues and 3 is WithZeros.
    const F kinds[] = {F::Spread, F::FewValues, F::WithZeros};
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        ListMaker maker(seed, kinds[seed - 1]);
        std::string words = maker.WordList(3000);
        std::string phrases = maker.PhraseList(300);
        // 999K has to stay last, as the check after the loop looks at the last Compare's count.
        for (std::uint32_t limit : {10u, 0u, 999u}) {
            Compare(words, phrases, limit, "seed " + std::to_string(seed));
        }
        EXPECT_EQ(removed_, 1u) << "999K takes exactly one entry";
    }
}

TEST_F(BuildAgainstReference, EqualFrequenciesGoInRecordOrder) {
    ListMaker maker(7, ListMaker::Frequencies::FewValues);
    // With 2500 words on three frequencies nearly every choice is between equals, so the order of
    // removal rests on how ties are settled.
    Compare(maker.WordList(2500), maker.PhraseList(100), 12, "frequencies 1 to 3");
    EXPECT_GT(removed_, 1000u);
}

TEST_F(BuildAgainstReference, BucketsFilledToTheirLimit) {
    ListMaker maker(8, ListMaker::Frequencies::WithZeros);
    // Most words share the first letters q and 0xE9, which drives two buckets towards their limit
    // while the last 1500 spread over the others.
    std::string words =
        maker.WordList(4000, 'q') + maker.WordList(1500, '\xE9') + maker.WordList(1500);
    Compare(words, maker.PhraseList(50), 0, "full buckets");
    EXPECT_GE(built_, 64000u + 906u);
    // 60K is 61440 bytes, below the 64906 just checked, so this run has thousands of bytes to
    // prune where the one before stopped within 1 KiB.
    Compare(words, maker.PhraseList(50), 60, "full buckets");
}

TEST_F(BuildAgainstReference, PhrasesPrunedOnceTheWordsAreSmall) {
    ListMaker maker(9, ListMaker::Frequencies::Spread);
    // Words of about 4 KiB beside many phrases: the words go below 4096
    // bytes first, then the phrases are taken.
    Compare(maker.WordList(180), maker.PhraseList(900), 10, "few words, many phrases");
    EXPECT_GT(phrasesPruned_, 100u);
    Compare(maker.WordList(20), maker.PhraseList(900), 10, "hardly any words");
    // Twenty words are too few to be pruned at all here, so every entry removed must be a phrase.
    EXPECT_EQ(phrasesPruned_, removed_);
}

// Pruning down through several limits in one run stops at each where a
// fresh prune to it would: after the one entry any prune takes, at equal
// limits, and once nothing more can go (0 bytes).
TEST_F(BuildAgainstReference, PruningThroughLimitsStopsWhereEachFreshPruneDoes) {
    ListMaker maker(11, ListMaker::Frequencies::FewValues);
    const std::string lists[][2] = {{maker.WordList(3000), maker.PhraseList(200)},
                                    {maker.WordList(150), maker.PhraseList(600)}};
    // The limits go down, with 12K twice for a stop that has nothing left to do, and end at 0,
    // which can't be reached.
    const std::vector<std::uint32_t> limits = {999 * 1024, 40 * 1024, 12 * 1024,
                                               12 * 1024,  10 * 1024, 0};
    for (const auto& [words, phrases] : lists) {
        const std::string wordPath = WriteFile("words.txt", words);
        const std::string phrasePath = WriteFile("phrases.txt", phrases);
        Dictionary through(store_);
        const std::uint16_t throughDb = FreshDictionary("through", through);
        ASSERT_TRUE(ReadWordList(through, wordPath));
        ASSERT_TRUE(ReadPhraseList(through, phrasePath));
        std::vector<std::vector<testing::Bytes>> stops;
        std::vector<std::uint32_t> sizes;
        // Called at each limit, while the dictionary is as a prune to that limit leaves it. The
        // records are copied out at once because the pruning goes on; returning true asks for the
        // next limit.
        ASSERT_TRUE(PruneThrough(through, limits, [&](std::size_t) {
            stops.push_back(Records(throughDb));
            sizes.push_back(through.TotalSize());
            return true;
        }));
        // One stop for each limit, the repeated one and the unreachable 0 included; the loop below
        // relies on it for its indices.
        ASSERT_EQ(stops.size(), limits.size());
        for (std::size_t i = 0; i < limits.size(); ++i) {
            SCOPED_TRACE("limit " + std::to_string(limits[i]));
            Dictionary fresh(store_);
            const std::uint16_t freshDb = FreshDictionary("fresh", fresh);
            // The lists are read anew for every limit, so this dictionary has been pruned to that
            // one limit and no other.
            ASSERT_TRUE(ReadWordList(fresh, wordPath));
            ASSERT_TRUE(ReadPhraseList(fresh, phrasePath));
            PruneToSize(fresh, limits[i]);
            EXPECT_EQ(sizes[i], fresh.TotalSize());
            EXPECT_TRUE(stops[i] == Records(freshDb)) << "the records differ";
            store_.CloseDatabase(freshDb);
        }
        EXPECT_LT(sizes[1], sizes[0]);
        EXPECT_EQ(sizes[2], sizes[3]);

        // Stopped after the second limit: told no more.
        std::size_t told = 0;
        // The callback says yes the first time and no the second, so the run must return false
        // with `told` at 2. The dictionary is already pruned to its end, and still the limits are
        // reported.
        EXPECT_FALSE(PruneThrough(through, limits, [&](std::size_t) { return ++told < 2; }));
        EXPECT_EQ(told, 2u);
        store_.CloseDatabase(throughDb);
    }
}

TEST_F(BuildAgainstReference, AddingAfterPruningInOneSession) {
    ListMaker maker(10, ListMaker::Frequencies::FewValues);
    std::string words = maker.WordList(1500);
    std::string path = WriteFile("words.txt", words);
    Dictionary fast(store_);
    Dictionary reference(store_);
    std::uint16_t fastDb = FreshDictionary("fast", fast);
    std::uint16_t referenceDb = FreshDictionary("reference", reference);
    ASSERT_TRUE(ReadWordList(fast, path));
    ASSERT_TRUE(testing::ReferenceReadWordList(reference, path));

    // Covers capitals, a word that begins another (app and apple, zebra and Zebras) and accented
    // first letters.
    const std::string more[] = {"zebra", "Zebras", "apple", "app", "quay", "\xE9t\xE9"};
    {
        NativeDictionary native(fast);
        for (int i = 0; i < 400; ++i) native.PruneOne();
        for (const std::string& w : more) {
            // The dictionary may read 8 bytes past a word.
            std::uint8_t padded[32] = {};
            // The longest word here has 6 bytes, so at least 26 zero bytes follow it in the
            // buffer.
            std::copy(w.begin(), w.end(), padded);
            native.AddWordIfAbsent(padded, w.size(), 9);
        }
        for (int i = 0; i < 50; ++i) native.PruneOne();
        // The changes are committed before the records are compared at the end of the test.
        native.Commit();
    }
    for (int i = 0; i < 400; ++i) testing::ReferencePruneOne(reference);
    for (const std::string& w : more) {
        // Looking first makes the reference add a word just when it is absent, as AddWordIfAbsent
        // does on the other side.
        if (!reference.FindWord(w)) reference.AddWord(w, 9);
    }
    for (int i = 0; i < 50; ++i) testing::ReferencePruneOne(reference);
    ExpectSameRecords(fastDb, referenceDb, "after pruning, adding and pruning");
}

}  // namespace
}  // namespace lexicard
