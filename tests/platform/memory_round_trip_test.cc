// The jobs' files written through the file system in memory are byte for
// byte those written to the disk: a .pdb, the lists, the count files, and
// the database files the engine makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dictionary_fixture.h"
#include "engine/record_store.h"
#include "engine_test_util.h"
#include "make/word_corpus.h"
#include "pdb/pdb_image.h"
#include "platform/memory_file_system.h"
#include "text/list_files.h"

namespace lexicard {
namespace {

// Checks that writing through MemoryFileSystem gives the same bytes as writing through the default
// file system into a temporary folder. The first test sends one filled dictionary, one image and
// fixed lists through a table of writers, each run on both sides. The second drives two record
// stores through the same calls, one of them given the file system in memory. The memory's folder
// has to be made before anything is written into it. Both tests also compare the memory's list of
// paths with the files they expect there, so a leftover file shows up.
std::string OnDisk(const std::string& path) {
    const testing::Bytes bytes = testing::ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

class RoundTrip : public testing::DictionaryTest {
  protected:
    // The base class sets up the dictionary first. A fatal failure here keeps the test body from
    // running.
    void SetUp() override {
        testing::DictionaryTest::SetUp();
        ASSERT_TRUE(memory.MakeFolder("/work"));
    }

    testing::TempDir dir;
    MemoryFileSystem memory;
};

TEST_F(RoundTrip, EveryWriterWritesTheSameBytesInMemory) {
    // The byte 0xE9 takes one byte in Windows-1252 and two in UTF-8, so the two encodings really
    // give different files.
    for (const auto& [word, frequency] : std::vector<std::pair<const char*, std::uint16_t>>{
             {"zebra", 7}, {"apple", 3}, {"cherry", 9}, {"caf\xE9", 2}, {"Rock'n'roll", 40}}) {
        ASSERT_TRUE(dict.AddWord(word, frequency));
    }
    ASSERT_TRUE(dict.AddPhrase("how are you", 5));
    ASSERT_TRUE(dict.AddPhrase("see you", 4));
    PdbImage image;
    image.Init(store, db);
    image.SetNameAndDates("Round trip", 0xB5000000, 64);
    // A word's key lacks its first letter, which the bucket number stands for: 25 with "ebra" is
    // "zebra". A phrase has its whole text as the key. The same entries serve the word list and
    // the phrase list.
    const std::vector<NativeDictionary::PrunedEntry> pruned = {
        {1, "pple", 3}, {kPhraseBucket, "gone", 1}, {25, "ebra", 7}};
    const std::vector<CountedWord> counted = {{"tea", 500}, {"sun", 90}, {"caf\xE9", 12}};
    // Indices into `counted`, all three used once, in an order other than the vector's own.
    const std::vector<std::size_t> order = {1, 0, 2};

    // Gives every writer one signature, so the loop can run it on either file system and look at
    // nothing but success.
    struct Writer {
        const char* name;
        std::function<bool(FileSystem&, const std::string&)> write;
    };
    // The inner lambda outlives this call, so it holds `replace` by value; `image` and the fixture
    // live until the test ends.
    const auto pdb = [&](bool replace) {
        return [&image, replace, this](FileSystem& files, const std::string& path) {
            // The dictionary is swapped just for the save. The result is kept until the second
            // swap is done, so even a failed save leaves the dictionary in the order the next
            // writers need.
            dict.SwapByteOrder();
            const std::uint16_t saved = image.Save(path, replace, files);
            dict.SwapByteOrder();
            return saved == PdbOk;
        };
    };
    // Both values of `replace` must succeed here, as neither .pdb exists yet on either side.
    const Writer writers[] = {
        {"dict.pdb", pdb(true)},
        {"new.pdb", pdb(false)},
        {"words.txt",
         [&](FileSystem& f, const std::string& p) {
             return WriteWordList(dict, p, TextEncoding::Windows1252, f);
         }},
        {"words-utf8.txt",
         [&](FileSystem& f, const std::string& p) {
             return WriteWordList(dict, p, TextEncoding::Utf8, f);
         }},
        {"phrases.txt",
         [&](FileSystem& f, const std::string& p) {
             return WritePhraseList(dict, p, TextEncoding::Windows1252, f);
         }},
        {"pruned-words.txt",
         [&](FileSystem& f, const std::string& p) {
             return WritePrunedList(pruned, false, p, TextEncoding::Utf8, f);
         }},
        {"pruned-phrases.txt",
         [&](FileSystem& f, const std::string& p) {
             return WritePrunedList(pruned, true, p, TextEncoding::Windows1252, f);
         }},
        {"counts.txt",
         [&](FileSystem& f, const std::string& p) {
             return WriteCountFile(counted, order, p, TextEncoding::Utf8, f);
         }},
        {"counted.txt",
         [&](FileSystem& f, const std::string& p) {
             return WriteCountedList(counted, order, p, TextEncoding::Windows1252, f);
         }},
    };
    std::vector<std::string> written;
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        const std::string disk = dir.File(writer.name);
        const std::string inMemory = std::string("/work/") + writer.name;
        ASSERT_TRUE(writer.write(*FileSystem::Default(), disk));
        ASSERT_TRUE(writer.write(memory, inMemory));
        written.push_back(inMemory);
        const std::string bytes = OnDisk(disk);
        // Two empty files would compare equal, so emptiness is ruled out first.
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(memory.Get(inMemory), bytes);
    }
    // Paths are compared in byte order, not the table's: '-' comes before '.', so words-utf8.txt
    // goes ahead of words.txt.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(memory.Paths(), written) << "no partial file left";
    // The loop has already made this file, so with `replace` false the save must be refused.
    EXPECT_EQ(image.Save("/work/dict.pdb", false, memory), PdbFileExists);
    // No folder /nowhere was made in memory, so replacing or not makes no difference.
    EXPECT_EQ(image.Save("/nowhere/dict.pdb", true, memory), PdbCannotOpen);
    EXPECT_FALSE(WriteWordList(dict, "/nowhere/words.txt", TextEncoding::Utf8, memory));
    // The refused writes must not have added a path.
    EXPECT_EQ(memory.Paths(), written);
}

// A database file built record by record, and one copied from memory, by
// an engine writing to the disk and by one writing to memory.
TEST(RoundTripStore, ADatabaseFileMadeInMemoryIsTheOneMadeOnTheDisk) {
    testing::TempDir dir;
    MemoryFileSystem memory;
    ASSERT_TRUE(memory.MakeFolder("/work"));
    RecordStore onDisk;
    // The store keeps to the file system it is given, so `memory` is declared before it and
    // destroyed after it.
    RecordStore inMemory(&memory);
    constexpr CreateParams kParams{64, 128, 64};
    // Holds the store by reference: both loop passes work on the stores declared above, which are
    // compared and reopened later.
    struct Side {
        RecordStore& store;
        std::string folder;
    };
    for (const Side& side : {Side{onDisk, dir.path().string()}, Side{inMemory, "/work"}}) {
        SCOPED_TRACE(side.folder);
        RecordStore& store = side.store;
        ASSERT_EQ(store.Initialize(), StoreOk);
        const std::string built = side.folder + "/built.wde";
        ASSERT_EQ(store.CreateDatabase(DeviceFile, 0x11223344, 0x55667788, built.c_str(), &kParams),
                  StoreOk);
        std::uint16_t count = 0, handle = 0;
        ASSERT_EQ(store.OpenDatabase(DeviceFile, built.c_str(), count, handle), StoreOk);
        // Twelve records of 50, 87, 124 and so on up to 457 bytes, each filled from its own
        // number, so a misplaced record changes the bytes.
        for (std::uint16_t k = 0; k < 12; ++k) {
            std::uint16_t record = 0;
            const testing::Bytes bytes =
                testing::Pattern(50u + k * 37u, static_cast<std::uint8_t>(k));
            const auto size = static_cast<std::uint16_t>(bytes.size());
            ASSERT_EQ(store.NewRecord(handle, record, size, 1), StoreOk);
            ASSERT_EQ(store.WriteRecord(handle, record, bytes.data(), 0, size), StoreOk);
        }
        // Deleting and growing make the file more than a plain run of appended records; the first
        // seven were 50 to 272 bytes long, all below 400.
        ASSERT_EQ(store.DeleteRecord(handle, 3), StoreOk);
        ASSERT_EQ(store.ResizeRecord(handle, 5, 400), StoreOk);
        ASSERT_EQ(store.CloseDatabase(handle), StoreOk);

        // DeviceMemory is the engine's own storage, not the file system in memory: "held" appears
        // in no list of paths below.
        ASSERT_EQ(store.CreateDatabase(DeviceMemory, 0, 0, "held", &kParams), StoreOk);
        ASSERT_EQ(store.OpenDatabase(DeviceMemory, "held", count, handle), StoreOk);
        // Five records of 300 to 304 bytes, 1510 in all, enough to pass the size check on the
        // copy.
        for (std::uint16_t k = 0; k < 5; ++k) {
            std::uint16_t record = 0;
            const auto size = static_cast<std::uint16_t>(300u + k);
            const testing::Bytes bytes = testing::Pattern(size, static_cast<std::uint8_t>(k));
            ASSERT_EQ(store.NewRecord(handle, record, size, 1), StoreOk);
            ASSERT_EQ(store.WriteRecord(handle, record, bytes.data(), 0, size), StoreOk);
        }
        ASSERT_EQ(store.CloseDatabase(handle), StoreOk);
        const std::string copied = side.folder + "/copied.wde";
        ASSERT_EQ(
            store.CopyDatabase(DeviceMemory, "held", DeviceFile, 1, 2, copied.c_str(), &kParams),
            StoreOk);
        EXPECT_EQ(
            store.CopyDatabase(DeviceMemory, "held", DeviceFile, 1, 2, copied.c_str(), &kParams),
            StoreErrExists)
            << "a database file is never replaced";
    }
    for (const char* name : {"built.wde", "copied.wde"}) {
        SCOPED_TRACE(name);
        const std::string bytes = OnDisk(dir.File(name));
        EXPECT_GT(bytes.size(), 1000u);
        EXPECT_EQ(memory.Get(std::string("/work/") + name), bytes);
    }
    EXPECT_EQ(memory.Paths(), (std::vector<std::string>{"/work/built.wde", "/work/copied.wde"}));

    // Read back by the engine that wrote it.
    std::uint16_t count = 0, handle = 0;
    ASSERT_EQ(inMemory.OpenDatabase(DeviceFile, "/work/built.wde", count, handle), StoreOk);
    std::uint16_t size = 0;
    // 400 is the size set by ResizeRecord, so the change must have reached the file before it was
    // closed.
    ASSERT_EQ(inMemory.GetRecordSize(handle, 5, size), StoreOk);
    EXPECT_EQ(size, 400u);
    EXPECT_EQ(inMemory.CloseDatabase(handle), StoreOk);
}

}  // namespace
}  // namespace lexicard
