#include "lists/text_scanner.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "dictionary/word_counter.h"
#include "lists/letter_classes.h"
#include "lists/text_file.h"

namespace lexicard {
namespace {

// Runs longer than this are cut into pieces, a byte dropped after each.
constexpr std::size_t kWordPiece = 100;
constexpr std::size_t kBlockSize = 1 << 18;

constexpr std::array<bool, 256> kWordChars = [] {
    std::array<bool, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b)
        table[b] = IsWordChar(static_cast<std::uint8_t>(b));
    return table;
}();

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// The text is read raw, in blocks: the text-mode reading of CR LF as LF only
// ever merges two separators, which changes no word and no dropped byte.
std::uint32_t ScanText(Dictionary& dictionary, const std::string& path, std::uint16_t minLength,
                       std::uint16_t maxLength) {
    std::unique_ptr<std::FILE, FileCloser> file(OpenForReading(path));
    if (!file) return 0;
    WordCounter counter(dictionary);
    std::uint32_t count = 0;
    auto take = [&](const std::uint8_t* word, std::size_t length) {
        if (length < minLength || length > maxLength || length > kMaxWordLength ||
            word[0] == '\'') {
            return;
        }
        ++count;
        counter.Count(std::string_view(reinterpret_cast<const char*>(word), length), maxLength);
    };

    std::vector<std::uint8_t> block(kBlockSize);
    // A word that runs on past the end of a block, and what is left to do.
    std::uint8_t carried[kWordPiece];
    std::size_t carriedLength = 0;
    bool inWord = false;
    bool dropNext = false;
    for (;;) {
        std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
        if (got == 0) break;
        const std::uint8_t* p = block.data();
        const std::uint8_t* const end = p + got;
        if (dropNext) {
            ++p;
            dropNext = false;
        }
        if (inWord) {
            while (p < end && kWordChars[*p] && carriedLength < kWordPiece)
                carried[carriedLength++] = *p++;
            if (p == end && carriedLength < kWordPiece) continue;
            take(carried, carriedLength);
            inWord = false;
            // The byte that ends the word, or the one after a full piece,
            // goes with it.
            if (p == end) {
                dropNext = true;
                continue;
            }
            ++p;
        }
        while (p < end) {
            while (p < end && !kWordChars[*p]) ++p;
            if (p == end) break;
            const std::uint8_t* const start = p;
            const std::uint8_t* const limit =
                static_cast<std::size_t>(end - p) > kWordPiece ? p + kWordPiece : end;
            while (p < limit && kWordChars[*p]) ++p;
            const auto length = static_cast<std::size_t>(p - start);
            if (p == end && length < kWordPiece) {
                std::memcpy(carried, start, length);
                carriedLength = length;
                inWord = true;
                break;
            }
            take(start, length);
            if (p == end) {
                dropNext = true;
                break;
            }
            ++p;
        }
    }
    if (inWord) take(carried, carriedLength);
    counter.Commit();
    return count;
}

}  // namespace lexicard
