#include "text/text_words.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "text/letter_classes.h"
#include "text/text_file.h"
#include "text/word_cutter.h"
#include "text/word_mask.h"

namespace lexicard {
namespace {

constexpr std::size_t kBlockSize = 1 << 18;

}  // namespace

// Raw bytes are cut as they come: the text-mode reading of CR LF as LF only
// ever merges two separators, which changes no word.
TextReadResult ReadTextWords(TextSource& text, const std::function<void(const TextWord&)>& word,
                             const std::function<bool()>& cancelled) {
    TextCutter<const std::function<void(const TextWord&)>> cutter(word);
    cutter.SetFirst(true);
    std::vector<std::uint8_t> block(kBlockSize + kMaskBytes);
    for (;;) {
        if (cancelled && cancelled()) {
            text.Cancel();
            return TextReadResult::kCancelled;
        }
        const std::size_t got = text.Read(block.data(), kBlockSize);
        if (got == 0) break;
        // Each text in its own encoding, which a block never mixes.
        cutter.Feed(block.data(), got, text.encoding() == TextEncoding::Utf8);
    }
    if (text.result() != TextReadResult::kRead) return text.result();
    cutter.End();
    return TextReadResult::kRead;
}

TextReadResult ReadTextWords(const std::string& path, const TextOptions& options,
                             const std::function<void(const TextWord&)>& word,
                             const std::function<bool()>& cancelled) {
    TextSource text({path}, options);
    return ReadTextWords(text, word, cancelled);
}

}  // namespace lexicard
