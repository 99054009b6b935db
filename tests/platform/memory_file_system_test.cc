// What only the file system in memory has: its helpers for tests and front
// ends, paths read from "/", folders moved whole, open files that outlive
// it, and the normal paths it keeps files under.
#include "platform/memory_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lexicard {
namespace {

TEST(MemoryFileSystem, PutGetAndPathsSeeWhatTheSeamWrote) {
    MemoryFileSystem files;
    // Put makes the folders on the way, here /in and /in/deep, while CreateOrReplace refuses a
    // path whose folder is missing.
    ASSERT_TRUE(files.Put("/in/deep/a.txt", "alpha"));
    // A path without a leading slash is taken from "/", so this file is found again as /b.txt.
    ASSERT_TRUE(files.Put("b.txt", "beta"));
    {
        std::unique_ptr<File> made = files.CreateOrReplace("/in/c.txt");
        ASSERT_TRUE(made);
        ASSERT_TRUE(made->WriteAt(0, "gamma", 5));
    }
    ASSERT_TRUE(files.MakeFolder("/empty/too"));
    struct Case {
        const char* path;
        // nullopt means there is no file at the path, which keeps a folder or a missing name
        // distinct from an empty file.
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"/in/deep/a.txt", "alpha"}, {"/b.txt", "beta"},           {"in/./deep/../c.txt", "gamma"},
        {"/in/deep", std::nullopt},  {"/empty/too", std::nullopt}, {"/missing", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(files.Get(c.path), c.bytes);
    }
    // Paths gives files only, in sorted order, so /empty/too does not appear.
    EXPECT_EQ(files.Paths(), (std::vector<std::string>{"/b.txt", "/in/c.txt", "/in/deep/a.txt"}));
    EXPECT_EQ(files.Status("/empty").kind, FileKind::kFolder);
    // The scratch place is there from the start, without anyone making it.
    EXPECT_EQ(files.Status(MemoryFileSystem::kScratchPlace).kind, FileKind::kFolder);
    EXPECT_FALSE(files.Put("/in/deep", "x")) << "a folder is in the way";
    EXPECT_FALSE(files.Put("/b.txt/x", "x")) << "a file is in the way";
    EXPECT_FALSE(files.MakeFolder("/b.txt")) << "a file is in the way";
    EXPECT_EQ(files.Get("/b.txt"), "beta");
}

// Put gives a file new bytes and keeps what it is; a write or a length
// changes when it was last written.
TEST(MemoryFileSystem, IdentityStaysAndTheWriteTimeMoves) {
    MemoryFileSystem files;
    ASSERT_TRUE(files.Put("/f", "one"));
    const FileStatus first = files.Status("/f");
    ASSERT_TRUE(files.Put("/f", "two!"));
    const FileStatus second = files.Status("/f");
    EXPECT_TRUE(second.SameFileAs(first));
    EXPECT_EQ(second.size, 4u);
    // Strictly later, even for two writes that follow each other at once, so code that compares
    // write times can notice each change.
    EXPECT_GT(second.modifiedNs, first.modifiedNs);
    {
        std::unique_ptr<File> file = files.OpenExisting("/f");
        ASSERT_TRUE(file);
        // The file is already four bytes long; setting the same length still counts as a change.
        ASSERT_TRUE(file->SetLength(4));
    }
    EXPECT_GT(files.Status("/f").modifiedNs, second.modifiedNs);
    ASSERT_TRUE(files.Put("/g", "one"));
    // Equal bytes do not make two files the same: /g holds "one", as /f first did, yet has its own
    // identity.
    EXPECT_FALSE(files.Status("/g").SameFileAs(first));
}

// A path that can only name a folder finds no file.
TEST(MemoryFileSystem, ATrailingSlashNamesOnlyAFolder) {
    MemoryFileSystem files;
    ASSERT_TRUE(files.Put("/f", "x"));
    ASSERT_TRUE(files.MakeFolder("/d"));
    EXPECT_FALSE(files.Status("/f/").exists);
    EXPECT_FALSE(files.OpenExisting("/f/"));
    EXPECT_FALSE(files.CreateOrReplace("/g/"));
    // The refused create must not have dropped the slash and made /g instead.
    EXPECT_FALSE(files.Status("/g").exists);
    EXPECT_EQ(files.Status("/d/").kind, FileKind::kFolder);
    EXPECT_EQ(files.Status("/d/.").kind, FileKind::kFolder);
}

TEST(MemoryFileSystem, AFolderMovesWithWhatItHolds) {
    MemoryFileSystem files;
    ASSERT_TRUE(files.Put("/a/x", "1"));
    ASSERT_TRUE(files.Put("/a/sub/y", "2"));
    ASSERT_TRUE(files.Put("/ab", "3"));  // sorts among /a's, is not in it
    ASSERT_TRUE(files.MakeFolder("/empty"));
    ASSERT_TRUE(files.Put("/full/z", "4"));
    // The three refused renames come first, and the full list of paths below also shows that they
    // moved nothing.
    EXPECT_FALSE(files.Rename("/a", "/a/sub/inside")) << "not into itself";
    EXPECT_FALSE(files.Rename("/a", "/full")) << "not over a folder that holds files";
    EXPECT_FALSE(files.Rename("/a", "/ab")) << "not over a file";
    // An empty folder may be replaced. The rest of each path is kept, so /a/sub/y becomes
    // /empty/sub/y.
    ASSERT_TRUE(files.Rename("/a", "/empty"));
    EXPECT_EQ(files.Paths(),
              (std::vector<std::string>{"/ab", "/empty/sub/y", "/empty/x", "/full/z"}));
    EXPECT_EQ(files.RenameNoReplace("/empty", "/full"), RenameResult::kTargetExists);
    files.RemoveFolder("/empty");
    EXPECT_EQ(files.Paths(), (std::vector<std::string>{"/ab", "/full/z"}));
    std::vector<std::string> names;
    ASSERT_TRUE(files.ListFolder("/", names));
    std::sort(names.begin(), names.end());
    // "tmp" is the scratch place, which each new file system already has.
    EXPECT_EQ(names, (std::vector<std::string>{"ab", "full", "tmp"}));
}

// An open file keeps its bytes when its name goes, and outlives the file
// system it came from.
TEST(MemoryFileSystem, AnOpenFileOutlivesItsNameAndItsFileSystem) {
    // Declared outside the block so that it is still open after the file system is destroyed.
    std::unique_ptr<File> file;
    {
        MemoryFileSystem files;
        file = files.CreateOrReplace("/f");
        ASSERT_TRUE(file);
        // Put goes through although the file is held, and the open File sees the new bytes: the
        // "d" written later at offset 3 follows "abc".
        ASSERT_TRUE(files.Put("/f", "abc"));
        // RemoveFolder also takes the name of a plain file, and a holder does not stop it.
        files.RemoveFolder("/f");
        EXPECT_FALSE(files.Status("/f").exists);
        // The hold belongs to the old file and not to its name, so a new file can be made while
        // the first is still open.
        EXPECT_TRUE(files.CreateOrReplace("/f")) << "the name is free again";
    }
    ASSERT_TRUE(file->WriteAt(3, "d", 1));
    char back[4];
    ASSERT_TRUE(file->ReadAt(0, back, 4));
    EXPECT_EQ(std::string(back, 4), "abcd");
    EXPECT_TRUE(file->Close());
}

// A stream shares the bytes it opened rather than copying them (the page
// reads texts of hundreds of megabytes), yet a change made in place, by a
// write, a new length or a Put, never reaches it.
TEST(MemoryFileSystem, AStreamKeepsTheBytesItOpenedThroughChangesInPlace) {
    MemoryFileSystem files;
    ASSERT_TRUE(files.Put("/f", "0123456789"));
    // Three streams are opened between changes: the first before the write, the second after it,
    // the third after the cut to four bytes. Each must keep the bytes of its own moment, so a
    // change has to leave shared bytes alone.
    std::unique_ptr<ReadStream> first = files.OpenRead("/f");
    std::unique_ptr<File> file = files.OpenExisting("/f");
    ASSERT_TRUE(first && file);
    ASSERT_TRUE(file->WriteAt(0, "ab", 2));
    std::unique_ptr<ReadStream> second = files.OpenRead("/f");
    ASSERT_TRUE(file->SetLength(4));
    ASSERT_TRUE(file->Close());
    std::unique_ptr<ReadStream> third = files.OpenRead("/f");
    ASSERT_TRUE(files.Put("/f", "xyz"));
    // One ReadAt with room for 32 bytes takes in the longest text here, which has ten.
    const auto all = [](ReadStream& in) {
        std::string bytes(32, '?');
        return bytes.substr(0, static_cast<std::size_t>(in.ReadAt(0, bytes.data(), bytes.size())));
    };
    EXPECT_EQ(all(*first), "0123456789");
    EXPECT_EQ(all(*second), "ab23456789");
    EXPECT_EQ(all(*third), "ab23");
    EXPECT_EQ(files.Get("/f"), "xyz");
}

TEST(MemoryFileSystem, StandardInputIsReadOnceAsFromAPipe) {
    MemoryFileSystem files;
    EXPECT_FALSE(files.OpenStandardInput()) << "none given";
    files.SetStandardInput("typed");
    std::unique_ptr<ReadStream> in = files.OpenStandardInput();
    ASSERT_TRUE(in);
    // Like a pipe, this stream knows no size and cannot be moved or read at an offset; only Read
    // works.
    EXPECT_FALSE(in->Regular());
    EXPECT_EQ(in->Size(), 0u);
    EXPECT_FALSE(in->Seek(0));
    char buffer[16];
    EXPECT_EQ(in->ReadAt(0, buffer, sizeof buffer), -1);
    ASSERT_EQ(in->Read(buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "typed");
    EXPECT_EQ(in->Read(buffer, sizeof buffer), 0);
    std::unique_ptr<ReadStream> again = files.OpenStandardInput();
    ASSERT_TRUE(again);
    // The input is used up for the whole file system: opening it again succeeds, but starts at the
    // end.
    EXPECT_EQ(again->Read(buffer, sizeof buffer), 0) << "already read";
}

TEST(MemoryFileSystem, ScratchFoldersNeedTheirPlace) {
    MemoryFileSystem files;
    const std::string made = files.MakeScratchFolder();
    EXPECT_EQ(made.rfind("/tmp/lexicard-", 0), 0u) << made;
    EXPECT_EQ(files.Status(made).mode, 0700u);
    files.RemoveFolder(MemoryFileSystem::kScratchPlace);
    // A removed scratch place is not made anew; the failure shows as an empty path, which callers
    // must check for.
    EXPECT_EQ(files.MakeScratchFolder(), "");
    EXPECT_EQ(files.ScratchPlace(), "/tmp");
}

TEST(AbsoluteNormalPath, TakesTheNamesAsTheyStand) {
    struct Case {
        const char* folder;
        const char* path;
        const char* normal;
    };
    // Works on the text alone, without asking whether anything exists. A ".." at the root stays
    // there, so "../../../a" from /w gives /a. A path that can only name a folder keeps a slash at
    // its end: "a/b/.." gives "/a/". With an empty folder the result stays relative: "a/../../b"
    // keeps one ".." and gives "../b", and a path that cancels out gives ".".
    const Case cases[] = {
        {"/w", "a", "/w/a"},
        {"/w", "/a", "/a"},
        {"/w", "./a//b/./c", "/w/a/b/c"},
        {"/w/x", "../a", "/w/a"},
        {"/w", "../../../a", "/a"},
        {"/", "a/b/..", "/a/"},
        {"/", "a/", "/a/"},
        {"/", "a/.", "/a/"},
        {"/", "a/..", "/"},
        {"/", "..", "/"},
        {"/", "", "/"},
        {"", "a/../../b", "../b"},
        {"", "a/..", "."},
        {"", "", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.path);
        EXPECT_EQ(AbsoluteNormalPath(c.folder, c.path), c.normal);
    }
}

}  // namespace
}  // namespace lexicard
