// The hash of a word under its folded first letter, for the tables that look
// words up by the million: 8 bytes at a time, a short rest read in
// overlapping pieces, never past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lexicard {

template <typename T>
T LoadBytes(const std::uint8_t* bytes) {
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

// `first` the folded first letter, `rest` the n bytes after it.
[[gnu::always_inline]] inline std::uint64_t HashWord(std::uint8_t first, const std::uint8_t* rest,
                                                     std::size_t n) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = (std::uint64_t{first} << 8 | n) * kMultiplier;
    std::uint64_t tail = 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            h = (h ^ LoadBytes<std::uint64_t>(rest + i)) * kMultiplier;
            h ^= h >> 29;
        }
        tail = LoadBytes<std::uint64_t>(rest + n - 8);
    } else if (n >= 4) {
        tail = std::uint64_t{LoadBytes<std::uint32_t>(rest)} << 32 |
               LoadBytes<std::uint32_t>(rest + n - 4);
    } else if (n > 0) {
        tail = std::uint64_t{rest[0]} << 16 | std::uint64_t{rest[n / 2]} << 8 | rest[n - 1];
    }
    h = (h ^ tail) * kMultiplier;
    return h ^ (h >> 32);
}

// Whether n bytes are the same, for the short words most are.
[[gnu::always_inline]] inline bool SameBytes(const std::uint8_t* a, const std::uint8_t* b,
                                             std::size_t n) {
    if (n <= 8 && n >= 4) {
        return LoadBytes<std::uint32_t>(a) == LoadBytes<std::uint32_t>(b) &&
               LoadBytes<std::uint32_t>(a + n - 4) == LoadBytes<std::uint32_t>(b + n - 4);
    }
    if (n > 8 && n <= 16) {
        return LoadBytes<std::uint64_t>(a) == LoadBytes<std::uint64_t>(b) &&
               LoadBytes<std::uint64_t>(a + n - 8) == LoadBytes<std::uint64_t>(b + n - 8);
    }
    return std::memcmp(a, b, n) == 0;
}

}  // namespace lexicard
