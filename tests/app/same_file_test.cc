// Which names are one file, or one file to be made, through the file system
// seam: on the disk with its links, and in memory; and a file's identity.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/document/file_identity.h"
#include "app/jobs/same_file.h"
#include "engine_test_util.h"
#include "platform/memory_file_system.h"

namespace lexicard {
namespace {

// Checks which path names SameFile, SameTarget and the two output checks take as one file, and
// when a FileIdentity shows a change. The disk test takes its names from a temporary folder that
// SetUp fills anew with plain files, links and a loop of links. The in-memory tests pass a
// MemoryFileSystem of their own to the same functions, so each starts from an empty one. Tables of
// cases hold the expected answers, and only the identity test's steps build on one another.
class SameFileOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::WriteWholeFile(Path("a.txt"), {'a'});
        // Same content as a.txt, so a comparison by bytes would wrongly make the two one file.
        testing::WriteWholeFile(Path("b.txt"), {'a'});
        std::filesystem::create_hard_link(Path("a.txt"), Path("hard.txt"));
        // A relative target is resolved from the link's own folder, so this leads to the a.txt
        // beside it.
        std::filesystem::create_symlink("a.txt", Path("soft.txt"));
        std::filesystem::create_directory(Path("sub"));
        // Leads back to the folder itself, which gives every entry a second path:
        // again/sub/new.txt is sub/new.txt.
        std::filesystem::create_directory_symlink(dir.path(), Path("again"));
        // later.txt is never created, so this link has a name but leads to no file.
        std::filesystem::create_symlink("later.txt", Path("dangling.txt"));
        // A symlink may be made before its target exists, which lets the two links point at each
        // other.
        std::filesystem::create_symlink("loop2", Path("loop1"));
        std::filesystem::create_symlink("loop1", Path("loop2"));
    }
    std::string Path(const std::string& name) const { return dir.File(name); }

    testing::TempDir dir;
};

TEST_F(SameFileOnDisk, LinksAreFollowedAndMissingOutputsComparedByWhereTheyGo) {
    struct Case {
        std::string a;
        std::string b;
        bool sameFile;    // one existing file
        bool sameTarget;  // one file, existing or to be made
    };
    // Wherever sameFile is true, sameTarget is too; the reverse fails for outputs not yet made.
    // For example, new.txt and again/new.txt are no existing file, yet both would be made in the
    // same folder under the same name.
    const Case cases[] = {
        {Path("a.txt"), Path("a.txt"), true, true},
        {Path("a.txt"), Path("hard.txt"), true, true},
        {Path("a.txt"), Path("soft.txt"), true, true},
        {Path("a.txt"), Path("again/a.txt"), true, true},
        {Path("a.txt"), Path("sub/../a.txt"), true, true},
        {Path("a.txt"), Path("again/sub/../soft.txt"), true, true},
        {Path("a.txt"), Path("b.txt"), false, false},
        {Path("a.txt"), Path("new.txt"), false, false},
        {Path("new.txt"), Path("new.txt"), false, true},
        {Path("new.txt"), Path("again/new.txt"), false, true},
        {Path("new.txt"), Path("sub/../new.txt"), false, true},
        {Path("new.txt"), Path("./missing/../new.txt"), false, true},
        {Path("new.txt"), Path("sub/new.txt"), false, false},
        {Path("again/sub/new.txt"), Path("sub//new.txt"), false, true},
        // The link's own name, not where it leads, as the name to be made.
        {Path("dangling.txt"), Path("dangling.txt"), false, true},
        {Path("dangling.txt"), Path("later.txt"), false, false},
        // Links that go round are nowhere.
        {Path("loop1"), Path("loop1"), false, false},
        {Path("loop1/x"), Path("loop1/x"), false, false},
        {"-", "-", false, false},
        {"", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " and " + c.b);
        // Both orders are asked, since the answer must not depend on which name comes first.
        EXPECT_EQ(SameFile(c.a, c.b), c.sameFile);
        EXPECT_EQ(SameFile(c.b, c.a), c.sameFile);
        EXPECT_EQ(SameTarget(c.a, c.b), c.sameTarget);
        EXPECT_EQ(SameTarget(c.b, c.a), c.sameTarget);
    }
}

TEST(SameFileInMemory, NamesAreComparedInTheFileSystemGiven) {
    MemoryFileSystem files;
    // Both files hold "x", so here too equal content must not count as being the same file.
    ASSERT_TRUE(files.Put("/w/in.txt", "x"));
    ASSERT_TRUE(files.Put("/w/other.txt", "x"));
    struct Case {
        const char* a;
        const char* b;
        bool sameFile;
        bool sameTarget;
    };
    const Case cases[] = {
        {"/w/in.txt", "w/./in.txt", true, true},  // relative to "/"
        {"/w/in.txt", "/w/other.txt", false, false},
        {"/w/out.txt", "/w/sub/../out.txt", false, true},
        {"/w/out.txt", "/out.txt", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " and " + c.b);
        EXPECT_EQ(SameFile(c.a, c.b, files), c.sameFile);
        EXPECT_EQ(SameTarget(c.a, c.b, files), c.sameTarget);
    }
    // Not on the disk: there, none of these is anything.
    EXPECT_FALSE(SameFile("/w/in.txt", "w/./in.txt"));

    // Neither output exists, and the names differ as text; they meet only once x/.. is cancelled,
    // which leaves /w/out.txt for both.
    const std::vector<RoleFile> outputs = {{"word list file", "/w/out.txt"},
                                           {"phrase list file", "/w/x/../out.txt"}};
    const auto twice = FindOutputNamedTwice(outputs, files);
    // Stops the test here if nothing was found, as the next check dereferences the result.
    ASSERT_TRUE(twice.has_value());
    // The later output is the one refused and the earlier one is named as the clash, each spelled
    // as it was given.
    EXPECT_EQ(twice->Text(),
              "Cannot write phrase list file /w/x/../out.txt: it is also the word list file "
              "/w/out.txt");
    // Outputs go first and inputs second. The relative w/in.txt is matched from "/", but the
    // message keeps its spelling.
    const auto same = FindSameFile({{"CSV file", "/w/in.txt"}}, {{"text file", "w/in.txt"}}, files);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->Text(),
              "Cannot write CSV file /w/in.txt: it is the same file as text file "
              "w/in.txt");
}

// A file keeps its identity while it is the same file unchanged; a write,
// a replacement or a removal each show.
TEST(FileIdentityInMemory, ChangesShowAndTheSameFileStaysTheSame) {
    MemoryFileSystem files;
    ASSERT_TRUE(files.Put("/d.pdb", "first"));
    // Taken once, before any change; every later step is compared with this one.
    const FileIdentity read = FileIdentity::Of("/d.pdb", files);
    ASSERT_TRUE(read.exists);
    EXPECT_EQ(read.size, 5u);
    EXPECT_EQ(FileIdentity::Of("/d.pdb", files), read) << "nothing done";
    EXPECT_FALSE(FileIdentity::Of("/d.pdb", *FileSystem::Default()).exists) << "not on the disk";

    struct Step {
        const char* what;
        std::function<void()> run;
        bool sameFile;
    };
    // The steps run in order on the same file system, each starting from what the last one left.
    // "other" has five bytes like "first", so the size alone cannot give the rewrite away.
    const Step steps[] = {
        {"rewritten in place", [&] { ASSERT_TRUE(files.Put("/d.pdb", "other")); }, true},
        {"replaced",
         [&] {
             // The new content is put under another name and renamed over /d.pdb, so the old name
             // now belongs to a different file.
             ASSERT_TRUE(files.Put("/new.pdb", "other"));
             ASSERT_TRUE(files.Rename("/new.pdb", "/d.pdb"));
         },
         false},
        {"removed", [&] { ASSERT_TRUE(files.Delete("/d.pdb")); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        const FileIdentity now = FileIdentity::Of("/d.pdb", files);
        // The identity must differ after every step, while SameFileAs still holds after the
        // rewrite in place: it asks only whether it is the same file, not whether it is unchanged.
        EXPECT_NE(now, read);
        EXPECT_EQ(now.SameFileAs(read), step.sameFile);
    }
}

}  // namespace
}  // namespace lexicard
