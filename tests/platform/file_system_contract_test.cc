// The promises of engine/file.h, kept alike by the POSIX file system (in a
// scratch folder on the disk) and by the one in memory: each test runs on
// both.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/replacing_file.h"
#include "engine_test_util.h"
#include "platform/memory_file_system.h"

namespace lexicard {
namespace {

// A file system and an empty folder of it to work in.
class Place {
  public:
    // Contract owns its place through a pointer to this base, so the scratch folder or the memory
    // file system is only torn down if the destructor is virtual.
    virtual ~Place() = default;
    virtual FileSystem& files() = 0;
    virtual std::string folder() const = 0;
    // Made beside the seam, which makes no folders but scratch ones.
    virtual void MakeFolder(const std::string& path) = 0;
};

// The file system comes from FileSystem::Default() and is not owned here. What sets one test's
// files apart from another's is dir_, a folder of its own.
class DiskPlace final : public Place {
  public:
    FileSystem& files() override { return *FileSystem::Default(); }
    std::string folder() const override { return dir_.path().string(); }
    void MakeFolder(const std::string& path) override {
        // create_directory returns false when the folder is already there, so making one name
        // twice fails the test. The ASSERT leaves only this function; the calling test runs on.
        ASSERT_TRUE(std::filesystem::create_directory(path));
    }

  private:
    testing::TempDir dir_;
};

class MemoryPlace final : public Place {
  public:
    // /work has to exist before the first write, since creating a file in a missing folder is
    // refused.
    MemoryPlace() { memory_.MakeFolder("/work"); }
    FileSystem& files() override { return memory_; }
    std::string folder() const override { return "/work"; }
    void MakeFolder(const std::string& path) override { ASSERT_TRUE(memory_.MakeFolder(path)); }

  private:
    MemoryFileSystem memory_;
};

// Holds a way to make a place rather than a place itself: gtest copies parameters and keeps them
// for the whole run, while each test needs a fresh, empty place.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<Place>()> make;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Kind. Without
// it, failure messages would show a Kind as raw bytes.
void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.name;
}

class Contract : public ::testing::TestWithParam<Kind> {
  protected:
    // Runs before each test, so no test sees files left by another one.
    void SetUp() override { place_ = GetParam().make(); }
    FileSystem& fs() { return place_->files(); }
    // An empty name gives the folder itself with a slash at its end ("/work/"), which List("")
    // uses to list the whole place.
    std::string Path(const std::string& name) const { return place_->folder() + "/" + name; }
    void MakeFolder(const std::string& name) { place_->MakeFolder(Path(name)); }

    // A file of `name` holding `bytes`, written through the seam.
    bool Write(const std::string& name, std::string_view bytes) {
        std::unique_ptr<File> file = fs().CreateOrReplace(Path(name));
        // Stops at the first step that fails. Close counts towards the result, and it lets go of
        // the file so that the test can open it again straight away.
        return file && file->WriteAt(0, bytes.data(), bytes.size()) && file->Close();
    }
    // The whole of a file through a read stream; "<none>" when it will not
    // open.
    std::string Read(const std::string& name) {
        std::unique_ptr<ReadStream> in = fs().OpenRead(Path(name));
        if (!in) return "<none>";
        return ReadToEnd(*in);
    }
    // Starts at the stream's current position, not at byte 0, so tests can call it after a Seek or
    // a second time at the end.
    static std::string ReadToEnd(ReadStream& in) {
        std::string out;
        // Ten bytes take two full reads of five and a third that returns 0.
        char buffer[5];  // small, so reads come in pieces
        std::ptrdiff_t got;
        // Read gives a count above 0 for bytes, 0 at the end and a negative number on failure; the
        // last value of got tells the two endings apart.
        while ((got = in.Read(buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<std::size_t>(got));
        // Bytes read before a failure are dropped, so a partial read cannot pass for a short file.
        return got == 0 ? out : "<failed>";
    }
    std::vector<std::string> List(const std::string& name) {
        // The stale entry checks that ListFolder replaces what the vector held: if it merely
        // appended, "stale" would turn up among the names.
        std::vector<std::string> names{"stale"};
        if (!fs().ListFolder(Path(name), names)) return {"<cannot list>"};
        // A folder on disk lists its names in no fixed order, so they are sorted before being
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::unique_ptr<Place> place_;
};

// Writes, lengths and reads at offsets on one open file, each step checked
// against the bytes the file then holds.
TEST_P(Contract, AnOpenFileReadsWritesAndChangesLength) {
    std::unique_ptr<File> file = fs().CreateOrReplace(Path("f"));
    ASSERT_TRUE(file);
    struct Step {
        const char* what;
        std::function<bool(File&)> run;
        std::string holds;
    };
    // Built from a count and a character because a string made from the literal "\0\0" would end
    // at its first null byte and be empty.
    const std::string zeros(2, '\0');
    // The order matters, as each step starts from the bytes the last one left. Writing "z" at 6
    // into four bytes fills 4 and 5 with zeros and makes the length 7. Cutting to 3 and growing to
    // 5 must then show zeros at 3 and 4, not the old "d".
    const Step steps[] = {
        {"write at the start", [](File& f) { return f.WriteAt(0, "abcd", 4); }, "abcd"},
        {"write inside", [](File& f) { return f.WriteAt(1, "XY", 2); }, "aXYd"},
        {"write past the end", [](File& f) { return f.WriteAt(6, "z", 1); }, "aXYd" + zeros + "z"},
        {"shorten", [](File& f) { return f.SetLength(3); }, "aXY"},
        {"lengthen", [](File& f) { return f.SetLength(5); }, "aXY" + zeros},
        {"nothing written", [](File& f) { return f.WriteAt(5, "", 0); }, "aXY" + zeros},
        {"sync", [](File& f) { return f.Sync(); }, "aXY" + zeros},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // A failed step ends the test, since the later steps would start from the wrong bytes.
        ASSERT_TRUE(step.run(*file));
        std::uint64_t length = 0;
        ASSERT_TRUE(file->GetLength(length));
        ASSERT_EQ(length, step.holds.size());
        // Filled with "?" so that a ReadAt which reports success without filling the buffer is
        // caught.
        std::string back(step.holds.size(), '?');
        ASSERT_TRUE(file->ReadAt(0, back.data(), back.size()));
        EXPECT_EQ(back, step.holds);
        // Asked by name while the file is still open: a new length has to show at once, not only
        // after Close.
        EXPECT_EQ(fs().Status(Path("f")).size, step.holds.size());
    }
    // Reads are exact: one past the end fails.
    struct Piece {
        std::uint64_t offset;
        std::size_t count;
        bool ok;
    };
    // The file is five bytes long here. Offset 5 with count 0 ends exactly at 5 and succeeds;
    // offset 4 with count 2 would end at 6 and fails, though one byte is there to read.
    for (const Piece& r : {Piece{0, 5, true}, Piece{4, 1, true}, Piece{5, 0, true},
                           Piece{4, 2, false}, Piece{9, 1, false}}) {
        SCOPED_TRACE(r.offset);
        char buffer[8];
        EXPECT_EQ(file->ReadAt(r.offset, buffer, r.count), r.ok);
    }
    ASSERT_TRUE(file->Close());
    EXPECT_EQ(Read("f"), "aXY" + zeros);
    // A closed file does nothing more.
    char byte = 0;
    EXPECT_FALSE(file->ReadAt(0, &byte, 1));
    EXPECT_FALSE(file->WriteAt(0, "q", 1));
    // A second Close reports failure, so its result cannot be taken as a fresh success.
    EXPECT_FALSE(file->Close());
}

TEST_P(Contract, CreateOrReplaceEmptiesAndOpenExistingKeeps) {
    ASSERT_TRUE(Write("f", "old bytes"));
    const FileStatus before = fs().Status(Path("f"));
    {
        // This file is let go by its destructor alone, with no Close. The Write further down
        // depends on that, because a file still held refuses to be replaced.
        std::unique_ptr<File> kept = fs().OpenExisting(Path("f"));
        ASSERT_TRUE(kept);
        std::uint64_t length = 0;
        ASSERT_TRUE(kept->GetLength(length));
        EXPECT_EQ(length, 9u);
    }
    EXPECT_EQ(Read("f"), "old bytes");
    ASSERT_TRUE(Write("f", "new"));
    EXPECT_EQ(Read("f"), "new");
    // CreateOrReplace cuts the existing file to nothing and keeps its identity; it does not put a
    // new file under the name.
    EXPECT_TRUE(fs().Status(Path("f")).SameFileAs(before)) << "emptied in place";
}

// While one File holds a file, no other opens, replaces or deletes it, and
// it is left whole; once closed, each goes.
TEST_P(Contract, AHeldFileRefusesEveryOtherHolder) {
    struct Opener {
        const char* name;
        std::function<std::unique_ptr<File>(FileSystem&, const std::string&)> open;
    };
    const Opener holders[] = {
        {"CreateOrReplace",
         [](FileSystem& f, const std::string& p) { return f.CreateOrReplace(p); }},
        {"OpenExisting", [](FileSystem& f, const std::string& p) { return f.OpenExisting(p); }},
        {"CreateNew", [](FileSystem& f, const std::string& p) { return f.CreateNew(p, 0644); }},
    };
    struct Attempt {
        const char* name;
        std::function<bool(FileSystem&, const std::string&)> run;  // true: it got through
    };
    const Attempt attempts[] = {
        {"CreateOrReplace",
         [](FileSystem& f, const std::string& p) { return f.CreateOrReplace(p) != nullptr; }},
        {"OpenExisting",
         [](FileSystem& f, const std::string& p) { return f.OpenExisting(p) != nullptr; }},
        {"Delete", [](FileSystem& f, const std::string& p) { return f.Delete(p); }},
    };
    // Runs all nine pairs of holder and attempt on one name. Each round sets the file up again,
    // because the last attempt of the round before may have emptied or deleted it.
    for (const Opener& holder : holders) {
        for (const Attempt& attempt : attempts) {
            SCOPED_TRACE(std::string(holder.name) + " holds, " + attempt.name + " tries");
            const std::string path = Path("held");
            // CreateNew needs a free name. The result of Delete is ignored, as an earlier Delete
            // attempt may already have removed the file.
            if (std::string_view(holder.name) == "CreateNew") {
                fs().Delete(path);
            } else {
                ASSERT_TRUE(Write("held", "kept"));
            }
            std::unique_ptr<File> held = holder.open(fs(), path);
            ASSERT_TRUE(held);
            // CreateOrReplace and CreateNew both start from an empty file, so the bytes are
            // written through the holder; OpenExisting finds them there already.
            if (std::string_view(holder.name) != "OpenExisting") {
                ASSERT_TRUE(held->WriteAt(0, "kept", 4));
            }
            EXPECT_FALSE(attempt.run(fs(), path));
            // Also shows that a held file can still be read. A CreateOrReplace that emptied the
            // file before noticing the holder would give "" here.
            EXPECT_EQ(Read("held"), "kept") << "left whole";
            EXPECT_TRUE(held->Close());
            // The same attempt now has its full effect. A File it opens is a temporary inside the
            // lambda and is closed before the next round.
            EXPECT_TRUE(attempt.run(fs(), path)) << "free once closed";
        }
    }
}

// What is missing or is no regular file is neither opened nor made.
TEST_P(Contract, WhatIsNoFileIsRefused) {
    MakeFolder("folder");
    ASSERT_TRUE(Write("file", "x"));
    struct Case {
        const char* what;
        std::function<bool(FileSystem&)> run;  // true: it got through
    };
    const std::string missing = Path("missing");
    const std::string folder = Path("folder");
    const std::string inMissing = Path("nowhere/file");
    const std::string underFile = Path("file/inside");
    // The lambdas capture the paths above by reference, so those strings must live as long as this
    // table.
    const Case cases[] = {
        {"open a missing file", [&](FileSystem& f) { return f.OpenExisting(missing) != nullptr; }},
        {"open a folder", [&](FileSystem& f) { return f.OpenExisting(folder) != nullptr; }},
        {"replace a folder", [&](FileSystem& f) { return f.CreateOrReplace(folder) != nullptr; }},
        {"create in a missing folder",
         [&](FileSystem& f) { return f.CreateOrReplace(inMissing) != nullptr; }},
        {"create under a file",
         [&](FileSystem& f) { return f.CreateOrReplace(underFile) != nullptr; }},
        {"create anew over a file",
         [&](FileSystem& f) { return f.CreateNew(Path("file"), 0644) != nullptr; }},
        {"create anew over a folder",
         [&](FileSystem& f) { return f.CreateNew(folder, 0644) != nullptr; }},
        {"create anew in a missing folder",
         [&](FileSystem& f) { return f.CreateNew(inMissing, 0644) != nullptr; }},
        {"delete a missing file", [&](FileSystem& f) { return f.Delete(missing); }},
        {"delete a folder", [&](FileSystem& f) { return f.Delete(folder); }},
        {"read a missing file", [&](FileSystem& f) { return f.OpenRead(missing) != nullptr; }},
        {"read a folder", [&](FileSystem& f) { return f.OpenRead(folder) != nullptr; }},
        {"rename a missing file", [&](FileSystem& f) { return f.Rename(missing, Path("to")); }},
        {"rename into a missing folder",
         [&](FileSystem& f) { return f.Rename(Path("file"), inMissing); }},
        {"rename a file over a folder",
         [&](FileSystem& f) { return f.Rename(Path("file"), folder); }},
    };
    // All cases share one folder and need no reset between them, because a refused call must
    // change nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.run(fs()));
    }
    EXPECT_EQ(Read("file"), "x");
    EXPECT_EQ(fs().Status(folder).kind, FileKind::kFolder);
    // Looks for side effects of the whole table: no "missing", "to" or "nowhere" may have
    // appeared.
    EXPECT_EQ(List(""), (std::vector<std::string>{"file", "folder"}));
}

TEST_P(Contract, RenameReplacesAndRenameNoReplaceNever) {
    struct Case {
        const char* what;
        bool targetThere;
        bool replace;
        RenameResult result;
        std::string target;  // what `to` holds after
        bool sourceGone;
    };
    const Case cases[] = {
        {"rename to a free name", false, true, RenameResult::kDone, "from", true},
        {"rename over a file", true, true, RenameResult::kDone, "from", true},
        {"no-replace to a free name", false, false, RenameResult::kDone, "from", true},
        {"no-replace onto a file", true, false, RenameResult::kTargetExists, "to", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is ignored, since in the first round there is no "to" yet.
        fs().Delete(Path("to"));
        ASSERT_TRUE(Write("from", "from"));
        if (c.targetThere) ASSERT_TRUE(Write("to", "to"));
        const FileStatus moved = fs().Status(Path("from"));
        // Rename answers with a bool and RenameNoReplace with a RenameResult; the bool is mapped
        // to kDone or kFailed so that one column of the table serves both.
        const RenameResult result =
            c.replace ? (fs().Rename(Path("from"), Path("to")) ? RenameResult::kDone
                                                               : RenameResult::kFailed)
                      : fs().RenameNoReplace(Path("from"), Path("to"));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Read("to"), c.target);
        EXPECT_EQ(fs().Status(Path("from")).exists, !c.sourceGone);
        if (c.sourceGone) {
            // The identity travels with the file, so a rename done by copying the bytes into a new
            // file would fail here.
            EXPECT_TRUE(fs().Status(Path("to")).SameFileAs(moved)) << "the same file, renamed";
        }
        // Only the refused rename leaves a source behind; for the others this finds nothing to
        // delete.
        fs().Delete(Path("from"));
    }
    // "to" is still there from the last case, so a missing source must be reported as kFailed and
    // not as kTargetExists.
    EXPECT_EQ(fs().RenameNoReplace(Path("missing"), Path("to")), RenameResult::kFailed);
}

// A stream reads the file as it was when opened, in pieces, at offsets, and
// from where it is moved to; a file held by a writer is still read.
TEST_P(Contract, ReadStreamsReadTheBytesOfTheirOpening) {
    ASSERT_TRUE(Write("f", "0123456789"));
    std::unique_ptr<File> writer = fs().OpenExisting(Path("f"));
    ASSERT_TRUE(writer);
    std::unique_ptr<ReadStream> in = fs().OpenRead(Path("f"));
    ASSERT_TRUE(in);
    ASSERT_TRUE(writer->Close());
    // Replaced as every output is: a new file moved over the name.
    ASSERT_TRUE(Write("new", "abc"));
    // The name now leads to another file while the stream stays on the first one, as an open
    // descriptor does on POSIX.
    ASSERT_TRUE(fs().Rename(Path("new"), Path("f")));

    EXPECT_TRUE(in->Regular());
    EXPECT_EQ(in->Size(), 10u);
    struct At {
        std::uint64_t offset;
        std::size_t count;
        std::string got;  // "-" for a failure
    };
    // Unlike File::ReadAt, a stream may return less than was asked: ten bytes at offset 7 give the
    // three that are left, and an offset at or past the end gives 0 rather than a failure.
    for (const At& at : {At{0, 4, "0123"}, At{7, 10, "789"}, At{10, 3, ""}, At{12, 1, ""}}) {
        SCOPED_TRACE(at.offset);
        std::string buffer(at.count, '?');
        const std::ptrdiff_t got = in->ReadAt(at.offset, buffer.data(), buffer.size());
        // Must stop the test on a negative count, which the cast below would turn into a huge
        // length.
        ASSERT_GE(got, 0);
        EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(got)), at.got);
    }
    EXPECT_EQ(ReadToEnd(*in), "0123456789") << "ReadAt leaves the read position";
    EXPECT_EQ(ReadToEnd(*in), "") << "at the end";
    ASSERT_TRUE(in->Seek(6));
    EXPECT_EQ(ReadToEnd(*in), "6789");
    EXPECT_EQ(in->Error(), "");
    EXPECT_EQ(Read("f"), "abc") << "a new stream reads the new file";
}

TEST_P(Contract, ListFolderNamesWhatIsInOneFolder) {
    ASSERT_TRUE(Write("a", "1"));
    ASSERT_TRUE(Write("b", "2"));
    MakeFolder("sub");
    ASSERT_TRUE(Write("sub/c", "3"));
    MakeFolder("empty");
    struct Case {
        const char* folder;
        std::vector<std::string> names;
    };
    // An empty folder lists as no names, which differs from a folder that is missing or is a file,
    // where listing fails. The top folder shows "sub" but not the "c" inside it.
    const Case cases[] = {
        {"", {"a", "b", "empty", "sub"}}, {"sub", {"c"}},           {"empty", {}},
        {"missing", {"<cannot list>"}},   {"a", {"<cannot list>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(List(c.folder), c.names);
    }
}

TEST_P(Contract, StatusTellsWhatIsThere) {
    ASSERT_TRUE(Write("file", "12345"));
    MakeFolder("folder");
    {
        // The block closes the new file; its mode is checked further down against the one asked
        // for here.
        std::unique_ptr<File> made = fs().CreateNew(Path("private"), 0640);
        ASSERT_TRUE(made);
    }
    struct Case {
        const char* name;
        bool exists;
        FileKind kind;
        std::uint64_t size;  // files only
    };
    const Case cases[] = {
        {"file", true, FileKind::kRegular, 5},      {"private", true, FileKind::kRegular, 0},
        {"folder", true, FileKind::kFolder, 0},     {"missing", false, FileKind::kNone, 0},
        {"file/inside", false, FileKind::kNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no links about, the status of the path itself and the one that follows links must
        // agree.
        for (const FileStatus& status :
             {fs().Status(Path(c.name)), fs().StatusFollowed(Path(c.name))}) {
            EXPECT_EQ(status.exists, c.exists);
            EXPECT_EQ(status.kind, c.kind);
            EXPECT_EQ(status.regular, c.kind == FileKind::kRegular);
            // The size of a folder is left unchecked, since file systems on disk report it
            // differently.
            if (c.kind == FileKind::kRegular) EXPECT_EQ(status.size, c.size);
        }
        EXPECT_EQ(fs().ResolveLinks(Path(c.name)), Path(c.name)) << "no link on the way";
    }
    EXPECT_EQ(fs().Status(Path("private")).mode, 0640u);
    const FileStatus file = fs().Status(Path("file"));
    // Another spelling of the path leads to the same file, while a status for a missing path
    // matches no real file.
    EXPECT_TRUE(file.SameFileAs(fs().Status(Path("./file"))));
    EXPECT_FALSE(file.SameFileAs(fs().Status(Path("private"))));
    EXPECT_FALSE(file.SameFileAs(fs().Status(Path("missing"))));
    {
        std::unique_ptr<File> opened = fs().OpenExisting(Path("file"));
        ASSERT_TRUE(opened);
        // Passing the file's own group back changes only the mode; giving a file to another group
        // can need rights the test run may lack.
        ASSERT_TRUE(opened->SetPermissions(0600, file.group));
    }
    EXPECT_EQ(fs().Status(Path("file")).mode, 0600u);
    EXPECT_TRUE(fs().SyncFolderOf(Path("file")));
    const std::string current = fs().CurrentFolder();
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current[0], '/');
    EXPECT_EQ(fs().Status(current).kind, FileKind::kFolder);
}

TEST_P(Contract, ScratchFoldersAreNewAndGoWithWhatTheyHold) {
    const std::string one = fs().MakeScratchFolder();
    const std::string two = fs().MakeScratchFolder();
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    EXPECT_NE(one, two);
    for (const std::string& folder : {one, two}) {
        SCOPED_TRACE(folder);
        // rfind with position 0 tests for a prefix only: it gives 0 if the folder starts with the
        // scratch place and a slash.
        EXPECT_EQ(folder.rfind(fs().ScratchPlace() + "/", 0), 0u);
        EXPECT_EQ(fs().Status(folder).kind, FileKind::kFolder);
        std::vector<std::string> names{"stale"};
        ASSERT_TRUE(fs().ListFolder(folder, names));
        EXPECT_TRUE(names.empty());
    }
    {
        std::unique_ptr<File> file = fs().CreateOrReplace(one + "/scratch.txt");
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->WriteAt(0, "x", 1));
    }
    // Scratch folders lie outside the place's own folder, so the test removes them itself. One
    // holds a file and the other is empty, and both must go.
    fs().RemoveFolder(one);
    fs().RemoveFolder(two);
    EXPECT_FALSE(fs().Status(one + "/scratch.txt").exists);
    EXPECT_FALSE(fs().Status(one).exists);
    EXPECT_FALSE(fs().Status(two).exists);
}

// Why a file cannot be written beside its target, in the same words on the
// disk and in memory; the target is left as it was.
TEST_P(Contract, AFileThatCannotBeWrittenSaysWhy) {
    MakeFolder("folder");
    ASSERT_TRUE(Write("kept", "old"));
    struct Case {
        const char* target;
        const char* why;
    };
    for (const Case& c :
         {Case{"missing/x", "there is no such folder"}, Case{"folder", "a folder is in the way"}}) {
        // Append returns nothing that is checked here: a failure stays in the object, and ok(),
        // Commit() and why() all report it afterwards.
        ReplacingFile out(Path(c.target), &fs());
        out.Append("new");
        EXPECT_FALSE(out.ok()) << c.target;
        EXPECT_FALSE(out.Commit()) << c.target;
        EXPECT_EQ(out.why(), c.why) << c.target;
    }
    // Neither attempt may leave a half-written file or a new folder behind.
    EXPECT_EQ(List(""), (std::vector<std::string>{"folder", "kept"}));
    EXPECT_EQ(Read("kept"), "old");
}

// The last argument names each run after its Kind, as in
// BothFileSystems/Contract.StatusTellsWhatIsThere/Memory. gtest needs these names to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    BothFileSystems, Contract,
    ::testing::Values(Kind{"Posix", [] { return std::unique_ptr<Place>(new DiskPlace); }},
                      Kind{"Memory", [] { return std::unique_ptr<Place>(new MemoryPlace); }}),
    [](const ::testing::TestParamInfo<Kind>& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace lexicard
