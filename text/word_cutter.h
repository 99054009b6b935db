// Cutting text into words (`IsWordChar` runs) a stretch at a time, for the
// readers that call `word` on each: Windows-1252 bytes as they are, UTF-8
// decoded as the scan decodes it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/letter_classes.h"
#include "text/text_encoding.h"
#include "text/text_words.h"
#include "text/word_mask.h"

namespace lexicard {

// Cuts Windows-1252 bytes into words. A word wholly inside the bytes given
// is passed on where it lies; one that spans calls, or gets a foreign
// character, is held here until it ends. Either way its bytes may be read
// kWordReadable on from its start, whatever its length: a table reads a
// short word whole in three loads.
inline constexpr std::size_t kWordReadable = 24;
template <typename Word>
class WordCutter {
  public:
    explicit WordCutter(Word& word) : word_(word) {}

    // `bytes` must be readable up to a whole 64 past the `n` given: the mask
    // reads them, and ignores them.
    void Feed(const std::uint8_t* bytes, std::size_t n) {
        std::size_t runStart = 0;
        const bool inRun =
            CutWordRuns(bytes, n, open_, runStart,
                        [&](std::size_t s, std::size_t e) { End(bytes + s, e - s); });
        if (inRun) {
            Hold(bytes + runStart, n - runStart);
            open_ = true;
        }
    }

    // One character, for text decoded a character at a time.
    void FeedByte(std::uint8_t b) {
        if (kWordChars.word[b]) {
            Hold(&b, 1);
            open_ = true;
        } else if (open_) {
            Flush();
        }
    }

    // A character Windows-1252 lacks, or bytes that are not UTF-8, inside a
    // word.
    void FeedForeign() {
        open_ = true;
        foreign_ = true;
        ++heldLength_;
    }

    void Flush() {
        if (!open_) return;
        word_(TextWord{held_, heldLength_, foreign_});
        open_ = false;
        foreign_ = false;
        heldLength_ = 0;
    }

  private:
    void End(const std::uint8_t* run, std::size_t length) {
        if (!open_) {
            word_(TextWord{run, length, false});
            return;
        }
        Hold(run, length);
        Flush();
    }

    void Hold(const std::uint8_t* run, std::size_t length) {
        if (heldLength_ < TextWord::kHeld) {
            const std::size_t room = TextWord::kHeld - static_cast<std::size_t>(heldLength_);
            std::memcpy(held_ + heldLength_, run, std::min(room, length));
        }
        heldLength_ += length;
    }

    Word& word_;
    bool open_ = false;
    bool foreign_ = false;
    std::uint64_t heldLength_ = 0;
    std::uint8_t held_[TextWord::kHeld + 8] = {};
    static_assert(sizeof held_ >= kWordReadable && kMaskBytes >= kWordReadable);
};

// UTF-8 into the cutter: ASCII spans whole, as they are their own
// Windows-1252, every other character on its own.
template <typename Word>
class Utf8Words {
  public:
    explicit Utf8Words(WordCutter<Word>& cutter) : cutter_(cutter) {}

    void Feed(const std::uint8_t* bytes, std::size_t n) {
        std::size_t i = 0;
        if (first_) {
            first_ = false;
            if (n >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) i = 3;
        }
        while (i < n) {
            if (bytes[i] < 0x80 && decoder_.idle()) {
                const std::size_t end = AsciiEnd(bytes, i, n);
                cutter_.Feed(bytes + i, end - i);
                i = end;
                continue;
            }
            bool again = false;
            int c = decoder_.Feed(bytes[i], again);
            if (c != Utf8Decoder::kPending) Put(c);
            if (again && (c = decoder_.Feed(bytes[i], again)) != Utf8Decoder::kPending) Put(c);
            ++i;
        }
    }

    // Whether the next bytes fed are the first of the texts in UTF-8, whose
    // byte order mark is passed over.
    void SetFirst(bool first) { first_ = first; }

    // At the end of a text: a character cut short is part of its last word.
    void Finish() {
        if (decoder_.Finish() == Utf8Decoder::kInvalid) cutter_.FeedForeign();
    }

  private:
    void Put(int character) {
        const int b = Windows1252ByteOf(character);
        if (b == kForeignLetter) {
            cutter_.FeedForeign();
        } else {
            cutter_.FeedByte(b == kForeignMark ? ' ' : static_cast<std::uint8_t>(b));
        }
    }

    WordCutter<Word>& cutter_;
    Utf8Decoder decoder_;
    bool first_ = true;
};

// Both, for a reader that goes from one encoding to another: each stretch
// of bytes in its own. Stretches fed one after another go on from each
// other, as one text would.
template <typename Word>
class TextCutter {
  public:
    explicit TextCutter(Word& word) : cutter_(word), utf8_(cutter_) {}

    // `bytes` readable a whole kMaskBytes past `n`.
    void Feed(const std::uint8_t* bytes, std::size_t n, bool utf8) {
        if (utf8) {
            utf8_.Feed(bytes, n);
        } else {
            utf8_.Finish();
            cutter_.Feed(bytes, n);
        }
    }
    void SetFirst(bool first) { utf8_.SetFirst(first); }
    // The end of the texts: the last word ends.
    void End() {
        utf8_.Finish();
        cutter_.Flush();
    }

  private:
    WordCutter<Word> cutter_;
    Utf8Words<Word> utf8_;
};

}  // namespace lexicard
