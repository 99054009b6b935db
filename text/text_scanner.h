// Cutting a text file into words and counting them into a dictionary.
#pragma once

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
std::uint32_t ScanText(Dictionary& dictionary, TextSource& text, std::uint16_t minLength,
                       std::uint16_t maxLength, std::uint32_t* skipped = nullptr);
// The same for one text named on its own.
std::uint32_t ScanText(Dictionary& dictionary, const std::string& path, std::uint16_t minLength,
                       std::uint16_t maxLength, const TextOptions& options = {},
                       std::uint32_t* skipped = nullptr);

}  // namespace lexicard
