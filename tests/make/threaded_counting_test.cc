// Counting and typing a text on several threads: the same counts, words
// skipped, bound, dictionary and keystrokes as the first versions, which
// took every word in text order on one thread, whatever the text does at
// the edges of the stretches the threads take.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <random>

#include "archive_writer.h"
#include "dictionary/offer_table.h"
#include "engine/worker.h"
#include "list_file_test.h"
#include "make/keystroke_savings.h"
#include "make/make_dictionary.h"
#include "make/word_corpus.h"
#include "text/letter_classes.h"
#include "text/text_words.h"

namespace lexicard {
namespace {

struct Counted {
    std::map<std::string, std::uint64_t> counts;
    std::uint64_t bound = 0;
    bool dropped = false;
    std::uint64_t skipped = 0;
    CorpusResult result = CorpusResult::kRead;

    bool operator==(const Counted&) const = default;
};

void PrintTo(const Counted& c, std::ostream* os) {
    *os << c.counts.size() << " words, bound " << c.bound << ", skipped " << c.skipped
        << ", result " << static_cast<int>(c.result);
}

Counted Of(const WordCounts& table, std::uint64_t skipped, CorpusResult result) {
    Counted out;
    table.ForEach(
        [&](std::string_view text, std::uint64_t n) { out.counts[std::string(text)] = n; });
    out.bound = table.bound();
    out.dropped = table.dropped();
    out.skipped = skipped;
    out.result = result;
    return out;
}

// The first version: each word as the reader gives it, added on its own.
Counted OneByOne(const std::vector<std::string>& texts, TextEncoding encoding, std::size_t capacity,
                 std::uint16_t minLength = 2, std::uint16_t maxLength = 50) {
    WordCounts table(capacity);
    TextSource text(texts, TextOptions{encoding, {}});
    std::uint64_t skipped = 0;
    bool tooLarge = false;
    const TextReadResult read = ReadTextWords(text, [&](const TextWord& w) {
        if (w.length < minLength || w.length > maxLength || w.length > kMaxWordLength) return;
        if (w.foreign) {
            ++skipped;
            return;
        }
        if (w.bytes[0] == '\'') return;
        if (!table.Add(
                {reinterpret_cast<const char*>(w.bytes), static_cast<std::size_t>(w.length)}))
            tooLarge = true;
    });
    const CorpusResult result = read != TextReadResult::kRead ? CorpusResult::kReadError
                                : tooLarge                    ? CorpusResult::kTooLarge
                                                              : CorpusResult::kRead;
    return Of(table, skipped, result);
}

Counted InParts(const std::vector<std::string>& texts, TextEncoding encoding, std::size_t capacity,
                unsigned parts, std::uint16_t minLength = 2, std::uint16_t maxLength = 50) {
    WordCounts table(capacity, parts);
    TextSource text(texts, TextOptions{encoding, {}});
    std::uint64_t skipped = 0;
    const CorpusResult result = CountText(table, text, minLength, maxLength, skipped);
    return Of(table, skipped, result);
}

// Words of a vocabulary with a skew, Windows-1252, parted by the gaps text
// has: a text of a few of the stretches the counting takes at a time.
std::string Words(std::size_t bytes, std::size_t vocabulary, std::uint32_t seed) {
    std::mt19937 random(seed);
    static const char* const kGaps[] = {" ", " ", ", ", ". ", "\r\n", " - ", " (", ") ", "\n"};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz\xE9\xE8\xFC\xDF'";
    std::vector<std::string> words(vocabulary);
    for (std::string& w : words) {
        // Some long, a few past what the table holds inline, some of those
        // alike in their first 20 letters.
        const std::size_t length = random() % 8 == 0 ? 13 + random() % 50 : 1 + random() % 12;
        if (length > 20 && random() % 2 == 0) w = "internationalisation";
        while (w.size() < length) w += kLetters[random() % (sizeof kLetters - 1)];
    }
    std::string text;
    while (text.size() < bytes) {
        // Rank r about as often as 1 / r.
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        const auto rank =
            static_cast<std::size_t>(std::pow(static_cast<double>(vocabulary), u)) - 1;
        std::string w = words[std::min(rank, vocabulary - 1)];
        if (random() % 9 == 0) w[0] = static_cast<char>(std::toupper(w[0]));
        text += w;
        text += kGaps[random() % 9];
    }
    return text;
}

std::string Utf8Of(const std::string& cp1252) {
    std::string out;
    AppendAsUtf8(out, cp1252);
    return out;
}

class ThreadedCounting : public testing::ListFileTest {};

TEST_F(ThreadedCounting, CountsAsOneThreadWhateverTheTextDoesAtTheEdges) {
    const std::string plain = Words(3 << 20, 30'000, 1);
    // Runs with no ASCII byte to part them, longer than a stretch: words
    // parted by no-break spaces only, and one word of 700,000 letters.
    std::string nbsp1252, nbspUtf8;
    for (std::size_t i = 0; nbsp1252.size() < (700 << 10); ++i) {
        const std::string w = "w\xE9rd" + std::to_string(i % 5000).substr(0, 0) +
                              std::string(1 + i % 7, static_cast<char>('a' + i % 26));
        nbsp1252 += w + "\xA0";
    }
    nbspUtf8 = Utf8Of(nbsp1252);
    const std::string longRun = std::string(700'000, 'q');
    // UTF-8 with what a stretch edge might split: characters of two and
    // three bytes, letters Windows-1252 lacks, bytes that are no UTF-8.
    std::string utf8 = "\xEF\xBB\xBF" + Utf8Of(Words(1 << 20, 9'000, 2));
    for (std::size_t at = 5000; at < utf8.size(); at += 7919) {
        static const char* const kOdd[] = {"\xE2\x82\xAC", "\xC4\x86", "\xFF", "\xC3",
                                           " \xC5\x93uvre "};
        utf8.insert(at, kOdd[at % 5]);
    }

    const std::string a = Write("plain.txt", plain);
    const std::string u = Write("utf8.txt", utf8);
    const std::string n1 = Write(
        "nbsp1252.txt", Words(300'000, 500, 3) + nbsp1252 + longRun + " " + Words(300'000, 500, 4));
    const std::string n8 = Write("nbsp8.txt", Utf8Of(Words(300'000, 500, 5)) + nbspUtf8 + longRun +
                                                  "\n" + Utf8Of(Words(200'000, 500, 6)));
    const std::string bom = Write("bom.txt",
                                  "\xEF\xBB\xBF"
                                  "first words\n");
    const std::string noEnd = Write("no-end.txt", "ends in a word");
    const std::string oneWord = Write("one-word.txt", "w\xF6rd");
    const std::string longEnd = Write("long-end.txt", Words(100'000, 500, 13) + longRun);
    std::filesystem::create_directories(dir.File("folder"));
    Write("folder/1.txt", Words(400'000, 3000, 7));
    Write("folder/2.txt", Utf8Of(Words(400'000, 3000, 8)));
    Write("folder/3.txt", "short");
    const std::string gz = dir.File("plain.gz");
    ASSERT_TRUE(testing::WriteArchive(gz, testing::Container::kRaw, testing::Filter::kGzip,
                                      {{"plain.txt", Words(2 << 20, 20'000, 9)}}));
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        TextEncoding encoding;
        std::size_t capacity = WordCounts::kDefaultCapacity;
    };
    const TextEncoding cp1252 = TextEncoding::Windows1252;
    const TextEncoding told = TextEncoding::Auto;
    // A dictionary to type the texts with, as evaluate does.
    MakeInputs make;
    make.texts = {a};
    MadeDictionary made;
    ASSERT_EQ(MakeDictionary(dict, make, 100 * 1024, made), MakeResult::kMade);
    const OfferTable offers(Image(), 5);
    auto figures = [](const KeystrokeSavings& s) {
        return std::vector<std::uint64_t>{s.words, s.keystrokesWithout, s.keystrokesWith, s.offered,
                                          s.unknown};
    };
    for (const Case& c : std::vector<Case>{
             {"a plain text", {a}, cp1252},
             {"UTF-8", {u}, TextEncoding::Utf8},
             {"UTF-8 read as Windows-1252", {u}, cp1252},
             {"no ASCII between words, Windows-1252", {n1}, cp1252},
             {"no ASCII between words, UTF-8", {n8}, TextEncoding::Utf8},
             {"texts in two encodings, told", {a, u, n8, n1, bom}, told},
             {"a mark after a Windows-1252 text", {noEnd, bom, noEnd}, told},
             {"one word and nothing else", {oneWord}, cp1252},
             {"one word, then a long run at the end", {oneWord, longEnd}, cp1252},
             {"a folder, told", {dir.File("folder")}, told},
             {"a .gz and a text", {gz, noEnd}, cp1252},
             // The table fills: the rarest are dropped as one thread drops them.
             {"a table too small", {a}, cp1252, 5000},
             {"a table too small, UTF-8 and more", {u, a, n1}, told, 2000},
         }) {
        SCOPED_TRACE(c.name);
        const Counted oracle = OneByOne(c.texts, c.encoding, c.capacity);
        ASSERT_EQ(oracle.result, CorpusResult::kRead);
        ASSERT_FALSE(oracle.counts.empty());
        EXPECT_EQ(oracle.dropped, c.capacity != WordCounts::kDefaultCapacity);
        // Typed word by word in text order, as the first version did.
        KeystrokeSavings typed;
        {
            TextSource text(c.texts, TextOptions{c.encoding, {}});
            ASSERT_EQ(ReadTextWords(text, [&](const TextWord& w) { typed.Add(w, offers); }),
                      TextReadResult::kRead);
        }
        for (unsigned parts : {1u, 2u, 3u}) {
            for (bool workers : {true, false}) {
                SCOPED_TRACE(std::to_string(parts) + (workers ? " parts" : " parts, no workers"));
                std::optional<WorkersHeldOff> heldOff;
                if (!workers) heldOff.emplace();
                EXPECT_EQ(InParts(c.texts, c.encoding, c.capacity, parts), oracle);
                TextSource text(c.texts, TextOptions{c.encoding, {}});
                KeystrokeSavings savings;
                ASSERT_EQ(EvaluateText(offers, text, savings, {}, parts), TextReadResult::kRead);
                EXPECT_EQ(figures(savings), figures(typed));
            }
        }
    }
    // A table that just holds every word: rounds that could fill it are
    // looked up first, found to fit, and counted on all threads.
    const std::string few = Write("few.txt", Words(6 << 20, 3000, 21));
    const Counted all = OneByOne({few, u}, told, WordCounts::kDefaultCapacity);
    for (std::size_t over : {0u, 1u, 500u}) {
        SCOPED_TRACE(over);
        EXPECT_EQ(InParts({few, u}, told, all.counts.size() + over, 2), all);
    }
    // Other lengths, as make is told them.
    EXPECT_EQ(InParts({a, u}, told, WordCounts::kDefaultCapacity, 2, 5, 9),
              OneByOne({a, u}, told, WordCounts::kDefaultCapacity, 5, 9));
}

// A table in parts takes the count-file adds, one word at a time, as a
// table of one: the capacity and the dropping are the whole table's.
TEST_F(ThreadedCounting, ATableInPartsCountsAndDropsAsOne) {
    std::mt19937 random(3);
    std::vector<std::string> words;
    std::vector<std::uint64_t> counts;
    for (int i = 0; i < 20'000; ++i) {
        words.push_back("w" + std::to_string(random() % 9000));
        counts.push_back(1 + random() % (i % 50 == 0 ? 100'000 : 40));
    }
    std::vector<std::string_view> views(words.begin(), words.end());
    for (std::size_t capacity : {std::size_t{100'000}, std::size_t{2500}, std::size_t{7}}) {
        WordCounts one(capacity);
        ASSERT_EQ(one.AddAll(views.data(), counts.data(), views.size()), views.size());
        const Counted expected = Of(one, 0, CorpusResult::kRead);
        EXPECT_EQ(expected.dropped, capacity < 9000);
        for (unsigned parts : {2u, 5u}) {
            SCOPED_TRACE(std::to_string(capacity) + " in " + std::to_string(parts) + " parts");
            WordCounts table(capacity, parts);
            ASSERT_EQ(table.AddAll(views.data(), counts.data(), views.size()), views.size());
            EXPECT_EQ(Of(table, 0, CorpusResult::kRead), expected);
            EXPECT_EQ(table.size(), one.size());
        }
    }
}

// The dictionary and every list made from the counts are the same bytes
// with one thread or several.
TEST_F(ThreadedCounting, MakeGivesTheSameDictionaryOnAnyNumberOfThreads) {
    MakeInputs in;
    in.texts = {Write("a.txt", Words(2 << 20, 40'000, 11)),
                Write("b.txt", Utf8Of(Words(1 << 20, 20'000, 12)))};
    in.countFiles = {Write("c.txt", "cat 5\n7\tdog\n")};
    in.encoding = TextEncoding::Auto;
    std::optional<DictionaryImage> first;
    std::map<std::string, std::uint64_t> firstCounts;
    for (unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        in.threads = threads;
        SetUp();
        MadeDictionary made;
        ASSERT_EQ(MakeDictionary(dict, in, 60 * 1024, made), MakeResult::kMade);
        std::map<std::string, std::uint64_t> counts;
        for (const CountedWord& w : made.words) counts[std::string(w.text)] = w.count;
        if (!first) {
            first = Image();
            firstCounts = counts;
            EXPECT_GT(made.choice.kept.size(), 500u);
            continue;
        }
        EXPECT_EQ(Image().records, first->records);
        EXPECT_EQ(counts, firstCounts);
    }
}

}  // namespace
}  // namespace lexicard
