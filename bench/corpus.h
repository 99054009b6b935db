// Deterministic inputs for the benchmarks: a text corpus with a skewed word
// distribution, and word and phrase lists. Nothing large is kept in the
// repository; the same seed always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lexicard::bench {

// Writes about `bytes` bytes of Windows-1252 text. False on a write error.
bool WriteCorpus(const std::string& path, std::uint64_t bytes, std::uint64_t seed);

// Writes about `bytes` bytes of Windows-1252 text drawn from the words of
// real word lists (UTF-8, a word a line; words Windows-1252 lacks are left
// out), with Zipf frequencies over the whole vocabulary shuffled, so that a
// text of 100 MiB holds most of it. False when a list cannot be read or on a
// write error; `distinct` is the vocabulary's size.
bool WriteVocabularyCorpus(const std::string& path, std::uint64_t bytes, std::uint64_t seed,
                           const std::vector<std::string>& wordLists, std::size_t& distinct);

// Writes a word list of `words` lines and a phrase list of `phrases` lines.
bool WriteLists(const std::string& wordPath, const std::string& phrasePath, std::uint32_t words,
                std::uint32_t phrases, std::uint64_t seed);

}  // namespace lexicard::bench
