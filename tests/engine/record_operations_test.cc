// Record operations: what both devices share, then what only the file device
// does (units, compaction on shrink and delete, private lock copies).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/record_store.h"
#include "engine_test_util.h"

namespace lexicard {
namespace {

using testing::Bytes;
using testing::Pattern;
using testing::TempDir;
using testing::WdeView;

// Checks the store's record calls, first with cases that run alike on the memory and the file
// device, then with tests for what only one of them does. The fixtures open a fresh, empty
// database for each test, fill it through Make, and compare return codes and contents. Contents
// are read back through the store or, for files, taken from the bytes on disk with WdeView, which
// shows what was written out before any close. Record numbers start at 1 and a new record takes
// the lowest free one from its search start, so the tests can name records by the order they were
// made in.
constexpr std::uint16_t kUnit = 64;

// Each test runs once per device, given as the parameter. The database has 8 record numbers, so 9
// is the first that cannot exist, and a file gets 64 units of 64 bytes.
class RecordsOnDevice : public ::testing::TestWithParam<std::uint16_t> {
  protected:
    void SetUp() override {
        ASSERT_EQ(store.Initialize(), StoreOk);
        std::uint16_t count = 0;
        CreateParams params{8, 64, kUnit};
        ASSERT_EQ(store.CreateDatabase(device(), 0, 0, name().c_str(), &params), StoreOk);
        ASSERT_EQ(store.OpenDatabase(device(), name().c_str(), count, handle), StoreOk);
    }
    std::uint16_t device() const { return GetParam(); }
    std::string name() const { return device() == DeviceFile ? dir.File("r.wde") : "tempdb"; }
    // Returns the count reported on opening, which includes deleted records. The handle is
    // replaced, so locks and pointers from before must not be used afterwards. For the memory
    // device this also shows that the contents outlive the close.
    std::uint16_t Reopen() {
        std::uint16_t count = 0;
        EXPECT_EQ(store.CloseDatabase(handle), StoreOk);
        EXPECT_EQ(store.OpenDatabase(device(), name().c_str(), count, handle), StoreOk);
        return count;
    }
    // Returns the number the store chose. An empty record is created but not written to.
    std::uint16_t Make(const Bytes& data, std::uint16_t searchFrom = 1) {
        std::uint16_t record = 0;
        EXPECT_EQ(
            store.NewRecord(handle, record, static_cast<std::uint16_t>(data.size()), searchFrom),
            StoreOk);
        if (!data.empty()) {
            EXPECT_EQ(store.WriteRecord(handle, record, data.data(), 0,
                                        static_cast<std::uint16_t>(data.size())),
                      StoreOk);
        }
        return record;
    }
    Bytes Read(std::uint16_t record) {
        std::uint16_t size = 0;
        EXPECT_EQ(store.GetRecordSize(handle, record, size), StoreOk);
        Bytes out(size);
        EXPECT_EQ(store.ReadRecord(handle, record, out.data(), 0, size), StoreOk);
        return out;
    }

    // Declared before the store so that the store, with its open file, is destroyed first.
    TempDir dir;
    RecordStore store;
    std::uint16_t handle = 0;
};

TEST_P(RecordsOnDevice, NewRecordStartsDirtyAndReadsBackWhatWasWritten) {
    Bytes data = Pattern(150, 3);
    std::uint16_t record = Make(data);
    EXPECT_EQ(record, 1);
    std::uint16_t attributes = 0;
    ASSERT_EQ(store.GetRecordAttributes(handle, record, attributes), StoreOk);
    EXPECT_EQ(attributes, RecAttrDirty);
    EXPECT_EQ(Read(record), data);

    Bytes middle(10);
    // With units of 64 bytes, bytes 60 to 69 run from the first unit into the second, so a file
    // read has to join two pieces.
    ASSERT_EQ(store.ReadRecord(handle, record, middle.data(), 60, 10), StoreOk);
    EXPECT_EQ(middle, Bytes(data.begin() + 60, data.begin() + 70));
    EXPECT_EQ(Reopen(), 1);
    EXPECT_EQ(Read(record), data);
}

TEST_P(RecordsOnDevice, ArgumentsAreCheckedInOrder) {
    std::uint16_t record = Make(Pattern(20, 1));
    // The size starts at 77 so that the 0 expected below proves the failed call cleared it.
    std::uint16_t size = 77, attributes = 0;
    std::uint8_t buffer[32] = {};
    EXPECT_EQ(store.GetRecordSize(handle, 0, size), StoreErrParam);
    EXPECT_EQ(size, 0);
    // Handle 9 was never opened. The record number is valid here, so the handle is what gets
    // reported.
    EXPECT_EQ(store.GetRecordSize(9, record, size), StoreErrNotOpen);
    EXPECT_EQ(store.GetRecordSize(handle, 2, size), StoreErrNotFound);
    EXPECT_EQ(store.GetRecordSize(handle, 9, size), StoreErrNotFound);  // beyond capacity
    EXPECT_EQ(store.GetRecordAttributes(handle, 65535, attributes), StoreErrNotFound);
    EXPECT_EQ(store.RemoveRecord(handle, 0), StoreErrParam);
    EXPECT_EQ(store.DeleteRecord(0, 0), StoreErrParam);  // the number is checked first
    EXPECT_EQ(store.ResizeRecord(handle, 3, 10), StoreErrNotFound);
    std::uint16_t unused = 0;
    EXPECT_EQ(store.NewRecord(0, unused, 4, 1), StoreErrNotOpen);
    EXPECT_EQ(store.UnlockRecord(handle, 0, false), StoreErrParam);
    EXPECT_EQ(store.WriteLockedRecord(21, 1, buffer, 0, 1), StoreErrNotOpen);
}

TEST_P(RecordsOnDevice, TransfersBeyondTheRecordAreRefusedAndMoveNothing) {
    Bytes data = Pattern(100, 9);
    std::uint16_t record = Make(data);
    // The fill value shows up any byte that a refused read copies anyway.
    Bytes buffer(32, 0xAB);
    // 90 + 11 is 101, one byte past the end of the record.
    EXPECT_EQ(store.ReadRecord(handle, record, buffer.data(), 90, 11), StoreErrParam);
    EXPECT_EQ(buffer, Bytes(32, 0xAB));
    // In 16 bits 65535 + 2 wraps round to 1, which would seem to fit, so this fails if the bounds
    // check is done in that width.
    EXPECT_EQ(store.WriteRecord(handle, record, buffer.data(), 65535, 2), StoreErrParam);
    EXPECT_EQ(Read(record), data);
    // An empty transfer is allowed right at the end of the record, and the next call shows that it
    // needs no buffer either.
    EXPECT_EQ(store.ReadRecord(handle, record, buffer.data(), 100, 0), StoreOk);
    EXPECT_EQ(store.ReadRecord(handle, record, nullptr, 7, 0), StoreOk);
    EXPECT_EQ(store.ReadRecord(handle, record, buffer.data(), 90, 10), StoreOk);
}

TEST_P(RecordsOnDevice, SearchFromSkipsLowerNumbersThatLaterFill) {
    EXPECT_EQ(Make(Pattern(5, 1), 5), 5);
    EXPECT_EQ(Make(Pattern(5, 2), 1), 1);
    EXPECT_EQ(Make(Pattern(5, 3), 0), 2);  // 0 counts as 1
    std::uint16_t record = 99;
    // The search starts past the last number, 8, and does not wrap round, although 3 and 4 are
    // still free. The output is cleared on failure.
    EXPECT_EQ(store.NewRecord(handle, record, 5, 9),
              device() == DeviceFile ? StoreErrFailed : StoreErrFull);
    EXPECT_EQ(record, 0);
}

TEST_P(RecordsOnDevice, RemovingKeepsOtherNumbersAndFreesItsOwn) {
    // In a file these take 2, 3 and 1 units, so removing the middle record opens a gap of three
    // units in front of the last one, whose contents must survive the compaction.
    Bytes a = Pattern(70, 1), b = Pattern(130, 2), c = Pattern(10, 3);
    Make(a);
    Make(b);
    Make(c);
    ASSERT_EQ(store.RemoveRecord(handle, 2), StoreOk);
    std::uint16_t size = 0;
    EXPECT_EQ(store.GetRecordSize(handle, 2, size), StoreErrNotFound);
    EXPECT_EQ(store.RemoveRecord(handle, 2), StoreErrNotFound);
    EXPECT_EQ(Reopen(), 2);
    EXPECT_EQ(Read(1), a);
    EXPECT_EQ(Read(3), c);
    // The freed number 2 is used again before the unused 4.
    EXPECT_EQ(Make(Pattern(3, 4)), 2);
}

TEST_P(RecordsOnDevice, DeletedRecordKeepsNumberSizeAndAttributes) {
    Make(Pattern(30, 1));
    ASSERT_EQ(store.SetRecordAttributes(handle, 1, 0x0005), StoreOk);
    ASSERT_EQ(store.DeleteRecord(handle, 1), StoreOk);
    std::uint16_t size = 0, attributes = 0;
    ASSERT_EQ(store.GetRecordSize(handle, 1, size), StoreOk);
    EXPECT_EQ(size, 30);
    ASSERT_EQ(store.GetRecordAttributes(handle, 1, attributes), StoreOk);
    // Setting 0x0005 replaced the dirty bit left by creation, and the delete added 0x80, which
    // gives 0x85.
    EXPECT_EQ(attributes, 0x0085);
    // A deleted record keeps its number taken, so the new one gets 2, and the reopen counts both.
    EXPECT_EQ(Make(Pattern(4, 2)), 2);
    EXPECT_EQ(Reopen(), 2);
    ASSERT_EQ(store.GetRecordAttributes(handle, 1, attributes), StoreOk);
    EXPECT_EQ(attributes, 0x0085);
}

TEST_P(RecordsOnDevice, ResizeKeepsThePrefix) {
    Bytes data = Pattern(100, 5);
    // The small records on either side show whether resizing the middle one disturbs its
    // neighbours. In a file the middle one goes from 2 units to 5 and then to 1.
    Make(Pattern(10, 1));
    std::uint16_t record = Make(data);
    Make(Pattern(10, 2));
    ASSERT_EQ(store.ResizeRecord(handle, record, 300), StoreOk);
    Bytes grown = Read(record);
    ASSERT_EQ(grown.size(), 300u);
    // Only the old 100 bytes are compared, because the contents of the added ones depend on the
    // device until they are written.
    EXPECT_EQ(Bytes(grown.begin(), grown.begin() + 100), data);
    Bytes tail = Pattern(200, 77);
    ASSERT_EQ(store.WriteRecord(handle, record, tail.data(), 100, 200), StoreOk);
    ASSERT_EQ(store.ResizeRecord(handle, record, 40), StoreOk);
    EXPECT_EQ(Read(record), Bytes(data.begin(), data.begin() + 40));
    EXPECT_EQ(Read(1), Pattern(10, 1));
    EXPECT_EQ(Read(3), Pattern(10, 2));
    Reopen();
    EXPECT_EQ(Read(record), Bytes(data.begin(), data.begin() + 40));
}

TEST_P(RecordsOnDevice, LockedBytesReachTheRecordAtTheLatestOnWriteBack) {
    std::uint16_t record = Make(Pattern(90, 1));
    std::uint16_t size = 0;
    std::uint8_t* bytes = nullptr;
    ASSERT_EQ(store.LockRecord(handle, record, size, bytes), StoreOk);
    ASSERT_EQ(size, 90);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(Bytes(bytes, bytes + size), Pattern(90, 1));
    // On the memory device this changes the record at once, on a file only the private copy.
    // Reading the record only after the write back gives both the same result.
    bytes[0] = 0xF0;
    std::uint8_t patch[3] = {1, 2, 3};
    // 87 + 3 is 90 and just fits, while 88 + 3 in the next call is one too many.
    ASSERT_EQ(store.WriteLockedRecord(handle, record, patch, 87, 3), StoreOk);
    EXPECT_EQ(store.WriteLockedRecord(handle, record, patch, 88, 3), StoreErrParam);
    ASSERT_EQ(store.UnlockRecord(handle, record, true), StoreOk);
    Bytes expected = Pattern(90, 1);
    expected[0] = 0xF0;
    expected[87] = 1;
    expected[88] = 2;
    expected[89] = 3;
    EXPECT_EQ(Read(record), expected);
    Reopen();
    EXPECT_EQ(Read(record), expected);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, RecordsOnDevice, ::testing::Values(DeviceMemory, DeviceFile),
                         [](const auto& test) {
                             // Names the cases after the device in place of the default index.
                             return std::string(test.param == DeviceMemory ? "Memory" : "File");
                         });

// File device only.
class FileRecords : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(store.Initialize(), StoreOk);
        ASSERT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &params), StoreOk);
        Open();
    }
    // Called by SetUp and again by tests that close the database. An ASSERT that fails here
    // returns only from this function, not from the caller.
    void Open() {
        std::uint16_t count = 0;
        ASSERT_EQ(store.OpenDatabase(DeviceFile, path.c_str(), count, handle), StoreOk);
    }
    // The contents depend only on size and seed, so a test can build the expected bytes again with
    // Pattern.
    std::uint16_t Make(std::uint16_t size, std::uint8_t seed) {
        std::uint16_t record = 0;
        EXPECT_EQ(store.NewRecord(handle, record, size, 1), StoreOk);
        Bytes data = Pattern(size, seed);
        if (size > 0) {
            EXPECT_EQ(store.WriteRecord(handle, record, data.data(), 0, size), StoreOk);
        }
        return record;
    }
    // Worked out from the length of the file rather than from its own count of units, so it shows
    // whether the file was really cut: 128 bytes past the data offset are 2 units.
    std::uint64_t Units() const {
        return (std::filesystem::file_size(path) - WdeView(path).dataOffset()) / kUnit;
    }

    TempDir dir;
    std::string path = dir.File("f.wde");
    // Sixteen numbers but only 12 units, so a test can use up the units while numbers are still
    // free.
    CreateParams params{16, 12, kUnit};
    RecordStore store;
    std::uint16_t handle = 0;
};

TEST_F(FileRecords, EmptyRecordTakesOneUnitAndDeletingItLeavesSizeTwo) {
    std::uint16_t record = Make(0, 0);
    EXPECT_EQ(Units(), 1u);
    std::uint8_t none = 0;
    EXPECT_EQ(store.ReadRecord(handle, record, &none, 0, 0), StoreOk);
    ASSERT_EQ(store.DeleteRecord(handle, record), StoreOk);
    std::uint16_t size = 0, attributes = 0;
    ASSERT_EQ(store.GetRecordSize(handle, record, size), StoreOk);
    ASSERT_EQ(store.GetRecordAttributes(handle, record, attributes), StoreOk);
    EXPECT_EQ(size, 2);
    // The dirty bit 0x40 from creation and the deleted bit 0x80 together.
    EXPECT_EQ(attributes, 0xC0);
    EXPECT_EQ(Units(), 0u);
    // The deleted record still answers for its size and attributes but can no longer be given
    // units.
    EXPECT_EQ(store.ResizeRecord(handle, record, 10), StoreErrFailed);
}

TEST_F(FileRecords, WriteSpanningUnitsLandsInBoth) {
    std::uint16_t record = Make(3 * kUnit, 0);
    // 65 bytes fill the first unit and one byte of the second. The other 127 bytes must keep their
    // old contents.
    Bytes data = Pattern(kUnit + 1, 200);
    ASSERT_EQ(store.WriteRecord(handle, record, data.data(), 0, kUnit + 1), StoreOk);
    WdeView view(path);
    Bytes onDisk = view.RecordBytes(record);
    Bytes expected = Pattern(3 * kUnit, 0);
    std::copy(data.begin(), data.end(), expected.begin());
    EXPECT_EQ(onDisk, expected);
}

TEST_F(FileRecords, GrowingARecordBelowOthersAppendsItsNewUnits) {
    std::uint16_t a = Make(100, 1);  // units 0, 1
    Make(10, 2);                     // unit 2
    // 200 bytes need 4 units, two more than before. Unit 2 belongs to the other record, so the new
    // ones are 3 and 4 and the record is no longer in one piece.
    ASSERT_EQ(store.ResizeRecord(handle, a, 200), StoreOk);
    Bytes tail = Pattern(100, 9);
    ASSERT_EQ(store.WriteRecord(handle, a, tail.data(), 100, 100), StoreOk);
    Bytes expected = Pattern(100, 1);
    expected.insert(expected.end(), tail.begin(), tail.end());
    WdeView view(path);
    // The values 1 and 5 are one above the record's first and last units, 0 and 4.
    EXPECT_EQ(view.Entry(a, 1), 1);
    EXPECT_EQ(view.Entry(a, 2), 5);  // units 0, 1, 3, 4
    EXPECT_EQ(view.Owner(2), 2);
    EXPECT_EQ(view.RecordBytes(a), expected);
    EXPECT_EQ(Units(), 5u);
}

TEST_F(FileRecords, ShrinkingKeepsTheFirstUnitAndCompacts) {
    std::uint16_t a = Make(3 * kUnit, 1);
    std::uint16_t b = Make(10, 2);
    ASSERT_EQ(Units(), 4u);
    // Three units become one, so the other record's unit has to move down from 3 to 1 and the file
    // shrinks to two units.
    ASSERT_EQ(store.ResizeRecord(handle, a, 20), StoreOk);
    EXPECT_EQ(Units(), 2u);
    WdeView view(path);
    EXPECT_EQ(view.unitsUsed(), 2);
    const Bytes whole = Pattern(3 * kUnit, 1);
    EXPECT_EQ(view.RecordBytes(a), Bytes(whole.begin(), whole.begin() + 20));
    EXPECT_EQ(view.RecordBytes(b), Pattern(10, 2));
    // Same unit count: only the size changes.
    ASSERT_EQ(store.ResizeRecord(handle, a, kUnit), StoreOk);
    EXPECT_EQ(Units(), 2u);
}

TEST_F(FileRecords, UnitsAndIndexRunningOutChangeNothing) {
    Make(5 * kUnit, 1);
    std::uint16_t b = Make(kUnit, 2);
    const Bytes before = testing::ReadWholeFile(path);
    std::uint16_t record = 0;
    // Six of the 12 units are in use. Seven more would make 13, and so would growing the second
    // record from 1 unit to 8. Both must be refused before anything is written, which the
    // comparison of the whole file shows.
    EXPECT_EQ(store.NewRecord(handle, record, 7 * kUnit, 1), StoreErrFull);
    EXPECT_EQ(store.ResizeRecord(handle, b, 8 * kUnit), StoreErrFull);
    EXPECT_EQ(testing::ReadWholeFile(path), before);
    EXPECT_EQ(store.ResizeRecord(handle, b, 7 * kUnit), StoreOk);  // exactly fills the units

    std::string small = dir.File("small.wde");
    // Here the record numbers run out while 10 units are still free. That gives StoreErrFailed,
    // where a lack of units gives StoreErrFull.
    CreateParams two{2, 12, kUnit};
    std::uint16_t other = 0, count = 0;
    ASSERT_EQ(store.CreateDatabase(DeviceFile, 0, 0, small.c_str(), &two), StoreOk);
    ASSERT_EQ(store.OpenDatabase(DeviceFile, small.c_str(), count, other), StoreOk);
    ASSERT_EQ(store.NewRecord(other, record, 1, 1), StoreOk);
    ASSERT_EQ(store.NewRecord(other, record, 1, 1), StoreOk);
    const Bytes full = testing::ReadWholeFile(small);
    EXPECT_EQ(store.NewRecord(other, record, 1, 1), StoreErrFailed);
    EXPECT_EQ(testing::ReadWholeFile(small), full);
}

TEST_F(FileRecords, DirtyBitOfWriteRecordReachesTheFileOnlyWithTheEntry) {
    std::uint16_t record = Make(10, 1);
    // Clears the dirty bit left by creation, so that only the write below can set it again.
    ASSERT_EQ(store.SetRecordAttributes(handle, record, 0), StoreOk);
    std::uint8_t byte = 7;
    ASSERT_EQ(store.WriteRecord(handle, record, &byte, 0, 1), StoreOk);
    std::uint16_t attributes = 0;
    ASSERT_EQ(store.GetRecordAttributes(handle, record, attributes), StoreOk);
    EXPECT_EQ(attributes, RecAttrDirty);
    // The store already reports the bit, but the entry on disk still has the old attributes.
    // Closing does not write it either, so it is gone after the reopen.
    EXPECT_EQ(WdeView(path).Entry(record, 3), 0);
    ASSERT_EQ(store.CloseDatabase(handle), StoreOk);
    Open();
    ASSERT_EQ(store.GetRecordAttributes(handle, record, attributes), StoreOk);
    EXPECT_EQ(attributes, 0);
}

TEST_F(FileRecords, LockCopiesArePrivateAndReleasedLowestSlotFirst) {
    std::uint16_t record = Make(10, 1);
    std::uint16_t size = 0;
    std::uint8_t* first = nullptr;
    std::uint8_t* second = nullptr;
    ASSERT_EQ(store.LockRecord(handle, record, size, first), StoreOk);
    // A second lock on the same record takes another slot with its own copy.
    ASSERT_EQ(store.LockRecord(handle, record, size, second), StoreOk);
    ASSERT_NE(first, second);
    first[0] = 0x11;
    second[0] = 0x22;
    EXPECT_EQ(WdeView(path).RecordBytes(record)[0], Pattern(10, 1)[0]);
    // The call names the record and not the copy, so the lowest slot decides: the first copy is
    // written back, then the second overwrites it. Whichever is released last stays in the file.
    ASSERT_EQ(store.UnlockRecord(handle, record, true), StoreOk);
    EXPECT_EQ(WdeView(path).RecordBytes(record)[0], 0x11);
    ASSERT_EQ(store.UnlockRecord(handle, record, true), StoreOk);
    EXPECT_EQ(WdeView(path).RecordBytes(record)[0], 0x22);
    // Both slots are free again, so neither an unlock nor a locked write finds anything.
    EXPECT_EQ(store.UnlockRecord(handle, record, false), StoreErrNotFound);
    std::uint8_t byte = 0;
    EXPECT_EQ(store.WriteLockedRecord(handle, record, &byte, 0, 1), StoreErrNotFound);
}

TEST_F(FileRecords, ThirtyTwoLocksPerHandleAndNoMore) {
    std::uint16_t record = Make(10, 1);
    std::uint16_t size = 0;
    std::uint8_t* data = nullptr;
    for (int i = 0; i < MaxLocksPerHandle; ++i) {
        ASSERT_EQ(store.LockRecord(handle, record, size, data), StoreOk);
    }
    // All slots are taken, and the failed call must not leave the caller with the pointer of an
    // earlier lock.
    EXPECT_EQ(store.LockRecord(handle, record, size, data), StoreErrNoMemory);
    EXPECT_EQ(data, nullptr);
    // Releasing one lock frees a slot, so the next lock succeeds.
    ASSERT_EQ(store.UnlockRecord(handle, record, false), StoreOk);
    EXPECT_EQ(store.LockRecord(handle, record, size, data), StoreOk);
    // Closing with locks still open must not leak their copies.
    EXPECT_EQ(store.CloseDatabase(handle), StoreOk);
}

TEST(MemoryRecords, NewAndGrownBytesAreZeroAndLocksNeverRunOut) {
    RecordStore store;
    store.Initialize();
    CreateParams params{4, 0, 0};
    std::uint16_t handle = 0, count = 0, record = 0, size = 0;
    ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &params), StoreOk);
    ASSERT_EQ(store.OpenDatabase(DeviceMemory, "tempdb", count, handle), StoreOk);
    ASSERT_EQ(store.NewRecord(handle, record, 50, 1), StoreOk);
    std::uint8_t* data = nullptr;
    // A hundred locks is far beyond the limit of a file handle. Nothing has been written yet, so
    // the bytes compared next are those the record was created with.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(store.LockRecord(handle, record, size, data), StoreOk);
    EXPECT_EQ(Bytes(data, data + size), Bytes(50, 0));
    data[49] = 9;  // the pointer is the record itself
    ASSERT_EQ(store.ResizeRecord(handle, record, 80), StoreOk);
    // Read through the store, because the pointer from the lock was taken before the resize.
    Bytes out(80);
    ASSERT_EQ(store.ReadRecord(handle, record, out.data(), 0, 80), StoreOk);
    Bytes expected(80, 0);
    expected[49] = 9;
    EXPECT_EQ(out, expected);
    // Shrinking keeps the room; growing again must not bring old bytes back.
    ASSERT_EQ(store.ResizeRecord(handle, record, 10), StoreOk);
    // Byte 49 held 9 and was cut off by the shrink to 10, so it must come back as 0.
    ASSERT_EQ(store.ResizeRecord(handle, record, 80), StoreOk);
    ASSERT_EQ(store.ReadRecord(handle, record, out.data(), 0, 80), StoreOk);
    EXPECT_EQ(out, Bytes(80, 0));
    EXPECT_EQ(store.UnlockRecord(handle, record, true), StoreOk);
    // Record 2 was never created, and that is reported even though this device does not count
    // locks.
    EXPECT_EQ(store.UnlockRecord(handle, 2, true), StoreErrNotFound);
}

}  // namespace
}  // namespace lexicard
