// Every word of a text as a person typing it meets it: each maximal run of
// word characters (`IsWordChar`), whatever its length, the scan's lengths
// not applied. UTF-8 is decoded as the scan decodes it; a run holding a
// character Windows-1252 lacks, or bytes that are not UTF-8, is one foreign
// word.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "text/text_encoding.h"
#include "text/text_source.h"

namespace lexicard {

struct TextWord {
    // Windows-1252; at most the first kHeld bytes of a longer word, and
    // nothing to rely on in a foreign word.
    const std::uint8_t* bytes = nullptr;
    std::uint64_t length = 0;  // in characters
    bool foreign = false;

    static constexpr std::size_t kHeld = 100;
};

// Calls `word` for each word, in the order of the texts; `cancelled`, when
// set, is asked between blocks. On a fault, `text.fault()` tells which file
// and why.
TextReadResult ReadTextWords(TextSource& text, const std::function<void(const TextWord&)>& word,
                             const std::function<bool()>& cancelled = {});
// The same for one text named on its own.
TextReadResult ReadTextWords(const std::string& path, const TextOptions& options,
                             const std::function<void(const TextWord&)>& word,
                             const std::function<bool()>& cancelled = {});

}  // namespace lexicard
