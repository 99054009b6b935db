// Helpers shared by the engine tests: a scratch folder, whole-file reads, an
// engine-independent view of a database file, and record snapshots.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/record_store.h"

namespace lexicard::testing {

using Bytes = std::vector<std::uint8_t>;

// Gives the engine tests a scratch folder, whole-file reads and writes, and two independent ways
// to look at a database. WdeView decodes the file's bytes itself, while TakeSnapshot asks the
// engine for each record, so a test can check the stored layout and the engine's answers
// separately. Pattern supplies record contents in which misplaced bytes show up.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lexicard-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer, and
        // it creates a folder with a name not yet in use.
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // The overload with an error code is used so that a failed removal does not throw out of
        // the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

    // Names of the folder's entries, sorted.
    std::vector<std::string> Entries() const { return EntriesOf(path_); }
    static std::vector<std::string> EntriesOf(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // directory_iterator promises no order, so the names are sorted to compare equal from run
        // to run.
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::filesystem::path path_;
};

// A file that cannot be opened comes back as an empty vector, not as a failure.
inline Bytes ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteWholeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The top byte is widened before its shift, since as an int a value of 0x80 or more would reach
// the sign bit. Bytes 26 14 00 00 (hex) give 0x1426, or 5158.
inline std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline std::uint16_t Le16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Reads a database file's bytes without the engine: what another conforming
// reader would see.
struct WdeView {
    // The bytes are read once, here; after a further change to the file a test needs a new view.
    explicit WdeView(const std::string& path) : bytes(ReadWholeFile(path)) {}

    std::uint16_t recordCapacity() const { return Le16(bytes, 16); }
    std::uint16_t unitCapacity() const { return Le16(bytes, 18); }
    std::uint16_t recordCount() const { return Le16(bytes, 20); }
    std::uint16_t unitsUsed() const { return Le16(bytes, 22); }
    std::uint32_t indexOffset() const { return Le32(bytes, 24); }
    std::uint32_t unitTableOffset() const { return Le32(bytes, 28); }
    std::uint32_t dataOffset() const { return Le32(bytes, 32); }
    std::uint16_t unitSize() const { return Le16(bytes, 36); }

    // Field 0 size, 1 firstUnit, 2 lastUnit, 3 attributes of record n.
    std::uint16_t Entry(std::uint16_t n, int field) const {
        // Entries are 8 bytes, four 16-bit fields, and records count from 1: field 1 of record 3
        // lies 2 * 8 + 2 = 18 bytes into the index.
        return Le16(bytes, indexOffset() + (n - 1u) * 8u + static_cast<unsigned>(field) * 2u);
    }
    // Takes a position from 0, whereas the firstUnit and lastUnit fields count from 1.
    std::uint16_t Owner(std::uint32_t unit) const {
        return Le16(bytes, unitTableOffset() + unit * 2u);
    }
    // Record n's bytes gathered from its units as the format lays them out.
    Bytes RecordBytes(std::uint16_t n) const {
        Bytes out;
        std::uint16_t size = Entry(n, 0), first = Entry(n, 1), last = Entry(n, 2);
        if (first == 0) return out;
        // Units of other records may lie between the first and the last, so each owner is checked.
        // The last piece is cut to the size: 40 bytes in 16-byte units are taken as 16, 16 and 8.
        for (std::uint32_t p = first - 1u; p < last && out.size() < size; ++p) {
            if (Owner(p) != n) continue;
            std::size_t take = std::min<std::size_t>(unitSize(), size - out.size());
            std::size_t at = dataOffset() + p * std::size_t{unitSize()};
            out.insert(out.end(), bytes.begin() + static_cast<long>(at),
                       bytes.begin() + static_cast<long>(at + take));
        }
        return out;
    }

    Bytes bytes;
};

struct RecordImage {
    std::uint16_t size = 0;
    std::uint16_t attributes = 0;
    Bytes data;
    bool operator==(const RecordImage&) const = default;
};
using Snapshot = std::map<std::uint16_t, RecordImage>;

// Every record of an open database as the engine reads it.
inline Snapshot TakeSnapshot(RecordStore& store, std::uint16_t handle, std::uint16_t capacity) {
    Snapshot shot;
    // The counter is wider than the capacity so that a capacity of 65535 cannot make it wrap and
    // loop forever.
    for (std::uint32_t n = 1; n <= capacity; ++n) {
        auto number = static_cast<std::uint16_t>(n);
        RecordImage image;
        if (store.GetRecordSize(handle, number, image.size) != StoreOk) continue;
        EXPECT_EQ(store.GetRecordAttributes(handle, number, image.attributes), StoreOk);
        // Filled with a marker first, so that bytes the read leaves untouched do not pass for
        // zeros.
        image.data.assign(image.size, 0xEE);
        EXPECT_EQ(store.ReadRecord(handle, number, image.data.data(), 0, image.size), StoreOk);
        shot[number] = image;
    }
    return shot;
}

// The i / 251 term keeps the bytes from repeating every 256: at i = 4096, i * 7 adds nothing
// modulo 256 but i / 251 adds 16, so swapped 4096-byte units are noticed.
inline Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
    return out;
}

}  // namespace lexicard::testing
