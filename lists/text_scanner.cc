#include "lists/text_scanner.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "dictionary/native_dictionary.h"
#include "lists/letter_classes.h"
#include "lists/text_file.h"
#include "lists/word_mask.h"

namespace lexicard {
namespace {

// Runs longer than this are cut into pieces, a byte dropped after each.
constexpr std::size_t kWordPiece = 100;
constexpr std::size_t kBlockSize = 1 << 18;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Words wait here a little before they are counted, in the order of the
// text, so that the memory each needs is fetched while earlier ones count.
class CountingQueue {
  public:
    CountingQueue(NativeDictionary& counter, std::uint16_t maxLength)
        : counter_(counter), maxLength_(maxLength) {}

    // The word's bytes must stay in place until it is counted.
    void Push(const std::uint8_t* word, std::size_t length) {
        if (pushed_ - counted_ == kSize) CountOldest();
        ring_[pushed_ % kSize] = counter_.Prepare(word, length);
        ++pushed_;
        if (pushed_ - counted_ > kAhead) counter_.Preload(ring_[(pushed_ - 1 - kAhead) % kSize]);
    }
    void Drain() {
        while (counted_ < pushed_) CountOldest();
    }

  private:
    static constexpr std::uint64_t kSize = 32;
    static constexpr std::uint64_t kAhead = 12;

    void CountOldest() {
        counter_.Count(ring_[counted_ % kSize], maxLength_);
        ++counted_;
    }

    NativeDictionary& counter_;
    std::uint16_t maxLength_;
    std::array<NativeDictionary::Prepared, kSize> ring_{};
    std::uint64_t pushed_ = 0;
    std::uint64_t counted_ = 0;
};

}  // namespace

// The text is read raw, in blocks: the text-mode reading of CR LF as LF only
// ever merges two separators, which changes no word and no dropped byte.
// A maximal run of word bytes is cut into pieces of 100 bytes, the byte
// after each full piece dropped, whatever it is.
std::uint32_t ScanText(Dictionary& dictionary, const std::string& path, std::uint16_t minLength,
                       std::uint16_t maxLength) {
    std::unique_ptr<std::FILE, FileCloser> file(OpenForReading(path));
    if (!file) return 0;
    NativeDictionary counter(dictionary);
    CountingQueue queue(counter, maxLength);
    std::uint32_t count = 0;
    auto take = [&](const std::uint8_t* word, std::size_t length) {
        if (length < minLength || length > maxLength || length > kMaxWordLength ||
            word[0] == '\'') {
            return;
        }
        ++count;
        queue.Push(word, length);
    };

    // A run met in parts: one that crosses into the next block, or one
    // longer than a piece. Its piece is counted at once, before the buffer
    // is used again.
    std::uint8_t piece[kWordPiece + 8] = {};
    std::size_t pieceLength = 0;
    bool dropNext = false;
    bool open = false;
    auto feed = [&](const std::uint8_t* bytes, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            if (dropNext) {
                dropNext = false;
                continue;
            }
            piece[pieceLength++] = bytes[i];
            if (pieceLength == kWordPiece) {
                take(piece, pieceLength);
                queue.Drain();
                pieceLength = 0;
                dropNext = true;
            }
        }
    };
    auto endRun = [&] {
        if (pieceLength > 0) {
            take(piece, pieceLength);
            queue.Drain();
        }
        pieceLength = 0;
        dropNext = false;
        open = false;
    };

    // Zeros after the bytes read end the masks, and cover what the counter
    // may read past a word.
    std::vector<std::uint8_t> block(kBlockSize + kMaskBytes);
    for (;;) {
        queue.Drain();
        const std::size_t got = std::fread(block.data(), 1, kBlockSize, file.get());
        if (got == 0) break;
        std::memset(block.data() + got, 0, kMaskBytes);
        if (open && !kWordChars.word[block[0]]) endRun();
        auto run = [&](std::size_t start, std::size_t end) {
            if (end == got) {
                feed(block.data() + start, end - start);
                open = true;
            } else if (start == 0 && open) {
                feed(block.data(), end);
                endRun();
            } else if (end - start < kWordPiece) {
                take(block.data() + start, end - start);
            } else {
                feed(block.data() + start, end - start);
                endRun();
            }
        };
        bool inRun = false;
        std::size_t runStart = 0;
        for (std::size_t base = 0; base < got; base += kMaskBytes) {
            const std::uint64_t words = WordByteMask(block.data() + base);
            const std::uint64_t separators = ~words;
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
                run(runStart, base + from);
                inRun = false;
            }
        }
        // Left open only by a block that ends on a mask's last byte.
        if (inRun) run(runStart, got);
    }
    if (open) endRun();
    queue.Drain();
    counter.Commit();
    return count;
}

}  // namespace lexicard
