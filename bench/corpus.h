// Deterministic inputs for the benchmarks: a text corpus with a skewed word
// distribution, and word and phrase lists. Nothing large is kept in the
// repository; the same seed always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>

namespace lexicard::bench {

// Writes about `bytes` bytes of Windows-1252 text. False on a write error.
bool WriteCorpus(const std::string& path, std::uint64_t bytes, std::uint64_t seed);

// Writes a word list of `words` lines and a phrase list of `phrases` lines.
bool WriteLists(const std::string& wordPath, const std::string& phrasePath, std::uint32_t words,
                std::uint32_t phrases, std::uint64_t seed);

}  // namespace lexicard::bench
