#include "text/text_scanner.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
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
// A run this long goes on into the next block as it is.
constexpr std::size_t kLongRun = 4096;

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
    // Whether a run some of which went out unchanged in an earlier Read
    // turned out to hold a letter Windows-1252 lacks, since last asked: the
    // reader then drops what it holds of it.
    bool TakeEmittedRunSkipped() { return std::exchange(emittedRunSkipped_, false); }

  private:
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
                runEmitted_ = false;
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
                runEmitted_ = false;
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
        SkipRun();
        if (runLength_ >= minLength_ && runLength_ <= maxLength_ && !quoted_) ++skipped_;
    }

    void HoldBack() {
        if (n_ - runStart_ <= kLongRun) {
            carry_.assign(out_ + runStart_, out_ + n_);
            n_ = runStart_;
        } else if (poisoned_) {
            SkipRun();
        } else {
            runEmitted_ = true;
        }
    }

    // Spaces for the run's bytes in this Read; those that went out before
    // are for the reader to drop.
    void SkipRun() {
        std::memset(out_ + runStart_, ' ', n_ - runStart_);
        emittedRunSkipped_ = emittedRunSkipped_ || runEmitted_;
        runEmitted_ = false;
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
    bool runEmitted_ = false;  // some of the open run went out unchanged
    bool emittedRunSkipped_ = false;
    std::uint32_t skipped_ = 0;
    std::uint64_t consumed_ = 0;
};

// A block of the text, cut into words apart from every other: it ends
// where a run of word bytes ends, save when the run is longer than kLongRun;
// then its last kWordPiece bytes begin the next block too, which is told
// how long the run was before them.
struct TextBlock {
    std::vector<std::uint8_t> bytes;
    std::size_t length = 0;
    // The bytes of the run open at the start that lie before the block.
    std::uint64_t before = 0;
    bool last = false;  // the end of the text ends the run open at its end
};

// Reads the text into blocks, in order. The text is read raw: the
// text-mode reading of CR LF as LF only ever merges two separators, which
// changes no word and no dropped byte.
class ScanReader {
  public:
    ScanReader(TextSource& text, std::uint16_t minLength, std::uint16_t maxLength,
               std::size_t blockBytes)
        : text_(text), blockBytes_(blockBytes) {
        if (text.options().encoding != TextEncoding::Windows1252)
            utf8_.emplace(text, minLength, maxLength);
        carry_.reserve(kLongRun);
    }

    // Room a block needs: what is read at a time, the run carried before
    // it, and the bytes the cutting and the counting read past the end.
    std::size_t BlockRoom() const { return blockBytes_ + kLongRun + kMaskBytes; }

    void Fill(TextBlock& block) {
        std::uint8_t* bytes = block.bytes.data();
        const std::size_t carried = carry_.size();
        std::copy(carry_.begin(), carry_.end(), bytes);
        block.before = carryBefore_;
        const std::size_t got = utf8_ ? utf8_->Read(bytes + carried, blockBytes_)
                                      : text_.Read(bytes + carried, blockBytes_);
        if (utf8_ && utf8_->TakeEmittedRunSkipped()) {
            // What is carried of a long run that turned out to hold a letter
            // Windows-1252 lacks: skipped whole, as a shorter one is.
            std::memset(bytes, ' ', carried);
            block.before = 0;
        }
        std::size_t length = carried + got;
        block.last = got == 0;
        carry_.clear();
        carryBefore_ = 0;
        if (!block.last) {
            std::size_t start = length;
            while (start > 0 && kWordChars.word[bytes[start - 1]]) --start;
            const std::size_t open = length - start;
            if (open > 0) {
                // A long run's words can only be in its last piece.
                const std::size_t keep = open <= kLongRun ? open : kWordPiece;
                carry_.assign(bytes + length - keep, bytes + length);
                carryBefore_ = open + (start == 0 ? block.before : 0) - keep;
                length -= keep;
            }
        }
        // Zeros after the bytes end the masks.
        std::memset(bytes + length, 0, kMaskBytes);
        block.length = length;
    }

    std::uint32_t skipped() const { return utf8_ ? utf8_->skipped() : 0; }

  private:
    TextSource& text_;
    std::size_t blockBytes_;
    std::optional<Utf8Text> utf8_;
    std::vector<std::uint8_t> carry_;
    std::uint64_t carryBefore_ = 0;
};

// Tells take(word, length) each word of a block, in order. A maximal run of
// word bytes is cut into pieces of kWordPiece bytes, the byte after each
// full piece dropped, whatever it is: of a run, only its last piece, when
// shorter than a full one, can be a word. A run open at the end of a block
// that is not the last goes on in the next.
template <typename Take>
void CutBlockWords(const TextBlock& block, std::uint16_t minLength, std::uint16_t maxLength,
                   Take& take) {
    const std::uint8_t* bytes = block.bytes.data();
    auto ended = [&](std::size_t start, std::size_t end) {
        const std::uint64_t run = end - start + (start == 0 ? block.before : 0);
        // Nearly every run is shorter than a piece: no division for it.
        const auto length =
            static_cast<std::size_t>(run <= kWordPiece ? run : run % (kWordPiece + 1));
        if (length < minLength || length > maxLength || length >= kWordPiece) return;
        const std::uint8_t* word = bytes + end - length;
        if (word[0] == '\'') return;
        take(word, length);
    };
    std::size_t runStart = 0;
    if (CutWordRuns(bytes, block.length, false, runStart, ended) && block.last)
        ended(runStart, block.length);
}

using Prepared = NativeDictionary::Prepared;
using StoredEntries = NativeDictionary::StoredEntries;
using FrozenBuckets = std::array<const StoredEntries*, kBucketCount>;

// A word cut ahead of the counting, as Hash made it, in half the room of a
// Prepared: the handing over is most of what the two threads share.
// Left unset when made, as the room for a block's words is: only what the
// cutting writes is ever touched.
struct CutWord {
    std::uint64_t hash;
    std::uint32_t at;  // in its block's bytes
    std::uint16_t node;
    std::uint8_t length;
    std::int8_t bucket;
};

// A block read and cut ahead of the counting.
// Each on cache lines of its own: one thread fills one while another
// reads another.
struct alignas(64) CutBlock {
    enum class State { kFree, kReading, kRead, kCutting, kCut };

    TextBlock text;
    // Its words, in the order of the text, save those found to change
    // nothing: the first `kept`. Room for as many as a block can hold, made
    // once: runs of word bytes have a separator between them.
    std::unique_ptr<CutWord[]> words;
    std::size_t kept = 0;
    std::uint32_t taken = 0;
    // The buckets frozen when it was cut.
    std::size_t frozenAtCut = 0;
    // What the text's options heard while it was read.
    std::vector<std::function<void()>> calls;
    State state = State::kFree;
    std::uint64_t number = 0;  // in the order of the text

    Prepared Word(const CutWord& w) const {
        return Prepared{text.bytes.data() + w.at, w.length, w.hash, w.bucket, w.node};
    }
};

// The stored entries a word is to be looked up in: those of its bucket when
// frozen and the word not found yet.
inline const StoredEntries* LookupIn(const CutWord& cut, const FrozenBuckets& frozen) {
    return cut.bucket < 0 || cut.node != 0 ? nullptr : frozen[static_cast<std::size_t>(cut.bucket)];
}

// 0 when the word's frozen bucket surely does not store it, else 1: for
// keeping a word or not without a branch, which would go either way for
// the rare words.
inline std::size_t MayCount(const CutWord& cut, const FrozenBuckets& frozen) {
    const StoredEntries* stored = LookupIn(cut, frozen);
    return stored == nullptr || stored->MayHold(cut.hash) ? 1 : 0;
}

// Looks up the words of frozen buckets among words[0, n), each a few words
// after its slot is asked for, so that it is on the way; keeps those stored,
// with their nodes, and every other word, in order. Returns how many.
std::size_t KeepStored(CutWord* words, std::size_t n, const FrozenBuckets& frozen,
                       const std::uint8_t* bytes) {
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < n && i < kAhead; ++i) {
        if (const StoredEntries* stored = LookupIn(words[i], frozen))
            stored->Prefetch(words[i].hash);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            const CutWord& later = words[i + kAhead];
            if (const StoredEntries* stored = LookupIn(later, frozen)) stored->Prefetch(later.hash);
        }
        CutWord cut = words[i];
        if (const StoredEntries* stored = LookupIn(cut, frozen)) {
            cut.node = stored->Find(Prepared{bytes + cut.at, cut.length, cut.hash, cut.bucket, 0});
            words[kept] = cut;
            kept += cut.node != 0 ? 1 : 0;
        } else {
            words[kept++] = cut;
        }
    }
    return kept;
}

// Cuts a block read into its words, hashed, leaving out those of the
// `frozen` buckets that change nothing.
void CutInto(CutBlock& block, const NativeDictionary& counter, const FrozenBuckets& frozen,
             std::uint16_t minLength, std::uint16_t maxLength) {
    CutWord* words = block.words.get();
    const std::uint8_t* bytes = block.text.bytes.data();
    std::size_t n = 0;
    std::uint32_t taken = 0;
    auto take = [&](const std::uint8_t* w, std::size_t length) {
        const Prepared hashed = counter.Hash(w, length);
        ++taken;
        const CutWord cut{hashed.hash, static_cast<std::uint32_t>(w - bytes), 0,
                          static_cast<std::uint8_t>(length),
                          static_cast<std::int8_t>(hashed.bucket)};
        words[n] = cut;
        n += MayCount(cut, frozen);
    };
    CutBlockWords(block.text, minLength, maxLength, take);
    block.taken = taken;
    block.kept = KeepStored(words, n, frozen, bytes);
}

// Leaves out of a block cut before some of the `frozen` buckets were the
// words those do not store.
void LeaveOutUnstored(CutBlock& block, const FrozenBuckets& frozen) {
    CutWord* words = block.words.get();
    std::size_t n = 0;
    for (std::size_t i = 0; i < block.kept; ++i) {
        const CutWord cut = words[i];
        words[n] = cut;
        n += MayCount(cut, frozen);
    }
    block.kept = KeepStored(words, n, frozen, block.text.bytes.data());
}

// Counts a block's words in the order of the text, the memory each needs
// fetched while earlier ones count: first what Settle fetches, then, for a
// word not found yet, what Preload does.
void CountBlock(NativeDictionary& counter, CutBlock& block, std::uint16_t maxLength) {
    constexpr std::size_t kSettleAhead = 24;
    constexpr std::size_t kPreloadAhead = 12;
    CutWord* words = block.words.get();
    const std::size_t n = block.kept;
    auto settle = [&](CutWord& cut) {
        Prepared word = block.Word(cut);
        if (cut.node != 0) {
            counter.SettleFound(word);
        } else {
            counter.Settle(word);
            cut.bucket = static_cast<std::int8_t>(word.bucket);
        }
    };
    for (std::size_t i = 0; i < n && i < kSettleAhead; ++i) settle(words[i]);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kSettleAhead < n) settle(words[i + kSettleAhead]);
        if (i + kPreloadAhead < n && words[i + kPreloadAhead].node == 0)
            counter.Preload(block.Word(words[i + kPreloadAhead]));
        counter.Count(block.Word(words[i]), maxLength);
    }
}

// Reads the text on a worker, a few blocks ahead of the counting, in the
// order of the text; the blocks are cut into words on whichever thread is
// free first, the worker when it has read ahead as far as it may, the
// counting thread when the block it needs next, or one after it, waits to
// be cut. Once a bucket refuses more entries, the cutting leaves out its
// words that change nothing, and the counting those the cutting could not.
class CuttingAhead {
  public:
    CuttingAhead(ScanReader& reader, TextSource& text, const NativeDictionary& counter,
                 std::uint16_t minLength, std::uint16_t maxLength)
        : reader_(reader),
          text_(text),
          counter_(counter),
          minLength_(minLength),
          maxLength_(maxLength) {
        for (CutBlock& block : blocks_) {
            block.text.bytes.resize(reader.BlockRoom());
            block.words.reset(new CutWord[reader.BlockRoom() / 2 + 1]);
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
    // scan, frozen: the worker sees them from the next block it cuts.
    void FreezeFull(const NativeDictionary& counter) {
        for (std::size_t b = 0; b < kBucketCount; ++b) {
            if (stored_[b]) continue;
            stored_[b] = counter.Freeze(b);
            if (!stored_[b]) continue;
            frozen_[b] = stored_[b].get();
            ++frozenCount_;
            std::lock_guard lock(mutex_);
            published_[b] = frozen_[b];
            ++publishedCount_;
        }
    }
    const FrozenBuckets& frozen() const { return frozen_; }
    std::size_t frozenCount() const { return frozenCount_; }

    // The next block in the order of the text, cut; give it back with Done
    // once its words are counted.
    CutBlock* Next() {
        std::unique_lock lock(mutex_);
        for (;;) {
            for (CutBlock& block : blocks_) {
                if (block.state == CutBlock::State::kCut && block.number == counted_) {
                    ++counted_;
                    return &block;
                }
            }
            // The oldest block waiting: the one needed, or one after it.
            if (CutBlock* uncut = OldestRead()) {
                Cut(*uncut, frozen_, frozenCount_, lock);
                continue;
            }
            waiting_ = true;
            changed_.wait(lock);
            waiting_ = false;
        }
    }
    void Done(CutBlock* block) {
        std::lock_guard lock(mutex_);
        block->state = CutBlock::State::kFree;
        if (workerWaiting_) changed_.notify_all();
    }

  private:
    // The block read longest ago and not yet taken to be cut; under the mutex.
    CutBlock* OldestRead() {
        CutBlock* oldest = nullptr;
        for (CutBlock& block : blocks_) {
            if (block.state == CutBlock::State::kRead &&
                (oldest == nullptr || block.number < oldest->number))
                oldest = &block;
        }
        return oldest;
    }
    // Cuts a block read, with the mutex let go meanwhile.
    void Cut(CutBlock& block, const FrozenBuckets& frozen, std::size_t frozenCount,
             std::unique_lock<std::mutex>& lock) {
        block.state = CutBlock::State::kCutting;
        block.frozenAtCut = frozenCount;
        lock.unlock();
        CutInto(block, counter_, frozen, minLength_, maxLength_);
        lock.lock();
        block.state = CutBlock::State::kCut;
        Changed();
    }
    void Changed() {
        if (waiting_ || workerWaiting_) changed_.notify_all();
    }

    void Run() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            CutBlock* free = nullptr;
            for (CutBlock& block : blocks_) {
                if (block.state == CutBlock::State::kFree) free = &block;
            }
            if (free != nullptr && !ended_) {
                free->state = CutBlock::State::kReading;
                lock.unlock();
                reader_.Fill(free->text);
                free->calls = text_.TakeHeldCalls();
                lock.lock();
                free->number = read_++;
                free->state = CutBlock::State::kRead;
                ended_ = free->text.last;
                Changed();
                continue;
            }
            if (CutBlock* uncut = OldestRead()) {
                const FrozenBuckets frozen = published_;
                Cut(*uncut, frozen, publishedCount_, lock);
                continue;
            }
            workerWaiting_ = true;
            changed_.wait(lock);
            workerWaiting_ = false;
        }
    }

    ScanReader& reader_;
    TextSource& text_;
    const NativeDictionary& counter_;
    std::uint16_t minLength_;
    std::uint16_t maxLength_;
    std::array<std::unique_ptr<StoredEntries>, kBucketCount> stored_;
    FrozenBuckets frozen_{};     // the counting thread's
    FrozenBuckets published_{};  // the worker's, under the mutex
    std::size_t frozenCount_ = 0;
    std::size_t publishedCount_ = 0;
    // Enough for either thread to run on a while when the other is held up,
    // few enough that what they share stays in the cache.
    std::array<CutBlock, 6> blocks_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t read_ = 0;     // blocks read
    std::uint64_t counted_ = 0;  // blocks handed to the counting
    bool ended_ = false;
    bool waiting_ = false;  // the counting thread
    bool workerWaiting_ = false;
    bool stop_ = false;
    std::unique_ptr<Worker> worker_;
};

}  // namespace

std::uint32_t ScanTextInBlocks(Dictionary& dictionary, TextSource& text, std::uint16_t minLength,
                               std::uint16_t maxLength, std::uint32_t* skipped, unsigned threads,
                               std::size_t blockBytes) {
    if (skipped != nullptr) *skipped = 0;
    // On the heap: the worker changes it while this thread counts.
    const auto reading = std::make_unique<ScanReader>(text, minLength, maxLength, blockBytes);
    ScanReader& reader = *reading;
    NativeDictionary counter(dictionary);
    CountingQueue queue(counter, maxLength);
    std::uint32_t count = 0;
    // The counting stays on this thread, in the order of the text: each
    // word's change to a tree depends on every one before it.
    // Away from this thread's stack, which the worker must not share lines with.
    std::unique_ptr<CuttingAhead> ahead;
    if (threads != 1 && (threads > 1 || CoresAvailable() > 1)) {
        ahead = std::make_unique<CuttingAhead>(reader, text, counter, minLength, maxLength);
        if (!ahead->Start()) ahead.reset();
    }
    if (ahead) {
        for (bool last = false; !last;) {
            CutBlock* block = ahead->Next();
            for (const auto& call : block->calls) call();
            // Buckets frozen since it was cut: their words that change
            // nothing go now.
            if (block->frozenAtCut != ahead->frozenCount())
                LeaveOutUnstored(*block, ahead->frozen());
            CountBlock(counter, *block, maxLength);
            count += block->taken;
            last = block->text.last;
            ahead->Done(block);
            ahead->FreezeFull(counter);
        }
        ahead.reset();
    } else {
        TextBlock block;
        block.bytes.resize(reader.BlockRoom());
        auto take = [&](const std::uint8_t* word, std::size_t length) {
            ++count;
            queue.Push(word, length);
        };
        do {
            // The words counted before the block is read into again.
            queue.Drain();
            reader.Fill(block);
            CutBlockWords(block, minLength, maxLength, take);
        } while (!block.last);
        queue.Drain();
    }
    counter.Commit();
    if (skipped != nullptr) *skipped = reader.skipped();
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
