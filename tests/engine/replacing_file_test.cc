// Replacing a file: links, permissions, and what a failure at any step leaves.
#include "engine/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine_test_util.h"
#include "fault_file_system.h"

namespace lexicard {
namespace {

using testing::Bytes;
using testing::FaultFileSystem;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

const Bytes kOld(5000, 'o');
// Larger than one buffered write, so the write step happens more than once.
const Bytes kNew(150000, 'n');

std::string AsText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

bool Replace(const std::string& path, const Bytes& bytes,
             FileSystem* fileSystem = FileSystem::Default()) {
    ReplacingFile out(path, fileSystem);
    // In pieces, as the list writers append line by line.
    const std::string text = AsText(bytes);
    for (std::size_t at = 0; at < text.size(); at += 10000) {
        out.Append(std::string_view(text).substr(at, 10000));
    }
    return out.Commit();
}

std::uint32_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
class Umask {
  public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

  private:
    mode_t old_;
};

TEST(ReplacingFile, TemporaryNamesAreHiddenOursAndInTheTargetsFolder) {
    std::string a = TemporaryNameBeside("/data/dicts/main.pdb", 0);
    std::string b = TemporaryNameBeside("/data/dicts/main.pdb", 0);
    EXPECT_NE(a, b);
    ASSERT_TRUE(a.starts_with("/data/dicts/."));
    EXPECT_TRUE(IsTemporaryName(a.substr(std::string("/data/dicts/").size())));
    EXPECT_TRUE(IsTemporaryName(TemporaryNameBeside("main.pdb", 3)));
    EXPECT_FALSE(IsTemporaryName("main.pdb"));
    EXPECT_FALSE(IsTemporaryName(".lexicard-abc.tmp"));
}

TEST(ReplacingFile, ALinkStaysAndItsTargetIsReplaced) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    std::string real = dir.File("real/dict.pdb");
    WriteWholeFile(real, kOld);
    // A relative link to a link to the file.
    std::filesystem::create_symlink("real/dict.pdb", dir.path() / "hop.pdb");
    std::filesystem::create_symlink("hop.pdb", dir.path() / "dict.pdb");

    ASSERT_TRUE(Replace(dir.File("dict.pdb"), kNew));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dict.pdb"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "hop.pdb"));
    EXPECT_EQ(ReadWholeFile(real), kNew);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"dict.pdb", "hop.pdb", "real"}));
    EXPECT_EQ(TempDir::EntriesOf(dir.path() / "real"), std::vector<std::string>{"dict.pdb"});
}

TEST(ReplacingFile, ADanglingLinkGetsItsTargetCreated) {
    TempDir dir;
    std::filesystem::create_symlink("made.pdb", dir.path() / "link.pdb");
    ASSERT_TRUE(Replace(dir.File("link.pdb"), kNew));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.pdb"));
    EXPECT_EQ(ReadWholeFile(dir.File("made.pdb")), kNew);
}

TEST(ReplacingFile, LinksInALoopFailAndChangeNothing) {
    TempDir dir;
    std::filesystem::create_symlink("b.pdb", dir.path() / "a.pdb");
    std::filesystem::create_symlink("a.pdb", dir.path() / "b.pdb");
    EXPECT_FALSE(Replace(dir.File("a.pdb"), kNew));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.pdb", "b.pdb"}));
}

TEST(ReplacingFile, OnlyARegularFileIsReplaced) {
    TempDir dir;
    std::string fifo = dir.File("pipe.pdb");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "folder.pdb");
    std::filesystem::create_symlink("pipe.pdb", dir.path() / "link.pdb");
    for (const char* name : {"pipe.pdb", "folder.pdb", "link.pdb"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Replace(dir.File(name), kNew));
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder.pdb"));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder.pdb", "link.pdb", "pipe.pdb"}));
}

TEST(ReplacingFile, TheReplacedFilesPermissionsAreKept) {
    Umask mask(022);
    for (std::uint32_t mode : {0600u, 0640u, 0604u, 0664u}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        std::string path = dir.File("dict.pdb");
        WriteWholeFile(path, kOld);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(Replace(path, kNew));
        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_EQ(ReadWholeFile(path), kNew);
    }
}

TEST(ReplacingFile, TheReplacedFilesGroupIsKeptWhereAllowed) {
    TempDir dir;
    std::string path = dir.File("dict.pdb");
    WriteWholeFile(path, kOld);
    // Only root may give a file to any group; others keep what they can.
    const gid_t other = ::getegid() == 0 ? 1 : ::getegid();
    if (::chown(path.c_str(), static_cast<uid_t>(-1), other) != 0) {
        GTEST_SKIP() << "cannot change the group here";
    }
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(Replace(path, kNew));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, other);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ReplacingFile, ANewFileTakesTheUmask) {
    for (mode_t mask : {022u, 077u, 027u}) {
        Umask set(mask);
        TempDir dir;
        std::string path = dir.File("list.txt");
        ASSERT_TRUE(Replace(path, kNew));
        EXPECT_EQ(ModeOf(path), 0666u & ~mask);
    }
}

// Fails each file call of a replacement in turn. Before the rename the old
// file must stay whole; whatever fails, no temporary is left and nothing
// stays open.
TEST(ReplacingFile, AFailureAtAnyStepLeavesTheOldFileWhole) {
    TempDir dir;
    std::string path = dir.File("dict.pdb");
    FaultFileSystem fs;
    WriteWholeFile(path, kOld);
    fs.CountFromHere();
    ASSERT_TRUE(Replace(path, kNew, &fs));
    const std::uint64_t calls = fs.calls();
    // Create, permissions, three writes, sync, close, rename, folder sync.
    ASSERT_EQ(calls, 9u);

    for (std::uint64_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        WriteWholeFile(path, kOld);
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        fs.FailCall(n);
        bool replaced = Replace(path, kNew, &fs);
        fs.FailCall(0);
        EXPECT_FALSE(replaced);
        EXPECT_EQ(fs.openFiles(), 0);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"dict.pdb"});
        EXPECT_EQ(ModeOf(path), 0640u);
        // The folder sync comes after the rename: the new bytes are in place
        // but not known to be on the disk, so the save still reports failure.
        EXPECT_EQ(ReadWholeFile(path), n == calls ? kNew : kOld);
    }
}

TEST(ReplacingFile, WithoutCommitNothingChanges) {
    TempDir dir;
    std::string path = dir.File("dict.pdb");
    WriteWholeFile(path, kOld);
    {
        ReplacingFile out(path);
        out.Append(AsText(kNew));
    }
    EXPECT_EQ(ReadWholeFile(path), kOld);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"dict.pdb"});
}

TEST(ReplacingFile, AsNewItNeverReplacesAFile) {
    TempDir dir;
    std::string path = dir.File("dict.pdb");
    FaultFileSystem fs;
    {
        ReplacingFile out(path, &fs);
        out.Append(AsText(kNew));
        EXPECT_EQ(out.CommitAsNew(), RenameResult::kDone);
        EXPECT_EQ(ReadWholeFile(path), kNew);
    }
    {
        ReplacingFile out(path, &fs);
        out.Append(AsText(kOld));
        EXPECT_EQ(out.CommitAsNew(), RenameResult::kTargetExists);
        EXPECT_EQ(ReadWholeFile(path), kNew);
    }
    // A file that appears after the writing began is left alone as well.
    std::string late = dir.File("late.pdb");
    fs.BeforeRename([&](const std::string& to) { WriteWholeFile(to, kOld); });
    {
        ReplacingFile out(late, &fs);
        out.Append(AsText(kNew));
        EXPECT_EQ(out.CommitAsNew(), RenameResult::kTargetExists);
    }
    EXPECT_EQ(ReadWholeFile(late), kOld);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"dict.pdb", "late.pdb"}));
}

}  // namespace
}  // namespace lexicard
