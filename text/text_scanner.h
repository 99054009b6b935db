// Cutting a text file into words and counting them into a dictionary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dictionary/dictionary.h"
#include "text/text_encoding.h"
#include "text/text_source.h"

namespace lexicard {

// Files every word of `minLength` to `maxLength` bytes (2 <= min <= max <=
// 50) into the dictionary, a first sighting with the bucket's default
// frequency and every later one as a raise. Returns the occurrences taken,
// 0 when the text cannot be opened; `text.result()` tells a fault that
// stopped the read part way. In UTF-8, a word holding a character
// Windows-1252 lacks is skipped whole, and counted in `skipped` when it
// would have been taken.
// `threads`: 1 does it all on the calling thread; 0 (as many as the cores
// allow) or more lets a worker read and cut the text a few blocks ahead of
// the counting, where the platform has threads. The outcome is the same
// either way, and the options' calls (progress, warnings) are made on the
// calling thread.
std::uint32_t ScanText(Dictionary& dictionary, TextSource& text, std::uint16_t minLength,
                       std::uint16_t maxLength, std::uint32_t* skipped = nullptr,
                       unsigned threads = 0);
// The same for one text named on its own.
std::uint32_t ScanText(Dictionary& dictionary, const std::string& path, std::uint16_t minLength,
                       std::uint16_t maxLength, const TextOptions& options = {},
                       std::uint32_t* skipped = nullptr, unsigned threads = 0);

// The bytes of text cut at a time.
inline constexpr std::size_t kScanBlockBytes = std::size_t{1} << 16;
// ScanText cutting `blockBytes` (more than 4096) at a time, so that a test
// meets many block edges with a small text.
std::uint32_t ScanTextInBlocks(Dictionary& dictionary, TextSource& text, std::uint16_t minLength,
                               std::uint16_t maxLength, std::uint32_t* skipped, unsigned threads,
                               std::size_t blockBytes);

}  // namespace lexicard
