// Writes the fuzz targets' seed corpora, every file made by our own jobs:
//   make_seeds SAMPLES_FOLDER OUT_FOLDER
// gives OUT_FOLDER/<target>/<seed> for each target.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "engine/record_store.h"
#include "run_job.h"
#include "text/archive_writer.h"
#include "text/text_encoding.h"

namespace lexicard {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
using namespace std::string_literals;

// Binary mode keeps carriage returns and control bytes as they are. A file that cannot be opened
// gives an empty vector, not an error.
Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Makes the target's folder on first use. An older seed of the same name is replaced, so a second
// run over the same OUT_FOLDER does not append to it.
void WriteAll(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Runs one job; false, with the messages told, on any error box.
bool RunJob(int job, const std::function<void(testing::ScriptedServices&)>& configure) {
    // The job runs on a store of its own, so one job passes its result to the next through files
    // in the work folder, not through memory.
    auto shown = fuzz::RunJob(job, configure);
    for (const auto& box : shown) {
        if (box.icon == MessageIcon::Error)
            std::fprintf(stderr, "make_seeds: %s\n", box.text.c_str());
    }
    // A job that shows no box at all counts as failed too, though nothing is printed for it.
    return fuzz::Succeeded(shown);
}

int Run(const fs::path& samples, const fs::path& out) {
    // Holds the intermediate files. It sits beside the target folders, so it has to be gone before
    // OUT_FOLDER is used as a set of corpora.
    fs::path work = out / "work";
    fs::create_directories(work);
    auto at = [&](const char* name) { return (work / name).string(); };

    {
        // The empty dictionary has to exist first: both the list job and the make step below name
        // it as their reference file.
        RecordStore store;
        store.Initialize();
        testing::ScriptedServices quiet;
        NewDictionaryFields fresh;
        fresh.m_outPdbFile = at("empty.pdb");
        fresh.m_dbName = "Seed";
        OperationsDriver(quiet, store).NewDictionary(fresh);
    }
    // The scan's words.txt feeds the list job, a counts seed and the evaluate seed. The limits are
    // strings because the fields hold what would be typed into the dialog.
    bool ok = RunJob(JobScanText, [&](auto& s) {
        s.scanText = [&](ScanTextFields& f) {
            f.m_textFile = (samples / "sample.txt").string();
            f.m_wordListFile = at("words.txt");
            f.m_minLength = "2";
            f.m_maxLength = "30";
        };
    });
    // The && stops the chain at the first failure, since this job reads the scan's word list and
    // the one after it reads this job's sample.pdb.
    ok = ok && RunJob(JobListsToPdb, [&](auto& s) {
             s.listsToPdb = [&](ListsToPdbFields& f) {
                 f.m_wordListFile = at("words.txt");
                 f.m_phraseListFile = (samples / "phrases.txt").string();
                 f.m_refPdbFile = at("empty.pdb");
                 f.m_outPdbFile = at("sample.pdb");
                 f.m_sizeLimit = "10";
             };
         });
    // Exporting the dictionary just built gives list seeds in the form our own writer produces.
    ok = ok && RunJob(JobPdbToLists, [&](auto& s) {
             s.pdbToLists = [&](PdbToListsFields& f) {
                 f.m_pdbFile = at("sample.pdb");
                 f.m_wordListFile = at("exported-words.txt");
                 f.m_phraseListFile = at("exported-phrases.txt");
             };
         });
    if (!ok) return 1;

    WriteAll(out / "pdb" / "empty.pdb", ReadAll(at("empty.pdb")));
    WriteAll(out / "pdb" / "sample.pdb", ReadAll(at("sample.pdb")));

    WriteAll(out / "lists" / "words.txt", ReadAll(at("exported-words.txt")));
    WriteAll(out / "lists" / "phrases.txt", ReadAll(at("exported-phrases.txt")));
    // Lines that take different paths in the list reader: "nonumber" and the indented 7 get
    // frequency 1 because no digit comes first, 32767 is the highest value kept, and 70000 wraps
    // at 16 bits to 4464. The rest varies line ends, quotes and accented letters.
    WriteAll(out / "lists" / "hand.txt",
             Text("12    apple\r\n0 zero\n32767 top\r\nnonumber\n  7\t'quoted'  \n"
                  "70000 over\r\r\n\xC9t\xE9 caf\xE9\n"));

    // Count files as `make` reads them: the scan's word list and the counts
    // `make` writes, in Windows-1252 and (a made count file) in UTF-8. The
    // last byte picks the encoding, the one before it a table small enough
    // to fill.
    {
        RecordStore store;
        store.Initialize();
        testing::ScriptedServices services;
        // MakeDictionary is called directly here, not through a job number, so the boxes are read
        // from services.shown afterwards.
        services.make = [&](MakeFields& f) {
            f.m_textFiles = {(samples / "sample.txt").string()};
            f.m_refPdbFile = at("empty.pdb");
            f.m_outPdbFile = at("made.pdb");
            f.m_countsFile = at("made-counts.txt");
            f.m_sizeLimit = "10";
            f.m_encoding = TextEncoding::Utf8;
        };
        OperationsDriver(services, store).MakeDictionary();
        if (!fuzz::Succeeded(services.shown)) {
            std::fprintf(stderr, "make_seeds: make failed\n");
            return 1;
        }
    }
    // Takes the bytes by value, so the caller's vector stays as it was and a temporary can be
    // passed straight in.
    auto withTail = [](Bytes bytes, std::initializer_list<std::uint8_t> tail) {
        bytes.insert(bytes.end(), tail);
        return bytes;
    };
    WriteAll(out / "counts" / "words.txt", withTail(ReadAll(at("words.txt")), {0, 0}));
    WriteAll(out / "counts" / "made-utf8.txt", withTail(ReadAll(at("made-counts.txt")), {0, 1}));
    // Covers a byte order mark, a count of zero, the largest signed 64-bit count, a line with
    // three words and no number, a word before its number, and an empty line. The accented letter
    // is two bytes, matching the UTF-8 choice in the tail.
    WriteAll(out / "counts" / "hand.txt",
             withTail(Text("\xEF\xBB\xBF"
                           "12 apple\r\n0 zero\n9223372036854775807\tbig\n"
                           "  7\t'quoted'  \nthree words here\ncaf\xC3\xA9 4\n\n"),
                      {1, 1}));

    // A word list, the end of it marked as FuzzedDataProvider reads a string
    // ("\\" then another byte), the text, and the number of offers last.
    Bytes evaluate = ReadAll(at("words.txt"));
    // The min makes this a cut and nothing else: a plain resize to 1500 would fill a shorter list
    // up with zeros.
    evaluate.resize(std::min<std::size_t>(evaluate.size(), 1500));
    // Without this pair the sample text would be read as more of the word list.
    evaluate.insert(evaluate.end(), {'\\', 'x'});
    Bytes sample = ReadAll(samples / "sample.txt");
    sample.resize(std::min<std::size_t>(sample.size(), 2000));
    evaluate.insert(evaluate.end(), sample.begin(), sample.end());
    evaluate.push_back(4);
    WriteAll(out / "evaluate" / "sample.txt", evaluate);

    // Counts for `make` to choose from under a small limit, the limit's two
    // bytes last.
    Bytes counts = ReadAll(at("made-counts.txt"));
    // The cut is by bytes, so the last line may end in the middle of a word or number.
    counts.resize(std::min<std::size_t>(counts.size(), 600));
    WriteAll(out / "make" / "made.txt", withTail(counts, {0x01, 0x2C}));
    // Words that share their first letters, such as the, then, there and they, with counts from 90
    // down to 1, so they compete for the same prefixes.
    WriteAll(out / "make" / "hand.txt",
             withTail(Text("the 90\nthen 40\nthere 30\nthey 25\nto 20\ntoo 2\nzoo 9\n"
                           "zebra 8\nzeal 1\n"),
                      {0x00, 0x80}));

    WriteAll(out / "scan" / "sample.txt", ReadAll(samples / "sample.txt"));
    // The s suffix makes a std::string of the full literal. As a plain C string it would end at
    // the zero byte after O'Neil, and the long run of letters and the high bytes would be lost.
    WriteAll(
        out / "scan" / "mixed.txt",
        Text("It's the\r\nend-of-line\x1A caf\xE9 na\xEFve 'quoted' don't\tO'Neil\0x "
             "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa \xFF\x80\x9F\n"s));

    // Corpora in every packing, small: two short texts in archives, one text
    // compressed on its own, and one as it is.
    {
        using testing::Container;
        using testing::Filter;
        const Bytes sampleText = ReadAll(samples / "sample.txt");
        // At most the first 160 bytes. The min keeps the end iterator inside a shorter sample.
        const std::string first(
            sampleText.begin(),
            sampleText.begin() +
                static_cast<std::ptrdiff_t>(std::min<std::size_t>(sampleText.size(), 160)));
        // Beside the two texts there is a bare folder entry and a name that begins with a dot, so
        // a reader meets members that are not ordinary texts.
        const std::vector<testing::Member> members{{"texts/one.txt", first},
                                                   {"texts", "", testing::Member::kFolder},
                                                   {".hidden", "x"},
                                                   {"two.txt", "the end\r\n"}};
        const fs::path dir = out / "archive";
        fs::create_directories(dir);
        // A failure here is told on stderr and the remaining archives are still written.
        auto write = [&](const char* name, Container container, Filter filter,
                         const std::string& options = {}) {
            if (!testing::WriteArchive((dir / name).string(), container, filter, members, options))
                std::fprintf(stderr, "make_seeds: cannot write %s\n", name);
        };
        write("texts.tar", Container::kTar, Filter::kNone);
        write("texts.tar.gz", Container::kTar, Filter::kGzip);
        write("texts.zip", Container::kZip, Filter::kNone);
        // Stored without compression, the members' bytes stand readable in the file, so a small
        // change to the seed changes the text itself.
        write("stored.zip", Container::kZip, Filter::kNone, "zip:compression=store");
        // The raw container adds no archive structure: the file is just the one text passed
        // through the filter.
        for (auto [filter, name] :
             {std::pair{Filter::kGzip, "one.gz"}, std::pair{Filter::kBzip2, "one.bz2"},
              std::pair{Filter::kXz, "one.xz"}, std::pair{Filter::kZstd, "one.zst"}}) {
            if (!testing::WriteArchive((dir / name).string(), Container::kRaw, filter,
                                       {{"one", first}}))
                std::fprintf(stderr, "make_seeds: cannot write %s\n", name);
        }
        WriteAll(dir / "plain.txt", Text(first));
    }

    // Bucket records in the .pdb's byte order, each followed by a few
    // operations and then, read from the end, its bucket and its size.
    Bytes pdb = ReadAll(at("sample.pdb"));
    // Two bytes, high byte first: 0x00 0x29 gives 41 records.
    std::size_t count = static_cast<std::size_t>(pdb[76] << 8 | pdb[77]);
    // The record table starts at byte 78 with 8 bytes per entry, the first four being the offset,
    // high byte first. Entry 5 is at 78 + 40 = 118, and the bytes 00 00 02 50 there mean offset
    // 592.
    auto offsetOf = [&](std::size_t i) {
        const std::uint8_t* e = pdb.data() + 78 + 8 * i;
        return static_cast<std::size_t>(e[0]) << 24 | static_cast<std::size_t>(e[1]) << 16 |
               static_cast<std::size_t>(e[2]) << 8 | e[3];
    };
    for (std::size_t index : {0u, 4u, 19u, 26u, 40u}) {
        std::size_t record = index + 1;  // record 0 of the file is the header
        // Passes over a bucket whose record the file does not have, before its offset is looked
        // up.
        if (record >= count) continue;
        std::size_t begin = offsetOf(record);
        // The table gives no lengths, so a record runs to the start of the next one, and the last
        // record to the end of the file.
        std::size_t end = record + 1 < count ? offsetOf(record + 1) : pdb.size();
        Bytes seed(pdb.begin() + static_cast<std::ptrdiff_t>(begin),
                   pdb.begin() + static_cast<std::ptrdiff_t>(end));
        // Taken before the operations are appended, because the trailer must give the size of the
        // record alone.
        std::size_t size = seed.size();
        // Five bytes per operation, the number first and then the same four argument bytes, so the
        // ten add 50 bytes.
        for (int op : {3, 1, 2, 9, 6, 12, 0, 11, 13, 5}) {
            seed.insert(seed.end(), {static_cast<std::uint8_t>(op), 0x41, 0x10, 0x05, 0x03});
        }
        // Low byte first, so a reader going backwards gets the bucket, then the high byte, then
        // the low byte. A size of 300 is written as 2C 01.
        seed.push_back(static_cast<std::uint8_t>(size));
        seed.push_back(static_cast<std::uint8_t>(size >> 8));
        seed.push_back(static_cast<std::uint8_t>(index));
        WriteAll(out / "bucket" / ("bucket-" + std::to_string(index)), seed);
    }

    // Small .wde files: the sample dictionary and a few records, with small
    // units so the seeds stay small.
    for (const auto& [name, params] : {std::pair{"dictionary.wde", CreateParams{70, 90, 32}},
                                       std::pair{"tiny.wde", CreateParams{4, 8, 16}}}) {
        // A fresh store for each file, so the name tempdb is free again in the second round.
        RecordStore store;
        store.Initialize();
        CreateParams tempParams{200, 0, 0};
        std::uint16_t n = 0;
        std::uint16_t db = 0;
        // These parameters serve the copy in memory alone. The small units of the seed come from
        // params, handed to CopyDatabase below.
        store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &tempParams);
        store.OpenDatabase(DeviceMemory, "tempdb", n, db);
        // The capacity also chooses the content: above 64 a dictionary with two words and a
        // phrase, otherwise a few plain records.
        if (params.recordCapacity > 64) {
            Dictionary dict(store);
            dict.AttachTo(db);
            dict.AddWord("seed", 9);
            dict.AddWord("seeds", 3);
            dict.AddPhrase("how are you", 4);
        } else {
            for (std::uint16_t size : {std::uint16_t{20}, std::uint16_t{3}, std::uint16_t{40}}) {
                std::uint16_t made = 0;
                store.NewRecord(db, made, size, 1);
                // The fill byte follows from the record number, so record 2 holds bytes of 34 and
                // the contents of different records can be told apart.
                Bytes bytes(size, static_cast<std::uint8_t>(made * 17));
                store.WriteRecord(db, made, bytes.data(), 0, size);
            }
            // Deleted before the copy, so the file is made from a database that has already lost a
            // record.
            store.DeleteRecord(db, 2);
        }
        store.CloseDatabase(db);
        std::string wde = at(name);
        // Clears what a run that stopped early may have left. It does no harm when there is no
        // such file.
        fs::remove(wde);
        if (store.CopyDatabase(DeviceMemory, "tempdb", DeviceFile, 0, 0, wde.c_str(), &params) !=
            StoreOk) {
            std::fprintf(stderr, "make_seeds: cannot write %s\n", name);
            return 1;
        }
        Bytes seed = ReadAll(wde);
        // Operations: each five values read from the end, their count last.
        for (int op : {0, 3, 5, 7, 1, 2, 4}) {
            seed.insert(seed.end(),
                        {0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x02, static_cast<std::uint8_t>(op)});
        }
        // Must equal the number of operations listed above: add one there and this has to become
        // 8.
        seed.push_back(7);
        WriteAll(out / "wde" / name, seed);
    }
    fs::remove_all(work);
    return 0;
}

}  // namespace
}  // namespace lexicard

int main(int argc, char** argv) {
    // Wrong usage exits with 2, while a failed step inside Run gives 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds SAMPLES_FOLDER OUT_FOLDER\n");
        return 2;
    }
    return lexicard::Run(argv[1], argv[2]);
}
