// Palm database files: the header and record list byte for byte, loading
// into and saving from a database, and damaged or foreign files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "dictionary_fixture.h"
#include "engine_test_util.h"
#include "fault_file_system.h"
#include "pdb/name_encoding.h"
#include "pdb/pdb_image.h"

namespace lexicard {
namespace {

using testing::Bytes;

// Numbers in a .pdb file are stored most significant byte first, so version 3 goes out as 00 03.
// Appending byte by byte gives that order whatever the host's own order is.
void Be16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void Be32(Bytes& out, std::uint32_t v) {
    // The shift runs 24, 16, 8, 0, top byte first. The counter has to be signed, since the loop
    // ends when it reaches -8.
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// A .pdb file made by hand: header, record list, optional filler, records.
Bytes MakePdb(const std::vector<Bytes>& records, std::uint32_t creator = kDictionaryCreator,
              std::size_t filler = 0, std::uint16_t count = 0xFFFF) {
    Bytes out(32, 0);
    const char name[] = "Reference Dict";
    // Copies 15 bytes, the closing NUL included. The rest of the 32-byte name field keeps the
    // zeros it was built with.
    std::copy(name, name + sizeof name, out.begin());
    Be16(out, 0x0008);      // attributes
    Be16(out, 3);           // version
    Be32(out, 0xB5000001);  // creation
    Be32(out, 0xB5000002);  // modification
    Be32(out, 0xB5000003);  // backup
    Be32(out, 17);          // modificationNumber
    Be32(out, 0);
    Be32(out, 0);
    Be32(out, 0x44617461);  // 'Data'
    Be32(out, creator);
    Be32(out, 99);  // uniqueIDSeed
    Be32(out, 0);
    // 0xFFFF stands for "count the records given"; another value goes into the header as it is,
    // while the list below still gets one entry per record.
    Be16(out, count == 0xFFFF ? static_cast<std::uint16_t>(records.size()) : count);
    // The first record starts after the 78-byte header, 8 bytes per list entry and the filler.
    // With 64 records and 6 bytes of filler that is 78 + 512 + 6 = 596.
    auto position = static_cast<std::uint32_t>(78 + 8 * records.size() + filler);
    for (std::size_t i = 0; i < records.size(); ++i) {
        Be32(out, position);
        // The four bytes after the offset vary with the index, so an entry that is lost, swapped
        // or rebuilt on saving shows up. Entry 4, for example, gets 41 12 34 04.
        out.insert(out.end(), {static_cast<std::uint8_t>(0x40 | i % 3), 0x12, 0x34,
                               static_cast<std::uint8_t>(i)});
        position += static_cast<std::uint32_t>(records[i].size());
    }
    out.insert(out.end(), filler, 0xFF);
    for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// Fixture for tests that need both a database and files on disk. The googletest framework builds a
// new one per test, so files in the folder and fields set in the image do not carry over from one
// test to the next.
class PdbFiles : public testing::DictionaryTest {
  protected:
    // Returns the path so that a file can be written and loaded in a single expression.
    std::string Put(const std::string& name, const Bytes& bytes) {
        std::string path = dir.File(name);
        testing::WriteWholeFile(path, bytes);
        return path;
    }
    // Record i is i bytes longer than the first and has its own pattern, so a wrong offset or two
    // records exchanged cannot go unnoticed. Records(3, 30) gives lengths 30, 31 and 32.
    std::vector<Bytes> Records(std::size_t count, std::size_t size) {
        std::vector<Bytes> out;
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(testing::Pattern(size + i, static_cast<std::uint8_t>(i)));
        return out;
    }
    testing::TempDir dir;
    PdbImage image;
};

TEST_F(PdbFiles, InitLeavesOnlyTheCreatorAndTheDatabase) {
    // The fields are dirtied first; otherwise an Init that reset nothing could pass.
    image.name[3] = 'x';
    image.numRecords = 9;
    image.Init(store, db);
    PdbImage expected;
    expected.creator = kDictionaryCreator;
    expected.db = db;
    EXPECT_EQ(std::memcmp(&image.name, &expected.name, sizeof image.name), 0);
    EXPECT_EQ(image.numRecords, 0);
    // The bytes 4B 34 31 38 are the characters K418, which the saved header must show in that
    // order.
    EXPECT_EQ(image.creator, 0x4B343138u);
    EXPECT_EQ(image.store, &store);
    EXPECT_EQ(image.db, db);
    EXPECT_EQ(image.records[0].offset, 0u);
    // A header alone has no database behind it.
    image.numRecords = 9;
    image.Init();
    EXPECT_EQ(image.numRecords, 0);
    EXPECT_EQ(image.creator, 0x4B343138u);
    EXPECT_EQ(image.store, nullptr);
    EXPECT_EQ(image.db, 0);
}

TEST_F(PdbFiles, DictionaryRoundTripKeepsHeaderEntriesAndBytes) {
    std::vector<Bytes> records;
    // Record numbers start at 1 while the vector starts at 0, so record n is compared with
    // records[n - 1].
    for (std::uint16_t n = 1; n <= 64; ++n) records.push_back(Record(n));
    const Bytes original = MakePdb(records, kDictionaryCreator, 6);
    image.Init(store, db);
    ASSERT_EQ(image.Load(Put("in.pdb", original)), PdbOk);
    EXPECT_EQ(image.numRecords, 64);
    std::string out = dir.File("out.pdb");
    ASSERT_EQ(image.Save(out), PdbOk);
    Bytes saved = testing::ReadWholeFile(out);
    // Same header; the filler before the first record is not carried over.
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 78),
              Bytes(original.begin(), original.begin() + 78));
    EXPECT_EQ(saved.size(), original.size() - 6);
    // Without the filler the first record moves from 596 to 78 + 512 = 590, so the offsets have to
    // be worked out anew on saving and cannot be copied from the file.
    std::uint32_t position = 78 + 8 * 64;
    for (std::size_t i = 0; i < 64; ++i) {
        std::size_t e = 78 + 8 * i;
        // The four bytes are handed over in reverse because the helper reads the lowest byte first
        // and the file stores the highest first.
        EXPECT_EQ(testing::Le32(Bytes{saved[e + 3], saved[e + 2], saved[e + 1], saved[e]}, 0),
                  position)
            << i;
        EXPECT_EQ(Bytes(saved.begin() + static_cast<long>(e) + 4,
                        saved.begin() + static_cast<long>(e) + 8),
                  Bytes(original.begin() + static_cast<long>(e) + 4,
                        original.begin() + static_cast<long>(e) + 8));
        EXPECT_EQ(image.records[i].offset, position) << "the image keeps the offsets written";
        EXPECT_EQ(Bytes(saved.begin() + position,
                        saved.begin() + position + static_cast<long>(records[i].size())),
                  records[i]);
        position += static_cast<std::uint32_t>(records[i].size());
    }
    // Saving twice gives the same file: the image stays in native order.
    ASSERT_EQ(image.Save(out), PdbOk);
    EXPECT_EQ(testing::ReadWholeFile(out), saved);
    // Saving over the file it came from works too.
    std::string same = Put("same.pdb", original);
    ASSERT_EQ(image.Load(same), PdbOk);
    ASSERT_EQ(image.Save(same), PdbOk);
    // The result equals the earlier saved file, not the original, because the filler is dropped
    // here as well.
    EXPECT_EQ(testing::ReadWholeFile(same), saved);
}

TEST_F(PdbFiles, LoadFillsOnlyRecordsTheDatabaseHolds) {
    image.Init(store, db);
    std::vector<Bytes> records = Records(70, 20);
    ASSERT_EQ(image.Load(Put("many.pdb", MakePdb(records))), PdbOk);
    // The image reports the file's 70 records although the database has room for 64. The surplus
    // is no error, and the database does not grow to take it.
    EXPECT_EQ(image.numRecords, 70);
    EXPECT_EQ(Record(64), records[63]);
    std::uint16_t size = 0;
    EXPECT_EQ(store.GetRecordSize(db, 65, size), StoreErrNotFound);

    Bytes one = MakePdb({testing::Pattern(10, 1)});
    // 78 bytes of header, 8 for the one entry and 10 of data.
    EXPECT_EQ(one.size(), 96u);
    ASSERT_EQ(image.Load(Put("one.pdb", one)), PdbOk);
    EXPECT_EQ(Record(1), testing::Pattern(10, 1));

    // A file without records is valid. Loading it does not empty the database, so record 1 still
    // holds the ten bytes of the load before.
    ASSERT_EQ(image.Load(Put("none.pdb", MakePdb({}))), PdbOk);
    EXPECT_EQ(image.numRecords, 0);
    EXPECT_EQ(Record(1), testing::Pattern(10, 1));
}

TEST_F(PdbFiles, TwoHundredRecordsAtMostAndOnlyOneCreator) {
    image.Init(store, db);
    EXPECT_EQ(image.Load(Put("200.pdb", MakePdb(Records(200, 2)))), PdbOk);
    EXPECT_EQ(image.numRecords, 200);
    EXPECT_EQ(image.Load(Put("201.pdb", MakePdb(Records(201, 2)))), PdbNotDictionary);
    // The load before left 200 here, so the zero shows that a refused file resets the count.
    EXPECT_EQ(image.numRecords, 0);
    // This creator differs from the accepted one in its last byte alone, 39 in place of 38.
    EXPECT_EQ(image.Load(Put("other.pdb", MakePdb(Records(3, 2), 0x4B343139))), PdbNotDictionary);
    EXPECT_EQ(image.numRecords, 0);
    EXPECT_EQ(image.type, 0x44617461u) << "the other header fields keep what was read";
}

TEST_F(PdbFiles, DamagedFilesAreRefusedBeforeAnyRecordIsCopied) {
    std::vector<Bytes> records = Records(3, 30);
    const Bytes good = MakePdb(records);
    // Works on a copy of the good file and overwrites one entry's offset, highest byte first.
    // Entry 2 has its offset at bytes 94 to 97.
    auto withOffset = [&](std::size_t entry, std::uint32_t offset) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i)
            b[78 + 8 * entry + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(offset >> (24 - 8 * i));
        return b;
    };
    Bytes huge = MakePdb({Bytes(70000, 1)});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The good file is 78 + 24 + 93 = 195 bytes long, with records at 102, 132 and 163. So 60
    // bytes cut the header, 90 cut the list, an offset of 196 is one past the end, and 100 for the
    // second record lies below the first.
    std::vector<Case> cases = {
        {"shorter than the header", Bytes(good.begin(), good.begin() + 60)},
        {"shorter than the record list", Bytes(good.begin(), good.begin() + 90)},
        {"offset beyond the end", withOffset(2, static_cast<std::uint32_t>(good.size() + 1))},
        {"offsets going down", withOffset(1, 100)},
        {"record over 65535 bytes", huge},
    };
    // In the case with the last offset beyond the end, the first record is sound by itself. A
    // loader that copied while still checking would already have changed record 1, which is why
    // the whole list must be checked first.
    const Bytes before = Record(1);
    for (const Case& c : cases) {
        image.Init(store, db);
        EXPECT_EQ(image.Load(Put("bad.pdb", c.bytes)), PdbNotDictionary) << c.what;
        EXPECT_EQ(image.numRecords, 0) << c.what;
        EXPECT_EQ(Record(1), before) << c.what;
    }
    EXPECT_EQ(image.Load(dir.File("missing.pdb")), PdbCannotOpen);
    std::filesystem::create_directory(dir.File("folder.pdb"));
    EXPECT_EQ(image.Load(dir.File("folder.pdb")), PdbCannotOpen);
}

// What cannot be a dictionary is refused before a byte of it is read: a
// file longer than any dictionary (sparse, so it costs no disk), an endless
// device, a FIFO nobody writes to (opening it must not wait), a folder.
TEST_F(PdbFiles, WhatCannotBeADictionaryIsRefusedUnread) {
    const std::string longest = Put("longest.pdb", MakePdb(Records(1, 2)));
    // The limit is 78 + 8 * 200 + 200 * 65535 = 13,108,678 bytes: the header, a full list and 200
    // records of the greatest length.
    std::filesystem::resize_file(longest, kPdbLargestFile);
    const std::string sparse = Put("big.pdb", MakePdb(Records(1, 2)));
    std::filesystem::resize_file(sparse, 3'000'000'000);
    const std::string fifo = dir.File("fifo.pdb");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder.pdb"));
    struct Case {
        std::string path;
        std::uint16_t result;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {sparse, PdbNotDictionary,
         "it is 3,000,000,000 bytes long; a dictionary .pdb file is 13,108,678 bytes at most"},
        {"/dev/zero", PdbCannotOpen, "it is not a regular file"},
        {fifo, PdbCannotOpen, "it is not a regular file"},
        {dir.File("folder.pdb"), PdbCannotOpen, "it is a folder"},
        {dir.File("missing.pdb"), PdbCannotOpen, "there is no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new wrapper for each case, so the bytes and open files it counts belong to that case
        // alone.
        testing::FaultFileSystem files(FileSystem::ReadOnly());
        image.Init(store, db);
        std::string reason;
        EXPECT_EQ(image.Load(c.path, &reason, files), c.result);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(files.bytesRead(), 0u);
        std::vector<Bytes> records;
        // ReadFile must refuse the same paths with the same result, also when no reason is asked
        // for.
        EXPECT_EQ(image.ReadFile(c.path, records, nullptr, files), c.result);
        EXPECT_EQ(files.bytesRead(), 0u);
        EXPECT_EQ(files.openFiles(), 0);
    }
    // The longest a file of 200 records can be is still read: the bound
    // refuses no file that could hold a dictionary.
    testing::FaultFileSystem files(FileSystem::ReadOnly());
    std::string reason;
    image.Init(store, db);
    // The file lists one record at offset 86 that runs to the end, 13,108,592 bytes, far over
    // 65535. It passes the length check, is read whole and is then refused for that record.
    EXPECT_EQ(image.Load(longest, &reason, files), PdbNotDictionary);
    EXPECT_EQ(reason, "") << "refused for what it holds, not for its length";
    EXPECT_EQ(files.bytesRead(), kPdbLargestFile);
}

TEST_F(PdbFiles, SaveWritesTheCountedRecordsAndReportsFailure) {
    image.Init(store, db);
    // Save goes by this count and takes the records from the database, so no file has to be loaded
    // first.
    image.numRecords = 10;
    std::string out = dir.File("ten.pdb");
    ASSERT_EQ(image.Save(out), PdbOk);
    std::size_t expected = 78 + 8 * 10;
    for (std::uint16_t n = 1; n <= 10; ++n) expected += Record(n).size();
    EXPECT_EQ(std::filesystem::file_size(out), expected);

    image.numRecords = 0;
    ASSERT_EQ(image.Save(out), PdbOk);
    Bytes empty = testing::ReadWholeFile(out);
    ASSERT_EQ(empty.size(), 78u);
    EXPECT_EQ(Bytes(empty.begin() + 64, empty.begin() + 68), (Bytes{'K', '4', '1', '8'}));

    // A record number the database does not hold is written empty.
    ASSERT_EQ(store.RemoveRecord(db, 2), StoreOk);
    image.numRecords = 3;
    ASSERT_EQ(image.Save(out), PdbOk);
    // Index 2 is record number 3. It starts where the missing record 2 would have started, since
    // that one takes up no bytes, yet the list keeps its entry: 24 bytes for three.
    EXPECT_EQ(image.records[2].offset, image.records[1].offset);
    EXPECT_EQ(std::filesystem::file_size(out), 78 + 24 + Record(1).size() + Record(3).size());

    const Bytes before = testing::ReadWholeFile(out);
    EXPECT_EQ(image.Save(dir.File("no/such/folder/x.pdb")), PdbCannotOpen);
    std::filesystem::create_directory(dir.File("folder.pdb"));
    EXPECT_EQ(image.Save(dir.File("folder.pdb")), PdbCannotOpen);
    EXPECT_EQ(testing::ReadWholeFile(out), before);
}

TEST_F(PdbFiles, ClearRecordsEmptiesTheDatabase) {
    image.Init(store, db);
    image.ClearRecords();
    std::uint16_t count = 0, handle = 0;
    // Opening the database by name reports its record count, which shows the effect in the store
    // itself and not just in the image.
    ASSERT_EQ(store.OpenDatabase(DeviceMemory, "tempdb", count, handle), StoreOk);
    EXPECT_EQ(count, 0);
}

TEST(PdbNames, NamesAreConvertedAndCut) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : std::vector<Case>{{"Caf\xC3\xA9", "Caf\xE9"},
                                           {"\xE2\x82\xAC 5", "\x80 5"},
                                           {"\xC5\xA0koda \xC5\x93", "\x8Akoda \x9C"},
                                           {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},
                                           {"bad \xE9 byte", "bad \xE9 byte"},
                                           {"\xF0\x9F\x98\x80!", "?!"}}) {
        EXPECT_EQ(ToWindows1252(c.in), c.out) << c.in;
    }
    PdbImage image;
    image.Init();
    // Filling the field with a visible letter shows which bytes the call writes. "Short" and its
    // NUL take indexes 0 to 5, so index 6 must still be z.
    std::fill(image.name.begin(), image.name.end(), 'z');
    image.SetNameAndDates("Short", 1234, 64);
    EXPECT_EQ(std::string(image.name.data()), "Short");
    EXPECT_EQ(image.name[6], 'z') << "bytes after the NUL keep what they held";
    EXPECT_EQ(image.creationDate, 1234u);
    EXPECT_EQ(image.modificationDate, 1234u);
    EXPECT_EQ(image.lastBackupDate, 1234u);
    EXPECT_EQ(image.numRecords, 64);
    image.SetNameAndDates(std::string(40, 'n'), 1, 1);
    // 31 characters are kept and the last of the 32 bytes is left for the NUL.
    EXPECT_EQ(std::string(image.name.data()), std::string(31, 'n'));
}

}  // namespace
}  // namespace lexicard
