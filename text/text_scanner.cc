#include "text/text_scanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "dictionary/native_dictionary.h"
#include "text/letter_classes.h"
#include "text/text_encoding.h"
#include "text/text_file.h"
#include "text/word_mask.h"

namespace lexicard {
namespace {

// Runs longer than this are cut into pieces, a byte dropped after each.
constexpr std::size_t kWordPiece = 100;
constexpr std::size_t kBlockSize = 1 << 18;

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

// UTF-8 text as the Windows-1252 bytes the scanner reads. A run of word
// characters holding one that Windows-1252 lacks, or bytes that are not
// UTF-8, becomes spaces: skipped whole, never cut. Spaces and symbols
// Windows-1252 lacks become spaces too. A text the source tells is
// Windows-1252 goes through as it is.
class Utf8Text {
  public:
    Utf8Text(TextSource& text, std::uint16_t minLength, std::uint16_t maxLength)
        : text_(text), minLength_(minLength), maxLength_(maxLength) {}

    // Fills `out` with up to `capacity` bytes (more than kLongRun); 0 at the
    // end of the text.
    std::size_t Read(std::uint8_t* out, std::size_t capacity) {
        raw_.resize(capacity - kLongRun);
        out_ = out;
        for (;;) {
            // A run left open by the last block comes first, whole.
            n_ = carry_.size();
            std::copy(carry_.begin(), carry_.end(), out_);
            carry_.clear();
            runStart_ = 0;
            const std::size_t got = text_.Read(raw_.data(), raw_.size());
            const bool utf8 = text_.encoding() == TextEncoding::Utf8;
            std::size_t from = 0;
            if (utf8 && consumed_ == 0 && got >= 3 &&
                std::memcmp(raw_.data(), "\xEF\xBB\xBF", 3) == 0)
                from = 3;
            consumed_ += got;
            if (got == 0 || !utf8) {
                // A character cut short by the end of a text.
                if (decoder_.Finish() == Utf8Decoder::kInvalid) Put(kForeignLetter);
            }
            if (got == 0) {
                if (inRun_) EndRun();
                return n_;
            }
            if (!utf8) {
                // A text read as Windows-1252 is already what the scanner reads.
                PutAscii(raw_.data(), got);
            }
            for (std::size_t i = from; utf8 && i < got;) {
                // Most text is ASCII, which is its own Windows-1252.
                if (raw_[i] < 0x80 && decoder_.idle()) {
                    const std::size_t end = AsciiEnd(raw_.data(), i, got);
                    PutAscii(raw_.data() + i, end - i);
                    i = end;
                    continue;
                }
                bool again = false;
                int c = decoder_.Feed(raw_[i], again);
                if (c != Utf8Decoder::kPending) Put(Windows1252ByteOf(c));
                if (again && (c = decoder_.Feed(raw_[i], again)) != Utf8Decoder::kPending)
                    Put(Windows1252ByteOf(c));
                ++i;
            }
            if (inRun_) HoldBack();
            if (n_ > 0) return n_;
        }
    }

    std::uint32_t skipped() const { return skipped_; }

  private:
    // A run this long goes on into the next block as it is.
    static constexpr std::size_t kLongRun = 4096;

    // ASCII bytes, copied as they are; only the run open at their end, and a
    // foreign run they end, need looking at.
    void PutAscii(const std::uint8_t* bytes, std::size_t length) {
        std::size_t start = 0;
        if (inRun_ && poisoned_) {
            while (start < length && kWordChars.word[bytes[start]]) {
                out_[n_++] = bytes[start++];
                ++runLength_;
            }
            if (start == length) return;
            EndRun();
        }
        std::size_t last = length;  // after the last separator
        while (last > start && kWordChars.word[bytes[last - 1]]) --last;
        std::memcpy(out_ + n_, bytes + start, length - start);
        if (last > start) inRun_ = false;  // a separator ends what was open
        if (last < length) {
            if (!inRun_) {
                inRun_ = true;
                runStart_ = n_ + (last - start);
                runLength_ = 0;
                poisoned_ = false;
                quoted_ = bytes[last] == '\'';
            }
            runLength_ += length - last;
        }
        n_ += length - start;
    }

    void Put(int c) {
        const bool foreign = c == kForeignLetter;
        PutByte(static_cast<std::uint8_t>(foreign ? 'a' : c == kForeignMark ? ' ' : c), foreign);
    }

    void PutByte(std::uint8_t b, bool foreign) {
        if (foreign || kWordChars.word[b]) {
            if (!inRun_) {
                inRun_ = true;
                runStart_ = n_;
                runLength_ = 0;
                poisoned_ = false;
                quoted_ = b == '\'';
            }
            poisoned_ = poisoned_ || foreign;
            ++runLength_;
        } else if (inRun_) {
            EndRun();
        }
        out_[n_++] = b;
    }

    void EndRun() {
        inRun_ = false;
        if (!poisoned_) return;
        std::memset(out_ + runStart_, ' ', n_ - runStart_);
        if (runLength_ >= minLength_ && runLength_ <= maxLength_ && !quoted_) ++skipped_;
    }

    void HoldBack() {
        if (n_ - runStart_ <= kLongRun) {
            carry_.assign(out_ + runStart_, out_ + n_);
            n_ = runStart_;
        } else if (poisoned_) {
            std::memset(out_ + runStart_, ' ', n_ - runStart_);
        }
    }

    TextSource& text_;
    std::uint16_t minLength_;
    std::uint16_t maxLength_;
    Utf8Decoder decoder_;
    std::vector<std::uint8_t> raw_;
    std::vector<std::uint8_t> carry_;
    std::uint8_t* out_ = nullptr;
    std::size_t n_ = 0;
    bool inRun_ = false;
    std::size_t runStart_ = 0;
    std::size_t runLength_ = 0;
    bool poisoned_ = false;
    bool quoted_ = false;
    std::uint32_t skipped_ = 0;
    std::uint64_t consumed_ = 0;
};

}  // namespace

// The text is read raw, in blocks: the text-mode reading of CR LF as LF only
// ever merges two separators, which changes no word and no dropped byte.
// A maximal run of word bytes is cut into pieces of 100 bytes, the byte
// after each full piece dropped, whatever it is.
std::uint32_t ScanText(Dictionary& dictionary, TextSource& text, std::uint16_t minLength,
                       std::uint16_t maxLength, std::uint32_t* skipped) {
    if (skipped != nullptr) *skipped = 0;
    std::optional<Utf8Text> utf8;
    if (text.options().encoding != TextEncoding::Windows1252)
        utf8.emplace(text, minLength, maxLength);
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
        const std::size_t got =
            utf8 ? utf8->Read(block.data(), kBlockSize) : text.Read(block.data(), kBlockSize);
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
        std::size_t runStart = 0;
        const bool inRun = CutWordRuns(block.data(), got, false, runStart, run);
        // Open at the block's end.
        if (inRun) run(runStart, got);
    }
    if (open) endRun();
    queue.Drain();
    counter.Commit();
    if (skipped != nullptr && utf8) *skipped = utf8->skipped();
    return count;
}

std::uint32_t ScanText(Dictionary& dictionary, const std::string& path, std::uint16_t minLength,
                       std::uint16_t maxLength, const TextOptions& options,
                       std::uint32_t* skipped) {
    TextSource text({path}, options);
    return ScanText(dictionary, text, minLength, maxLength, skipped);
}

}  // namespace lexicard
