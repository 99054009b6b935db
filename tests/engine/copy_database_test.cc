// Copying whole databases between devices.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/record_store.h"
#include "engine_test_util.h"

namespace lexicard {
namespace {

using testing::Bytes;
using testing::Pattern;
using testing::Snapshot;

// Copies a memory database named tempdb to a file and back, and checks what arrives, what is
// refused and what is left behind after a failure. Put fills tempdb with records at chosen
// numbers, ToFile copies it to the scratch file, and Contents opens a database by name and takes a
// snapshot to compare. The source has 200 slots and the copies 128, so a source can hold more
// records than its copy has room for.
constexpr CreateParams kSystemParams{128, 2048, 4096};
constexpr CreateParams kTempParams{200, 0, 0};

class CopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store.Initialize();
        ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &kTempParams), StoreOk);
        std::uint16_t count = 0;
        ASSERT_EQ(store.OpenDatabase(DeviceMemory, "tempdb", count, temp), StoreOk);
    }
    // The number must still be free, or the store would pick a later one and the check on record
    // fails. The default attribute is the dirty bit because the copy adds that bit anyway, which
    // lets a snapshot of the source equal one of the copy.
    void Put(std::uint16_t number, std::uint16_t size, std::uint16_t attributes = RecAttrDirty) {
        std::uint16_t record = 0;
        ASSERT_EQ(store.NewRecord(temp, record, size, number), StoreOk);
        ASSERT_EQ(record, number);
        Bytes data = Pattern(size, static_cast<std::uint8_t>(number));
        if (size) {
            ASSERT_EQ(store.WriteRecord(temp, record, data.data(), 0, size), StoreOk);
        }
        // Set last, so that the word given here stands whatever the write did to the attributes.
        ASSERT_EQ(store.SetRecordAttributes(temp, record, attributes), StoreOk);
    }
    Snapshot Contents(std::uint16_t device, const std::string& name,
                      std::uint16_t* count = nullptr) {
        std::uint16_t handle = 0, records = 0;
        EXPECT_EQ(store.OpenDatabase(device, name.c_str(), records, handle), StoreOk);
        if (count) *count = records;
        // 300 lies above both capacities, 128 and 200; numbers without a record are skipped.
        Snapshot shot = testing::TakeSnapshot(store, handle, 300);
        EXPECT_EQ(store.CloseDatabase(handle), StoreOk);
        return shot;
    }
    // Hands back the code unchecked, since several tests expect the copy to be refused or to fail.
    std::uint16_t ToFile() {
        return store.CopyDatabase(DeviceMemory, "tempdb", DeviceFile, 0, 0, file.c_str(),
                                  &kSystemParams);
    }

    testing::TempDir dir;
    std::string file = dir.File("copy.wde");
    RecordStore store;
    std::uint16_t temp = 0;
};

TEST_F(CopyTest, DictionarySizedDatabaseRoundTripsThroughAFile) {
    for (std::uint16_t n = 1; n <= 64; ++n) {
        // Sizes run from 14 to below 9014 bytes, so records take one to three 4096-byte units:
        // record 2 has 14 + 1994 = 2008 bytes, record 9 has 14 + 8973 = 8987.
        Put(n, static_cast<std::uint16_t>(n == 1 ? 24 : 14 + (n * 997) % 9000));
    }
    Snapshot original = testing::TakeSnapshot(store, temp, 200);
    ASSERT_EQ(ToFile(), StoreOk);
    ASSERT_EQ(store.CloseDatabase(temp), StoreOk);
    // The name has to be free again, because a copy onto an existing database answers
    // StoreErrExists.
    ASSERT_EQ(store.DeleteDatabase(DeviceMemory, "tempdb"), StoreOk);

    ASSERT_EQ(
        store.CopyDatabase(DeviceFile, file.c_str(), DeviceMemory, 0, 0, "tempdb", &kSystemParams),
        StoreOk);
    std::uint16_t count = 0;
    EXPECT_EQ(Contents(DeviceMemory, "tempdb", &count), original);
    EXPECT_EQ(count, 64);
    // tempdb made by the copy has the copy's 128 slots.
    std::uint16_t handle = 0, record = 0;
    ASSERT_EQ(store.OpenDatabase(DeviceMemory, "tempdb", count, handle), StoreOk);
    EXPECT_EQ(store.NewRecord(handle, record, 1, 128), StoreOk);
    EXPECT_EQ(store.NewRecord(handle, record, 1, 129), StoreErrFull);
}

TEST_F(CopyTest, ExistingDestinationIsLeftAlone) {
    Put(1, 10);
    ASSERT_EQ(ToFile(), StoreOk);
    const Bytes before = testing::ReadWholeFile(file);
    // Makes the source differ from the first copy, so that an overwrite would show in the file's
    // bytes.
    Put(2, 10);
    EXPECT_EQ(ToFile(), StoreErrExists);
    EXPECT_EQ(testing::ReadWholeFile(file), before);
    EXPECT_EQ(
        store.CopyDatabase(DeviceFile, file.c_str(), DeviceMemory, 0, 0, "tempdb", &kSystemParams),
        StoreErrExists);
    // The file holds one record, so two here show that tempdb was not replaced.
    EXPECT_EQ(testing::TakeSnapshot(store, temp, 200).size(), 2u);
}

TEST_F(CopyTest, MissingSourceCreatesNothing) {
    std::string target = dir.File("never.wde");
    EXPECT_EQ(store.CopyDatabase(DeviceMemory, "nosuch", DeviceFile, 0, 0, target.c_str(),
                                 &kSystemParams),
              StoreErrNotOpen);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(store.CopyDatabase(DeviceFile, dir.File("absent.wde").c_str(), DeviceMemory, 0, 0,
                                 "copy", &kSystemParams),
              StoreErrNotOpen);
    EXPECT_EQ(store.FindMemoryDatabase("copy"), MaxMemoryDatabases);
}

TEST_F(CopyTest, GapsKeepLaterRecordsAtTheirNumbers) {
    Put(1, 10);
    Put(2, 20);
    Put(4, 40);
    ASSERT_EQ(ToFile(), StoreOk);
    std::uint16_t count = 0;
    Snapshot copy = Contents(DeviceFile, file, &count);
    // Three records, but the highest number is 4: a copy that took the count as its last number
    // would miss record 4.
    EXPECT_EQ(count, 3);
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy.count(3), 0u);
    EXPECT_EQ(copy[4].data, Pattern(40, 4));
    EXPECT_EQ(copy[4].attributes, RecAttrDirty);
}

TEST_F(CopyTest, DeletedRecordsBecomeDeletedPlaceholders) {
    Put(1, 10);
    Put(2, 30, 0x05);
    ASSERT_EQ(store.DeleteRecord(temp, 1), StoreOk);
    Put(4, 12, 0x00);
    Put(5, 33, 0x80 | 0x01);
    // N = 4: numbers 1 to 4 are examined at the end, so only the stand-in at 5 stays.
    ASSERT_EQ(ToFile(), StoreOk);
    Snapshot copy = Contents(DeviceFile, file);
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy[2].attributes, 0x45);  // source word plus the write-back's dirty bit
    EXPECT_EQ(copy[4].attributes, 0x40);
    EXPECT_EQ(copy[5].size, 2);
    EXPECT_EQ(copy[5].attributes, 0xC0);
}

TEST_F(CopyTest, RealTwoByteRecordsSurvive) {
    Put(1, 2);
    Put(3, 2);
    ASSERT_EQ(ToFile(), StoreOk);
    Snapshot copy = Contents(DeviceFile, file);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[1].data, Pattern(2, 1));
    EXPECT_EQ(copy[3].data, Pattern(2, 3));
}

TEST_F(CopyTest, EmptySourceGivesEmptyDestination) {
    ASSERT_EQ(ToFile(), StoreOk);
    testing::WdeView view(file);
    EXPECT_EQ(view.recordCount(), 0);
    // 38 header bytes, 128 index entries of 8 bytes and 2048 unit owners of 2 bytes: 38 + 1024 +
    // 4096 = 5158, with no data units after them.
    EXPECT_EQ(view.bytes.size(), 5158u);
}

TEST_F(CopyTest, TooManyRecordsForTheDestinationLeaveNoFile) {
    // All 129 fit in tempdb's 200 slots, but the file has only 128, so the copy fails partway and
    // must remove what it created.
    for (std::uint16_t n = 1; n <= 129; ++n) Put(n, 4);
    EXPECT_EQ(ToFile(), StoreErrFailed);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Only an existing database blocks the copy; a file with other contents at that path is
// overwritten.
TEST_F(CopyTest, ANonDatabaseFileIsReplaced) {
    testing::WriteWholeFile(file, Bytes(1000, 'x'));
    Put(1, 10);
    ASSERT_EQ(ToFile(), StoreOk);
    EXPECT_EQ(Contents(DeviceFile, file).size(), 1u);
}

TEST_F(CopyTest, SourceCountingMoreRecordsThanItHoldsFails) {
    Put(1, 10);
    Put(2, 10);
    ASSERT_EQ(ToFile(), StoreOk);
    Bytes damaged = testing::ReadWholeFile(file);
    // Byte 20 is the low byte of the little-endian record count, which was 2.
    damaged[20] = 3;  // recordCount 3, two records present
    testing::WriteWholeFile(file, damaged);
    EXPECT_EQ(
        store.CopyDatabase(DeviceFile, file.c_str(), DeviceMemory, 0, 0, "back", &kSystemParams),
        StoreErrFailed);
    EXPECT_EQ(store.FindMemoryDatabase("back"), MaxMemoryDatabases);
}

}  // namespace
}  // namespace lexicard
