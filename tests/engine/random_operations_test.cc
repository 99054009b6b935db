// A seeded random sequence of record operations run against a file database
// and a memory database side by side: both must read back alike after every
// step, the file must stay dense, and a reopen must change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "engine/record_store.h"
#include "engine_test_util.h"

namespace lexicard {
namespace {

using testing::Bytes;
using testing::Snapshot;

// Drives one store that holds a memory database and a file database through the same seeded
// operations, with the memory side as the model the file side is judged by. Step picks an
// operation, runs it on both handles and compares the return codes. Check then compares what both
// read back, looks at the file directly, and closes and reopens it. The set deleted_ notes records
// that were deleted but not removed, since the devices differ on those; resizes, writes and locks
// avoid them through Live. A step that locks a record also unlocks it, so the reopen finds no lock
// held.
constexpr std::uint16_t kUnit = 16;
constexpr std::uint16_t kCapacity = 40;

class SideBySide {
  public:
    // EXPECT is used because ASSERT returns from the function and does not compile in a
    // constructor. A failed setup is noticed by the test after the first step.
    explicit SideBySide(std::uint32_t seed) : random_(seed) {
        store_.Initialize();
        CreateParams memoryParams{kCapacity, 0, 0};
        // A record needs at most 4 units here, so 40 records need at most 160 of the 200. The file
        // can run out of record numbers but not of units, and New relies on that.
        CreateParams fileParams{kCapacity, 200, kUnit};
        std::uint16_t count = 0;
        EXPECT_EQ(store_.CreateDatabase(DeviceMemory, 0, 0, "model", &memoryParams), StoreOk);
        EXPECT_EQ(store_.OpenDatabase(DeviceMemory, "model", count, memory_), StoreOk);
        EXPECT_EQ(store_.CreateDatabase(DeviceFile, 0, 0, path_.c_str(), &fileParams), StoreOk);
        EXPECT_EQ(store_.OpenDatabase(DeviceFile, path_.c_str(), count, file_), StoreOk);
    }

    void Step() {
        // Creation gets two of the eight values, the same share as deletes and removes together,
        // so the databases neither fill up at once nor stay empty.
        switch (Pick(0, 7)) {
            case 0:
            case 1:
                New();
                break;
            case 2:
                Same(&RecordStore::DeleteRecord, Number(), true);
                break;
            case 3:
                Same(&RecordStore::RemoveRecord, Number(), false);
                break;
            case 4:
                Resize();
                break;
            case 5:
                Write();
                break;
            case 6:
                LockAndEdit();
                break;
            default:
                SetAttributes();
                break;
        }
    }

    void Check(int step) {
        SCOPED_TRACE("after step " + std::to_string(step) + ": " + last_);
        Snapshot inMemory = testing::TakeSnapshot(store_, memory_, kCapacity + 2);
        Snapshot inFile = testing::TakeSnapshot(store_, file_, kCapacity + 2);
        // Equal sizes, together with each memory number being found in the file, mean that both
        // hold the same set of numbers.
        ASSERT_EQ(inMemory.size(), inFile.size());
        for (const auto& [number, expected] : inMemory) {
            ASSERT_EQ(inFile.count(number), 1u) << number;
            const testing::RecordImage& actual = inFile[number];
            // The file device marks writes dirty where memory does not.
            EXPECT_EQ(actual.attributes & ~RecAttrDirty, expected.attributes & ~RecAttrDirty);
            // Deletion gives up a file record's units, so its contents are not compared. Its size
            // stays, except that an empty record reads as size 2 in the file.
            if (deleted_.count(number)) {
                EXPECT_EQ(actual.size, expected.size == 0 ? 2 : expected.size) << number;
            } else {
                EXPECT_EQ(actual.size, expected.size) << number;
                EXPECT_EQ(actual.data, expected.data) << number;
            }
        }
        // This looks at the file by path while the store still has it open. With 5 units used the
        // file must end exactly 80 bytes past the data offset, so a freed unit left at the end
        // fails here.
        testing::WdeView view(path_);
        EXPECT_EQ(std::filesystem::file_size(path_),
                  view.dataOffset() + std::uintmax_t{view.unitsUsed()} * kUnit);
        EXPECT_EQ(view.recordCount(), inFile.size());

        std::uint16_t count = 0;
        // The reopen drops whatever the store held only in memory, so the comparison below shows
        // what reached the file. Later steps go on with the handle it returns.
        ASSERT_EQ(store_.CloseDatabase(file_), StoreOk);
        ASSERT_EQ(store_.OpenDatabase(DeviceFile, path_.c_str(), count, file_), StoreOk);
        EXPECT_EQ(count, inFile.size());
        Snapshot reopened = testing::TakeSnapshot(store_, file_, kCapacity + 2);
        for (auto& [number, image] : reopened) {
            // WriteRecord's dirty bit is not written until the entry is.
            image.attributes = static_cast<std::uint16_t>(
                image.attributes | (inFile[number].attributes & RecAttrDirty));
        }
        EXPECT_EQ(reopened, inFile);
    }

  private:
    // Both ends are included. Every choice draws from this one generator, so adding or reordering
    // a draw changes the whole sequence that a seed gives.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    // Goes up to 42, two past the capacity, so calls on numbers that cannot exist must fail alike
    // too.
    std::uint16_t Number() { return static_cast<std::uint16_t>(Pick(1, kCapacity + 2)); }
    // A live, undeleted record, or 0 when there is none.
    std::uint16_t Live() {
        std::vector<std::uint16_t> live;
        for (std::uint16_t n = 1; n <= kCapacity; ++n) {
            std::uint16_t size = 0;
            // A deleted record still reports its size, so a successful call alone does not make it
            // live.
            if (store_.GetRecordSize(memory_, n, size) == StoreOk && !deleted_.count(n)) {
                live.push_back(n);
            }
        }
        // With nothing live no number is drawn, because Pick(0, -1) would be an invalid range.
        return live.empty()
                   ? 0
                   : live[static_cast<std::size_t>(Pick(0, static_cast<int>(live.size()) - 1))];
    }
    Bytes Random(std::size_t size) {
        Bytes out(size);
        for (auto& b : out) b = static_cast<std::uint8_t>(Pick(0, 255));
        return out;
    }
    // The bytes are drawn once and given to both sides, or the later comparison would mean
    // nothing. A count of 0 is passed on too and must succeed.
    void WriteBoth(std::uint16_t n, std::uint16_t offset, std::uint16_t count) {
        Bytes data = Random(count);
        EXPECT_EQ(store_.WriteRecord(memory_, n, data.data(), offset, count), StoreOk);
        EXPECT_EQ(store_.WriteRecord(file_, n, data.data(), offset, count), StoreOk);
    }

    void New() {
        auto size = static_cast<std::uint16_t>(Pick(0, 4 * kUnit));
        auto from = static_cast<std::uint16_t>(Pick(1, kCapacity + 3));
        last_ = "new " + std::to_string(size) + " from " + std::to_string(from);
        std::uint16_t a = 0, b = 0;
        std::uint16_t rcMemory = store_.NewRecord(memory_, a, size, from);
        std::uint16_t rcFile = store_.NewRecord(file_, b, size, from);
        if (rcMemory == StoreErrFull) {
            EXPECT_EQ(rcFile, StoreErrFailed);  // no free number: 6 in memory, 3 in a file
            return;
        }
        ASSERT_EQ(rcMemory, StoreOk);
        ASSERT_EQ(rcFile, StoreOk);
        ASSERT_EQ(a, b);
        deleted_.erase(a);
        WriteBoth(a, 0, size);
    }

    // Numbers without a record must give the same error on both sides. Only a success changes
    // deleted_: a delete keeps the number in use, while a remove frees it, so the mark goes as
    // well.
    void Same(std::uint16_t (RecordStore::*op)(std::uint16_t, std::uint16_t), std::uint16_t n,
              bool deletes) {
        last_ = std::string(deletes ? "delete " : "remove ") + std::to_string(n);
        std::uint16_t rc = (store_.*op)(memory_, n);
        EXPECT_EQ((store_.*op)(file_, n), rc);
        if (rc != StoreOk) return;
        if (deletes) {
            deleted_.insert(n);
        } else {
            deleted_.erase(n);
        }
    }

    void Resize() {
        std::uint16_t n = Live();
        if (n == 0) return;
        std::uint16_t oldSize = 0;
        store_.GetRecordSize(memory_, n, oldSize);
        auto newSize = static_cast<std::uint16_t>(Pick(0, 4 * kUnit));
        last_ = "resize " + std::to_string(n) + " to " + std::to_string(newSize);
        ASSERT_EQ(store_.ResizeRecord(memory_, n, newSize), StoreOk);
        ASSERT_EQ(store_.ResizeRecord(file_, n, newSize), StoreOk);
        // New bytes of a file record are not defined: callers fill them.
        if (newSize > oldSize) WriteBoth(n, oldSize, static_cast<std::uint16_t>(newSize - oldSize));
    }

    void Write() {
        std::uint16_t n = Live();
        if (n == 0) return;
        std::uint16_t size = 0;
        store_.GetRecordSize(memory_, n, size);
        auto offset = static_cast<std::uint16_t>(Pick(0, size));
        // The count is limited to what is left after the offset: with size 64 and offset 60 it is
        // at most 4, and at offset 64 only an empty write remains.
        auto count = static_cast<std::uint16_t>(Pick(0, size - offset));
        last_ = "write " + std::to_string(n) + " at " + std::to_string(offset);
        WriteBoth(n, offset, count);
    }

    void LockAndEdit() {
        std::uint16_t n = Live();
        if (n == 0) return;
        bool writeBack = Pick(0, 3) != 0;
        last_ = "lock " + std::to_string(n) + (writeBack ? " write back" : " discard");
        std::uint16_t sizeMemory = 0, sizeFile = 0;
        std::uint8_t *inMemory = nullptr, *inFile = nullptr;
        ASSERT_EQ(store_.LockRecord(memory_, n, sizeMemory, inMemory), StoreOk);
        ASSERT_EQ(store_.LockRecord(file_, n, sizeFile, inFile), StoreOk);
        ASSERT_EQ(sizeMemory, sizeFile);
        ASSERT_TRUE(std::equal(inMemory, inMemory + sizeMemory, inFile));
        for (int edits = Pick(0, 4); edits > 0 && sizeFile > 0; --edits) {
            auto at = static_cast<std::size_t>(Pick(0, sizeFile - 1));
            auto value = static_cast<std::uint8_t>(Pick(0, 255));
            // The file pointer is a private copy, so it may be edited even when the edits are to
            // be discarded. The memory pointer is the record itself, where an edit could not be
            // taken back.
            inFile[at] = value;
            if (writeBack) inMemory[at] = value;
        }
        EXPECT_EQ(store_.UnlockRecord(file_, n, writeBack), StoreOk);
        EXPECT_EQ(store_.UnlockRecord(memory_, n, writeBack), StoreOk);
    }

    void SetAttributes() {
        std::uint16_t n = Number();
        // Values up to 0x3F leave out the dirty bit 0x40 and the deleted bit 0x80.
        auto attributes = static_cast<std::uint16_t>(Pick(0, 0x3F));
        last_ = "attributes " + std::to_string(n);
        std::uint16_t rc = store_.SetRecordAttributes(memory_, n, attributes);
        if (rc == StoreOk && deleted_.count(n)) {
            // Keep the deleted bit so memory and file still agree on it.
            attributes |= RecAttrDeleted;
            store_.SetRecordAttributes(memory_, n, attributes);
        }
        EXPECT_EQ(store_.SetRecordAttributes(file_, n, attributes), rc);
    }

    std::mt19937 random_;
    // Order matters: path_ is built from dir_, and store_ is destroyed before the folder its file
    // lies in.
    testing::TempDir dir_;
    std::string path_ = dir_.File("side.wde");
    RecordStore store_;
    std::uint16_t memory_ = 0;
    std::uint16_t file_ = 0;
    std::set<std::uint16_t> deleted_;
    std::string last_;
};

class RandomOperations : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomOperations, FileAndMemoryDatabasesReadBackAlike) {
    SideBySide pair(GetParam());
    for (int step = 0; step < 1500; ++step) {
        pair.Step();
        pair.Check(step);
        // An ASSERT inside Step or Check leaves only that function, so the loop has to ask. Going
        // on would report the same difference at each later step.
        if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomOperations, ::testing::Values(1u, 2u, 3u, 20261215u));

}  // namespace
}  // namespace lexicard
