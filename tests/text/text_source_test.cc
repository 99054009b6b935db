// Corpora in every form a user has them read as the same bytes: the texts
// joined by line breaks, in the stated order; faults name the file and say
// why; progress counts the bytes of the files themselves.
#include "text/text_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include "archive_writer.h"
#include "dictionary_fixture.h"
#include "engine/worker.h"
#include "engine_test_util.h"
#include "fault_file_system.h"
#include "text/list_files.h"
#include "text/text_file.h"
#include "text/text_scanner.h"
#include "text/text_words.h"

namespace lexicard {
namespace {

namespace fs = std::filesystem;
using testing::Container;
using testing::Filter;
using testing::Member;

// Every byte the source gives, and how it ended.
std::string ReadAll(TextSource& source, std::size_t piece = 4096) {
    std::string all;
    std::vector<std::uint8_t> buffer(piece);
    std::size_t got;
    while ((got = source.Read(buffer.data(), buffer.size())) > 0)
        all.append(reinterpret_cast<const char*>(buffer.data()), got);
    return all;
}

// Standard input replaced by a pipe that a thread fills, for one scope.
class PipedInput {
  public:
    explicit PipedInput(std::string bytes) {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        writer_ = std::thread([fd = ends[1], bytes = std::move(bytes)] {
            std::size_t at = 0;
            while (at < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
    }
    ~PipedInput() {
        // What the reader left is drained, so that the writer ends.
        char sink[4096];
        while (::read(STDIN_FILENO, sink, sizeof sink) > 0) {
        }
        writer_.join();
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }

  private:
    int saved_ = -1;
    std::thread writer_;
};

class Corpus : public testing::DictionaryTest {
  protected:
    std::string Path(const std::string& name) { return dir.File(name); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = Path(name);
        fs::create_directories(fs::path(path).parent_path());
        testing::WriteWholeFile(path, testing::Bytes(bytes.begin(), bytes.end()));
        return path;
    }
    std::string Archive(const std::string& name, Container container, Filter filter,
                        const std::vector<Member>& members, const std::string& options = {},
                        const std::string& passphrase = {}) {
        const std::string path = Path(name);
        EXPECT_TRUE(testing::WriteArchive(path, container, filter, members, options, passphrase))
            << name;
        return path;
    }
    std::string FileBytes(const std::string& path) {
        testing::Bytes b = testing::ReadWholeFile(path);
        return std::string(b.begin(), b.end());
    }
    // The word list the scan writes of the texts.
    std::string Scanned(const std::vector<std::string>& texts, const TextOptions& options = {}) {
        const CreateParams params{200, 0, 0};
        std::uint16_t count = 0;
        std::uint16_t scanDb = 0;
        EXPECT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "scandb", &params), StoreOk);
        EXPECT_EQ(store.OpenDatabase(DeviceMemory, "scandb", count, scanDb), StoreOk);
        Dictionary scanned(store);
        scanned.Clear();
        EXPECT_TRUE(scanned.Attach(scanDb, kDefaultFrequencyShift));
        TextSource source(texts, options);
        ScanText(scanned, source, 2, 50);
        EXPECT_EQ(source.result(), TextReadResult::kRead) << source.Failure();
        const std::string list = Path("scanned.txt");
        EXPECT_TRUE(WriteWordList(scanned, list));
        store.CloseDatabase(scanDb);
        store.DeleteDatabase(DeviceMemory, "scandb");
        return FileBytes(list);
    }

    testing::TempDir dir;
};

// Two texts whose parts would make other words if they ran together: "ca"
// ending one and "t" opening the next, "don" and "'t" across a CR LF.
const std::string kFirst = "Don't stop the music\r\nthe ca";
const std::string kSecond = "t sat on the mat, the end\n";
const std::string kJoined = kFirst + "\n" + kSecond;

TEST_F(Corpus, EveryFormReadsAsItsTextsJoinedByLineBreaks) {
    const std::vector<Member> two{{"1.txt", kFirst}, {"2.txt", kSecond}};
    Write("folder/1.txt", kFirst);
    Write("folder/sub/2.txt", kSecond);
    const std::string first = Write("1.txt", kFirst);
    const std::string second = Write("2.txt", kSecond);
    const std::string joined = Write("joined.txt", kJoined);

    struct Form {
        std::string name;
        std::vector<std::string> texts;
    };
    std::vector<Form> forms{
        {"two texts named", {first, second}},
        {"a folder", {Path("folder")}},
        {"a tar", {Archive("c.tar", Container::kTar, Filter::kNone, two)}},
        {"a zip", {Archive("c.zip", Container::kZip, Filter::kNone, two)}},
        {"a text and an archive",
         {first, Archive("2.zip", Container::kZip, Filter::kNone, {two[1]})}},
    };
    for (auto [filter, suffix] :
         std::vector<std::pair<Filter, std::string>>{{Filter::kGzip, "gz"},
                                                     {Filter::kBzip2, "bz2"},
                                                     {Filter::kXz, "xz"},
                                                     {Filter::kZstd, "zst"}}) {
        forms.push_back(
            {"a tar." + suffix, {Archive("c.tar." + suffix, Container::kTar, filter, two)}});
        // Compressed alone, and named as if it were not: the content tells.
        forms.push_back({"a text compressed with " + suffix,
                         {Archive("joined-" + suffix + ".txt", Container::kRaw, filter,
                                  {{"joined.txt", kJoined}})}});
    }

    const std::string expected = Scanned({joined});
    ASSERT_NE(expected, "");
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        TextSource source(form.texts);
        EXPECT_EQ(ReadAll(source), kJoined);
        EXPECT_EQ(source.result(), TextReadResult::kRead) << source.Failure();
        EXPECT_EQ(Scanned(form.texts), expected);
    }

    // Standard input, plain and as a compressed archive.
    {
        PipedInput in(kJoined);
        EXPECT_EQ(Scanned({std::string(kStandardInput)}), expected);
    }
    {
        PipedInput in(FileBytes(Path("c.tar.gz")));
        EXPECT_EQ(Scanned({std::string(kStandardInput)}), expected);
    }
    {
        // A zip read as a stream, as a pipe gives it, without its directory.
        PipedInput in(FileBytes(Path("c.zip")));
        TextSource source({std::string(kStandardInput)});
        EXPECT_EQ(ReadAll(source, 7), kJoined);
    }
}

TEST_F(Corpus, APlainFileIsExactlyItsBytes) {
    // Whatever it holds: CR LF, 0x1A, NUL, bytes that sniff as nothing, and
    // lengths around the bytes first looked at.
    for (std::size_t length : {0u, 1u, 511u, 512u, 513u, 70'000u}) {
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i)
            bytes.push_back(static_cast<char>("ab\r\n\x1A\0 PK\x1F"[i % 9]));
        const std::string path = Write("plain.txt", bytes);
        TextSource source({path});
        EXPECT_EQ(ReadAll(source, 1000), bytes) << length;
        EXPECT_EQ(source.result(), TextReadResult::kRead);
    }
}

TEST_F(Corpus, AFolderIsReadInByteOrderOfThePathLeavingOutHiddenFilesAndLinksToFolders) {
    Write("f/b.txt", "b");
    Write("f/a.txt", "a.txt");
    Write("f/a/c.txt", "a/c");
    Write("f/a.d/e.txt", "a.d/e");
    Write("f/Z.txt", "Z");
    Write("f/.hidden.txt", "hidden");
    Write("f/.git/x.txt", "in a hidden folder");
    Write("f/sub/.h.txt", "hidden too");
    Write("outside.txt", "linked");
    fs::create_symlink(Path("outside.txt"), Path("f/link.txt"));
    fs::create_symlink(Path("f/a"), Path("f/folder-link"));
    // A folder looked into, not followed: no walk round.
    fs::create_symlink(Path("f"), Path("f/a/up"));
    TextSource source({Path("f")});
    EXPECT_EQ(ReadAll(source), "Z\na.d/e\na.txt\na/c\nb\nlinked");
    EXPECT_EQ(source.result(), TextReadResult::kRead);
}

TEST_F(Corpus, AnArchiveIsReadInItsOwnOrderRegularMembersOnly) {
    const std::vector<Member> members{
        {"z.txt", "z"},           {"./dir", "", Member::kFolder},
        {"./dir/a.txt", "dir/a"}, {"link.txt", "z.txt", Member::kLink},
        {".hidden", "hidden"},    {"dir/.git/config", "hidden too"},
        {"empty.txt", ""},        {"b.txt", "b"},
    };
    for (Container container : {Container::kTar, Container::kZip}) {
        TextSource source({Archive("order.arc", container, Filter::kNone, members)});
        EXPECT_EQ(ReadAll(source), "z\ndir/a\n\nb");
        EXPECT_EQ(source.result(), TextReadResult::kRead) << source.Failure();
    }
}

TEST_F(Corpus, FaultsNameTheFileAndSayWhy) {
    const std::vector<Member> two{{"1.txt", kFirst}, {"2.txt", std::string(40'000, 'w')}};
    // Cut short: a compressed text, a tar inside its second member.
    std::string gz = FileBytes(
        Archive("whole.gz", Container::kRaw, Filter::kGzip, {{"x", std::string(100'000, 'a')}}));
    Write("cut.gz", gz.substr(0, gz.size() / 2));
    Write("header.gz", gz.substr(0, 12));
    std::string tar = FileBytes(Archive("whole.tar", Container::kTar, Filter::kNone, two));
    Write("cut.tar", tar.substr(0, 512 * 3 + 2000));
    // A member's stored bytes changed: its check fails.
    std::string zip = FileBytes(
        Archive("whole.zip", Container::kZip, Filter::kNone, two, "zip:compression=store"));
    const std::size_t at = zip.find(kFirst);
    ASSERT_NE(at, std::string::npos);
    zip[at + 3] ^= 0x20;
    Write("damaged.zip", zip);
    Archive("locked.zip", Container::kZip, Filter::kNone, two, {}, "secret");
    Archive("folders.tar", Container::kTar, Filter::kNone, {{"only", "", Member::kFolder}});
    fs::create_directories(Path("empty"));
    Write("hidden-only/.x.txt", "not a corpus");
    Write("loop/a.txt", "a");
    fs::create_symlink("l2", Path("loop/l1"));
    fs::create_symlink("l1", Path("loop/l2"));
    Write("dangling/a.txt", "a");
    fs::create_symlink(Path("nowhere"), Path("dangling/b.txt"));

    struct Fault {
        std::vector<std::string> texts;
        TextReadResult result;
        std::string failure;  // what Failure() begins with
    };
    const std::string dash(kStandardInput);
    for (const Fault& f : std::vector<Fault>{
             {{Path("missing.txt")},
              TextReadResult::kCannotOpen,
              "Cannot open text file " + Path("missing.txt") + ": there is no such file"},
             {{Path("cut.gz")},
              TextReadResult::kReadError,
              "Cannot read text file " + Path("cut.gz") + ": it is damaged or cut short ("},
             {{Path("header.gz")},
              TextReadResult::kReadError,
              "Cannot read text file " + Path("header.gz") + ": it is damaged or cut short"},
             {{Path("cut.tar")},
              TextReadResult::kReadError,
              "Cannot read text file 2.txt in " + Path("cut.tar") + ": it is damaged or cut short"},
             {{Path("damaged.zip")},
              TextReadResult::kReadError,
              "Cannot read text file 1.txt in " + Path("damaged.zip") +
                  ": it is damaged or cut short ("},
             {{Path("locked.zip")},
              TextReadResult::kReadError,
              "Cannot read text file 1.txt in " + Path("locked.zip") + ": it is encrypted"},
             {{Path("folders.tar")},
              TextReadResult::kReadError,
              "Cannot read text file " + Path("folders.tar") + ": it holds no files"},
             {{Path("empty")},
              TextReadResult::kReadError,
              "Cannot read text file " + Path("empty") + ": there are no files in it"},
             {{Path("hidden-only")},
              TextReadResult::kReadError,
              "Cannot read text file " + Path("hidden-only") + ": there are no files in it"},
             {{Path("loop")},
              TextReadResult::kReadError,
              "Cannot read text file " + Path("loop") +
                  "/l1: its symbolic links go round in a loop"},
             {{Path("dangling")},
              TextReadResult::kReadError,
              "Cannot read text file " + Path("dangling") +
                  "/b.txt: it is a symbolic link to no file"},
             {{dash, Path("loop/a.txt"), dash},
              TextReadResult::kCannotOpen,
              "Cannot open text file standard input: it is named more than once"},
             {{Path("loop/a.txt"), Path("missing.txt")},
              TextReadResult::kCannotOpen,
              "Cannot open text file " + Path("missing.txt") + ": there is no such file"},
         }) {
        SCOPED_TRACE(f.failure);
        TextSource source(f.texts);
        ReadAll(source);
        EXPECT_EQ(source.result(), f.result);
        EXPECT_TRUE(source.Failure().starts_with(f.failure)) << source.Failure();
        // Once stopped, it stays stopped.
        std::uint8_t byte;
        EXPECT_EQ(source.Read(&byte, 1), 0u);
    }
}

TEST_F(Corpus, ProgressCountsTheFilesOwnBytesAndNamesEachText) {
    const std::string big(300'000, 'x');
    Write("d/1.txt", big);
    Write("d/2.txt", "two");
    const std::string tgz =
        Archive("c.tgz", Container::kTar, Filter::kGzip, {{"a.txt", big}, {"b.txt", "bee"}});
    const std::uint64_t total = 300'003 + fs::file_size(tgz);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    std::vector<std::string> names;
    TextOptions options;
    options.progress = [&](std::uint64_t done, std::uint64_t all) {
        reports.emplace_back(done, all);
    };
    options.reading = [&](std::string_view name) { names.emplace_back(name); };
    TextSource source({Path("d"), tgz}, options);
    EXPECT_EQ(ReadAll(source).size(), 2 * big.size() + 3 + 3 + 3);
    ASSERT_GE(reports.size(), 4u);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].first, reports[i - 1].first);
        EXPECT_EQ(reports[i].second, total);
    }
    EXPECT_EQ(reports.back().first, total);
    EXPECT_EQ(names, (std::vector<std::string>{Path("d/1.txt"), Path("d/2.txt"), "a.txt in " + tgz,
                                               "b.txt in " + tgz, ""}));

    // A pipe's length is not known: the total is 0 until the end.
    PipedInput in("words from a pipe");
    reports.clear();
    names.clear();
    TextSource piped({std::string(kStandardInput)}, options);
    EXPECT_EQ(ReadAll(piped), "words from a pipe");
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().second, 0u);
    EXPECT_EQ(reports.back(), (std::pair<std::uint64_t, std::uint64_t>{17, 17}));
    EXPECT_EQ(names, (std::vector<std::string>{"standard input", ""}));
}

// What a source said while reading: its warnings, and the encoding each
// text was read in.
struct Heard {
    std::vector<std::string> warnings;
    std::vector<std::pair<std::string, TextEncoding>> readAs;

    TextOptions Options(TextEncoding encoding) {
        TextOptions options{encoding, {}};
        options.warn = [this](std::string_view text) { warnings.emplace_back(text); };
        options.readAs = [this](std::string_view file, TextEncoding used) {
            readAs.emplace_back(file, used);
        };
        return options;
    }
};

std::string Utf8Of(std::string_view windows1252) {
    std::string out;
    AppendAsUtf8(out, windows1252);
    return out;
}

// German, in Windows-1252: the first letter beyond ASCII comes after more
// than the first block read. In UTF-8, read as Windows-1252, it gives
// entries such as "abh\xC3".
const std::string kGerman = std::string(300'000, ' ') + "die Abh\xE4ngigkeit ist sch\xF6n\n";

TEST_F(Corpus, ATextReadAsWindows1252ThatLooksLikeUtf8IsWarnedOfOnceByName) {
    const std::string utf8 = Utf8Of(kGerman);
    const std::string german = Write("german.txt", utf8);
    const std::string cp1252 = Write("cp1252.txt", kGerman);
    const std::string ascii = Write("ascii.txt", "plain words\n");
    // UTF-8 until its last bytes: not UTF-8 after all.
    const std::string later = Write("later.txt", utf8 + "caf\xE9");
    const std::string cut = Write("cut.txt", utf8 + "\xC3");
    // Its one byte beyond ASCII the last, as UTF-8 would begin a character.
    const std::string last = Write("last.txt", "un caf\xE9");
    Write("folder/a.txt", utf8);
    Write("folder/b.txt", kGerman);
    const std::string zip = Archive("c.zip", Container::kZip, Filter::kNone,
                                    {{"u.txt", utf8}, {"w.txt", kGerman}, {"v.txt", utf8}});
    const std::string gz = Archive("g.txt.gz", Container::kRaw, Filter::kGzip, {{"g.txt", utf8}});
    struct Case {
        std::vector<std::string> texts;
        TextEncoding encoding;
        std::vector<std::string> warned;
    };
    for (const Case& c : std::vector<Case>{
             {{german}, TextEncoding::Windows1252, {german}},
             {{cp1252, ascii, later, cut, last}, TextEncoding::Windows1252, {}},
             {{Path("folder")}, TextEncoding::Windows1252, {Path("folder/a.txt")}},
             {{zip, gz}, TextEncoding::Windows1252, {"u.txt in " + zip, "v.txt in " + zip, gz}},
             {{german, zip, Path("folder")}, TextEncoding::Utf8, {}},
         }) {
        SCOPED_TRACE(c.texts.front());
        Heard heard;
        TextSource source(c.texts, heard.Options(c.encoding));
        const std::string read = ReadAll(source);
        EXPECT_EQ(source.result(), TextReadResult::kRead) << source.Failure();
        std::vector<std::string> expected;
        for (const std::string& file : c.warned) expected.push_back(LooksLikeUtf8(file));
        EXPECT_EQ(heard.warnings, expected);
        // Only a warning is added: the same bytes as unwatched.
        TextSource unwatched(c.texts, TextOptions{c.encoding, {}});
        EXPECT_EQ(read, ReadAll(unwatched));
    }
    // The entries a scan gets of it are those it always got.
    EXPECT_NE(Scanned({german}).find("abh\xC3"), std::string::npos);
}

// Told per file: UTF-8 whose first letter beyond ASCII is far in, Windows-1252,
// ASCII, whatever the form the files come in; the words those of each
// file read in its own encoding.
TEST_F(Corpus, AutoTellsEachTextsEncodingFromItsOwnBytes) {
    const std::string ascii = "the end of it all\n";
    const std::string latin = "na\xEFve caf\xE9 cr\xE8me\n";
    Write("told/1.txt", Utf8Of(kGerman));
    Write("told/2.txt", latin);
    Write("told/3.txt", ascii);
    Write("told/4.txt", Utf8Of(latin));
    const std::string windows1252 =
        Write("all.txt", kGerman + "\n" + latin + "\n" + ascii + "\n" + latin);
    const std::vector<Member> members{
        {"1.txt", Utf8Of(kGerman)}, {"2.txt", latin}, {"3.txt", ascii}, {"4.txt", Utf8Of(latin)}};
    const std::string tgz = Archive("told.tgz", Container::kTar, Filter::kGzip, members);
    const std::string expected = Scanned({windows1252});
    const std::vector<TextEncoding> encodings{TextEncoding::Utf8, TextEncoding::Windows1252,
                                              TextEncoding::Windows1252, TextEncoding::Utf8};
    struct Form {
        std::vector<std::string> texts;
        std::vector<std::string> names;
    };
    for (const Form& form : std::vector<Form>{
             {{Path("told")},
              {Path("told/1.txt"), Path("told/2.txt"), Path("told/3.txt"), Path("told/4.txt")}},
             {{tgz}, {"1.txt in " + tgz, "2.txt in " + tgz, "3.txt in " + tgz, "4.txt in " + tgz}},
         }) {
        SCOPED_TRACE(form.texts.front());
        Heard heard;
        EXPECT_EQ(Scanned(form.texts, heard.Options(TextEncoding::Auto)), expected);
        std::vector<std::pair<std::string, TextEncoding>> told;
        for (std::size_t i = 0; i < form.names.size(); ++i)
            told.emplace_back(form.names[i], encodings[i]);
        EXPECT_EQ(heard.readAs, told);
        EXPECT_EQ(heard.warnings, std::vector<std::string>{});
        // The words as a person types them, too.
        std::map<std::string, int> words, wordsExpected;
        TextSource source(form.texts, TextOptions{TextEncoding::Auto, {}});
        ReadTextWords(source, [&](const TextWord& w) {
            ++words[std::string(reinterpret_cast<const char*>(w.bytes), w.length) +
                    (w.foreign ? "?" : "")];
        });
        ReadTextWords(windows1252, {}, [&](const TextWord& w) {
            ++wordsExpected[std::string(reinterpret_cast<const char*>(w.bytes), w.length)];
        });
        EXPECT_EQ(words, wordsExpected);
    }
    // From a pipe, held back until it tells.
    {
        PipedInput in(Utf8Of(kGerman));
        Heard heard;
        TextSource source({std::string(kStandardInput)}, heard.Options(TextEncoding::Auto));
        EXPECT_EQ(ReadAll(source, 1000), Utf8Of(kGerman));
        EXPECT_EQ(heard.readAs, (std::vector<std::pair<std::string, TextEncoding>>{
                                    {"standard input", TextEncoding::Utf8}}));
    }
}

TEST_F(Corpus, AutoDecidesOnTheWholeOfAFileOnDiskAndOnAWindowOfAStream) {
    const std::string utf8 = Utf8Of(kGerman);
    // Beyond the window of a stream: ASCII first, then UTF-8.
    const std::string late = std::string(kEncodingWindow + 1000, 'a') + " " + utf8;
    struct Case {
        std::string name;
        std::string bytes;
        TextEncoding told;
        bool warned;
    };
    for (const Case& c : std::vector<Case>{
             // A byte order mark tells, whatever follows.
             {"bom.txt", "\xEF\xBB\xBF" + kGerman, TextEncoding::Utf8, false},
             // Not UTF-8 in its last bytes: a file on disk is looked at whole.
             {"later.txt", utf8 + "caf\xE9", TextEncoding::Windows1252, false},
             {"last.txt", "un caf\xE9", TextEncoding::Windows1252, false},
             {"late.txt", late, TextEncoding::Utf8, false},
             {"late.txt.gz", late, TextEncoding::Windows1252, true},
         }) {
        SCOPED_TRACE(c.name);
        const std::string path =
            c.name.ends_with(".gz")
                ? Archive(c.name, Container::kRaw, Filter::kGzip, {{c.name, c.bytes}})
                : Write(c.name, c.bytes);
        Heard heard;
        TextSource source({path}, heard.Options(TextEncoding::Auto));
        EXPECT_EQ(ReadAll(source), c.bytes);
        EXPECT_EQ(heard.readAs,
                  (std::vector<std::pair<std::string, TextEncoding>>{{path, c.told}}));
        EXPECT_EQ(heard.warnings, c.warned ? std::vector<std::string>{LooksLikeUtf8(path)}
                                           : std::vector<std::string>{});
    }
}

// A folder as fortune files come: each text with a link beside it under
// another name, and a binary index; a file named twice or by a hard link.
TEST_F(Corpus, AFileReachedTwiceIsReadOnceAndWhatIsNotTextInAFolderIsPassedOver) {
    const std::string index("\0\0\0\2\0\0\0\x1F\0\0\0\x40", 12);
    Write("fortunes/art", "Art is long.\n%\nLife is short.\n");
    Write("fortunes/art.dat", index + "art");
    fs::create_symlink("art", Path("fortunes/art.u8"));
    Write("fortunes/science", "Science is facts.\n");
    Write("fortunes/science.dat", index);
    fs::create_symlink("science", Path("fortunes/science.u8"));
    fs::create_hard_link(Path("fortunes/science"), Path("fortunes/zz-hard"));
    // Beyond the first 512 bytes, a NUL is no proof.
    Write("fortunes/tail", std::string(600, 't') + '\0');
    fs::create_symlink(Path("fortunes/art"), Path("art-link"));
    const std::string art = "Art is long.\n%\nLife is short.\n";
    const std::string science = "Science is facts.\n";
    const std::string tail = std::string(600, 't') + '\0';
    struct Case {
        std::string name;
        std::vector<std::string> texts;
        std::string read;
        std::vector<std::string> warnings;
    };
    const std::string notText = " is not text (a NUL byte in its first 512 bytes): passed over";
    for (const Case& c : std::vector<Case>{
             {"the folder",
              {Path("fortunes")},
              art + "\n" + science + "\n" + tail,
              {Path("fortunes/art.dat") + notText, Path("fortunes/science.dat") + notText}},
             {"a file named twice",
              {Path("fortunes/art"), Path("fortunes/art")},
              art,
              {Path("fortunes/art") + " is named more than once: it is read once"}},
             {"a link named after its file",
              {Path("fortunes/art"), Path("art-link")},
              art,
              {Path("art-link") + " is the same file as " + Path("fortunes/art") +
               ": it is read once"}},
             {"a file and its folder",
              {Path("fortunes/science"), Path("fortunes")},
              science + "\n" + art + "\n" + tail,
              {Path("fortunes/art.dat") + notText, Path("fortunes/science.dat") + notText}},
             // Named, a file is read whatever it holds, once warned of.
             {"a binary named",
              {Path("fortunes/science.dat")},
              index,
              {Path("fortunes/science.dat") +
               " is not text (a NUL byte in its first 512 bytes): read all the same"}},
         }) {
        SCOPED_TRACE(c.name);
        Heard heard;
        TextSource source(c.texts, heard.Options(TextEncoding::Windows1252));
        EXPECT_EQ(ReadAll(source), c.read);
        EXPECT_EQ(source.result(), TextReadResult::kRead) << source.Failure();
        EXPECT_EQ(heard.warnings, c.warnings);
    }
    // Reads that share what was reached read each file once between them.
    TextOptions shared;
    shared.once = std::make_shared<FilesOnce>();
    TextSource first({Path("art-link")}, shared);
    TextSource second({Path("fortunes")}, shared);
    EXPECT_EQ(ReadAll(first), art);
    EXPECT_EQ(ReadAll(second), science + "\n" + tail);

    // A folder of nothing but what is passed over holds no text: read as
    // empty, a scan would empty the word list it writes.
    fs::create_directory(Path("indexes"));
    Write("indexes/art.dat", index + "art");
    Write("indexes/science.dat", index);
    Heard heard;
    TextSource indexes({Path("indexes")}, heard.Options(TextEncoding::Windows1252));
    EXPECT_EQ(ReadAll(indexes), "");
    EXPECT_EQ(indexes.result(), TextReadResult::kReadError);
    EXPECT_EQ(indexes.Failure(), "Cannot read text file " + Path("indexes") +
                                     ": it holds no text: every file in it was passed over");
    EXPECT_EQ(heard.warnings.size(), 2u);
}

// Where a job asks, a text named that is plainly not text stops the read;
// one in a folder is passed over as ever, and a NUL past the first 512
// bytes is no proof.
TEST_F(Corpus, ATextNamedThatIsPlainlyNotTextIsRefusedWhereAsked) {
    const std::string image("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    Write("image.png", image);
    Write("tail.txt", std::string(600, 't') + '\0');
    Write("folder/image.png", image);
    Write("folder/words.txt", "some words\n");
    struct Case {
        std::string text;
        TextReadResult result;
        std::string failure;  // empty: none
        std::size_t warnings;
    };
    const std::string refused = ": it is not text (a NUL byte in its first 512 bytes)";
    for (const Case& c : std::vector<Case>{
             {"image.png", TextReadResult::kReadError,
              "Cannot read text file " + Path("image.png") + refused, 0},
             {"tail.txt", TextReadResult::kRead, "", 0},
             {"folder", TextReadResult::kRead, "", 1},
         }) {
        SCOPED_TRACE(c.text);
        Heard heard;
        TextOptions options = heard.Options(TextEncoding::Auto);
        options.refuseNotText = true;
        TextSource source({Path(c.text)}, options);
        const std::string read = ReadAll(source);
        EXPECT_EQ(source.result(), c.result);
        if (c.failure.empty()) {
            EXPECT_NE(read, "");
        } else {
            EXPECT_EQ(read, "");
            EXPECT_EQ(source.Failure(), c.failure);
        }
        EXPECT_EQ(heard.warnings.size(), c.warnings);
    }
}

// Letters in words and lines, no two lines alike: packed, a text of them
// still takes many blocks.
std::string ManyWords(std::size_t bytes) {
    std::mt19937 random(5);
    std::string text;
    while (text.size() < bytes) {
        for (auto k = 3 + random() % 6; k > 0; --k) text += static_cast<char>('a' + random() % 26);
        text += random() % 12 == 0 ? '\n' : ' ';
    }
    return text;
}

// A read that fails, wherever the file is found and however it is packed,
// stops the read there with the file named and the system's words: what was
// read before it is never taken for the whole text.
TEST_F(Corpus, AReadThatFailsStopsTheReadAndNamesTheFile) {
    const std::string text = ManyWords(600'000);
    const std::string plain = Write("plain.txt", text);
    const std::string few = Write("folder/a.txt", "a few words first\n");
    Write("folder/b.txt", text);
    const std::string gz = Archive("text.gz", Container::kRaw, Filter::kGzip, {{"t.txt", text}});
    const std::string tar = Archive("one.tar", Container::kTar, Filter::kNone, {{"big.txt", text}});
    const std::string tgz = Archive("one.tgz", Container::kTar, Filter::kGzip, {{"big.txt", text}});
    const std::string zip = Archive("one.zip", Container::kZip, Filter::kNone, {{"big.txt", text}});
    ASSERT_GT(fs::file_size(tgz), 300'000u);
    const std::string broke = ": it cannot be read (" + std::string(std::strerror(EIO)) + ")";
    // Read number `read` of the streams fails, or the read after a stream's
    // first `after` bytes.
    struct Fault {
        std::uint64_t read = 0;
        std::uint64_t after = 0;
    };
    struct Case {
        std::string name;
        std::vector<std::string> texts;
        TextEncoding encoding;
        Fault fault;
        std::string named;  // by the failure
        TextReadResult result = TextReadResult::kReadError;
    };
    const TextEncoding cp1252 = TextEncoding::Windows1252;
    const TextEncoding told = TextEncoding::Auto;
    const Fault partWay{.after = 100'000};
    for (const Case& c : std::vector<Case>{
             {"a file, part way", {plain}, cp1252, partWay, plain},
             {"a file, its second read", {plain}, cp1252, {.read = 2}, plain},
             {"a file told, part way", {plain}, told, partWay, plain},
             {"a file in a folder", {Path("folder")}, cp1252, partWay, Path("folder/b.txt")},
             {"the second text named", {few, plain}, told, partWay, plain},
             {"a compressed text", {gz}, cp1252, partWay, gz},
             {"a compressed text told", {gz}, told, partWay, gz},
             {"a member of a tar", {tar}, cp1252, partWay, "big.txt in " + tar},
             {"a member of a tar.gz told", {tgz}, told, partWay, "big.txt in " + tgz},
             // A zip is read by its directory first: the read breaks off
             // before its member is begun.
             {"a zip", {zip}, cp1252, partWay, zip},
             // At its very start a text named cannot be opened, as before; a
             // file found in a folder cannot be read.
             {"a file, its first read",
              {plain},
              cp1252,
              {.read = 1},
              plain,
              TextReadResult::kCannotOpen},
             {"a folder's file, its first read", {Path("folder")}, cp1252, {.read = 1}, few},
         }) {
        const std::string failure =
            (c.result == TextReadResult::kCannotOpen ? "Cannot open" : "Cannot read") +
            std::string(" text file ") + c.named + broke;
        // Packed texts are read ahead on a worker, or inline without one.
        for (const bool workers : {true, false}) {
            SCOPED_TRACE(c.name + (workers ? "" : ", no workers"));
            std::optional<WorkersHeldOff> heldOff;
            if (!workers) heldOff.emplace();
            testing::FaultFileSystem files;
            TextOptions options{c.encoding, {}};
            options.files = &files;
            // Unbroken, the same bytes as read straight from the disk.
            TextSource straight(c.texts, TextOptions{c.encoding, {}});
            TextSource whole(c.texts, options);
            const std::string all = ReadAll(whole);
            EXPECT_EQ(all, ReadAll(straight));
            EXPECT_EQ(whole.result(), TextReadResult::kRead) << whole.Failure();
            EXPECT_EQ(files.readsFailed(), 0u);

            auto arm = [&] {
                if (c.fault.read != 0) {
                    files.FailRead(c.fault.read);
                } else {
                    files.FailReadAfter(c.fault.after);
                }
            };
            arm();
            TextSource source(c.texts, options);
            const std::string read = ReadAll(source, 7000);
            EXPECT_EQ(files.readsFailed(), 1u);
            EXPECT_EQ(source.result(), c.result);
            EXPECT_EQ(source.Failure(), failure);
            EXPECT_LT(read.size(), all.size());
            // Once stopped, it stays stopped.
            std::uint8_t byte;
            EXPECT_EQ(source.Read(&byte, 1), 0u);

            // A scan stops on it too, and says the same.
            arm();
            TextSource scanned(c.texts, options);
            ScanText(dict, scanned, 2, 50);
            EXPECT_EQ(files.readsFailed(), 2u);
            EXPECT_EQ(scanned.Failure(), failure);
        }
    }

    // Standard input, read through the same file system.
    PipedInput in(text);
    testing::FaultFileSystem files;
    files.FailReadAfter(100'000);
    TextOptions options;
    options.files = &files;
    TextSource source({std::string(kStandardInput)}, options);
    EXPECT_LT(ReadAll(source).size(), text.size());
    EXPECT_EQ(source.Failure(), "Cannot read text file standard input" + broke);
}

// The platform's read-ahead of packed texts changes nothing that is read.
TEST_F(Corpus, PackedTextsReadTheSameWithAWorkerAndWithout) {
    const std::string text = ManyWords(700'000);
    const std::vector<Member> members{{"1.txt", text}, {"2.txt", kFirst}, {"3.txt", text}};
    const std::vector<std::string> texts{
        Archive("c.tgz", Container::kTar, Filter::kGzip, members),
        Archive("c.zip", Container::kZip, Filter::kNone, members),
        Archive("t.xz", Container::kRaw, Filter::kXz, {{"t.txt", text}}),
    };
    TextSource ahead(texts);
    const std::string read = ReadAll(ahead, 5000);
    EXPECT_EQ(ahead.result(), TextReadResult::kRead) << ahead.Failure();
    EXPECT_EQ(read.size(), 5 * text.size() + 2 * kFirst.size() + 6);
    WorkersHeldOff heldOff;
    TextSource inlined(texts);
    EXPECT_EQ(ReadAll(inlined, 5000), read);
    EXPECT_EQ(inlined.result(), TextReadResult::kRead) << inlined.Failure();
}

}  // namespace
}  // namespace lexicard
