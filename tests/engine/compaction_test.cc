// Unit compaction after deletes and shrinks, checked on the file's bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/record_store.h"
#include "engine_test_util.h"

namespace lexicard {
namespace {

using testing::Bytes;
using testing::Pattern;
using testing::WdeView;

// Builds a small database file of 16-byte units, frees some of them by deleting or removing
// records, and checks where the remaining units end up. Make fills each record with a pattern
// derived from its number, Expected rebuilds that pattern, and ExpectDense checks the layout that
// compaction must leave. The tests read the file through WdeView while the store still has it
// open, so a change must have reached the file by the time the store's call returns.
constexpr std::uint16_t kUnit = 16;

class Compaction : public ::testing::Test {
  protected:
    void SetUp() override {
        store.Initialize();
        CreateParams params{16, 32, kUnit};
        std::uint16_t count = 0;
        ASSERT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &params), StoreOk);
        ASSERT_EQ(store.OpenDatabase(DeviceFile, path.c_str(), count, handle), StoreOk);
    }
    // A record of `units` full units with bytes of its own.
    std::uint16_t Make(std::uint16_t units) {
        std::uint16_t record = 0, size = static_cast<std::uint16_t>(units * kUnit);
        // The search for a free number starts at 1, so on a new database successive calls give
        // records 1, 2, 3 and the seeds 40, 80, 120.
        EXPECT_EQ(store.NewRecord(handle, record, size, 1), StoreOk);
        Bytes data = Pattern(size, static_cast<std::uint8_t>(record * 40));
        EXPECT_EQ(store.WriteRecord(handle, record, data.data(), 0, size), StoreOk);
        return record;
    }
    // Holds only for records whose bytes came from Make alone; a record resized or partly
    // rewritten since needs its expected bytes put together by the test.
    Bytes Expected(std::uint16_t record) {
        std::uint16_t size = 0;
        EXPECT_EQ(store.GetRecordSize(handle, record, size), StoreOk);
        return Pattern(size, static_cast<std::uint8_t>(record * 40));
    }
    // Used units must fill the lowest positions without a hole, and the file must end right after
    // the last of them. Record numbers start at 1, so an owner of 0 marks a free unit.
    void ExpectDense(const WdeView& view) {
        EXPECT_EQ(view.bytes.size(), view.dataOffset() + std::size_t{view.unitsUsed()} * kUnit);
        for (std::uint32_t p = 0; p < view.unitsUsed(); ++p) EXPECT_NE(view.Owner(p), 0) << p;
        for (std::uint32_t p = view.unitsUsed(); p < view.unitCapacity(); ++p) {
            EXPECT_EQ(view.Owner(p), 0) << p;
        }
    }

    // Declared before path, which is built from it, and before store, so that the store is
    // destroyed while the folder still exists.
    testing::TempDir dir;
    std::string path = dir.File("c.wde");
    RecordStore store;
    std::uint16_t handle = 0;
};

TEST_F(Compaction, TopUnitsFillTheHolesOfADeletedRecord) {
    std::uint16_t a = Make(2), b = Make(1), c = Make(2);
    ASSERT_EQ(store.DeleteRecord(handle, a), StoreOk);
    WdeView view(path);
    EXPECT_EQ(view.unitsUsed(), 3);
    // Entry gives unit numbers from 1, Owner takes positions from 0. Before the delete a held
    // positions 0 and 1, b 2, c 3 and 4; now c fills 0 and 1.
    EXPECT_EQ(view.Entry(c, 1), 1);
    EXPECT_EQ(view.Entry(c, 2), 2);
    EXPECT_EQ(view.Entry(b, 1), 3);
    EXPECT_EQ(view.Entry(b, 2), 3);
    EXPECT_EQ(view.Owner(0), c);
    EXPECT_EQ(view.Owner(1), c);
    EXPECT_EQ(view.Owner(2), b);
    EXPECT_EQ(view.RecordBytes(c), Expected(c));
    EXPECT_EQ(view.RecordBytes(b), Expected(b));
    ExpectDense(view);
}

TEST_F(Compaction, ARecordSpanningTheHoleStaysPut) {
    std::uint16_t a = Make(1), b = Make(2), c = Make(1);
    ASSERT_EQ(store.DeleteRecord(handle, a), StoreOk);
    WdeView view(path);
    // Only c moves, from position 3 into a's old position 0, so b keeps its unit numbers 2 and 3.
    EXPECT_EQ(view.Owner(0), c);
    EXPECT_EQ(view.Entry(c, 1), 1);
    EXPECT_EQ(view.Entry(b, 1), 2);
    EXPECT_EQ(view.Entry(b, 2), 3);
    EXPECT_EQ(view.RecordBytes(b), Expected(b));
    ExpectDense(view);
}

TEST_F(Compaction, AUnitIsNeverMovedBelowAnEarlierUnitOfItsRecord) {
    // P owns units 1 and 3; moving its unit 3 into hole 0 would put its
    // second half first. Q's unit 2 goes instead, then P's unit 3 into 2.
    std::uint16_t x = Make(1), p = Make(1), q = Make(1);
    // q already holds position 2, so p's second unit comes from position 3 and p is split around
    // q.
    ASSERT_EQ(store.ResizeRecord(handle, p, 2 * kUnit), StoreOk);
    Bytes second = Pattern(kUnit, 0xC3);
    ASSERT_EQ(store.WriteRecord(handle, p, second.data(), kUnit, kUnit), StoreOk);
    ASSERT_EQ(store.DeleteRecord(handle, x), StoreOk);

    WdeView view(path);
    EXPECT_EQ(view.Owner(0), q);
    EXPECT_EQ(view.Owner(1), p);
    EXPECT_EQ(view.Owner(2), p);
    EXPECT_EQ(view.Entry(p, 1), 2);
    EXPECT_EQ(view.Entry(p, 2), 3);
    Bytes expected = Pattern(kUnit, static_cast<std::uint8_t>(p * 40));
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(view.RecordBytes(p), expected);
    EXPECT_EQ(view.RecordBytes(q), Expected(q));
    ExpectDense(view);
}

TEST_F(Compaction, DeletingTheTopRecordOnlyTruncates) {
    std::uint16_t a = Make(2), b = Make(3);
    const Bytes before = testing::ReadWholeFile(path);
    ASSERT_EQ(store.DeleteRecord(handle, b), StoreOk);
    WdeView view(path);
    EXPECT_EQ(view.unitsUsed(), 2);
    EXPECT_EQ(view.Entry(a, 1), 1);
    EXPECT_EQ(view.Entry(a, 2), 2);
    // A's units were not rewritten.
    std::size_t data = view.dataOffset();
    // The old file is longer by b's three units, so the new file's range sets how much is
    // compared: a's 32 bytes.
    EXPECT_TRUE(std::equal(view.bytes.begin() + static_cast<long>(data), view.bytes.end(),
                           before.begin() + static_cast<long>(data)));
    ExpectDense(view);
}

TEST_F(Compaction, RemovingEveryRecordLeavesTheBareFile) {
    std::uint16_t a = Make(2), b = Make(1), c = Make(4);
    for (std::uint16_t r : {b, a, c}) ASSERT_EQ(store.RemoveRecord(handle, r), StoreOk);
    WdeView view(path);
    EXPECT_EQ(view.unitsUsed(), 0);
    EXPECT_EQ(view.recordCount(), 0);
    EXPECT_EQ(view.bytes.size(), view.dataOffset());
    for (std::uint16_t r = 1; r <= 3; ++r) {
        for (int field = 0; field < 4; ++field) EXPECT_EQ(view.Entry(r, field), 0);
    }
}

}  // namespace
}  // namespace lexicard
