// Fails each file call of an operation in turn. Whatever fails, the result is
// an error code, the handle's tables agree with the file, nothing stays open
// or leaks, and a failed copy leaves no destination behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/record_store.h"
#include "engine/replacing_file.h"
#include "engine_test_util.h"
#include "fault_file_system.h"

namespace lexicard {
namespace {

using testing::Bytes;
using testing::FaultFileSystem;
using testing::Pattern;
using testing::Snapshot;

// Runs an operation once undisturbed to count its file calls, then repeats it once per call with
// that call made to fail. Record operations run as parameterised scenarios on a FaultRun built
// afresh for each failing call; create and open follow the same plan in a plain test, and
// whole-database copies use the CopyFaults fixture. The store works through a pointer to the fault
// file system, so a fault is armed just before the operation and disarmed with FailCall(0) before
// the database is read back. Two more copy tests watch the destination name: something appearing
// there mid-copy, and a symbolic link.
constexpr CreateParams kParams{16, 64, 16};
// Copy destinations get 128 record entries and 2048 units of 4096 bytes. The 15000-byte record
// then needs four units, as three hold only 12288 bytes.
constexpr CreateParams kSystemParams{128, 2048, 4096};

// One operation to be failed call by call. The table below fills the fields by position, so a new
// field belongs at the end with a default, as prepare has.
struct Scenario {
    // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::function<std::uint16_t(RecordStore&, std::uint16_t)> op;
    // Failing any of the first `undoneWithin` calls leaves the database as it was.
    std::uint64_t undoneWithin;
    // Runs before the calls are counted and before the fault is armed, so its own file calls are
    // neither counted nor failed. Leave it null when the four standard records are enough.
    std::function<void(RecordStore&, std::uint16_t)> prepare = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Scenario's namespace.
// Without it a failure would show the struct as raw bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

// A file database with four known records, open under handle_. It is an ordinary class and not a
// fixture, because one test needs a new one for each failing call.
class FaultRun {
  public:
    // The checks here are EXPECT because GoogleTest's ASSERT macros return from the function,
    // which a constructor does not allow.
    FaultRun() : store_(&fs_) {
        store_.Initialize();
        std::uint16_t count = 0;
        EXPECT_EQ(store_.CreateDatabase(DeviceFile, 0, 0, path_.c_str(), &kParams), StoreOk);
        EXPECT_EQ(store_.OpenDatabase(DeviceFile, path_.c_str(), count, handle_), StoreOk);
        // Records of 3, 2, 4 and 1 units.
        for (std::uint16_t size : std::initializer_list<std::uint16_t>{40, 20, 50, 16}) {
            std::uint16_t record = 0;
            EXPECT_EQ(store_.NewRecord(handle_, record, size, 1), StoreOk);
            // Seeds the pattern from the record number (50, 100, 150, 200), so that data landing
            // in the wrong record shows up in a snapshot.
            Bytes data = Pattern(size, static_cast<std::uint8_t>(record * 50u));
            EXPECT_EQ(store_.WriteRecord(handle_, record, data.data(), 0, size), StoreOk);
        }
    }

    // Shows the database as the open handle describes it; compare Reopened(), which has the tables
    // loaded again from the file.
    Snapshot Contents() { return testing::TakeSnapshot(store_, handle_, kParams.recordCapacity); }
    // Closes and opens the file again, so the snapshot rests on what the file holds and not on the
    // old handle's tables. handle_ is assigned anew, so callers must read it again afterwards. The
    // count reported by the open has to match the records found.
    Snapshot Reopened() {
        std::uint16_t count = 0;
        EXPECT_EQ(store_.CloseDatabase(handle_), StoreOk);
        EXPECT_EQ(store_.OpenDatabase(DeviceFile, path_.c_str(), count, handle_), StoreOk);
        Snapshot shot = Contents();
        EXPECT_EQ(count, shot.size());
        return shot;
    }

    // Declared before store_, which is given its address: the file system is built first and
    // destroyed last.
    FaultFileSystem fs_;
    testing::TempDir dir_;
    // Initialised from dir_, so it has to be declared after it.
    std::string path_ = dir_.File("fault.wde");
    RecordStore store_;
    std::uint16_t handle_ = 0;
};

class RecordOperationFaults : public ::testing::TestWithParam<Scenario> {};

// The number of calls is measured and not written down, so the loop follows the engine when an
// operation gains or loses a file call.
TEST_P(RecordOperationFaults, EveryFailingCallIsReportedAndLeavesTablesTrue) {
    const Scenario& scenario = GetParam();
    std::uint64_t calls = 0;
    {
        FaultRun clean;
        if (scenario.prepare) scenario.prepare(clean.store_, clean.handle_);
        // Leaves the calls made by the constructor and by prepare out of the count; n below is
        // numbered from the same point.
        clean.fs_.CountFromHere();
        ASSERT_EQ(scenario.op(clean.store_, clean.handle_), StoreOk);
        calls = clean.fs_.calls();
    }
    // With no calls counted the loop would not run at all and the test would pass without having
    // failed anything.
    ASSERT_GT(calls, 0u);
    for (std::uint64_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(calls));
        // A new database for each n, so that damage from one failure cannot hide or cause another.
        FaultRun run;
        if (scenario.prepare) scenario.prepare(run.store_, run.handle_);
        // Taken after prepare, so the state to return to includes whatever prepare did.
        Snapshot before = run.Contents();
        run.fs_.FailCall(n);
        EXPECT_NE(scenario.op(run.store_, run.handle_), StoreOk);
        // Disarms the fault; the checks below make file calls of their own.
        run.fs_.FailCall(0);

        // Must come before Reopened(), which closes this handle and with it the tables that are
        // being checked.
        Snapshot seen = run.Contents();
        Snapshot reopened = run.Reopened();
        EXPECT_EQ(reopened, seen) << "the handle described something the file does not hold";
        // Past this limit the operation may have been carried out in part or in full. The handle
        // and the file must still agree, but not with the earlier state.
        if (n <= scenario.undoneWithin) {
            EXPECT_EQ(reopened, before);
        }
        // A database left by a failure can still be worked on.
        std::uint16_t record = 0;
        // 20 bytes need two 16-byte units. At most 14 of the 64 are in use, even after GrowRecord,
        // so a refusal here cannot come from a full database.
        EXPECT_EQ(run.store_.NewRecord(run.handle_, record, 20, 1), StoreOk);
        EXPECT_EQ(run.store_.CloseDatabase(run.handle_), StoreOk);
        // Checked only after the close, since until then the database's own file is rightly open.
        EXPECT_EQ(run.fs_.openFiles(), 0);
    }
}

// A limit of ~0ull lets no failure leave a trace, since n never exceeds it; a small limit covers
// just the first calls. The sizes pick the path through the units: growing record 1 from 40 to 100
// bytes goes from three units to seven, 45 bytes still fit in three, and shrinking record 3 from
// 50 to 10 goes from four to one.
INSTANTIATE_TEST_SUITE_P(
    Engine, RecordOperationFaults,
    ::testing::Values(
        Scenario{"NewRecord",
                 [](RecordStore& s, std::uint16_t h) {
                     std::uint16_t r = 0;
                     return s.NewRecord(h, r, 40, 1);
                 },
                 ~0ull},
        Scenario{"GrowRecord",
                 [](RecordStore& s, std::uint16_t h) { return s.ResizeRecord(h, 1, 100); }, ~0ull},
        Scenario{"ResizeWithinUnits",
                 [](RecordStore& s, std::uint16_t h) { return s.ResizeRecord(h, 1, 45); }, ~0ull},
        Scenario{"ShrinkRecord",
                 [](RecordStore& s, std::uint16_t h) { return s.ResizeRecord(h, 3, 10); }, 4},
        Scenario{"DeleteRecord",
                 [](RecordStore& s, std::uint16_t h) { return s.DeleteRecord(h, 1); }, 4},
        Scenario{"RemoveRecord",
                 [](RecordStore& s, std::uint16_t h) { return s.RemoveRecord(h, 2); }, 3},
        Scenario{"SetRecordAttributes",
                 [](RecordStore& s, std::uint16_t h) { return s.SetRecordAttributes(h, 2, 0x07); },
                 ~0ull},
        Scenario{"WriteRecord",
                 [](RecordStore& s, std::uint16_t h) {
                     Bytes data = Pattern(40, 0xA0);
                     // Covers bytes 5 to 44 of record 3, which lie in three units and start and
                     // end inside one. After the first call some new bytes may already be in the
                     // file, hence the limit of 1.
                     return s.WriteRecord(h, 3, data.data(), 5, 40);
                 },
                 1},
        Scenario{"ReadRecord",
                 [](RecordStore& s, std::uint16_t h) {
                     Bytes data(50);
                     // Reads the whole of record 3, spread over four units; a failure at any call
                     // must come back as an error and not as short data.
                     return s.ReadRecord(h, 3, data.data(), 0, 50);
                 },
                 ~0ull},
        Scenario{"LockRecord",
                 [](RecordStore& s, std::uint16_t h) {
                     std::uint16_t size = 0;
                     std::uint8_t* data = nullptr;
                     return s.LockRecord(h, 3, size, data);
                 },
                 ~0ull},
        Scenario{"UnlockWithWriteBack",
                 [](RecordStore& s, std::uint16_t h) { return s.UnlockRecord(h, 3, true); }, 1,
                 [](RecordStore& s, std::uint16_t h) {
                     std::uint16_t size = 0;
                     std::uint8_t* data = nullptr;
                     // In a lambda ASSERT leaves only the lambda, so the test itself would go on
                     // after a failed lock.
                     ASSERT_EQ(s.LockRecord(h, 3, size, data), StoreOk);
                     // Flips every bit, so each byte differs from the file and the write-back has
                     // something to change.
                     for (std::uint16_t i = 0; i < size; ++i) data[i] ^= 0xFF;
                 }}),
    [](const auto& test) { return std::string(test.param.name); });

// Counts create and open separately, then fails each call of both on a new store and directory.
TEST(LifecycleFaults, FailedCreateOrOpenHoldsNoFileAndNoHandle) {
    std::uint64_t createCalls = 0, openCalls = 0;
    {
        FaultFileSystem fs;
        RecordStore store(&fs);
        store.Initialize();
        testing::TempDir dir;
        std::string path = dir.File("x.wde");
        fs.CountFromHere();
        ASSERT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &kParams), StoreOk);
        createCalls = fs.calls();
        std::uint16_t count = 0, handle = 0;
        // Starts the count again, so that openCalls leaves out the calls of the create above.
        fs.CountFromHere();
        ASSERT_EQ(store.OpenDatabase(DeviceFile, path.c_str(), count, handle), StoreOk);
        openCalls = fs.calls();
    }
    for (std::uint64_t n = 1; n <= createCalls; ++n) {
        SCOPED_TRACE("create, failing call " + std::to_string(n));
        FaultFileSystem fs;
        RecordStore store(&fs);
        store.Initialize();
        testing::TempDir dir;
        std::string path = dir.File("x.wde");
        fs.FailCall(n);
        EXPECT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &kParams), StoreErrFailed);
        EXPECT_EQ(fs.openFiles(), 0);
    }
    for (std::uint64_t n = 1; n <= openCalls; ++n) {
        SCOPED_TRACE("open, failing call " + std::to_string(n));
        FaultFileSystem fs;
        RecordStore store(&fs);
        store.Initialize();
        testing::TempDir dir;
        std::string path = dir.File("x.wde");
        ASSERT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &kParams), StoreOk);
        std::uint16_t count = 0, handle = 0;
        // Armed only after the create, so that n numbers the calls of the open alone.
        fs.FailCall(n);
        EXPECT_EQ(store.OpenDatabase(DeviceFile, path.c_str(), count, handle), StoreErrFailed);
        EXPECT_EQ(handle, 0);
        EXPECT_EQ(fs.openFiles(), 0);
        fs.FailCall(0);
        // The same store tries again without a fault. Handle 1 shows that the failed open kept no
        // handle, and the success that it no longer holds the file, which cannot be opened twice.
        ASSERT_EQ(store.OpenDatabase(DeviceFile, path.c_str(), count, handle), StoreOk);
        EXPECT_EQ(handle, 1);
    }
}

// Copies both ways with each file call failing in turn: the copy either
// succeeds whole or fails with 3 and leaves no destination.
class CopyFaults : public ::testing::Test {
  protected:
    // Fills a memory database with records of 3000, 6000, 9000, 15000 and 18000 bytes and deletes
    // the third. It stays open under temp while the copies read it by name.
    void SetUp() override {
        store.Initialize();
        CreateParams tempParams{200, 0, 0};
        std::uint16_t count = 0;
        ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &tempParams), StoreOk);
        ASSERT_EQ(store.OpenDatabase(DeviceMemory, "tempdb", count, temp), StoreOk);
        for (std::uint16_t n : std::initializer_list<std::uint16_t>{1, 2, 3, 5, 6}) {
            std::uint16_t record = 0;
            // The product is an int. The largest, 6 * 3000 = 18000, fits the 16-bit size.
            auto size = static_cast<std::uint16_t>(n * 3000);
            ASSERT_EQ(store.NewRecord(temp, record, size, n), StoreOk);
            Bytes data = Pattern(size, static_cast<std::uint8_t>(n));
            ASSERT_EQ(store.WriteRecord(temp, record, data.data(), 0, size), StoreOk);
        }
        ASSERT_EQ(store.DeleteRecord(temp, 3), StoreOk);
        source = testing::TakeSnapshot(store, temp, 200);
        // A copy does not carry the deleted record over, so the expected contents must not list
        // it. The other records keep their numbers, which leaves a gap at 3.
        source.erase(3);
    }
    // Opens a database by name, takes a snapshot and closes it again, so a later copy or delete
    // finds it free. The dirty attribute is masked out, so it plays no part in comparisons.
    Snapshot Contents(std::uint16_t device, const char* name) {
        std::uint16_t handle = 0, count = 0;
        EXPECT_EQ(store.OpenDatabase(device, name, count, handle), StoreOk);
        Snapshot shot = testing::TakeSnapshot(store, handle, 200);
        EXPECT_EQ(store.CloseDatabase(handle), StoreOk);
        for (auto& [number, image] : shot)
            image.attributes &= static_cast<std::uint16_t>(~RecAttrDirty);
        return shot;
    }

    // Declared before the store that points to it, so it outlives the store.
    FaultFileSystem fs;
    RecordStore store{&fs};
    testing::TempDir dir;
    std::uint16_t temp = 0;
    Snapshot source;
};

TEST_F(CopyFaults, ToAFile) {
    std::string clean = dir.File("clean.wde");
    fs.CountFromHere();
    ASSERT_EQ(
        store.CopyDatabase(DeviceMemory, "tempdb", DeviceFile, 0, 0, clean.c_str(), &kSystemParams),
        StoreOk);
    const std::uint64_t calls = fs.calls();
    // The snapshot from SetUp still carries the dirty attribute, which Contents() strips from the
    // copy; both sides must be without it.
    for (auto& [number, image] : source)
        image.attributes &= static_cast<std::uint16_t>(~RecAttrDirty);
    ASSERT_EQ(Contents(DeviceFile, clean.c_str()), source);

    for (std::uint64_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(calls));
        // A name of its own for each n: a copy that succeeded despite the fault leaves a database,
        // and the next copy onto it would be refused.
        std::string path = dir.File("copy" + std::to_string(n) + ".wde");
        fs.FailCall(n);
        std::uint16_t rc = store.CopyDatabase(DeviceMemory, "tempdb", DeviceFile, 0, 0,
                                              path.c_str(), &kSystemParams);
        fs.FailCall(0);
        EXPECT_EQ(fs.openFiles(), 0);
        // Some calls may fail without spoiling the copy. Success is then accepted, but only with
        // complete contents.
        if (rc == StoreOk) {
            EXPECT_EQ(Contents(DeviceFile, path.c_str()), source);
        } else {
            EXPECT_EQ(rc, StoreErrFailed);
            EXPECT_FALSE(std::filesystem::exists(path));
        }
        // The copy is built under a temporary name before it is moved into place, and that file
        // must be gone after success and failure alike.
        for (const std::string& name : dir.Entries()) EXPECT_FALSE(IsTemporaryName(name)) << name;
    }
}

// The destination is published by a call that refuses to replace: whatever
// turns up under its name while the copy runs is left alone.
TEST_F(CopyFaults, ADatabaseAppearingDuringTheCopyIsNeverReplaced) {
    // Uses its own file system, so the intruder's calls do not pass through fs.
    RecordStore other;
    other.Initialize();
    // Four entries and four units make a 78-byte file, which cannot be mistaken for the copy: its
    // header and tables alone take 5158 bytes.
    constexpr CreateParams kSmall{4, 4, 16};
    std::string path = dir.File("dict.wde");
    auto copy = [&] {
        return store.CopyDatabase(DeviceMemory, "tempdb", DeviceFile, 0, 0, path.c_str(),
                                  &kSystemParams);
    };
    struct Case {
        const char* name;
        bool plainFileBefore;  // a file that is no database, which the copy may replace
        bool databaseAppears;
    };
    for (const Case& c : {Case{"nothing, then a database", false, true},
                          Case{"nothing, then a plain file", false, false},
                          Case{"a plain file, then a database", true, true},
                          Case{"a plain file, then another", true, false}}) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind; removing a missing file is no error.
        std::filesystem::remove(path);
        if (c.plainFileBefore) testing::WriteWholeFile(path, Bytes(100, 'x'));
        // Made aside and moved in, so that it never reuses the old file's inode.
        fs.BeforeRename([&](const std::string& to) {
            std::string aside = to + ".new";
            if (c.databaseAppears) {
                ASSERT_EQ(other.CreateDatabase(DeviceFile, 0, 0, aside.c_str(), &kSmall), StoreOk);
            } else {
                testing::WriteWholeFile(aside, Bytes(7, 'y'));
            }
            std::filesystem::rename(aside, to);
        });
        EXPECT_EQ(copy(), StoreErrExists);
        // The hook refers to c and must not outlive this pass; it would also disturb the plain
        // copy after the loop.
        fs.BeforeRename(nullptr);
        Bytes now = testing::ReadWholeFile(path);
        if (c.databaseAppears) {
            EXPECT_EQ(now.size(), 38u + 4 * 8 + 4 * 2);
        } else {
            EXPECT_EQ(now, Bytes(7, 'y'));
        }
        // Neither the copy's temporary file nor the intruder's \".new\" file may remain.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"dict.wde"});
        EXPECT_EQ(fs.openFiles(), 0);
    }
    // Without an intruder the plain file is replaced, as a copy always did.
    testing::WriteWholeFile(path, Bytes(100, 'x'));
    ASSERT_EQ(copy(), StoreOk);
    EXPECT_EQ(Contents(DeviceFile, path.c_str()).size(), source.size());
}

TEST_F(CopyFaults, ThroughALinkTheLinkStays) {
    // The target is relative to the link's directory and does not exist yet, so the first copy has
    // to create it through a dangling link.
    std::filesystem::create_symlink("real.wde", dir.path() / "link.wde");
    std::string link = dir.File("link.wde");
    ASSERT_EQ(
        store.CopyDatabase(DeviceMemory, "tempdb", DeviceFile, 0, 0, link.c_str(), &kSystemParams),
        StoreOk);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Read by its real name, which shows that the data went to the target and did not take the
    // link's place.
    EXPECT_EQ(Contents(DeviceFile, dir.File("real.wde").c_str()).size(), source.size());
    // Now that the link leads to a database, the copy refuses it.
    EXPECT_EQ(
        store.CopyDatabase(DeviceMemory, "tempdb", DeviceFile, 0, 0, link.c_str(), &kSystemParams),
        StoreErrExists);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.wde", "real.wde"}));
}

TEST_F(CopyFaults, FromAFile) {
    std::string file = dir.File("source.wde");
    ASSERT_EQ(
        store.CopyDatabase(DeviceMemory, "tempdb", DeviceFile, 0, 0, file.c_str(), &kSystemParams),
        StoreOk);
    // Kept to show that copying from a file leaves it unchanged byte for byte, even when a call
    // fails.
    const Bytes fileBytes = testing::ReadWholeFile(file);
    Snapshot expected = Contents(DeviceFile, file.c_str());
    fs.CountFromHere();
    ASSERT_EQ(
        store.CopyDatabase(DeviceFile, file.c_str(), DeviceMemory, 0, 0, "back", &kSystemParams),
        StoreOk);
    const std::uint64_t calls = fs.calls();
    // Without this the search for \"back\" after a failed copy would find this database.
    ASSERT_EQ(store.DeleteDatabase(DeviceMemory, "back"), StoreOk);

    for (std::uint64_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(calls));
        fs.FailCall(n);
        std::uint16_t rc = store.CopyDatabase(DeviceFile, file.c_str(), DeviceMemory, 0, 0, "back",
                                              &kSystemParams);
        fs.FailCall(0);
        EXPECT_EQ(fs.openFiles(), 0);
        EXPECT_EQ(testing::ReadWholeFile(file), fileBytes);
        if (rc == StoreOk) {
            EXPECT_EQ(Contents(DeviceMemory, "back"), expected);
            ASSERT_EQ(store.DeleteDatabase(DeviceMemory, "back"), StoreOk);
        } else {
            // The code depends on which call failed, so either one is accepted.
            EXPECT_TRUE(rc == StoreErrFailed || rc == StoreErrNotOpen) << rc;
            // MaxMemoryDatabases is the answer for a name that is not found: the half-filled
            // destination must be gone from its slot.
            EXPECT_EQ(store.FindMemoryDatabase("back"), MaxMemoryDatabases);
        }
    }
}

}  // namespace
}  // namespace lexicard
