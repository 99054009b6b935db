// A dictionary made to measure: exact counts from texts and count files in
// both orders and encodings, what is refused, and the dictionary written:
// within its limit, checked clean, ranking as the counts rank, the same
// bytes from the same inputs.
#include "make/make_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>
#include <optional>
#include <random>

#include "dictionary/inspect.h"
#include "engine/worker.h"
#include "fault_file_system.h"
#include "list_file_test.h"
#include "reference_count_file.h"
#include "text/list_files.h"

namespace lexicard {
namespace {

using Counts = std::map<std::string, std::uint64_t>;

class Make : public testing::ListFileTest {
  protected:
    MakeResult Run(const MakeInputs& in, std::uint32_t limit = 999 * 1024) {
        SetUp();
        return MakeDictionary(dict, in, limit, made);
    }
    Counts CountsMade() const {
        Counts out;
        for (const CountedWord& w : made.words) out[std::string(w.text)] = w.count;
        return out;
    }
    MadeDictionary made;
};

TEST_F(Make, CountsTextsAndCountFilesExactly) {
    MakeInputs in;
    in.texts = {Write("a.txt", "The cat and the dog. THE end, a cat's 'tis x\n"),
                Write("b.txt", "the\r\ncat\r\n")};
    in.countFiles = {Write("c.txt", "cat 5\n7\tdog\n  12   the  \r\n\nthe the\nbad line here\n" +
                                        std::string(600, 'x') + " 5\nzz 2"),
                     Write("d.txt", "3       hen\r\n1       caf\xE9\r\n")};
    ASSERT_EQ(Run(in), MakeResult::kMade);
    EXPECT_EQ(CountsMade(), (Counts{{"and", 1},
                                    {"caf\xE9", 1},
                                    {"cat", 7},
                                    {"cat's", 1},
                                    {"dog", 8},
                                    {"end", 1},
                                    {"hen", 3},
                                    {"tHE", 1},
                                    {"the", 15},
                                    {"zz", 2}}));
    EXPECT_EQ(made.skippedLines, 3u);  // "the the", "bad line here", the long one
    EXPECT_EQ(made.skippedWords, 0u);
    EXPECT_EQ(made.bound, 0u);

    // The same in UTF-8, with a word Windows-1252 cannot hold in each kind
    // of input: skipped and counted.
    std::string text, counts;
    AppendAsUtf8(text, "The cat and the dog. THE end, a cat's 'tis x\n");
    AppendAsUtf8(counts, "3       hen\r\n1       caf\xE9\r\n");
    in.texts[0] = Write("a8.txt", text +
                                      " \xC4\x86"
                                      "evapi\n");
    in.countFiles[1] = Write("d8.txt", "\xEF\xBB\xBF" + counts +
                                           "\xC4\x86"
                                           "evapi 4\n");
    in.encoding = TextEncoding::Utf8;
    ASSERT_EQ(Run(in), MakeResult::kMade);
    EXPECT_EQ(CountsMade().at("caf\xE9"), 1u);
    EXPECT_EQ(CountsMade().size(), 10u);
    EXPECT_EQ(made.skippedLines, 4u);
    EXPECT_EQ(made.skippedWords, 1u);
}

// Texts and count files told per file, each said of once; a text reached
// by two names counted once.
TEST_F(Make, EachFileIsReadInTheEncodingItsBytesTellAndCountedOnce) {
    std::string utf8Text, utf8Counts;
    AppendAsUtf8(utf8Text, "caf\xE9 na\xEFve caf\xE9\n");
    AppendAsUtf8(utf8Counts, "cr\xE8me 4\n");
    MakeInputs in;
    const std::string a = Write("a.txt", utf8Text);
    const std::string b = Write("b.txt", "caf\xE9 bar\n");
    std::filesystem::create_symlink(a, dir.File("a-link.txt"));
    in.texts = {a, b, dir.File("a-link.txt"), a};
    const std::string c = Write("c.txt", utf8Counts);
    const std::string d = Write("d.txt", "\xE9t\xE9 2\n");
    in.countFiles = {c, d};
    in.encoding = TextEncoding::Auto;
    std::vector<std::pair<std::string, TextEncoding>> told;
    std::vector<std::string> warnings;
    in.readAs = [&](std::string_view file, TextEncoding used) { told.emplace_back(file, used); };
    in.warn = [&](std::string_view text) { warnings.emplace_back(text); };
    ASSERT_EQ(Run(in), MakeResult::kMade);
    EXPECT_EQ(
        CountsMade(),
        (Counts{{"bar", 1}, {"caf\xE9", 3}, {"cr\xE8me", 4}, {"na\xEFve", 1}, {"\xE9t\xE9", 2}}));
    EXPECT_EQ(told,
              (std::vector<std::pair<std::string, TextEncoding>>{{a, TextEncoding::Utf8},
                                                                 {b, TextEncoding::Windows1252},
                                                                 {c, TextEncoding::Utf8},
                                                                 {d, TextEncoding::Windows1252}}));
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  dir.File("a-link.txt") + " is the same file as " + a + ": it is read once",
                  a + " is named more than once: it is read once"}));
}

TEST_F(Make, BadInputIsNamedAndNothingIsWritten) {
    struct Case {
        const char* name;
        MakeInputs in;
        std::uint32_t limit;
        MakeResult result;
        std::string file;
        std::uint64_t line;
    };
    const std::string good = Write("good.txt", "hello world\n");
    const std::string huge = Write("huge.txt", "a 1\nbig 9223372036854775807\nbig 1\n");
    const std::string tooBig = Write("toobig.txt", "word 9223372036854775808\n");
    std::vector<Case> cases;
    cases.push_back({"missing text", {}, 10240, MakeResult::kCannotOpen, dir.File("no.txt"), 0});
    cases.back().in.texts = {good, dir.File("no.txt")};
    cases.push_back({"a folder", {}, 10240, MakeResult::kCannotOpen, dir.path().string(), 0});
    cases.back().in.countFiles = {dir.path().string()};
    cases.push_back(
        {"counts added past the largest", {}, 10240, MakeResult::kCountTooLarge, huge, 3});
    cases.back().in.countFiles = {huge};
    cases.push_back({"a count past the largest", {}, 10240, MakeResult::kCountTooLarge, tooBig, 1});
    cases.back().in.countFiles = {tooBig};
    // Lines are read ahead of the counting: the first line at fault is named.
    const std::string both =
        Write("both.txt", "big 9223372036854775807\nbig 1\nword 9223372036854775808\n");
    cases.push_back({"the first of two faults", {}, 10240, MakeResult::kCountTooLarge, both, 2});
    cases.back().in.countFiles = {both};
    cases.push_back({"nothing counted", {}, 10240, MakeResult::kNothingCounted, "", 0});
    cases.back().in.texts = {Write("empty.txt", " 123 , . x y\n")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> before = Record(3);
        EXPECT_EQ(Run(c.in, c.limit), c.result);
        EXPECT_EQ(made.file, c.file);
        EXPECT_EQ(made.line, c.line);
        EXPECT_EQ(dict.TotalSize(), 24u + 63 * 14);
    }
    // Phrases alone past the limit.
    SetUp();
    std::string phrases;
    std::mt19937 random(1);
    for (int i = 0; i < 200; ++i) {
        phrases += "1   ";
        for (int k = 0; k < 12; ++k) phrases += static_cast<char>('a' + random() % 26);
        phrases += "\r\n";
    }
    ASSERT_TRUE(ReadPhraseList(dict, Write("p.txt", phrases)));
    MakeInputs in;
    in.texts = {good};
    EXPECT_EQ(MakeDictionary(dict, in, 10240, made), MakeResult::kPhrasesTooLarge);
    EXPECT_GT(made.totalSize, 10240u);
    EXPECT_EQ(ListEntries(Image(), false).size(), 0u);
}

// Lines of every kind, many blocks of them, the long ones and the blank
// ones across the places where blocks end: read as the plain rules read them.
TEST_F(Make, ACountFileReadsAsItsLinesOneByOne) {
    std::mt19937 random(11);
    const std::vector<std::string> words = {"the",  "Cat", "caf\xE9", "it's",
                                            "'tis", "x1",  "zz",      "a"};
    auto word = [&] { return words[random() % words.size()]; };
    auto blanks = [&] { return std::string(1 + random() % 3, random() % 2 ? ' ' : '\t'); };
    std::string file;
    while (file.size() < 3 * 300000) {
        const std::string count = std::to_string(random() % 100000);
        switch (random() % 12) {
            case 0:
                file += "\n";
                break;
            case 1:
                file += std::string(480 + random() % 60, 'q') + " 7\n";
                break;
            case 2:
                file += word() + blanks() + count + blanks() + word() + "\n";
                break;
            case 3:
                file += blanks() + "\r\n";
                break;
            case 4:
                file += count + blanks() + count + "\n";
                break;
            case 5:
                file += word() + "\r\n";
                break;
            case 6:  // a word and a count, but too long a line
                file += word() + std::string(500 + random() % 60, ' ') + count + "\n";
                break;
            default:
                file += random() % 2 ? blanks() : "";
                file += random() % 2 ? word() + blanks() + count : count + blanks() + word();
                file += random() % 2 ? "\r\n" : "\n";
        }
    }
    file += "17 last";  // no line break at the end
    const testing::ReferenceCounts reference =
        testing::ReferenceCountFile(file, TextEncoding::Windows1252);
    Counts truth;
    for (const auto& [text, count] : reference.counts)
        if (text.size() >= 2) truth[text] = count;
    const std::uint64_t skipped = reference.skipped;
    MakeInputs in;
    in.countFiles = {Write("lines.txt", file)};
    ASSERT_EQ(Run(in), MakeResult::kMade);
    EXPECT_EQ(CountsMade(), truth);
    EXPECT_EQ(made.skippedLines, skipped);
    EXPECT_GT(skipped, 1000u);

    // Found by fuzzing: a last line too long to take, with no line break
    // after it, is skipped and counted like any other.
    for (std::size_t length : {513u, 600u, 5000u}) {
        in.countFiles = {Write("tail.txt", "the 5\n" + std::string(length, 'x'))};
        ASSERT_EQ(Run(in), MakeResult::kMade);
        EXPECT_EQ(CountsMade(), (Counts{{"the", 5}}));
        EXPECT_EQ(made.skippedLines, 1u) << length;
    }
}

// Generated words with counts of every size.
std::string CountFileOf(std::uint32_t seed, std::size_t words, Counts& truth) {
    std::mt19937 random(seed);
    const std::string letters = "etaoinshrdlucmwfgypbvk'\xE9";
    std::string file;
    while (truth.size() < words) {
        std::string w(1, letters[random() % 20]);
        for (std::size_t k = 1 + random() % 8; k > 0; --k) w += letters[random() % letters.size()];
        const std::uint64_t count = 1 + (random() % 1000) * (random() % 1000) * (random() % 3);
        truth[w] += count;
        file += random() % 2 ? w + " " + std::to_string(count) : std::to_string(count) + "\t" + w;
        file += "\n";
    }
    return file;
}

TEST_F(Make, TheDictionaryFitsChecksCleanAndRanksAsTheCounts) {
    Counts truth;
    MakeInputs in;
    in.countFiles = {Write("counts.txt", CountFileOf(3, 30000, truth))};
    for (std::uint32_t k : {10u, 100u, 999u}) {
        SCOPED_TRACE(k);
        ASSERT_EQ(Run(in, k * 1024), MakeResult::kMade);
        EXPECT_LE(dict.TotalSize(), k * 1024);
        EXPECT_EQ(made.totalSize, dict.TotalSize());
        // Nothing left out while it fits.
        if (made.choice.kept.size() < made.words.size())
            EXPECT_GT(dict.TotalSize(), k * 1024 - 500);
        const DictionaryImage image = Image(true);
        EXPECT_TRUE(CheckDictionary(image).empty()) << CheckDictionary(image)[0].text;
        const std::vector<ListedEntry> listed = ListEntries(image, false);
        ASSERT_EQ(listed.size(), made.choice.kept.size());
        // Within a bucket, frequencies order as counts and are equal only
        // where counts are.
        std::map<char, std::vector<std::pair<std::uint64_t, std::uint16_t>>> buckets;
        for (const ListedEntry& e : listed)
            buckets[e.text[0]].emplace_back(truth.at(e.text), e.frequency);
        for (auto& [first, entries] : buckets) {
            std::sort(entries.begin(), entries.end());
            for (std::size_t i = 1; i < entries.size(); ++i) {
                ASSERT_EQ(entries[i - 1].first == entries[i].first,
                          entries[i - 1].second == entries[i].second)
                    << first;
                ASSERT_LE(entries[i - 1].second, entries[i].second) << first;
            }
        }
        EXPECT_GT(made.choice.saved, 0u);
        // The same inputs, the same bytes.
        const DictionaryImage first = Image();
        ASSERT_EQ(Run(in, k * 1024), MakeResult::kMade);
        EXPECT_EQ(Image().records, first.records);
    }
}

// A table too small for the words still gives a dictionary; one that holds
// them all gives the dictionary of exact counting, byte for byte.
TEST_F(Make, TheHeavyHitterTableEqualsExactCountingWhenAllFit) {
    Counts truth;
    MakeInputs in;
    in.countFiles = {Write("counts.txt", CountFileOf(5, 4000, truth))};
    ASSERT_EQ(Run(in, 20 * 1024), MakeResult::kMade);
    const DictionaryImage exact = Image();
    in.tableCapacity = 4000;
    ASSERT_EQ(Run(in, 20 * 1024), MakeResult::kMade);
    EXPECT_EQ(made.bound, 0u);
    EXPECT_EQ(Image().records, exact.records);
    in.tableCapacity = 1000;
    ASSERT_EQ(Run(in, 20 * 1024), MakeResult::kMade);
    EXPECT_GT(made.bound, 0u);
    EXPECT_LE(made.words.size(), 1000u);
    EXPECT_TRUE(CheckDictionary(Image()).empty());
}

// A count file or a text that breaks off part way stops the making with the
// file named and the system's words, nothing counted taken from it and no
// word filled in: the same whether the count file is read on a worker or not.
TEST_F(Make, AFileThatBreaksOffStopsTheMakingWithTheFileNamed) {
    Counts truth;
    const std::string counts = Write("counts.txt", CountFileOf(3, 60'000, truth));
    const std::uint64_t size = std::filesystem::file_size(counts);
    ASSERT_GT(size, 2u << 18);  // a few blocks
    std::string words;
    for (const auto& [word, count] : truth) words += word + (words.size() % 7 == 0 ? "\n" : " ");
    const std::string text = Write("text.txt", words);
    const std::string few = Write("few.txt", "the cat and the dog\n");
    const std::string why = "it cannot be read (" + std::string(std::strerror(EIO)) + ")";
    // Read number `read` of the streams fails, or the read after a stream's
    // first `after` bytes.
    struct Fault {
        std::uint64_t read = 0;
        std::uint64_t after = 0;
    };
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        std::vector<std::string> countFiles;
        TextEncoding encoding;
        Fault fault;
        std::string file;  // named
    };
    const TextEncoding cp1252 = TextEncoding::Windows1252;
    const Fault partWay{.after = size / 2};
    for (const Case& c : std::vector<Case>{
             {"a count file, part way", {}, {counts}, cp1252, partWay, counts},
             {"a count file, its first read", {}, {counts}, cp1252, {.read = 1}, counts},
             {"a count file, its last block", {}, {counts}, cp1252, {.after = size - 100}, counts},
             {"a count file in UTF-8", {}, {counts}, TextEncoding::Utf8, partWay, counts},
             {"a count file told", {}, {counts}, TextEncoding::Auto, partWay, counts},
             {"a count file after a text", {few}, {counts}, cp1252, partWay, counts},
             {"a text, part way", {text}, {}, cp1252, partWay, text},
             {"a text told, part way", {text}, {}, TextEncoding::Auto, partWay, text},
             {"a text before a count file", {text}, {counts}, cp1252, partWay, text},
         }) {
        for (const bool workers : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (workers ? "" : ", no workers"));
            std::optional<WorkersHeldOff> heldOff;
            if (!workers) heldOff.emplace();
            testing::FaultFileSystem files;
            MakeInputs in;
            in.texts = c.texts;
            in.countFiles = c.countFiles;
            in.encoding = c.encoding;
            in.files = &files;
            // Unbroken, the counts of the files read straight from the disk.
            ASSERT_EQ(CountWords(in, made), MakeResult::kMade);
            const Counts whole = CountsMade();
            in.files = nullptr;
            ASSERT_EQ(CountWords(in, made), MakeResult::kMade);
            EXPECT_EQ(CountsMade(), whole);
            in.files = &files;

            if (c.fault.read != 0) {
                files.FailRead(c.fault.read);
            } else {
                files.FailReadAfter(c.fault.after);
            }
            EXPECT_EQ(Run(in), MakeResult::kCannotRead);
            EXPECT_EQ(files.readsFailed(), 1u);
            EXPECT_EQ(made.file, c.file);
            EXPECT_EQ(made.why, why);
            EXPECT_TRUE(made.words.empty());
            EXPECT_EQ(ListEntries(Image(), false).size(), 0u);
            EXPECT_EQ(dict.TotalSize(), 24u + 63 * 14);
        }
    }
}

// What a count file comes to, as a count file written of it in text order.
struct CountedFile {
    CorpusResult result = CorpusResult::kRead;
    std::uint64_t skipped = 0;
    std::uint64_t line = 0;
    std::string written;
};

// A count file is read a block ahead on a worker, or inline where the
// platform has no threads: the same counts, the same lines skipped, the
// same line at fault, byte for byte the same count file written of them.
TEST_F(Make, ACountFileCountsTheSameWithAWorkerAndWithout) {
    EXPECT_NE(StartWorker([] {}), nullptr);
    {
        WorkersHeldOff heldOff;
        EXPECT_EQ(StartWorker([] {}), nullptr);
    }
    Counts truth;
    std::string file = CountFileOf(9, 150'000, truth);
    // Lines to skip, long ones among them, and CR LF, all through the blocks.
    std::mt19937 random(4);
    for (std::size_t at = 1000; at < file.size(); at += 50'000 + random() % 50'000) {
        at = file.find('\n', at) + 1;
        file.insert(at, random() % 2 ? std::string(700, 'q') + " 3\r\n" : "not a count line\r\n");
    }
    ASSERT_GT(file.size(), 4u * (1 << 18));
    const std::string plain = Write("counts.txt", file);
    const std::string utf8 = Write("utf8.txt", "\xEF\xBB\xBF" + file + "caf\xC3\xA9 12\n");
    // A count that passes the largest once added, blocks in.
    const std::string large = Write("large.txt", file + "the 9223372036854775807\nthe 2\n" + file);
    auto count = [&](const std::string& path, TextEncoding encoding) {
        WordCounts counts;
        CountedFile out;
        out.result = CountFile(counts, path, TextOptions{encoding, {}}, out.skipped, out.line);
        std::vector<CountedWord> words;
        counts.ForEach([&](std::string_view text, std::uint64_t n) {
            words.push_back(CountedWord{text, n});
        });
        std::vector<std::size_t> order(words.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return words[a].text < words[b].text; });
        const std::string written = dir.File("written.txt");
        EXPECT_TRUE(WriteCountFile(words, order, written, TextEncoding::Utf8));
        out.written = Read(written);
        return out;
    };
    struct Case {
        const char* name;
        std::string path;
        TextEncoding encoding;
        CorpusResult result;
    };
    for (const Case& c : std::vector<Case>{
             {"Windows-1252", plain, TextEncoding::Windows1252, CorpusResult::kRead},
             {"UTF-8", utf8, TextEncoding::Utf8, CorpusResult::kRead},
             {"told", utf8, TextEncoding::Auto, CorpusResult::kRead},
             {"a count too large", large, TextEncoding::Windows1252, CorpusResult::kTooLarge},
         }) {
        SCOPED_TRACE(c.name);
        const CountedFile ahead = count(c.path, c.encoding);
        EXPECT_EQ(ahead.result, c.result);
        EXPECT_GT(ahead.skipped, 10u);
        EXPECT_GT(ahead.written.size(), 100'000u);
        WorkersHeldOff heldOff;
        const CountedFile inlined = count(c.path, c.encoding);
        EXPECT_EQ(inlined.result, ahead.result);
        EXPECT_EQ(inlined.skipped, ahead.skipped);
        EXPECT_EQ(inlined.line, ahead.line);
        EXPECT_TRUE(inlined.written == ahead.written);
    }
}

}  // namespace
}  // namespace lexicard
