// The engine's heavy paths: a dictionary-sized database copied to a .wde file
// and back, and compaction after shrinking a record low in a full file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/record_store.h"

namespace lexicard {
namespace {

constexpr CreateParams kSystemParams{128, 2048, 4096};

std::string ScratchPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

// 64 records as a dictionary lays them out: a small header and 63 buckets of
// uneven sizes, about `totalKiB` in all.
void FillDictionary(RecordStore& store, std::uint16_t handle, std::size_t totalKiB) {
    // 65535 is the longest record a 16-bit size can express, so this one buffer serves every
    // record.
    std::vector<std::uint8_t> bytes(65535);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31);
    std::size_t perBucket = totalKiB * 1024 / 63;
    for (std::uint16_t n = 1; n <= 64; ++n) {
        // A bucket gets between half and one and a half times the average, spread by n * 7919. For
        // 999 KiB the average is 16237, and n = 2 gives 8118 + 15838 = 23956 bytes. The sizes
        // depend on n alone, so every run stores the same ones.
        std::size_t size = n == 1 ? 24 : perBucket / 2 + (n * 7919u) % (perBucket + 1);
        // Must come before the narrowing below, which would turn 65536 into 0.
        if (size > 65535) size = 65535;
        std::uint16_t record = 0;
        auto size16 = static_cast<std::uint16_t>(size);
        // NewRecord fills in `record`, which the write then needs, so the write is tried only
        // after it succeeds. A failure aborts, since a partly filled database would give
        // misleading times.
        if (store.NewRecord(handle, record, size16, 1) != StoreOk ||
            store.WriteRecord(handle, record, bytes.data(), 0, size16) != StoreOk) {
            std::abort();
        }
    }
}

// tempdb holding a dictionary of about `totalKiB`.
void MakeTempDb(RecordStore& store, std::size_t totalKiB) {
    // The handle is not closed here, so tempdb is still open while the benchmarks copy it by name.
    store.Initialize();
    CreateParams temp{200, 0, 0};
    std::uint16_t handle = 0, count = 0;
    store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &temp);
    store.OpenDatabase(DeviceMemory, "tempdb", count, handle);
    FillDictionary(store, handle, totalKiB);
}

void BM_CopyMemoryToFile(benchmark::State& state) {
    RecordStore store;
    MakeTempDb(store, static_cast<std::size_t>(state.range(0)));
    std::string path = ScratchPath("lexicard-bench-copy.wde");
    for (auto _ : state) {
        // Clears a file left by an earlier run or by the previous pass; its result is ignored
        // because there may be none. The deletion is inside the loop and so part of the measured
        // time.
        store.DeleteDatabase(DeviceFile, path.c_str());
        if (store.CopyDatabase(DeviceMemory, "tempdb", DeviceFile, 0, 0, path.c_str(),
                               &kSystemParams) != StoreOk) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    // Throughput counts the size of the finished file, not of the records put in, so it has to be
    // read before the file is deleted.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
    store.DeleteDatabase(DeviceFile, path.c_str());
}
// The arguments are KiB of dictionary.
BENCHMARK(BM_CopyMemoryToFile)->Arg(100)->Arg(999)->Unit(benchmark::kMillisecond);

void BM_CopyFileToMemory(benchmark::State& state) {
    RecordStore store;
    MakeTempDb(store, static_cast<std::size_t>(state.range(0)));
    std::string path = ScratchPath("lexicard-bench-source.wde");
    store.DeleteDatabase(DeviceFile, path.c_str());
    // The source file is written once, outside the loop; only reading it back is timed, with the
    // deletion that frees the name "back" for the next pass.
    store.CopyDatabase(DeviceMemory, "tempdb", DeviceFile, 0, 0, path.c_str(), &kSystemParams);
    for (auto _ : state) {
        if (store.CopyDatabase(DeviceFile, path.c_str(), DeviceMemory, 0, 0, "back",
                               &kSystemParams) != StoreOk) {
            state.SkipWithError("copy failed");
            break;
        }
        store.DeleteDatabase(DeviceMemory, "back");
    }
    store.DeleteDatabase(DeviceFile, path.c_str());
}
BENCHMARK(BM_CopyFileToMemory)->Arg(100)->Arg(999)->Unit(benchmark::kMillisecond);

// Growing record 2 by many units, then shrinking it back: the shrink leaves
// holes low in the file that compaction fills from the top.
void BM_ShrinkAndCompact(benchmark::State& state) {
    // The file is filled once and every pass works on what the last one left. After the first pass
    // record 2 has 100 bytes, so each later one grows it from 100 to `big` and shrinks it again.
    RecordStore store;
    store.Initialize();
    std::string path = ScratchPath("lexicard-bench-compact.wde");
    CreateParams params{128, 16384, 128};
    std::uint16_t handle = 0, count = 0;
    store.CreateDatabase(DeviceFile, 0, 0, path.c_str(), &params);
    store.OpenDatabase(DeviceFile, path.c_str(), count, handle);
    FillDictionary(store, handle, 999);
    // The benchmark's arguments must fit 16 bits; 65535 below is the largest possible.
    const auto big = static_cast<std::uint16_t>(state.range(0));
    for (auto _ : state) {
        if (store.ResizeRecord(handle, 2, big) != StoreOk ||
            store.ResizeRecord(handle, 2, 100) != StoreOk) {
            // SkipWithError does not leave the function; the break does, and the file is still
            // closed and deleted afterwards.
            state.SkipWithError("resize failed");
            break;
        }
    }
    store.CloseDatabase(handle);
    store.DeleteDatabase(DeviceFile, path.c_str());
}
BENCHMARK(BM_ShrinkAndCompact)->Arg(8192)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lexicard

BENCHMARK_MAIN();
