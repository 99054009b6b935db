// Choosing the words of a dictionary made to measure: the frequencies that
// rank as the counts do, the choice against the best subset found by trying
// them all, and the limits a choice keeps.
#include "make/word_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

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

}  // namespace
}  // namespace lexicard
