// Database files from elsewhere can hold anything. Whatever their index and
// unit table say, every operation must stay inside the engine's tables and
// buffers (the sanitizer build catches a stray access) and answer with a code.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/record_store.h"
#include "engine_test_util.h"

namespace lexicard {
namespace {

using testing::Bytes;
using testing::Pattern;

constexpr std::uint16_t kUnit = 16;
constexpr CreateParams kParams{12, 48, kUnit};

Bytes HealthyFile(const std::string& path) {
    RecordStore store;
    store.Initialize();
    std::uint16_t handle = 0, count = 0;
    EXPECT_EQ(store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &kParams), StoreOk);
    EXPECT_EQ(store.OpenDatabase(DeviceFile, path.c_str(), count, handle), StoreOk);
    for (std::uint16_t size : std::initializer_list<std::uint16_t>{5, 40, 0, 70, 16, 33}) {
        std::uint16_t record = 0;
        EXPECT_EQ(store.NewRecord(handle, record, size, 1), StoreOk);
        Bytes data = Pattern(size, static_cast<std::uint8_t>(record));
        if (size > 0) {
            EXPECT_EQ(store.WriteRecord(handle, record, data.data(), 0, size), StoreOk);
        }
    }
    EXPECT_EQ(store.ResizeRecord(handle, 2, 60), StoreOk);  // units out of line
    EXPECT_EQ(store.CloseDatabase(handle), StoreOk);
    return testing::ReadWholeFile(path);
}

// Runs every record operation on every number; only the codes vary.
void Exercise(RecordStore& store, std::uint16_t handle) {
    Bytes buffer(65535);
    for (std::uint16_t n = 1; n <= kParams.recordCapacity + 1; ++n) {
        std::uint16_t size = 0, attributes = 0, record = 0;
        std::uint8_t* data = nullptr;
        store.GetRecordAttributes(handle, n, attributes);
        if (store.GetRecordSize(handle, n, size) == StoreOk) {
            store.ReadRecord(handle, n, buffer.data(), 0, size);
            store.WriteRecord(handle, n, buffer.data(), 0, size);
        }
        if (store.LockRecord(handle, n, size, data) == StoreOk) {
            if (size > 0) data[size - 1] ^= 1;
            store.UnlockRecord(handle, n, true);
        }
        store.ResizeRecord(handle, n, static_cast<std::uint16_t>(n * 9));
        if (n % 3 == 0) store.DeleteRecord(handle, n);
        if (n % 4 == 0) store.RemoveRecord(handle, n);
        store.NewRecord(handle, record, 20, 1);
    }
}

TEST(DamagedFiles, RandomDamageToIndexAndUnitTableStaysContained) {
    testing::TempDir dir;
    std::string path = dir.File("damaged.wde");
    const Bytes healthy = HealthyFile(path);
    testing::WdeView view(path);
    const std::size_t tablesBegin = view.indexOffset();
    const std::size_t tablesEnd = view.dataOffset();
    std::mt19937 random(7);
    int opened = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Bytes bytes = healthy;
        int damage = std::uniform_int_distribution<int>(1, 12)(random);
        for (int i = 0; i < damage; ++i) {
            auto at =
                std::uniform_int_distribution<std::size_t>(tablesBegin, tablesEnd - 1)(random);
            // Owners stay within the index half the time, so such files open.
            int limit = at >= view.unitTableOffset() && i % 2 == 0 ? kParams.recordCapacity : 255;
            bytes[at] =
                static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, limit)(random));
            if (at >= view.unitTableOffset() && (at - view.unitTableOffset()) % 2 == 1)
                bytes[at] = 0;
        }
        if (round % 5 == 0) bytes.resize(bytes.size() - kUnit * 3);  // data area cut short
        testing::WriteWholeFile(path, bytes);

        RecordStore store;
        store.Initialize();
        std::uint16_t handle = 0, count = 0;
        std::uint16_t rc = store.OpenDatabase(DeviceFile, path.c_str(), count, handle);
        if (rc != StoreOk) {
            EXPECT_EQ(rc, StoreErrFailed);
            continue;
        }
        ++opened;
        Exercise(store, handle);
        EXPECT_EQ(store.CloseDatabase(handle), StoreOk);
        // What the engine wrote back can be opened and worked on again.
        if (store.OpenDatabase(DeviceFile, path.c_str(), count, handle) == StoreOk) {
            Exercise(store, handle);
            EXPECT_EQ(store.CloseDatabase(handle), StoreOk);
        }
    }
    EXPECT_GT(opened, 100) << "too few damaged files opened to exercise anything";
}

}  // namespace
}  // namespace lexicard
