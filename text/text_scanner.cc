#include "text/text_scanner.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "dictionary/native_dictionary.h"
#include "engine/worker.h"
#include "text/letter_classes.h"
#include "text/text_encoding.h"
#include "text/text_file.h"
#include "text/word_mask.h"

namespace lexicard {
namespace {

// Runs longer than this are cut into pieces, a byte dropped after each.
constexpr std::size_t kWordPiece = 100;
// A piece and the bytes the counter may read past it.
constexpr std::size_t kPieceRoom = kWordPiece + 8;

// Words wait here a little before they are counted, in the order of the
// text, so that the memory each needs is fetched while earlier ones count.
class CountingQueue {
  public:
    CountingQueue(NativeDictionary& counter, std::uint16_t maxLength)
        : counter_(counter), maxLength_(maxLength) {}

    // The word's bytes must stay in place until it is counted.
    void Push(const std::uint8_t* word, std::size_t length) {
        Push(counter_.Prepare(word, length));
    }
    void Push(const NativeDictionary::Prepared& word) {
        if (pushed_ - counted_ == kSize) CountOldest();
        ring_[pushed_ % kSize] = word;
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

// The words the scan takes, a block at a time, in the order of the text.
// The text is read raw: the text-mode reading of CR LF as LF only ever
// merges two separators, which changes no word and no dropped byte. A
// maximal run of word bytes is cut into pieces of 100 bytes, the byte after
// each full piece dropped, whatever it is.
class WordCutter {
  public:
    WordCutter(TextSource& text, std::uint16_t minLength, std::uint16_t maxLength,
               std::size_t blockBytes)
        : text_(text), minLength_(minLength), maxLength_(maxLength), blockBytes_(blockBytes) {
        if (text.options().encoding != TextEncoding::Windows1252)
            utf8_.emplace(text, minLength, maxLength);
    }

    // Reads the next block into `block` (BlockRoom() bytes) and tells
    // `take(word, length, inPiece)` each word it ends. A word in the block
    // stays in place until the block is read into again; one in a piece
    // only until `take` returns. False at the end of the text, once its
    // last word is told.
    template <typename Take>
    bool Next(std::uint8_t* block, Take& take) {
        const std::size_t got =
            utf8_ ? utf8_->Read(block, blockBytes_) : text_.Read(block, blockBytes_);
        if (got == 0) {
            if (open_) EndRun(take);
            return false;
        }
        // Zeros after the bytes read end the masks, and cover what the
        // counter may read past a word.
        std::memset(block + got, 0, kMaskBytes);
        if (open_ && !kWordChars.word[block[0]]) EndRun(take);
        auto run = [&](std::size_t start, std::size_t end) {
            if (end == got) {
                Feed(block + start, end - start, take);
                open_ = true;
            } else if (start == 0 && open_) {
                Feed(block, end, take);
                EndRun(take);
            } else if (end - start < kWordPiece) {
                Offer(block + start, end - start, false, take);
            } else {
                Feed(block + start, end - start, take);
                EndRun(take);
            }
        };
        std::size_t runStart = 0;
        const bool inRun = CutWordRuns(block, got, false, runStart, run);
        // Open at the block's end.
        if (inRun) run(runStart, got);
        return true;
    }

    std::size_t BlockRoom() const { return blockBytes_ + kMaskBytes; }
    std::uint32_t skipped() const { return utf8_ ? utf8_->skipped() : 0; }

  private:
    template <typename Take>
    void Offer(const std::uint8_t* word, std::size_t length, bool inPiece, Take& take) {
        if (length < minLength_ || length > maxLength_ || length > kMaxWordLength ||
            word[0] == '\'') {
            return;
        }
        take(word, length, inPiece);
    }

    // A run met in parts: one that crosses into the next block, or one
    // longer than a piece.
    template <typename Take>
    void Feed(const std::uint8_t* bytes, std::size_t length, Take& take) {
        for (std::size_t i = 0; i < length; ++i) {
            if (dropNext_) {
                dropNext_ = false;
                continue;
            }
            piece_[pieceLength_++] = bytes[i];
            if (pieceLength_ == kWordPiece) {
                Offer(piece_.data(), pieceLength_, true, take);
                pieceLength_ = 0;
                dropNext_ = true;
            }
        }
    }
    template <typename Take>
    void EndRun(Take& take) {
        if (pieceLength_ > 0) Offer(piece_.data(), pieceLength_, true, take);
        pieceLength_ = 0;
        dropNext_ = false;
        open_ = false;
    }

    TextSource& text_;
    std::uint16_t minLength_;
    std::uint16_t maxLength_;
    std::size_t blockBytes_;
    std::optional<Utf8Text> utf8_;
    std::array<std::uint8_t, kPieceRoom> piece_{};
    std::size_t pieceLength_ = 0;
    bool dropNext_ = false;
    bool open_ = false;
};

using Prepared = NativeDictionary::Prepared;
using StoredEntries = NativeDictionary::StoredEntries;
using FrozenBuckets = std::array<const StoredEntries*, kBucketCount>;

// A word cut ahead of the counting, as Hash made it, in half the room of a
// Prepared: the handing over is most of what the two threads share.
struct CutWord {
    std::uint64_t hash = 0;
    std::uint32_t at = 0;  // in its block's bytes, or with kInPieces in its pieces
    std::uint16_t node = 0;
    std::uint8_t length = 0;
    std::int8_t bucket = -1;
};
constexpr std::uint32_t kInPieces = std::uint32_t{1} << 31;

// A block cut ahead of the counting.
// Each on cache lines of its own: the worker fills one while the counting
// reads another.
struct alignas(64) CutBlock {
    std::vector<std::uint8_t> bytes;
    // Copies of the pieces, which the cutter's buffer holds only a moment,
    // each followed by the bytes the counter may read past it.
    std::vector<std::uint8_t> pieces;
    // Its words, in the order of the text, save those the worker found
    // change nothing.
    std::vector<CutWord> words;
    std::uint32_t taken = 0;
    // What the text's options heard while it was read.
    std::vector<std::function<void()>> calls;
    bool last = false;

    Prepared Word(const CutWord& w) const {
        const std::uint8_t* word =
            (w.at & kInPieces) != 0 ? pieces.data() + (w.at & ~kInPieces) : bytes.data() + w.at;
        return Prepared{word, w.length, w.hash, w.bucket, w.node};
    }
};

// Words of frozen buckets are looked up a few words after they are met, so
// that their slots are on the way, and left out unless stored; every other
// word goes on to `keep` as it is, in the same order.
template <typename Keep>
class StoredFilter {
  public:
    StoredFilter(const FrozenBuckets& frozen, Keep keep) : frozen_(frozen), keep_(keep) {}

    // `word` finds the bytes of a word pushed, which may move before it is
    // looked up.
    template <typename Word>
    void Push(const CutWord& cut, const Word& word) {
        if (const StoredEntries* stored = Of(cut)) stored->Prefetch(cut.hash);
        CutWord& slot = waiting_[seen_ % kAhead];
        if (seen_ >= kAhead) Pass(slot, word);
        slot = cut;
        ++seen_;
    }
    template <typename Word>
    void Flush(const Word& word) {
        for (std::size_t i = seen_ > kAhead ? seen_ - kAhead : 0; i < seen_; ++i)
            Pass(waiting_[i % kAhead], word);
        seen_ = 0;
    }

  private:
    static constexpr std::size_t kAhead = 8;

    const StoredEntries* Of(const CutWord& cut) const {
        return cut.bucket < 0 || cut.node != 0 ? nullptr
                                               : frozen_[static_cast<std::size_t>(cut.bucket)];
    }
    template <typename Word>
    void Pass(CutWord cut, const Word& word) {
        if (const StoredEntries* stored = Of(cut)) {
            cut.node = stored->Find(word(cut));
            if (cut.node == 0) return;
        }
        keep_(cut);
    }

    const FrozenBuckets& frozen_;
    Keep keep_;
    std::array<CutWord, kAhead> waiting_{};
    std::size_t seen_ = 0;
};

// Reads, cuts and hashes the text on a worker, a few blocks ahead of the
// counting, and hands the blocks over in the order of the text. Once a
// bucket refuses more entries, the lookups that tell which of its words
// change nothing are shared: the worker makes them in one block of
// kFilterEvery, the counting thread in the rest.
class CuttingAhead {
  public:
    CuttingAhead(WordCutter& cutter, TextSource& text, const NativeDictionary& counter)
        : cutter_(cutter), text_(text), counter_(counter) {
        for (CutBlock& block : blocks_) {
            block.bytes.resize(cutter.BlockRoom());
            block.words.reserve(cutter.BlockRoom() / 4);
            free_.push_back(&block);
        }
        frozen_.fill(nullptr);
    }
    ~CuttingAhead() {
        if (!worker_) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.reset();
        text_.HoldCalls(false);
    }
    CuttingAhead(const CuttingAhead&) = delete;
    CuttingAhead& operator=(const CuttingAhead&) = delete;

    // False where no worker can be had: the caller then scans inline.
    bool Start() {
        text_.HoldCalls(true);
        worker_ = StartWorker([this] { Run(); });
        if (!worker_) text_.HoldCalls(false);
        return worker_ != nullptr;
    }

    // The buckets that refuse more entries, which they do to the end of the
    // scan, frozen: the worker sees them from its next block on.
    void FreezeFull(const NativeDictionary& counter) {
        for (std::size_t b = 0; b < kBucketCount; ++b) {
            if (stored_[b]) continue;
            stored_[b] = counter.Freeze(b);
            if (!stored_[b]) continue;
            frozen_[b] = stored_[b].get();
            std::lock_guard lock(mutex_);
            published_[b] = frozen_[b];
        }
    }
    const FrozenBuckets& frozen() const { return frozen_; }

    // The next block; give it back with Done once its words are counted.
    CutBlock* Next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !full_.empty(); });
        CutBlock* block = full_.front();
        full_.pop_front();
        return block;
    }
    void Done(CutBlock* block) {
        {
            std::lock_guard lock(mutex_);
            free_.push_back(block);
        }
        changed_.notify_all();
    }

  private:
    void Run() {
        FrozenBuckets frozen{};
        bool more = true;
        for (std::uint64_t n = 0; more; ++n) {
            CutBlock* block;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || !free_.empty(); });
                if (stop_) return;
                block = free_.front();
                free_.pop_front();
                frozen = published_;
            }
            static const FrozenBuckets none{};
            Fill(*block, n % kFilterEvery == 0 ? frozen : none);
            more = !block->last;
            block->calls = text_.TakeHeldCalls();
            {
                std::lock_guard lock(mutex_);
                full_.push_back(block);
            }
            changed_.notify_all();
        }
    }

    void Fill(CutBlock& block, const FrozenBuckets& frozen) {
        block.words.clear();
        block.pieces.clear();
        auto keep = [&block](const CutWord& cut) { block.words.push_back(cut); };
        auto word = [&block](const CutWord& cut) { return block.Word(cut); };
        StoredFilter<decltype(keep)> filter(frozen, keep);
        std::uint32_t taken = 0;
        auto take = [&](const std::uint8_t* bytes, std::size_t length, bool inPiece) {
            std::uint32_t at = static_cast<std::uint32_t>(bytes - block.bytes.data());
            if (inPiece) {
                at = static_cast<std::uint32_t>(block.pieces.size()) | kInPieces;
                block.pieces.insert(block.pieces.end(), bytes, bytes + length);
                block.pieces.resize(block.pieces.size() + kPieceRoom - kWordPiece, 0);
                bytes = block.pieces.data() + (at & ~kInPieces);
            }
            const Prepared hashed = counter_.Hash(bytes, length);
            ++taken;
            filter.Push(CutWord{hashed.hash, at, 0, static_cast<std::uint8_t>(length),
                                static_cast<std::int8_t>(hashed.bucket)},
                        word);
        };
        block.last = !cutter_.Next(block.bytes.data(), take);
        filter.Flush(word);
        block.taken = taken;
    }

    WordCutter& cutter_;
    TextSource& text_;
    const NativeDictionary& counter_;
    std::array<std::unique_ptr<StoredEntries>, kBucketCount> stored_;
    FrozenBuckets frozen_{};     // the counting thread's
    FrozenBuckets published_{};  // the worker's, under the mutex
    // The cutting is the longer share: with a fourth of the lookups the
    // threads come out about even, on texts of large and small
    // vocabularies alike (measured: every block, or whenever the counting
    // was behind, and never, were slower).
    static constexpr std::uint64_t kFilterEvery = 4;
    // Enough for either thread to run on a while when the other is held up,
    // few enough that what they share stays in the cache.
    std::array<CutBlock, 6> blocks_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<CutBlock*> free_;
    std::deque<CutBlock*> full_;
    bool stop_ = false;
    std::unique_ptr<Worker> worker_;
};

}  // namespace

std::uint32_t ScanTextInBlocks(Dictionary& dictionary, TextSource& text, std::uint16_t minLength,
                               std::uint16_t maxLength, std::uint32_t* skipped, unsigned threads,
                               std::size_t blockBytes) {
    if (skipped != nullptr) *skipped = 0;
    // On the heap: the worker changes it while this thread counts.
    const auto cutting = std::make_unique<WordCutter>(text, minLength, maxLength, blockBytes);
    WordCutter& cutter = *cutting;
    NativeDictionary counter(dictionary);
    CountingQueue queue(counter, maxLength);
    std::uint32_t count = 0;
    // The counting stays on this thread, in the order of the text: each
    // word's change to a tree depends on every one before it.
    // Away from this thread's stack, which the worker must not share lines with.
    std::unique_ptr<CuttingAhead> ahead;
    if (threads != 1 && (threads > 1 || CoresAvailable() > 1)) {
        ahead = std::make_unique<CuttingAhead>(cutter, text, counter);
        if (!ahead->Start()) ahead.reset();
    }
    if (ahead) {
        for (bool last = false; !last;) {
            CutBlock* block = ahead->Next();
            for (const auto& call : block->calls) call();
            auto keep = [&](const CutWord& cut) {
                Prepared word = block->Word(cut);
                counter.Settle(word);
                queue.Push(word);
            };
            auto word = [block](const CutWord& cut) { return block->Word(cut); };
            StoredFilter<decltype(keep)> filter(ahead->frozen(), keep);
            for (const CutWord& cut : block->words) filter.Push(cut, word);
            filter.Flush(word);
            queue.Drain();
            count += block->taken;
            last = block->last;
            ahead->Done(block);
            ahead->FreezeFull(counter);
        }
        ahead.reset();
    } else {
        std::vector<std::uint8_t> block(cutter.BlockRoom());
        auto take = [&](const std::uint8_t* word, std::size_t length, bool inPiece) {
            ++count;
            queue.Push(word, length);
            // The piece's buffer is used again next.
            if (inPiece) queue.Drain();
        };
        for (bool more = true; more;) {
            queue.Drain();
            more = cutter.Next(block.data(), take);
        }
        queue.Drain();
    }
    counter.Commit();
    if (skipped != nullptr) *skipped = cutter.skipped();
    return count;
}

std::uint32_t ScanText(Dictionary& dictionary, TextSource& text, std::uint16_t minLength,
                       std::uint16_t maxLength, std::uint32_t* skipped, unsigned threads) {
    // On one thread, the larger blocks it has always read: fewer reads.
    const bool alone = threads == 1 || (threads == 0 && CoresAvailable() < 2);
    return ScanTextInBlocks(dictionary, text, minLength, maxLength, skipped, threads,
                            alone ? std::size_t{1} << 18 : kScanBlockBytes);
}

std::uint32_t ScanText(Dictionary& dictionary, const std::string& path, std::uint16_t minLength,
                       std::uint16_t maxLength, const TextOptions& options, std::uint32_t* skipped,
                       unsigned threads) {
    TextSource text({path}, options);
    return ScanText(dictionary, text, minLength, maxLength, skipped, threads);
}

}  // namespace lexicard
