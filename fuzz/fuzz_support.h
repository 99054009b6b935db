// Shared by the fuzz targets: a scratch folder of the process's own, input
// bytes put into files there (the readers under test read files), and a
// working database with a dictionary attached, fresh for each input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "engine/record_store.h"

namespace lexicard::fuzz {

using Bytes = std::vector<std::uint8_t>;

// Breaks the run so that libFuzzer saves the input: a broken promise, not a
// crash of the code under test.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

class Scratch {
  public:
    static Scratch& Get() {
        static Scratch scratch;
        return scratch;
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    Scratch() {
        // Memory-backed where there is one: a run writes millions of files.
        std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        if (const char* dir = std::getenv("LEXICARD_FUZZ_SCRATCH")) base = dir;
        std::string pattern = base + "/lexicard-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) Broken("no scratch folder");
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string path_;
};

inline std::string PutFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::string path = Scratch::Get().File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Broken("cannot write the input file");
    return path;
}

inline Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The engine with the memory database "tempdb" of the jobs, opened, and a
// dictionary attached to it.
class Workbench {
  public:
    Workbench() {
        store.Initialize();
        std::uint16_t count = 0;
        if (store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &kWorkingDatabaseParams) !=
                StoreOk ||
            store.OpenDatabase(DeviceMemory, "tempdb", count, db) != StoreOk) {
            Broken("no working database");
        }
        if (!dict.AttachTo(db)) Broken("cannot attach");
    }
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    // Every record of the working database, in order.
    std::vector<Bytes> Records() {
        std::vector<Bytes> records;
        for (std::uint16_t n = 1; n <= 64; ++n) {
            std::uint16_t size = 0;
            Bytes bytes;
            if (store.GetRecordSize(db, n, size) == StoreOk) {
                bytes.resize(size);
                if (size > 0) store.ReadRecord(db, n, bytes.data(), 0, size);
            }
            records.push_back(std::move(bytes));
        }
        return records;
    }

    RecordStore store;
    std::uint16_t db = 0;
    Dictionary dict{store};
};

}  // namespace lexicard::fuzz
