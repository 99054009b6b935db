// The scan with a worker reading and cutting ahead of the counting against
// the scan on one thread: the same records, word list, count, skipped words,
// fault and calls to the options, whatever the texts and the block size.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive_writer.h"
#include "engine/worker.h"
#include "fault_file_system.h"
#include "text/list_files.h"
#include "text/text_scanner.h"
#include "two_dictionaries.h"

namespace lexicard {
namespace {

using testing::Container;
using testing::Filter;

// The process's own file system, noting whether a thread other than the
// test's opened a file to read.
class ReadsNoted final : public FileSystem {
  public:
    bool ReadElsewhere() const { return elsewhere_; }

    std::unique_ptr<File> CreateOrReplace(const std::string& path) override {
        return base_->CreateOrReplace(path);
    }
    std::unique_ptr<File> OpenExisting(const std::string& path) override {
        return base_->OpenExisting(path);
    }
    bool Delete(const std::string& path) override { return base_->Delete(path); }
    std::unique_ptr<File> CreateNew(const std::string& path, std::uint32_t mode) override {
        return base_->CreateNew(path, mode);
    }
    std::string ResolveLinks(const std::string& path) override { return base_->ResolveLinks(path); }
    FileStatus Status(const std::string& path) override { return base_->Status(path); }
    bool Rename(const std::string& from, const std::string& to) override {
        return base_->Rename(from, to);
    }
    RenameResult RenameNoReplace(const std::string& from, const std::string& to) override {
        return base_->RenameNoReplace(from, to);
    }
    bool SyncFolderOf(const std::string& path) override { return base_->SyncFolderOf(path); }
    std::unique_ptr<ReadStream> OpenRead(const std::string& path) override {
        if (std::this_thread::get_id() != test_) elsewhere_ = true;
        return base_->OpenRead(path);
    }
    FileStatus StatusFollowed(const std::string& path) override {
        return base_->StatusFollowed(path);
    }
    bool ListFolder(const std::string& path, std::vector<std::string>& names) override {
        return base_->ListFolder(path, names);
    }
    std::string MakeScratchFolder() override { return base_->MakeScratchFolder(); }
    std::string ScratchPlace() override { return base_->ScratchPlace(); }
    void RemoveFolder(const std::string& path) override { base_->RemoveFolder(path); }

  private:
    FileSystem* base_ = FileSystem::Default();
    std::thread::id test_ = std::this_thread::get_id();
    std::atomic<bool> elsewhere_{false};
};

// Texts built to meet the edges of small blocks in every way.
class Texts {
  public:
    explicit Texts(std::uint64_t seed) : random_(seed) {}

    // Words of Windows-1252 letters, apostrophes, separators of every
    // kind, and now and then a run past 100 bytes.
    std::string Windows1252(std::size_t bytes) {
        static const char* const kSeparators[] = {" ", " ",    ", ", ".\r\n", "\n",  "\t",
                                                  "-", "\x80", "42", "\xA0",  "\x1A"};
        std::string text;
        while (text.size() < bytes) {
            text += random_.Below(30) == 0 ? Run(95 + random_.Below(240)) : Word(1, 14);
            text += kSeparators[random_.Below(std::size(kSeparators))];
        }
        return text;
    }
    // Runs of 90 to 330 word bytes, one separator apart.
    std::string Runs(std::size_t bytes) {
        std::string text;
        while (text.size() < bytes) text += Run(90 + random_.Below(241)) + " ";
        return text;
    }
    // After a BOM, words of letters of one, two and three bytes, words with
    // a letter Windows-1252 lacks, symbols it lacks, bytes that are no
    // UTF-8, and a few runs past 4 KiB, one with a foreign letter.
    std::string Utf8(std::size_t bytes) {
        static const char* const kLetters[] = {"a",        "e",        "t",        "s", "\xC3\xA9",
                                               "\xC3\xBC", "\xC3\x9F", "\xC5\x93", "'", "\xC5\xA1"};
        static const char* const kOdd[] = {"\xD0\xB6",          // a Cyrillic letter
                                           "\xE4\xB8\xAD",      // a CJK ideograph
                                           "\xF0\x9F\x98\x80",  // an emoji
                                           "\xE2\x82\xAC",      // the euro sign, in Windows-1252
                                           "\xFF",
                                           "\x80",
                                           "\xC3",
                                           "\xE2\x82",
                                           "\xC0\xAF",
                                           "\xED\xA0\x80"};
        static const char* const kSeparators[] = {" ", " ", ", ", "\n", "\xC2\xA0", "\xE2\x80\x94"};
        std::string text = "\xEF\xBB\xBF";
        while (text.size() < bytes) {
            const std::size_t length = 1 + random_.Below(12);
            if (random_.Below(400) == 0) {
                std::string run;
                while (run.size() < 4200 + random_.Below(900))
                    run += kLetters[random_.Below(std::size(kLetters))];
                if (random_.Below(2) == 0) run.insert(run.size() / 2, "\xD0\xB6");
                text += run;
            } else {
                for (std::size_t i = 0; i < length; ++i) {
                    text += random_.Below(12) == 0 ? kOdd[random_.Below(std::size(kOdd))]
                                                   : kLetters[random_.Below(std::size(kLetters))];
                }
            }
            text += kSeparators[random_.Below(std::size(kSeparators))];
        }
        return text;
    }

    // Words drawn with a skew from a vocabulary that piles up in a few
    // buckets, so that they fill to their limit while their words recur.
    std::string Piled(std::size_t words) {
        std::vector<std::string> vocabulary;
        for (std::size_t i = 0; i < 9000; ++i)
            vocabulary.push_back(std::string(1, "stpa"[i % 4]) + Word(1, 12));
        std::string text;
        for (std::size_t i = 0; i < words; ++i)
            text += vocabulary[random_.Skewed(vocabulary.size())] + (i % 9 == 0 ? ".\n" : " ");
        return text;
    }

  private:
    std::string Word(std::size_t minLength, std::size_t maxLength) {
        const std::size_t length = minLength + random_.Below(maxLength - minLength + 1);
        std::string w;
        while (w.size() < length) w += Letter();
        return w;
    }
    std::string Run(std::size_t length) {
        std::string r;
        while (r.size() < length) r += Letter();
        return r;
    }
    char Letter() {
        static const char kOthers[] = "'\x8A\x9F\xC0\xDE\xDF\xE9\xFF";
        if (random_.Below(5) != 0) return static_cast<char>('a' + random_.Below(26));
        return kOthers[random_.Below(sizeof kOthers - 1)];
    }

    testing::SplitMix random_;
};

class ScanThreads : public testing::TwoDictionariesTest {
  protected:
    struct Case {
        std::string name;
        std::vector<std::string> texts;
        TextEncoding encoding = TextEncoding::Windows1252;
        std::vector<std::size_t> blocks;
        std::uint16_t minLength = 2;
        std::uint16_t maxLength = 50;
        std::uint64_t failAfter = 0;  // bytes of a stream read before it breaks
        TextReadResult result = TextReadResult::kRead;
        bool someWords = true;  // before a fault
    };
    // What a scan came to, and what it told on the way.
    struct Scanned {
        std::uint32_t count = 0;
        std::uint32_t skipped = 0;
        TextReadResult result = TextReadResult::kRead;
        std::string failure;
        std::vector<std::string> calls;
        std::vector<testing::Bytes> records;
        testing::Bytes wordList;
        bool readElsewhere = false;
        int callsElsewhere = 0;
    };

    Scanned Scan(const Case& c, std::size_t block, unsigned threads) {
        Scanned s;
        Dictionary dict(store_);
        const std::uint16_t db = FreshDictionary("scanned", dict);
        ReadsNoted noted;
        testing::FaultFileSystem files(&noted);
        if (c.failAfter != 0) files.FailReadAfter(c.failAfter);
        const std::thread::id test = std::this_thread::get_id();
        auto note = [&](std::string call) {
            s.callsElsewhere += std::this_thread::get_id() == test ? 0 : 1;
            s.calls.push_back(std::move(call));
        };
        TextOptions options{
            c.encoding, [&](std::uint64_t done, std::uint64_t total) {
                note("progress " + std::to_string(done) + " of " + std::to_string(total));
            }};
        options.reading = [&](std::string_view file) { note("reading " + std::string(file)); };
        options.warn = [&](std::string_view text) { note("warn " + std::string(text)); };
        options.readAs = [&](std::string_view file, TextEncoding used) {
            note("read as " + std::to_string(static_cast<int>(used)) + " " + std::string(file));
        };
        options.files = &files;
        TextSource text(c.texts, options);
        s.count =
            ScanTextInBlocks(dict, text, c.minLength, c.maxLength, &s.skipped, threads, block);
        s.result = text.result();
        s.failure = text.Failure();
        s.records = Records(db);
        EXPECT_TRUE(WriteWordList(dict, dir_.File("words.txt")));
        s.wordList = testing::ReadWholeFile(dir_.File("words.txt"));
        s.readElsewhere = noted.ReadElsewhere();
        store_.CloseDatabase(db);
        return s;
    }

    // Held off, the platform reads packed texts inline too, which may
    // change where a fault is met: each way has its own oracle.
    void Compare(const Case& c) {
        for (const std::size_t block : c.blocks) {
            std::optional<WorkersHeldOff> heldOff;
            for (const bool workers : {true, false}) {
                SCOPED_TRACE(c.name + ", blocks of " + std::to_string(block) +
                             (workers ? "" : ", workers held off"));
                if (!workers) heldOff.emplace();
                const Scanned inlined = Scan(c, block, 1);
                EXPECT_FALSE(inlined.readElsewhere);
                EXPECT_EQ(inlined.result, c.result) << inlined.failure;
                if (c.someWords) EXPECT_GT(inlined.count, 0u);
                const Scanned ahead = Scan(c, block, workers ? 2 : 0);
                EXPECT_EQ(ahead.readElsewhere, workers);
                EXPECT_EQ(ahead.callsElsewhere, 0);
                EXPECT_EQ(ahead.count, inlined.count);
                EXPECT_EQ(ahead.skipped, inlined.skipped);
                EXPECT_EQ(ahead.result, inlined.result);
                EXPECT_EQ(ahead.failure, inlined.failure);
                EXPECT_EQ(ahead.calls, inlined.calls);
                EXPECT_TRUE(ahead.records == inlined.records);
                EXPECT_TRUE(ahead.wordList == inlined.wordList);
            }
        }
    }

    std::string Packed(const std::string& name, Container container,
                       const std::vector<testing::Member>& members) {
        const std::string path = dir_.File(name);
        EXPECT_TRUE(testing::WriteArchive(path, container, Filter::kGzip, members));
        return path;
    }
};

// The texts of the comparison, the same every time.
struct Made {
    std::string mixed, runs, utf8, big, piled;
};
Made MakeTexts() {
    Texts make(7);
    Made m;
    m.mixed = make.Windows1252(150'000);
    m.runs = make.Runs(60'000);
    m.utf8 = make.Utf8(120'000);
    m.big = make.Windows1252(1'300'000);
    m.piled = make.Piled(250'000);
    return m;
}

TEST_F(ScanThreads, SameOutcomeAsOnOneThread) {
    const Made m = MakeTexts();
    const std::string mixed = WriteFile("mixed.txt", m.mixed);
    const std::string runs = WriteFile("runs.txt", m.runs);
    const std::string utf8 = WriteFile("utf8.txt", m.utf8);
    const std::string big = WriteFile("big.txt", m.big);
    const std::string piled = WriteFile("piled.txt", m.piled);
    // A folder with a file that is plainly not text, an empty one and one
    // reached twice.
    Texts make(8);
    std::filesystem::create_directories(dir_.File("folder/deeper"));
    WriteFile("folder/a.txt", make.Windows1252(30'000));
    WriteFile("folder/binary.dat", std::string("\0\1\2 looks like words", 21));
    WriteFile("folder/deeper/empty.txt", "");
    WriteFile("folder/deeper/utf8.txt", make.Utf8(20'000));
    const std::string gz =
        Packed("one.gz", Container::kRaw, {{"one.txt", make.Windows1252(400'000)}});
    const std::string tgz =
        Packed("two.tgz", Container::kTar,
               {{"x.txt", make.Utf8(40'000)}, {"y.txt", make.Windows1252(50'000)}});

    // 4099 bytes read each 3 of the raw UTF-8 text at a time: every
    // character meets a block edge somewhere.
    const std::vector<std::size_t> small{4099, 4096 + 101, 9000};
    const auto w1252 = TextEncoding::Windows1252;
    const std::vector<Case> cases = {
        {.name = "Windows-1252 words and runs",
         .texts = {mixed},
         .encoding = w1252,
         .blocks = small},
        {.name = "the same, 3 to 9 bytes",
         .texts = {mixed},
         .encoding = w1252,
         .blocks = {4200},
         .minLength = 3,
         .maxLength = 9},
        {.name = "runs past 100 bytes", .texts = {runs}, .encoding = w1252, .blocks = small},
        {.name = "UTF-8 with a BOM",
         .texts = {utf8},
         .encoding = TextEncoding::Utf8,
         .blocks = small},
        {.name = "UTF-8 told",
         .texts = {utf8},
         .encoding = TextEncoding::Auto,
         .blocks = {4099, 5000}},
        {.name = "UTF-8 read as Windows-1252",
         .texts = {utf8},
         .encoding = w1252,
         .blocks = {5000}},
        {.name = "several texts and a folder",
         .texts = {mixed, dir_.File("folder"), utf8, mixed},
         .encoding = TextEncoding::Auto,
         .blocks = {4099, 7000}},
        {.name = "packed texts",
         .texts = {gz, tgz, runs},
         .encoding = TextEncoding::Auto,
         .blocks = {4099, 8192}},
        {.name = "a text of several full blocks",
         .texts = {big},
         .encoding = w1252,
         .blocks = {kScanBlockBytes}},
        {.name = "buckets filled to their limit",
         .texts = {piled},
         .encoding = w1252,
         .blocks = {20'000, kScanBlockBytes}},
        {.name = "a read that breaks off",
         .texts = {mixed},
         .encoding = w1252,
         .blocks = {4099, 65536},
         .failAfter = 100'000,
         .result = TextReadResult::kReadError},
        {.name = "the second text breaks off",
         .texts = {utf8, big},
         .encoding = TextEncoding::Utf8,
         .blocks = {kScanBlockBytes},
         .failAfter = 700'000,
         .result = TextReadResult::kReadError},
        // Read ahead on the platform's worker, the text may break off
        // before any of it is given.
        {.name = "a packed text breaks off",
         .texts = {gz, runs},
         .encoding = w1252,
         .blocks = {5000},
         .failAfter = 150'000,
         .result = TextReadResult::kReadError,
         .someWords = false},
    };
    for (const Case& c : cases) Compare(c);
}

// Where the blocks end changes no word: above all a run of more than a
// block's worth of letters that holds one Windows-1252 lacks after an edge
// is skipped whole, as a shorter one is (it gave its last piece when the
// letter came after the edge, so that the word list differed between one
// thread and two).
TEST_F(ScanThreads, BlockEdgesChangeNoWord) {
    const Made m = MakeTexts();
    std::string poisoned(30'000, ' ');
    for (int i = 0; i < 35'000; ++i) poisoned += i == 17'500 ? "\xC4\x86" : "\xC3\xA9";
    poisoned += " tail words\n";
    const std::string utf8 = WriteFile("utf8.txt", m.utf8 + poisoned + m.utf8);
    const Case c{.name = "UTF-8", .texts = {utf8}, .encoding = TextEncoding::Utf8, .blocks = {}};
    const Scanned first = Scan(c, 4099, 1);
    EXPECT_GT(first.count, 0u);
    for (const std::size_t block : {std::size_t{4096 + 101}, std::size_t{9000}, std::size_t{20'000},
                                    kScanBlockBytes, std::size_t{1} << 18}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        for (const unsigned threads : {1u, 2u}) {
            const Scanned other = Scan(c, block, threads);
            EXPECT_EQ(other.count, first.count);
            EXPECT_EQ(other.skipped, first.skipped);
            EXPECT_TRUE(other.records == first.records);
            EXPECT_TRUE(other.wordList == first.wordList);
        }
    }
}

// What the texts were made to reach, reached: without it the comparison
// could pass on texts that meet none of the cases.
TEST_F(ScanThreads, TextsReachWhatTheyAreFor) {
    const Made m = MakeTexts();
    Dictionary dict(store_);
    FreshDictionary("reached", dict);
    std::uint32_t skipped = 0;
    TextSource text({WriteFile("utf8.txt", m.utf8)}, TextOptions{TextEncoding::Utf8, {}});
    EXPECT_GT(ScanTextInBlocks(dict, text, 2, 50, &skipped, 1, 4099), 0u);
    EXPECT_GT(skipped, 0u);
    EXPECT_NE(m.utf8.find("\xC3\xA9"), std::string::npos);

    std::size_t longest = 0;
    for (std::size_t at = 0, end; at < m.runs.size(); at = end + 1) {
        end = m.runs.find(' ', at);
        longest = std::max(longest, end - at);
    }
    EXPECT_GT(longest, 300u);

    // Full buckets, and words of theirs met again once they are full: most
    // of the text comes after the first fills.
    FreshDictionary("reached", dict);
    const std::string firstHalf = WriteFile("half.txt", m.piled.substr(0, m.piled.size() / 2));
    ScanText(dict, firstHalf, 2, 50, {}, nullptr, 1);
    int full = 0;
    for (std::size_t b = 0; b < kBucketCount; ++b) full += dict.bucket(b).Length() >= 64000 ? 1 : 0;
    EXPECT_GE(full, 3);
}

}  // namespace
}  // namespace lexicard
