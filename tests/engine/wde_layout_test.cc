// A database file written by copying a dictionary-sized memory database,
// read back byte by byte without the engine.
#include <gtest/gtest.h>

#include <string>

#include "engine/record_store.h"
#include "engine_test_util.h"

namespace lexicard {
namespace {

using testing::Bytes;
using testing::Le16;
using testing::Le32;
using testing::Pattern;

// Checks the on-disk format of a copied database: a 38-byte header, then 8 bytes for each record
// slot, 2 bytes for each storage unit, and last the units themselves. The sizes chosen while
// writing are kept and drive the second half, where a running unit index predicts what each table
// entry must hold. Expected contents are generated again from the record number, so nothing is
// compared with data the engine returned.
TEST(WdeLayout, CopyOfSixtyFourRecordsIsLaidOutRecordAfterRecord) {
    testing::TempDir dir;
    std::string path = dir.File("dict.wde");
    RecordStore store;
    store.Initialize();
    CreateParams tempParams{200, 0, 0};
    std::uint16_t temp = 0, count = 0;
    ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &tempParams), StoreOk);
    ASSERT_EQ(store.OpenDatabase(DeviceMemory, "tempdb", count, temp), StoreOk);

    // Sizes cover an empty-looking bucket, exact unit multiples and records
    // of several units.
    std::vector<std::uint16_t> sizes;
    for (std::uint16_t n = 1; n <= 64; ++n) {
        // For example, record 2 has 636 bytes, record 14 has 4368 and spills into a second unit,
        // and record 9 has exactly 8192. The largest is record 64 with 19918, so the cast to 16
        // bits loses nothing.
        int bytes = n == 1 ? 24 : n % 9 == 0 ? 4096 * (n % 4 + 1) : 14 + n * 311;
        auto size = static_cast<std::uint16_t>(bytes);
        sizes.push_back(size);
        std::uint16_t record = 0;
        ASSERT_EQ(store.NewRecord(temp, record, size, 1), StoreOk);
        Bytes data = Pattern(size, static_cast<std::uint8_t>(n));
        ASSERT_EQ(store.WriteRecord(temp, record, data.data(), 0, size), StoreOk);
        if (n == 7) {
            ASSERT_EQ(store.SetRecordAttributes(temp, record, 0x0003), StoreOk);
        }
    }
    // These limits fix the offsets below: 38 + 128 * 8 = 1062 for the unit table and 1062 + 2048 *
    // 2 = 5158 for the data.
    CreateParams system{128, 2048, 4096};
    ASSERT_EQ(store.CopyDatabase(DeviceMemory, "tempdb", DeviceFile, 0, 0, path.c_str(), &system),
              StoreOk);

    const Bytes b = testing::ReadWholeFile(path);
    // The header's last field is two bytes at 36, so a shorter file must stop the test here.
    ASSERT_GE(b.size(), 38u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{'B', 'D', 'V', 'K'}));
    EXPECT_EQ(Le32(b, 4), 0x10200u);
    EXPECT_EQ(Le32(b, 8), 0u);
    EXPECT_EQ(Le32(b, 12), 0u);
    EXPECT_EQ(Le16(b, 16), 128);
    EXPECT_EQ(Le16(b, 18), 2048);
    EXPECT_EQ(Le16(b, 20), 64);
    EXPECT_EQ(Le32(b, 24), 38u);
    EXPECT_EQ(Le32(b, 28), 1062u);
    EXPECT_EQ(Le32(b, 32), 5158u);
    EXPECT_EQ(Le16(b, 36), 4096);

    std::uint32_t unit = 0;  // next free unit: records are appended in number order
    for (std::uint16_t n = 1; n <= 128; ++n) {
        std::size_t entry = 38 + (n - 1u) * 8u;
        if (n > 64) {
            EXPECT_EQ(Le32(b, entry), 0u) << n;
            EXPECT_EQ(Le32(b, entry + 4), 0u) << n;
            continue;
        }
        std::uint16_t size = sizes[n - 1u];
        std::uint32_t units = size == 0 ? 1 : (size + 4095u) / 4096u;
        EXPECT_EQ(Le16(b, entry), size) << n;
        // First and last unit are stored counting from 1. Records 1 to 8 take one unit each, so
        // record 9 with two units holds 9 and 10.
        EXPECT_EQ(Le16(b, entry + 2), unit + 1) << n;
        EXPECT_EQ(Le16(b, entry + 4), unit + units) << n;
        EXPECT_EQ(Le16(b, entry + 6), n == 7 ? 0x43 : 0x40) << n;
        Bytes expected = Pattern(size, static_cast<std::uint8_t>(n));
        for (std::uint32_t j = 0; j < units; ++j) {
            EXPECT_EQ(Le16(b, 1062 + (unit + j) * 2u), n);
            std::size_t from = 5158 + std::size_t{unit + j} * 4096u;
            std::size_t take = std::min<std::size_t>(4096, size - j * 4096u);
            ASSERT_LE(from + take, b.size());
            EXPECT_TRUE(std::equal(expected.begin() + j * 4096,
                                   expected.begin() + j * 4096 + static_cast<long>(take),
                                   b.begin() + static_cast<long>(from)))
                << "record " << n << " unit " << j;
        }
        unit += units;
    }
    EXPECT_EQ(Le16(b, 22), unit);
    for (std::uint32_t p = unit; p < 2048; ++p) ASSERT_EQ(Le16(b, 1062 + p * 2u), 0) << p;
    // The last unit of a record takes its full 4096 bytes in the file, even when the record ends
    // inside it.
    EXPECT_EQ(b.size(), 5158u + unit * 4096u);
}

}  // namespace
}  // namespace lexicard
