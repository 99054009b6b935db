// Corpora in every form a user has them read as the same bytes: the texts
// joined by line breaks, in the stated order; faults name the file and say
// why; progress counts the bytes of the files themselves.
#include "lists/text_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "archive_writer.h"
#include "dictionary_fixture.h"
#include "engine_test_util.h"
#include "lists/list_files.h"
#include "lists/text_scanner.h"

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
    // A return of 0 ends the loop both at the end of the texts and at a fault, so callers look at
    // result() afterwards to tell the two apart. The piece size sets how often Read has to take up
    // again in the middle of a text.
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
        // The real standard input is kept under a second descriptor so that the destructor can put
        // it back. Once the pipe's read end is duplicated onto descriptor 0, its first descriptor
        // is closed.
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        // A pipe holds a limited amount, so filling it here, before anyone reads, could block the
        // constructor for ever; a thread writes instead. It owns the bytes by move, since the
        // parameter is gone once the constructor returns, and it closes the write end, which is
        // what gives the reader its end of file.
        writer_ = std::thread([fd = ends[1], bytes = std::move(bytes)] {
            std::size_t at = 0;
            while (at < bytes.size()) {
                // A write to a pipe may take fewer bytes than offered, so the loop goes on from
                // where the last one stopped.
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
        // The drain comes before the join: a writer blocked on a full pipe would never end, and
        // join would wait for it for ever. The read gives 0 once the thread has closed its end.
        // Only then is descriptor 0 given back to the saved input.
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
    // The name may hold folders, as in "folder/sub/2.txt"; those that are lacking are made first.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = Path(name);
        fs::create_directories(fs::path(path).parent_path());
        testing::WriteWholeFile(path, testing::Bytes(bytes.begin(), bytes.end()));
        return path;
    }
    // The container and the filter alone decide the format. The name is free to say something
    // else, which the tests use to show that content is what counts.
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
    std::string Scanned(const std::vector<std::string>& texts) {
        const CreateParams params{200, 0, 0};
        std::uint16_t count = 0;
        std::uint16_t scanDb = 0;
        EXPECT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "scandb", &params), StoreOk);
        EXPECT_EQ(store.OpenDatabase(DeviceMemory, "scandb", count, scanDb), StoreOk);
        Dictionary scanned;
        scanned.Clear();
        EXPECT_TRUE(scanned.Attach(scanDb, kDefaultFrequencyShift));
        TextSource source(texts);
        ScanText(scanned, source, 2, 50);
        // Checked before the list is written, so that a text that stopped half way shows up as its
        // own failure and not just as a differing word list.
        EXPECT_EQ(source.result(), TextReadResult::kRead) << source.Failure();
        const std::string list = Path("scanned.txt");
        EXPECT_TRUE(WriteWordList(scanned, list));
        // The database is removed after each scan because the next call creates one of the same
        // name. The list file is reused as well, so its bytes are returned and not its path.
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
// One line break goes between the texts and none after the last: the final one here is kSecond's
// own. Without the join, "ca" and "t" would be scanned as "cat".
const std::string kJoined = kFirst + "\n" + kSecond;

TEST_F(Corpus, EveryFormReadsAsItsTextsJoinedByLineBreaks) {
    const std::vector<Member> two{{"1.txt", kFirst}, {"2.txt", kSecond}};
    // In byte order "1.txt" comes before "sub/2.txt", so walking the folder gives the two texts in
    // the same order as naming them.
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

    // The plain joined file is the yardstick for each other form. It must give a list that is not
    // empty, or forms that yield nothing at all would compare equal.
    const std::string expected = Scanned({joined});
    ASSERT_NE(expected, "");
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        TextSource source(form.texts);
        EXPECT_EQ(ReadAll(source), kJoined);
        EXPECT_EQ(source.result(), TextReadResult::kRead) << source.Failure();
        // The source above has been read to its end, so Scanned opens the same texts a second time
        // through one of its own.
        EXPECT_EQ(Scanned(form.texts), expected);
    }

    // Standard input, plain and as a compressed archive.
    {
        // Each pipe lives in its own block, so standard input is restored before the next one
        // takes it over.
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
        // Pieces of 7 bytes make the texts, and the break between them, fall across many Read
        // calls.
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
    // A link to a file is read, under the link's own name: "link.txt" sorts last, so "linked"
    // comes last although its target lies outside the folder.
    fs::create_symlink(Path("outside.txt"), Path("f/link.txt"));
    // Were this link followed, "a/c" would turn up a second time in the result.
    fs::create_symlink(Path("f/a"), Path("f/folder-link"));
    // A folder looked into, not followed: no walk round.
    fs::create_symlink(Path("f"), Path("f/a/up"));
    TextSource source({Path("f")});
    // Whole paths are compared byte by byte: 'Z' (0x5A) precedes 'a' (0x61), and '.' (0x2E)
    // precedes '/' (0x2F). So a.d/e.txt and a.txt both come before a/c.txt, where sorting folder
    // by folder would put folder "a" first.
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
        // Four texts are joined by three breaks: "z", "dir/a", the empty one and "b". The empty
        // member adds no bytes but keeps its break, hence the two in a row. "z" stays first since
        // nothing is sorted, and the link to it is not read as a second "z".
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
    // The fixed part of a gzip header is ten bytes, so twelve leave a file that still shows what
    // it is but holds next to no data.
    Write("header.gz", gz.substr(0, 12));
    std::string tar = FileBytes(Archive("whole.tar", Container::kTar, Filter::kNone, two));
    // A tar is made of 512-byte blocks: the header of 1.txt, one block for its 28 bytes, and the
    // header of 2.txt make three. The cut then falls 2000 bytes into the 40,000 of 2.txt, which is
    // why the fault names that member.
    Write("cut.tar", tar.substr(0, 512 * 3 + 2000));
    // A member's stored bytes changed: its check fails.
    std::string zip = FileBytes(
        Archive("whole.zip", Container::kZip, Filter::kNone, two, "zip:compression=store"));
    // The members are stored uncompressed so that the text can be found as it stands in the
    // archive.
    const std::size_t at = zip.find(kFirst);
    ASSERT_NE(at, std::string::npos);
    // The apostrophe of "Don't" (0x27) becomes 0x07. Each length and header stays right, so only
    // the checksum can tell.
    zip[at + 3] ^= 0x20;
    Write("damaged.zip", zip);
    Archive("locked.zip", Container::kZip, Filter::kNone, two, {}, "secret");
    Archive("folders.tar", Container::kTar, Filter::kNone, {{"only", "", Member::kFolder}});
    fs::create_directories(Path("empty"));
    Write("hidden-only/.x.txt", "not a corpus");
    Write("loop/a.txt", "a");
    // The targets are relative to the links' own folder, so l1 and l2 point at each other.
    fs::create_symlink("l2", Path("loop/l1"));
    fs::create_symlink("l1", Path("loop/l2"));
    Write("dangling/a.txt", "a");
    fs::create_symlink(Path("nowhere"), Path("dangling/b.txt"));

    // In these cases kCannotOpen goes with the list of texts itself: a named file that is not
    // there, or standard input named twice. What is wrong inside a file, an archive or a folder is
    // kReadError.
    struct Fault {
        std::vector<std::string> texts;
        TextReadResult result;
        // Only the beginning is compared. Where the expected text ends in an open bracket, some
        // detail has to follow, but its wording is left free.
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
        // The bytes are thrown away; reading is only what drives the source to its fault.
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
    // The folder's files count 300,000 + 3 bytes, and the archive counts its compressed size on
    // disk, not the size of what it unpacks to.
    const std::uint64_t total = 300'003 + fs::file_size(tgz);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    std::vector<std::string> names;
    TextOptions options;
    options.progress = [&](std::uint64_t done, std::uint64_t all) {
        reports.emplace_back(done, all);
    };
    options.reading = [&](std::string_view name) { names.emplace_back(name); };
    TextSource source({Path("d"), tgz}, options);
    // Two big texts, "two" and "bee" with 3 bytes each, and 3 line breaks between the four texts.
    // This is more than the total reported, which leaves out the breaks and counts the archive
    // compressed.
    EXPECT_EQ(ReadAll(source).size(), 2 * big.size() + 3 + 3 + 3);
    ASSERT_GE(reports.size(), 4u);
    // The bytes done may stand still but never fall, and the total is the full one from the first
    // report on.
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].first, reports[i - 1].first);
        EXPECT_EQ(reports[i].second, total);
    }
    EXPECT_EQ(reports.back().first, total);
    // A member is named with its archive, and one last call with an empty name follows the last
    // text.
    EXPECT_EQ(names, (std::vector<std::string>{Path("d/1.txt"), Path("d/2.txt"), "a.txt in " + tgz,
                                               "b.txt in " + tgz, ""}));

    // A pipe's length is not known: the total is 0 until the end.
    PipedInput in("words from a pipe");
    // The callbacks hold these vectors by reference, so they are emptied and the same options
    // serve again.
    reports.clear();
    names.clear();
    TextSource piped({std::string(kStandardInput)}, options);
    EXPECT_EQ(ReadAll(piped), "words from a pipe");
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().second, 0u);
    // Once the pipe has ended its length is known: the last report gives the 17 bytes of the text
    // as both done and total.
    EXPECT_EQ(reports.back(), (std::pair<std::uint64_t, std::uint64_t>{17, 17}));
    EXPECT_EQ(names, (std::vector<std::string>{"standard input", ""}));
}

}  // namespace
}  // namespace lexicard
