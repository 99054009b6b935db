// A write that fails keeps the system's reason: a full disk, a read-only
// one, a folder not the user's; on the disk where the test can arrange it,
// in memory otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/output_set.h"
#include "engine/replacing_file.h"
#include "engine_test_util.h"
#include "platform/memory_file_system.h"

namespace lexicard {
namespace {

TEST(WriteReasons, EachRefusalInMemoryGivesItsReason) {
    struct Case {
        int error;  // refused in the folder; 0: the disk is full instead
        const char* why;
    };
    for (const Case& c :
         {Case{EROFS, "it is on a read-only file system"}, Case{EACCES, "permission denied"},
          Case{0, "there is no space left on the device"}}) {
        SCOPED_TRACE(c.why);
        MemoryFileSystem files;
        ASSERT_TRUE(files.Put("/out/old.txt", "old"));
        if (c.error != 0) {
            files.Refuse("/out", c.error);
        } else {
            files.SetCapacity(5);
        }
        OutputSet set(files);
        set.Add("/out/a.txt").Append("a");
        set.Add("/out/old.txt").Append("new, and longer");
        EXPECT_FALSE(set.Commit());
        ASSERT_NE(set.failed(), nullptr);
        EXPECT_EQ(set.failed()->why(), c.why);
        EXPECT_EQ(files.Paths(), (std::vector<std::string>{"/out/old.txt"}));
        EXPECT_EQ(files.Get("/out/old.txt"), "old");
    }
}

// As root a folder's permissions stop nothing: there the test has nothing
// to show.
TEST(WriteReasons, AFolderNotTheUsersSaysPermissionDenied) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes in any folder";
    testing::TempDir dir;
    const std::string folder = dir.File("locked");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ReplacingFile out(folder + "/x.txt", FileSystem::Default());
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(out.why(), "permission denied");
    ::chmod(folder.c_str(), 0755);
}

TEST(WriteReasons, ErrorNumbersInAFewWords) {
    EXPECT_EQ(WhyFailedWith(0), "");
    EXPECT_EQ(WhyFailedWith(ENOSPC), "there is no space left on the device");
    EXPECT_EQ(WhyFailedWith(EROFS), "it is on a read-only file system");
    EXPECT_EQ(WhyFailedWith(EACCES), "permission denied");
    EXPECT_EQ(WhyFailedWith(EISDIR), "a folder is in the way");
    // The system's words for the rest, as the middle of a sentence has them.
    EXPECT_EQ(WhyFailedWith(EIO), "input/output error");
}

}  // namespace
}  // namespace lexicard
