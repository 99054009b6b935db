// Which of 64 bytes are word bytes (`IsWordChar`), as the bits of a mask,
// so that a text is cut into words a block at a time.
#pragma once

#include <cstdint>

#include "text/letter_classes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lexicard {

inline constexpr std::size_t kMaskBytes = 64;

// Bit i is set when bytes[i] is a word byte; reads exactly 64 bytes.
inline std::uint64_t WordByteMaskScalar(const std::uint8_t* bytes) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < kMaskBytes; ++i) {
        mask |= std::uint64_t{IsWordChar(bytes[i])} << i;
    }
    return mask;
}

#if defined(__SSE2__)
inline std::uint64_t WordByteMask16(__m128i b) {
    // ASCII letters: b | 0x20 is 'a'..'z' for them alone.
    const __m128i folded = _mm_sub_epi8(_mm_or_si128(b, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    __m128i word = _mm_cmpeq_epi8(_mm_min_epu8(folded, _mm_set1_epi8(25)), folded);
    word = _mm_or_si128(word, _mm_cmpeq_epi8(b, _mm_set1_epi8('\'')));
    // 192 to 255.
    const __m128i high = _mm_set1_epi8(static_cast<char>(192));
    word = _mm_or_si128(word, _mm_cmpeq_epi8(_mm_max_epu8(b, high), b));
    // 138, 140, 142 and 154, 156, 158 differ in bit 4 alone; then 159.
    const __m128i low = _mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0xEF)));
    word = _mm_or_si128(word, _mm_cmpeq_epi8(low, _mm_set1_epi8(static_cast<char>(138))));
    word = _mm_or_si128(word, _mm_cmpeq_epi8(low, _mm_set1_epi8(static_cast<char>(140))));
    word = _mm_or_si128(word, _mm_cmpeq_epi8(low, _mm_set1_epi8(static_cast<char>(142))));
    word = _mm_or_si128(word, _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(159))));
    return static_cast<std::uint16_t>(_mm_movemask_epi8(word));
}
#endif

inline std::uint64_t WordByteMask(const std::uint8_t* bytes) {
#if defined(__SSE2__)
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
        mask |= WordByteMask16(b) << (16 * i);
    }
    return mask;
#else
    return WordByteMaskScalar(bytes);
#endif
}

// Cuts `n` bytes into runs of word bytes, 64 at a time, calling
// ended(start, end) for each run a separator ends. A run open before the
// bytes (`inRun`) goes on from 0. Returns whether a run is open at their end,
// from `runStart`. Reads on to the next multiple of 64 past `n`, which must
// be readable, and ignores those bytes.
template <typename Ended>
inline bool CutWordRuns(const std::uint8_t* bytes, std::size_t n, bool inRun, std::size_t& runStart,
                        Ended&& ended) {
    for (std::size_t base = 0; base < n; base += kMaskBytes) {
        const std::size_t left = n - base;
        const std::uint64_t valid = left >= kMaskBytes ? ~0ull : (1ull << left) - 1;
        const std::uint64_t words = WordByteMask(bytes + base) & valid;
        const std::uint64_t separators = ~words & valid;
        unsigned from = 0;  // the bits below are done
        for (;;) {
            if (!inRun) {
                const std::uint64_t w = words & (~0ull << from);
                if (w == 0) break;
                from = static_cast<unsigned>(__builtin_ctzll(w));
                runStart = base + from;
                inRun = true;
            }
            const std::uint64_t s = separators & (~0ull << from);
            if (s == 0) break;
            from = static_cast<unsigned>(__builtin_ctzll(s));
            ended(runStart, base + from);
            inRun = false;
        }
    }
    return inRun;
}

}  // namespace lexicard
