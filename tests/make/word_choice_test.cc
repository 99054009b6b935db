// Choosing the words of a dictionary made to measure: the frequencies that
// rank as the counts do, the choice against the best subset found by trying
// them all, and the limits a choice keeps.
#include "make/word_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <random>

#include "dictionary/dictionary.h"
#include "make/word_counts.h"

namespace lexicard {
namespace {

TEST(FrequenciesOf, RankAsTheCountsRank) {
    const std::vector<std::uint64_t> counts = {7, 1000000, 3, 7, 500000, 1, 999999, 2};
    const std::vector<std::uint16_t> f = FrequenciesOf(counts);
    ASSERT_EQ(f.size(), counts.size());
    for (std::size_t a = 0; a < counts.size(); ++a) {
        EXPECT_GE(f[a], 1);
        EXPECT_LE(f[a], 32767);
        for (std::size_t b = 0; b < counts.size(); ++b) {
            EXPECT_EQ(counts[a] < counts[b], f[a] < f[b]) << a << " " << b;
            EXPECT_EQ(counts[a] == counts[b], f[a] == f[b]) << a << " " << b;
        }
    }
    EXPECT_EQ(f[1], 32767);  // the top
    EXPECT_EQ(f[4], 16384);  // half of it, as near as can be
    EXPECT_EQ(f[6], 32766);  // just below the top, yet below it
    EXPECT_EQ(f[0], 4);      // the small counts pushed apart: 1, 2, 3, 4
}

TEST(FrequenciesOf, ABucketFullOfDistinctCountsStaysInRange) {
    std::vector<std::uint64_t> counts;
    for (std::uint64_t c = 1; c <= 6400; ++c) counts.push_back(c * c * c);
    counts.push_back(WordCounts::kLargestCount);
    const std::vector<std::uint16_t> f = FrequenciesOf(counts);
    EXPECT_TRUE(std::is_sorted(f.begin(), f.end()));
    EXPECT_EQ(std::adjacent_find(f.begin(), f.end()), f.end());
    EXPECT_EQ(f.front(), 1);
    EXPECT_EQ(f.back(), 32767);
}

std::uint64_t NodesOf(const std::vector<CountedWord>& words, const std::vector<std::size_t>& kept) {
    std::vector<std::string> prefixes;
    for (std::size_t i : kept) {
        for (std::size_t d = 2; d <= words[i].text.size(); ++d)
            prefixes.emplace_back(words[i].text.substr(0, d));
    }
    std::sort(prefixes.begin(), prefixes.end());
    return static_cast<std::uint64_t>(std::unique(prefixes.begin(), prefixes.end()) -
                                      prefixes.begin());
}

// Few words sharing prefixes, with counts of every size, and room for at
// least 5 nodes: every subset that fits is tried, and the choice must come
// near the best and never fall below the most frequent words that fit.
TEST(ChooseWords, NearTheBestSubsetAndNeverBelowTheMostFrequent) {
    const std::vector<std::string> pool = {"the",  "then", "there", "these", "they", "this",
                                           "that", "to",   "top",   "tops",  "sat",  "set",
                                           "sea",  "seal", "seat",  "a'b"};
    double worst = 1.0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::vector<CountedWord> words;
        std::vector<std::string> shuffled = pool;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        for (std::size_t i = 0; i < 9; ++i)
            words.push_back(CountedWord{shuffled[i], 1 + random() % (seed % 2 ? 40 : 4000)});
        std::sort(words.begin(), words.end(),
                  [](const auto& a, const auto& b) { return a.text < b.text; });
        const std::uint64_t all = NodesOf(words, {0, 1, 2, 3, 4, 5, 6, 7, 8});
        for (std::size_t offers : {1u, 2u, 5u}) {
            const std::uint64_t budget = 5 + random() % (all - 4);
            std::uint64_t best = 0;
            for (unsigned mask = 0; mask < (1u << words.size()); ++mask) {
                std::vector<std::size_t> subset;
                for (std::size_t i = 0; i < words.size(); ++i)
                    if (mask & (1u << i)) subset.push_back(i);
                if (NodesOf(words, subset) <= budget)
                    best = std::max(best, SavedKeystrokes(words, subset, offers));
            }
            const WordChoice simple = ChooseWords(words, budget, offers, true);
            const WordChoice choice = ChooseWords(words, budget, offers);
            EXPECT_LE(NodesOf(words, choice.kept), budget);
            EXPECT_EQ(NodesOf(words, choice.kept), choice.nodes);
            EXPECT_EQ(SavedKeystrokes(words, choice.kept, offers), choice.saved);
            EXPECT_EQ(SavedKeystrokes(words, simple.kept, offers), simple.saved);
            EXPECT_GE(choice.saved, simple.saved);
            EXPECT_LE(choice.saved, best);
            if (best > 0) {
                const double ratio = static_cast<double>(choice.saved) / static_cast<double>(best);
                worst = std::min(worst, ratio);
            }
        }
    }
    // The margin this test stands for: at least 75% of the best on inputs this
    // small, where one word is a good part of the bytes (0.78 seen).
    EXPECT_GE(worst, 0.75);
}

TEST(ChooseWords, KeepsEverythingThatFitsAndEachBucketWithinItsRecord) {
    std::vector<CountedWord> words = {{"the", 5}, {"then", 1}, {"zoo", 2}};
    WordChoice choice = ChooseWords(words, 6, 5);
    EXPECT_EQ(choice.kept, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(choice.nodes, 5u);

    // More words of one bucket than its record takes, whatever the budget.
    words.clear();
    std::vector<std::string> texts;
    for (int i = 0; i < 8000; ++i) {
        std::string w = "s";
        for (int k = i; k > 0 || w.size() < 3; k /= 20) w += static_cast<char>('a' + k % 20);
        texts.push_back(w);
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        words.push_back(CountedWord{texts[i], static_cast<std::uint64_t>(1 + i % 97)});
    words.push_back(CountedWord{"zebra", 3});
    std::sort(words.begin(), words.end(),
              [](const auto& a, const auto& b) { return a.text < b.text; });
    for (bool mostFrequent : {false, true}) {
        choice = ChooseWords(words, 100000, 5, mostFrequent);
        std::vector<std::size_t> s;
        for (std::size_t i : choice.kept)
            if (words[i].text[0] == 's') s.push_back(i);
        EXPECT_LE(NodesOf(words, s), kBucketNodeLimit);
        EXPECT_GT(NodesOf(words, s), kBucketNodeLimit - 10);
        EXPECT_TRUE(std::any_of(choice.kept.begin(), choice.kept.end(),
                                [&](std::size_t i) { return words[i].text == "zebra"; }));
    }
}

// Words are put in order a share at a time; equal counts can fill a share
// already taken, and a full bucket lets the choosing go past every share.
// Neither may change what is chosen, nor may the order words come in.
TEST(ChooseWords, TiesAcrossSharesAndTheOrderOfTheWordsChangeNothing) {
    std::vector<std::string> texts;
    for (int i = 0; i < 60000; ++i) {
        std::string w = "s";
        for (int k = i; k > 0 || w.size() < 3; k /= 20) w += static_cast<char>('a' + k % 20);
        texts.push_back(w);
    }
    std::vector<CountedWord> words;
    for (std::size_t i = 0; i < texts.size(); ++i)
        words.push_back(CountedWord{texts[i], i < 50000 ? 2u : 1u});
    words.push_back(CountedWord{"tea", 1});
    auto chosen = [](const std::vector<CountedWord>& from, const WordChoice& choice) {
        std::vector<std::string_view> out;
        for (std::size_t i : choice.kept) out.push_back(from[i].text);
        std::sort(out.begin(), out.end());
        return out;
    };
    const WordChoice choice = ChooseWords(words, 20000, 5);
    std::vector<std::size_t> s;
    for (std::size_t i : choice.kept)
        if (words[i].text[0] == 's') s.push_back(i);
    EXPECT_LE(NodesOf(words, s), kBucketNodeLimit);
    // The word of count 1 beyond every share of the full bucket is reached.
    EXPECT_TRUE(std::any_of(choice.kept.begin(), choice.kept.end(),
                            [&](std::size_t i) { return words[i].text == "tea"; }));

    std::vector<CountedWord> shuffled = words;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    const WordChoice again = ChooseWords(shuffled, 20000, 5);
    EXPECT_EQ(chosen(shuffled, again), chosen(words, choice));
    EXPECT_EQ(again.saved, choice.saved);
}

TEST(WordCounts, CountsExactlyUnderTheFoldedFirstLetter) {
    WordCounts counts;
    EXPECT_TRUE(counts.Add("The"));
    EXPECT_TRUE(counts.Add("the", 41));
    EXPECT_TRUE(counts.Add("THE"));
    EXPECT_TRUE(counts.Add("\xC9t\xE9", 3));  // first letter folded, the rest as it is
    EXPECT_TRUE(counts.Add("\xE9t\xE9", 4));
    EXPECT_TRUE(counts.Add("big", WordCounts::kLargestCount - 1));
    EXPECT_TRUE(counts.Add("big"));
    EXPECT_FALSE(counts.Add("big"));  // past 2^63 - 1: refused, left as it was
    EXPECT_FALSE(counts.Add("new", WordCounts::kLargestCount + 1));
    std::vector<std::pair<std::string, std::uint64_t>> all;
    for (const auto& c : counts.All()) all.emplace_back(c.text, c.count);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all,
              (std::vector<std::pair<std::string, std::uint64_t>>{
                  {"big", WordCounts::kLargestCount}, {"tHE", 1}, {"the", 42}, {"\xE9t\xE9", 7}}));
    EXPECT_FALSE(counts.dropped());
    EXPECT_EQ(counts.bound(), 0u);
}

// A table smaller than the words: whatever was counted more often than the
// bound stays, within it; a table large enough counts exactly.
TEST(WordCounts, TheRarestGoFirstAndTheBoundHolds) {
    std::mt19937 random(7);
    std::vector<std::pair<std::string, std::uint64_t>> truth;
    std::vector<std::string> stream;
    for (int i = 0; i < 3000; ++i) {
        std::string w = "w" + std::to_string(i);
        for (char& c : w) c = c >= '0' && c <= '9' ? static_cast<char>('a' + (c - '0')) : c;
        const std::uint64_t n = i < 30 ? 200 + random() % 100 : 1 + random() % 3;
        truth.emplace_back(w, n);
        for (std::uint64_t k = 0; k < n; ++k) stream.push_back(w);
    }
    std::shuffle(stream.begin(), stream.end(), random);
    for (std::size_t capacity : {std::size_t{256}, std::size_t{4096}}) {
        SCOPED_TRACE(capacity);
        WordCounts counts(capacity);
        for (const std::string& w : stream) ASSERT_TRUE(counts.Add(w));
        std::map<std::string, std::uint64_t> got;
        for (const auto& c : counts.All()) got[std::string(c.text)] = c.count;
        EXPECT_LE(got.size(), capacity);
        EXPECT_EQ(counts.dropped(), capacity < truth.size());
        for (const auto& [word, n] : truth) {
            if (n <= counts.bound()) continue;
            ASSERT_TRUE(got.contains(word)) << word;
            EXPECT_LE(got[word], n);
            EXPECT_GE(got[word] + counts.bound(), n);
        }
        if (!counts.dropped()) {
            EXPECT_EQ(got.size(), truth.size());
            for (const auto& [word, n] : truth) EXPECT_EQ(got[word], n);
        }
    }
}

// The table as a map: the same rule for dropping, no hashing, no keys.
struct MapCounts {
    std::size_t capacity;
    std::map<std::string, std::uint64_t> counts;
    std::uint64_t bound = 0;
    bool dropped = false;

    bool Add(std::string word, std::uint64_t n) {
        word[0] = static_cast<char>(FoldChar(static_cast<std::uint8_t>(word[0])));
        if (auto it = counts.find(word); it != counts.end()) {
            if (n > WordCounts::kLargestCount - it->second) return false;
            it->second += n;
            return true;
        }
        if (counts.size() == capacity) {
            std::vector<std::uint64_t> all;
            for (const auto& [w, c] : counts) all.push_back(c);
            std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2),
                             all.end());
            const std::uint64_t threshold = all[all.size() / 2];
            std::erase_if(counts, [&](const auto& e) { return e.second <= threshold; });
            bound += threshold;
            dropped = true;
        }
        counts[word] = n;
        return true;
    }
};

// Words that differ only where a table may cut corners: at the lengths
// where their bytes fill a word of memory or pass what is held inline, in
// a last letter after a long shared beginning, in a first letter's case
// (folded) or a later one's (kept), in bytes above 127.
std::vector<std::string> AwkwardWords(std::mt19937& random) {
    static const char kLetters[] = "abcdeABCDE\xE9\xC9\xFF\xDF'";
    std::vector<std::string> words;
    for (int length : {1, 2, 6, 7, 8, 9, 14, 15, 16, 17, 22, 23, 24, 25, 31, 40, 98, 99}) {
        for (int variant = 0; variant < 12; ++variant) {
            std::string w = length >= 20 ? std::string("internationalisation") : std::string();
            const auto size = static_cast<std::size_t>(length);
            while (w.size() < size) w += kLetters[random() % (sizeof kLetters - 1)];
            w.resize(size);
            words.push_back(w);
            std::string other = w;
            other.back() = other.back() == 'a' ? 'b' : 'a';
            words.push_back(other);
            other = w;
            other[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(other[0])));
            words.push_back(other);
        }
    }
    for (std::string& w : words)
        if (w[0] == '\'') w[0] = 'q';
    return words;
}

// Every way in, on one part and on several, against the map: the same
// words, counts, bound and dropping, where it drops and where it never
// does.
TEST(WordCounts, CountsAsAMapDoes) {
    std::mt19937 random(11);
    const std::vector<std::string> words = AwkwardWords(random);
    std::vector<std::string> stream;
    std::vector<std::uint64_t> times;
    for (int i = 0; i < 40'000; ++i) {
        // Skewed: the first words of the list far more often.
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        stream.push_back(
            words[static_cast<std::size_t>(std::pow(static_cast<double>(words.size()), u) - 1)]);
        times.push_back(random() % 5 == 0 ? 1 + random() % 40 : 1);
    }
    enum class Way { kOne, kAll, kFolded };
    for (std::size_t capacity : {std::size_t{50}, std::size_t{300}, std::size_t{100'000}}) {
        MapCounts truth{capacity, {}};
        for (std::size_t i = 0; i < stream.size(); ++i) ASSERT_TRUE(truth.Add(stream[i], times[i]));
        ASSERT_EQ(truth.dropped, capacity < words.size());
        for (unsigned parts : {1u, 3u}) {
            for (Way way : {Way::kOne, Way::kAll, Way::kFolded}) {
                SCOPED_TRACE(testing::Message() << "capacity " << capacity << ", parts " << parts
                                                << ", way " << static_cast<int>(way));
                WordCounts counts(capacity, parts);
                for (std::size_t from = 0; from < stream.size(); from += 37) {
                    const std::size_t n = std::min<std::size_t>(37, stream.size() - from);
                    if (way == Way::kOne) {
                        for (std::size_t k = from; k < from + n; ++k)
                            ASSERT_TRUE(counts.Add(stream[k], times[k]));
                    } else if (way == Way::kAll) {
                        std::vector<std::string_view> views(
                            stream.begin() + static_cast<std::ptrdiff_t>(from),
                            stream.begin() + static_cast<std::ptrdiff_t>(from + n));
                        ASSERT_EQ(counts.AddAll(views.data(), times.data() + from, n), n);
                    } else {
                        std::string folded;
                        std::vector<std::uint32_t> ends;
                        for (std::size_t k = from; k < from + n; ++k) {
                            WordCounts::Fold(stream[k], folded);
                            ends.push_back(static_cast<std::uint32_t>(folded.size()));
                        }
                        ASSERT_EQ(counts.AddFolded(folded, ends.data(), times.data() + from, n), n);
                    }
                }
                std::map<std::string, std::uint64_t> got;
                counts.ForEach([&](std::string_view text, std::uint64_t n) {
                    EXPECT_TRUE(got.emplace(std::string(text), n).second) << "twice: " << text;
                });
                EXPECT_EQ(got, truth.counts);
                EXPECT_EQ(counts.size(), truth.counts.size());
                EXPECT_EQ(counts.bound(), truth.bound);
                EXPECT_EQ(counts.dropped(), truth.dropped);
            }
        }
    }
}

}  // namespace
}  // namespace lexicard
