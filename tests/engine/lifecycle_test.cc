// Database lifecycle on both devices: create, open, close, delete, handles
// and the file format of a new database.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "engine/record_store.h"
#include "engine_test_util.h"

namespace lexicard {
namespace {

using testing::Bytes;
using testing::Le16;
using testing::Le32;
using testing::TempDir;

// Drives a RecordStore through its public calls and checks result codes, handles and, for files,
// the bytes on disk. Memory databases live in numbered slots and are reached by name, while open
// databases of both kinds share one range of handles starting at 1. The file tests create a
// database, then read or alter its bytes directly and open it again, so they depend on the exact
// layout checked in NewFileWithSystemParametersIsLaidOutExactly. An open file is held against
// other users, which is why tests close a handle before they rewrite or delete its file.
constexpr CreateParams kTempParams{200, 0, 0};
// 128 record entries and 2048 units of 4096 bytes; a new file with these parameters is 5158 bytes
// long, a number several tests rely on.
constexpr CreateParams kSystemParams{128, 2048, 4096};

// Gives each test a store of its own, already initialised, and a temporary directory for files.
class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(store.Initialize(), StoreOk); }

    // Opens a database for tests that need only the result and the handle; those that check the
    // record count call OpenDatabase themselves.
    std::uint16_t Open(std::uint16_t device, const std::string& name, std::uint16_t& handle) {
        std::uint16_t count = 0;
        return store.OpenDatabase(device, name.c_str(), count, handle);
    }

    RecordStore store;
    TempDir dir;
};

TEST_F(LifecycleTest, OpeningBeforeCreatingFindsNothingAndKeepsHandlesFree) {
    // Start values that no correct answer gives, so the zeros below prove that a failed open
    // writes both outputs.
    std::uint16_t count = 99, handle = 99;
    EXPECT_EQ(store.OpenDatabase(DeviceMemory, "tempdb", count, handle), StoreErrNotFound);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(handle, 0);
    ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &kTempParams), StoreOk);
    ASSERT_EQ(Open(DeviceMemory, "tempdb", handle), StoreOk);
    // The first handle is still free, so the failed open did not use one up.
    EXPECT_EQ(handle, 1);
}

// FindMemoryDatabase returns a slot index counted from 0, or MaxMemoryDatabases when the name is
// absent. With the slots filled in order, \"db4\" sits in slot 4, and \"extra\" must land there
// once it is deleted.
TEST_F(LifecycleTest, TenMemoryDatabasesFitAndDeletingOneFreesItsSlot) {
    for (int i = 0; i < MaxMemoryDatabases; ++i) {
        std::string name = "db" + std::to_string(i);
        ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, name.c_str(), &kTempParams), StoreOk);
    }
    EXPECT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "extra", &kTempParams), StoreErrFull);
    ASSERT_EQ(store.DeleteDatabase(DeviceMemory, "db4"), StoreOk);
    EXPECT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "extra", &kTempParams), StoreOk);
    EXPECT_EQ(store.FindMemoryDatabase("extra"), 4);
    EXPECT_EQ(store.FindMemoryDatabase("db4"), MaxMemoryDatabases);
}

// Creating in memory does not refuse a name already in use. Open and delete both search from slot
// 0 upwards, so the second database is reachable only once the first is gone.
TEST_F(LifecycleTest, TwoDatabasesOfOneNameAreFoundLowerSlotFirst) {
    ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "twin", &kTempParams), StoreOk);
    ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "twin", &kTempParams), StoreOk);
    std::uint16_t handle = 0, record = 0, count = 0;
    ASSERT_EQ(Open(DeviceMemory, "twin", handle), StoreOk);
    ASSERT_EQ(store.NewRecord(handle, record, 4, 1), StoreOk);  // lands in the lower slot
    ASSERT_EQ(store.CloseDatabase(handle), StoreOk);

    ASSERT_EQ(store.DeleteDatabase(DeviceMemory, "twin"), StoreOk);
    // The record went into slot 0, so a count of 0 shows that slot 1 has now been opened.
    ASSERT_EQ(store.OpenDatabase(DeviceMemory, "twin", count, handle), StoreOk);
    EXPECT_EQ(count, 0) << "the delete should have taken the lower slot, which held the record";
    EXPECT_EQ(store.FindMemoryDatabase("twin"), 1);
}

// One memory database may be open many times, and each open takes a handle of its own.
TEST_F(LifecycleTest, TwentyHandlesAtMostAndTheLowestFreeIsReused) {
    ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &kTempParams), StoreOk);
    for (std::uint16_t expected = 1; expected <= MaxOpenDatabases; ++expected) {
        std::uint16_t handle = 0;
        ASSERT_EQ(Open(DeviceMemory, "tempdb", handle), StoreOk);
        ASSERT_EQ(handle, expected);
    }
    std::uint16_t handle = 99;
    EXPECT_EQ(Open(DeviceMemory, "tempdb", handle), StoreErrNoMemory);
    // The handle was preset to 99: a refused open must reset it and not leave an old value behind.
    EXPECT_EQ(handle, 0);
    // Closed in the order 7, 3, so handing handles out again in the order they were freed would
    // give 7 and fail the check below.
    ASSERT_EQ(store.CloseDatabase(7), StoreOk);
    ASSERT_EQ(store.CloseDatabase(3), StoreOk);
    ASSERT_EQ(Open(DeviceMemory, "tempdb", handle), StoreOk);
    EXPECT_EQ(handle, 3);
}

TEST_F(LifecycleTest, ClosingAHandleThatIsNotOpenFails) {
    // Handle 1 is in range but not open, 0 is the value a failed open returns, and 21 is one past
    // the last handle.
    EXPECT_EQ(store.CloseDatabase(1), StoreErrFailed);
    EXPECT_EQ(store.CloseDatabase(0), StoreErrFailed);
    EXPECT_EQ(store.CloseDatabase(21), StoreErrFailed);
    ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &kTempParams), StoreOk);
    std::uint16_t handle = 0;
    ASSERT_EQ(Open(DeviceMemory, "tempdb", handle), StoreOk);
    EXPECT_EQ(store.CloseDatabase(handle), StoreOk);
    // The second close finds the handle already free and must report it.
    EXPECT_EQ(store.CloseDatabase(handle), StoreErrFailed);
}

// Open, create and delete must agree on each device number: an unknown one is a parameter error,
// while DeviceUnavailable is a known device that fails.
TEST_F(LifecycleTest, DeviceKindsAreDispatchedOrRefused) {
    struct Case {
        std::uint16_t device;
        std::uint16_t expected;
    };
    for (Case c : {Case{20, StoreErrParam}, Case{0, StoreErrParam}, Case{41, StoreErrParam},
                   Case{DeviceUnavailable, StoreErrFailed}}) {
        SCOPED_TRACE(c.device);
        std::uint16_t handle = 0;
        EXPECT_EQ(Open(c.device, "tempdb", handle), c.expected);
        EXPECT_EQ(store.CreateDatabase(c.device, 0, 0, "tempdb", &kTempParams), c.expected);
        EXPECT_EQ(store.DeleteDatabase(c.device, "tempdb"), c.expected);
    }
    // None of the refused creates may have fallen through to the memory device.
    EXPECT_EQ(store.FindMemoryDatabase("tempdb"), MaxMemoryDatabases);
}

TEST_F(LifecycleTest, OpenReportsTheRecordsPresent) {
    ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &kTempParams), StoreOk);
    std::uint16_t handle = 0, record = 0, count = 0;
    ASSERT_EQ(Open(DeviceMemory, "tempdb", handle), StoreOk);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(store.NewRecord(handle, record, 8, 1), StoreOk);
    // Three records less the removed one leave two, so the count is of records present and not of
    // the highest number used.
    ASSERT_EQ(store.RemoveRecord(handle, 2), StoreOk);
    std::uint16_t second = 0;
    // Opened a second time while the first handle is still in use, since the count is reported
    // only by an open.
    ASSERT_EQ(store.OpenDatabase(DeviceMemory, "tempdb", count, second), StoreOk);
    EXPECT_EQ(count, 2);
}

TEST_F(LifecycleTest, OverlongAndMissingNamesAreRefusedNotCut) {
    // The longest name allowed must work; one character more must be refused, because a shortened
    // name could match another database.
    std::string longest(MaxMemoryNameLength, 'm');
    std::string tooLong(MaxMemoryNameLength + 1, 'm');
    EXPECT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, longest.c_str(), &kTempParams), StoreOk);
    EXPECT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, tooLong.c_str(), &kTempParams),
              StoreErrParam);
    EXPECT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, nullptr, &kTempParams), StoreErrParam);
    // A memory database needs its parameters; only a file falls back to defaults when given null,
    // as DefaultParametersAndTagsReachTheHeader shows.
    EXPECT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", nullptr), StoreErrParam);

    // The name alone has 200 characters, and the directory comes on top.
    std::string path = dir.File(std::string(200, 'p'));
    std::uint16_t handle = 0;
    EXPECT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &kSystemParams), StoreErrParam);
    EXPECT_EQ(Open(DeviceFile, path, handle), StoreErrParam);
    // A path cut to the limit would have created a file under the shortened name.
    EXPECT_FALSE(std::filesystem::exists(path.substr(0, MaxHandleNameLength)));
}

// A memory database can be deleted while a handle to it is open. The handle then leads nowhere and
// record calls report StoreErrNotOpen, but it stays taken until it is closed.
TEST_F(LifecycleTest, RecordOperationsOnADatabaseDeletedUnderItsHandleFailCleanly) {
    ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &kTempParams), StoreOk);
    std::uint16_t handle = 0, record = 0, size = 0;
    ASSERT_EQ(Open(DeviceMemory, "tempdb", handle), StoreOk);
    ASSERT_EQ(store.NewRecord(handle, record, 8, 1), StoreOk);
    ASSERT_EQ(store.DeleteDatabase(DeviceMemory, "tempdb"), StoreOk);
    EXPECT_EQ(store.GetRecordSize(handle, record, size), StoreErrNotOpen);
    EXPECT_EQ(store.NewRecord(handle, record, 8, 1), StoreErrNotOpen);
    // Closing must still succeed, or the handle could never be used again.
    EXPECT_EQ(store.CloseDatabase(handle), StoreOk);
}

TEST_F(LifecycleTest, NewFileWithSystemParametersIsLaidOutExactly) {
    std::string path = dir.File("new.wde");
    ASSERT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &kSystemParams), StoreOk);
    Bytes b = testing::ReadWholeFile(path);
    // 38 bytes of header, 128 entries of 8 bytes and 2048 unit table entries of 2 bytes: 38 + 1024
    // + 4096 = 5158. No unit has space in the file yet.
    ASSERT_EQ(b.size(), 5158u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "BDVK");
    // Numbers are stored with the low byte first, so the version 0x10200 occupies bytes 4 to 7 as
    // 00 02 01 00.
    EXPECT_EQ(Le32(b, 4), 0x10200u);
    EXPECT_EQ(Le32(b, 8), 0u);
    EXPECT_EQ(Le32(b, 12), 0u);
    EXPECT_EQ(Le16(b, 16), 128);
    EXPECT_EQ(Le16(b, 18), 2048);
    EXPECT_EQ(Le16(b, 20), 0);
    EXPECT_EQ(Le16(b, 22), 0);
    // The three offsets follow from the sizes: the record index starts after the header at 38, the
    // unit table at 38 + 1024 = 1062, and the unit data at 1062 + 4096 = 5158.
    EXPECT_EQ(Le32(b, 24), 38u);
    EXPECT_EQ(Le32(b, 28), 1062u);
    EXPECT_EQ(Le32(b, 32), 5158u);
    EXPECT_EQ(Le16(b, 36), 4096);
    // In a new file the index and the unit table are all zero.
    EXPECT_TRUE(std::all_of(b.begin() + 38, b.end(), [](std::uint8_t x) { return x == 0; }));

    std::uint16_t count = 9, handle = 0;
    ASSERT_EQ(store.OpenDatabase(DeviceFile, path.c_str(), count, handle), StoreOk);
    EXPECT_EQ(count, 0);
}

// Null parameters select the defaults. The two tags have different bytes throughout, so swapping
// them or reversing their bytes would be noticed.
TEST_F(LifecycleTest, DefaultParametersAndTagsReachTheHeader) {
    std::string path = dir.File("defaults.wde");
    ASSERT_EQ(store.CreateDatabase(DeviceFile, 0x11223344, 0xA0B0C0D0, path.c_str(), nullptr),
              StoreOk);
    Bytes b = testing::ReadWholeFile(path);
    // 38 + 16384 * 8 + 16384 * 2 = 163878.
    ASSERT_EQ(b.size(), 163878u);
    EXPECT_EQ(Le32(b, 8), 0x11223344u);
    EXPECT_EQ(Le32(b, 12), 0xA0B0C0D0u);
    EXPECT_EQ(Le16(b, 16), 16384);
    EXPECT_EQ(Le16(b, 18), 16384);
    EXPECT_EQ(Le16(b, 36), 128);
}

TEST_F(LifecycleTest, ParametersBeyondTheFileFormatAreRefused) {
    std::string path = dir.File("bad.wde");
    CreateParams zeroUnit{16, 16, 0};
    CreateParams huge{16, 65535, 65535};
    // Passes with 32767 units where 65535 units of the same size are refused. The new file is
    // still small, 38 + 1024 + 65534 = 66596 bytes, because units take no space until they are
    // used.
    CreateParams largestFit{128, 32767, 65535};
    EXPECT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &zeroUnit), StoreErrParam);
    EXPECT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &huge), StoreErrParam);
    // Checked before the valid create below; the parameters must be judged before a file is made.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &largestFit), StoreOk);
}

TEST_F(LifecycleTest, CreatingOverAFileReplacesIt) {
    std::string path = dir.File("over.wde");
    // Much longer than a new database, so the size check below fails if the old end of the file is
    // left in place.
    testing::WriteWholeFile(path, Bytes(100000, 0x5A));
    ASSERT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &kSystemParams), StoreOk);
    EXPECT_EQ(std::filesystem::file_size(path), 5158u);
}

TEST_F(LifecycleTest, OnlyTheFormatVersionDecidesWhatIsADatabaseFile) {
    std::string path = dir.File("v.wde");
    ASSERT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &kSystemParams), StoreOk);
    Bytes good = testing::ReadWholeFile(path);

    Bytes wrongMagic = good;
    // The four letters at the start are written but not checked on opening, so this file must
    // still open.
    wrongMagic[0] = 'X';
    testing::WriteWholeFile(path, wrongMagic);
    std::uint16_t handle = 0;
    ASSERT_EQ(Open(DeviceFile, path, handle), StoreOk);
    // The file has to be released before it is rewritten and opened again.
    ASSERT_EQ(store.CloseDatabase(handle), StoreOk);

    Bytes wrongVersion = good;
    // Byte 5 is the second lowest byte of the version, 0x02 in a valid file.
    wrongVersion[5] = 0x03;  // 0x10300
    testing::WriteWholeFile(path, wrongVersion);
    EXPECT_EQ(Open(DeviceFile, path, handle), StoreErrFailed);
    EXPECT_EQ(handle, 0);
}

// Each case cuts a valid file to `keep` bytes and then sets the byte at `at` to `value`. For the
// two short files the byte written is the 'B' already there, so only the cut matters: 20 bytes end
// inside the 38-byte header, and 500 inside the index, which runs to 1062.
TEST_F(LifecycleTest, DamagedFilesAreRefusedWithoutReadingOutsideThem) {
    std::string path = dir.File("damaged.wde");
    ASSERT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &kSystemParams), StoreOk);
    const Bytes good = testing::ReadWholeFile(path);
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
        std::size_t keep;
    };
    for (Case c : {Case{"short header", 0, 'B', 20}, Case{"index cut short", 0, 'B', 500},
                   Case{"unit size 0", 36, 0, good.size()},
                   Case{"more units used than exist", 23, 0x09, good.size()},
                   Case{"unit owned by a record beyond the index", 1062, 200, good.size()}}) {
        SCOPED_TRACE(c.what);
        Bytes bad(good.begin(), good.begin() + static_cast<long>(c.keep));
        bad[c.at] = c.value;
        // The unit size takes two bytes, and 4096 has its only non-zero one at 37, so both must be
        // cleared to make it 0.
        if (c.at == 36) bad[37] = 0;
        testing::WriteWholeFile(path, bad);
        std::uint16_t handle = 0;
        EXPECT_EQ(Open(DeviceFile, path, handle), StoreErrFailed);
    }
    std::uint16_t handle = 0;
    // For a file, a missing database gives StoreErrFailed, where the memory device answers
    // StoreErrNotFound.
    EXPECT_EQ(Open(DeviceFile, dir.File("missing.wde"), handle), StoreErrFailed);
    std::filesystem::create_directory(dir.File("folder.wde"));
    EXPECT_EQ(Open(DeviceFile, dir.File("folder.wde"), handle), StoreErrFailed);
    EXPECT_EQ(
        store.CreateDatabase(DeviceFile, 0, 0, dir.File("folder.wde").c_str(), &kSystemParams),
        StoreErrFailed);
    // Neither waits for a writer on a FIFO nor reads a device without end.
    const std::string fifo = dir.File("fifo.wde");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Open(DeviceFile, fifo, handle), StoreErrFailed);
    EXPECT_EQ(Open(DeviceFile, "/dev/zero", handle), StoreErrFailed);
    // The read-only file system is a separate way of opening and must turn the FIFO away as well,
    // without waiting.
    EXPECT_EQ(FileSystem::ReadOnly()->OpenExisting(fifo), nullptr);
    EXPECT_EQ(WhyNotOpened(*FileSystem::Default(), fifo), "it is not a regular file");
}

// The hold applies within one store as much as between two, so even the store that has the file
// open cannot open or create it again.
TEST_F(LifecycleTest, AnOpenFileIsNotSharedReplacedOrDeleted) {
    std::string path = dir.File("held.wde");
    ASSERT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &kSystemParams), StoreOk);
    std::uint16_t first = 0, second = 0, record = 0;
    ASSERT_EQ(Open(DeviceFile, path, first), StoreOk);
    ASSERT_EQ(store.NewRecord(first, record, 10, 1), StoreOk);

    EXPECT_EQ(Open(DeviceFile, path, second), StoreErrFailed);
    EXPECT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &kSystemParams), StoreErrFailed);
    EXPECT_EQ(store.DeleteDatabase(DeviceFile, path.c_str()), StoreOk);  // deleting never fails...
    EXPECT_TRUE(std::filesystem::exists(path));                          // ...but a held file stays
    // A second engine stands for another process.
    RecordStore other;
    other.Initialize();
    // `record` only serves as the count output here, which is why the check below names record 1
    // outright.
    EXPECT_EQ(other.OpenDatabase(DeviceFile, path.c_str(), record, second), StoreErrFailed);

    std::uint16_t size = 0;
    // The refused calls must not have disturbed the handle that holds the file.
    EXPECT_EQ(store.GetRecordSize(first, 1, size), StoreOk);
    EXPECT_EQ(size, 10);
    ASSERT_EQ(store.CloseDatabase(first), StoreOk);
    EXPECT_EQ(store.DeleteDatabase(DeviceFile, path.c_str()), StoreOk);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Deleting a file that is no longer there counts as success too.
    EXPECT_EQ(store.DeleteDatabase(DeviceFile, path.c_str()), StoreOk);
}

// Looking at a database file through the read-only file system: records
// read, nothing written, and other readers welcome but no writer.
TEST(ReadOnlyFiles, ReadButNeverWritten) {
    TempDir dir;
    std::string path = dir.File("dict.wde");
    RecordStore writer;
    writer.Initialize();
    std::uint16_t handle = 0, count = 0, record = 0;
    ASSERT_EQ(writer.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &kSystemParams), StoreOk);
    ASSERT_EQ(writer.OpenDatabase(DeviceFile, path.c_str(), count, handle), StoreOk);
    ASSERT_EQ(writer.NewRecord(handle, record, 5, 1), StoreOk);
    ASSERT_EQ(writer.WriteRecord(handle, record, "hello", 0, 5), StoreOk);
    // The writer must let go first, since its hold would keep the readers out.
    ASSERT_EQ(writer.CloseDatabase(handle), StoreOk);
    const Bytes before = testing::ReadWholeFile(path);

    RecordStore reader(FileSystem::ReadOnly());
    RecordStore other(FileSystem::ReadOnly());
    reader.Initialize();
    other.Initialize();
    ASSERT_EQ(reader.OpenDatabase(DeviceFile, path.c_str(), count, handle), StoreOk);
    EXPECT_EQ(count, 1u);
    char read[5] = {};
    EXPECT_EQ(reader.ReadRecord(handle, 1, read, 0, 5), StoreOk);
    EXPECT_EQ(std::string(read, 5), "hello");
    // Same length as the stored text, so the size gives no reason to refuse; the write fails
    // because the file system is read-only.
    EXPECT_NE(reader.WriteRecord(handle, 1, "HELLO", 0, 5), StoreOk);
    EXPECT_NE(reader.NewRecord(handle, record, 5, 1), StoreOk);
    std::uint16_t second = 0;
    // Two readers hold the file at once, and while they do the writer below is refused.
    EXPECT_EQ(other.OpenDatabase(DeviceFile, path.c_str(), count, second), StoreOk);
    EXPECT_NE(writer.OpenDatabase(DeviceFile, path.c_str(), count, second), StoreOk);
    EXPECT_EQ(reader.CloseDatabase(handle), StoreOk);
    EXPECT_NE(reader.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &kSystemParams), StoreOk);
    // The result is not checked, because deleting a file reports success even when the file stays.
    // The comparison below shows that it is still there and unchanged.
    reader.DeleteDatabase(DeviceFile, path.c_str());
    EXPECT_EQ(testing::ReadWholeFile(path), before);
}

}  // namespace
}  // namespace lexicard
