#include "make/word_corpus.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "engine/replacing_file.h"
#include "engine/work_crew.h"
#include "engine/worker.h"
#include "text/letter_classes.h"
#include "text/text_file.h"
#include "text/text_rounds.h"

namespace lexicard {
namespace {

// A UTF-8 word of a count file in Windows-1252, or false for what is none.
bool DecodeWord(std::string_view token, std::string& word) {
    word.clear();
    Utf8Decoder decoder;
    for (char byte : token) {
        bool again = false;
        int c = decoder.Feed(static_cast<std::uint8_t>(byte), again);
        if (again) return false;
        if (c == Utf8Decoder::kPending) continue;
        const int b = Windows1252ByteOf(c);
        if (b > 255) return false;
        word.push_back(static_cast<char>(b));
    }
    return decoder.Finish() != Utf8Decoder::kInvalid && IsValidWord(word);
}

// The count's value, or false past the largest.
bool CountOf(std::string_view token, std::uint64_t& value) {
    value = 0;
    for (char c : token) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (WordCounts::kLargestCount - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

void AppendText(std::string& line, std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        AppendAsUtf8(line, text);
    } else {
        line += text;
    }
}

// COUNT<TAB>WORD, or a word list's "%-5llu   %s"; CR LF.
void WriteCountLines(const std::vector<CountedWord>& words, const std::vector<std::size_t>& order,
                     ReplacingFile& out, TextEncoding encoding, bool asList) {
    std::string line;
    for (std::size_t i : order) {
        char count[32];
        if (asList) {
            std::snprintf(count, sizeof count, "%-5" PRIu64 "   ", words[i].count);
        } else {
            std::snprintf(count, sizeof count, "%" PRIu64 "\t", words[i].count);
        }
        line = count;
        AppendText(line, words[i].text, encoding);
        line += "\r\n";
        out.Append(line);
    }
}

}  // namespace

namespace {

// Counting a text on as many threads as the table has parts: a round of
// the text is cut into words on all threads at once, each word going to the
// part its hash names, then each thread counts the words of its part, unit
// by unit. Where a round could fill the table, its words are counted on the
// caller one by one in the order of the text instead, so that the rarest
// are dropped when and as they would be on one thread.
class TextCounter {
  public:
    // `others`, when given, takes every word the table does not by length
    // (foreign ones, those longer than 99), and the table every other word
    // whatever its length or first letter: the tally of a typing.
    TextCounter(WordCounts& counts, TextSource& text, std::uint16_t minLength,
                std::uint16_t maxLength, std::map<std::uint64_t, std::uint64_t>* others = nullptr)
        : counts_(counts),
          others_(others),
          text_(text),
          minLength_(minLength),
          maxLength_(maxLength),
          crew_(counts.parts()),
          rounds_(text, crew_, kUnitsEach) {
        units_.resize(crew_.members() * kUnitsEach);
        for (Unit& unit : units_) unit.out.resize(counts.parts());
    }

    CorpusResult Count(std::uint64_t& skipped, const std::function<bool()>& cancelled = {}) {
        bool tooLarge = false;
        std::size_t next = rounds_.Next();
        for (;;) {
            if (cancelled && cancelled()) {
                text_.Cancel();
                break;
            }
            const std::size_t n = next;
            if (n == 0) break;
            if (!reserved_) {
                // Room for a new word every 16 bytes, up to a million: a
                // table sized once is not copied as it grows.
                reserved_ = true;
                counts_.Reserve(counts_.size() +
                                static_cast<std::size_t>(std::min<std::uint64_t>(
                                    text_.size() / 16, WordCounts::kDefaultCapacity)));
            }
            rounds_.Cut(
                [this](unsigned, std::size_t unit, const TextWord& w) { Take(units_[unit], w); },
                [this](unsigned, std::size_t unit) { units_[unit].Clear(); });
            // The words hold what they need of the text once cut: the next
            // round is read on this thread while the others count.
            reading_ = [&] { next = rounds_.Next(); };
            if (!CountRound(n)) tooLarge = true;
            if (reading_) std::exchange(reading_, nullptr)();
            for (std::size_t i = 0; i < n; ++i) {
                skipped += units_[i].skipped;
                for (const auto& [length, times] : units_[i].others) (*others_)[length] += times;
            }
        }
        switch (text_.result()) {
            case TextReadResult::kRead:
                return tooLarge ? CorpusResult::kTooLarge : CorpusResult::kRead;
            case TextReadResult::kCannotOpen:
                return CorpusResult::kCannotOpen;
            case TextReadResult::kCancelled:
                return CorpusResult::kCancelled;
            case TextReadResult::kReadError:
                break;
        }
        return CorpusResult::kReadError;
    }

  private:
    // Units a round gives each thread: fewer rounds, fewer waits for the
    // slowest.
    static constexpr std::size_t kUnitsEach = 2;

    // A line of its own, each: threads fill neighbours at once.
    struct alignas(64) Words {
        std::vector<WordCounts::Key> keys;
        std::vector<std::uint32_t> found;  // where each is in the table, when looked up
    };
    // What a unit's words came to.
    struct alignas(64) Unit {
        std::vector<Words> out;           // the words of each part
        std::vector<std::uint8_t> order;  // the part of each word, in text order
        std::string longs;                // the texts of the long words
        std::uint64_t skipped = 0;
        std::map<std::uint64_t, std::uint64_t> others;  // by length

        void Clear() {
            others.clear();
            for (Words& words : out) words.keys.clear();
            order.clear();
            longs.clear();
            skipped = 0;
        }
    };

    void Take(Unit& unit, const TextWord& w) const {
        if (others_ != nullptr) {
            if (w.foreign || w.length > kMaxWordLength) {
                ++unit.others[w.length];
            } else {
                Put(unit, w);
            }
            return;
        }
        if (w.length < minLength_ || w.length > maxLength_ || w.length > kMaxWordLength) return;
        if (w.foreign) {
            ++unit.skipped;
            return;
        }
        if (w.bytes[0] == '\'') return;
        Put(unit, w);
    }

    void Put(Unit& unit, const TextWord& w) const {
        const WordCounts::Key key =
            counts_.KeyOf(w.bytes, static_cast<std::size_t>(w.length), unit.longs);
        const unsigned part = counts_.PartOf(key);
        // Field by field from registers: a copy of the whole key from the
        // stack waits for the stores that made it.
        WordCounts::Key& to = unit.out[part].keys.emplace_back();
        to.w[0] = key.w[0];
        to.w[1] = key.w[1];
        to.w[2] = key.w[2];
        to.hash = key.hash;
        unit.order.push_back(static_cast<std::uint8_t>(part));
    }

    // False when a count would pass the largest.
    // The units are counted in runs that cannot fill the table, each part
    // on its own thread; a unit that could is looked up first, and counted
    // word by word in text order if it may not fit.
    bool CountRound(std::size_t n) {
        bool fits = true;
        for (std::size_t from = 0; from < n;) {
            std::size_t to = from;
            std::size_t words = 0;
            while (to < n && words + units_[to].order.size() <= counts_.room())
                words += units_[to++].order.size();
            if (to > from) {
                if (!CountUnits(from, to, false)) fits = false;
                from = to;
                continue;
            }
            Unit& unit = units_[from];
            std::vector<std::size_t> unknown(counts_.parts(), 0);
            crew_.Run([&](unsigned m) {
                Words& w = unit.out[m];
                w.found.resize(w.keys.size());
                unknown[m] =
                    counts_.Unknown(m, w.keys.data(), w.keys.size(), unit.longs, w.found.data());
            });
            std::size_t total = 0;
            for (std::size_t u : unknown) total += u;
            if (total <= counts_.room()) {
                if (!CountUnits(from, from + 1, true)) fits = false;
            } else {
                std::vector<std::size_t> next(counts_.parts(), 0);
                for (std::uint8_t part : unit.order)
                    if (!counts_.AddKey(unit.out[part].keys[next[part]++], unit.longs))
                        fits = false;
            }
            ++from;
        }
        return fits;
    }

    bool CountUnits(std::size_t from, std::size_t to, bool looked) {
        std::vector<char> fits(counts_.parts(), 1);
        crew_.Run([&](unsigned m) {
            if (m == 0 && reading_) std::exchange(reading_, nullptr)();
            for (std::size_t i = from; i < to; ++i) {
                const Words& w = units_[i].out[m];
                if (!counts_.AddToPart(m, w.keys.data(), w.keys.size(), units_[i].longs,
                                       looked ? w.found.data() : nullptr))
                    fits[m] = 0;
            }
        });
        return std::find(fits.begin(), fits.end(), 0) == fits.end();
    }

    WordCounts& counts_;
    std::map<std::uint64_t, std::uint64_t>* others_;
    TextSource& text_;
    const std::uint16_t minLength_;
    const std::uint16_t maxLength_;
    WorkCrew crew_;
    TextRounds rounds_;
    std::vector<Unit> units_;
    std::function<void()> reading_;  // the next round's, until done
    bool reserved_ = false;
};

}  // namespace

CorpusResult CountText(WordCounts& counts, TextSource& text, std::uint16_t minLength,
                       std::uint16_t maxLength, std::uint64_t& skipped) {
    return TextCounter(counts, text, minLength, maxLength).Count(skipped);
}

CorpusResult TallyText(WordCounts& counts, std::map<std::uint64_t, std::uint64_t>& others,
                       TextSource& text, const std::function<bool()>& cancelled) {
    std::uint64_t skipped = 0;
    return TextCounter(counts, text, 1, kMaxWordLength, &others).Count(skipped, cancelled);
}

namespace {

// The lines of a block of a count file, taken: the words one after another
// (decoded), with their counts and the lines they stand on.
struct TakenLines {
    std::string words;
    std::vector<std::uint32_t> ends;  // of each word in `words`
    std::vector<std::uint64_t> counts;
    std::vector<std::uint64_t> lines;
    std::uint64_t skipped = 0;
    std::uint64_t read = 0;      // bytes of the file read with this block
    std::uint64_t seen = 0;      // lines ended in it
    std::uint64_t tooLarge = 0;  // the line whose count passes the largest, or 0
    bool readError = false;
    bool last = false;

    void Clear() {
        words.clear();
        ends.clear();
        counts.clear();
        lines.clear();
        skipped = read = seen = tooLarge = 0;
        readError = last = false;
    }
};

// Reads a count file and takes its lines apart, on a worker of its own a
// block ahead of the table that counts them when the file is longer than a
// block (or of unknown length) and the platform has workers, so that the
// two cores share the work; blocks come out in file order, the same with a
// worker or without.
class CountFileLines {
  public:
    // `head`: bytes already read from the file, taken first; `watch`, when
    // given, is fed every byte read after them.
    CountFileLines(ReadStream& in, bool utf8, std::uint64_t size, std::vector<std::uint8_t> head,
                   Utf8Check* watch)
        : in_(in),
          utf8_(utf8),
          head_(std::move(head)),
          watch_(watch),
          block_(size == 0
                     ? kBlock
                     : static_cast<std::size_t>(std::clamp<std::uint64_t>(size + 1, 4096, kBlock))),
          // 8 bytes over, for the last line's last bytes read 8 at a time.
          bytes_(block_ + kLongest + 8) {
        for (auto& block : blocks_) free_.push_back(&block);
        if (size == 0 || size > kBlock) worker_ = StartWorker([this] { Run(); });
    }
    ~CountFileLines() {
        if (!worker_) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.reset();
    }
    CountFileLines(const CountFileLines&) = delete;
    CountFileLines& operator=(const CountFileLines&) = delete;

    // The next block taken; give it back with Done once counted.
    TakenLines* Next() {
        std::unique_lock lock(mutex_);
        if (!worker_) {
            TakenLines* block = free_.front();
            free_.pop_front();
            Fill(*block);
            return block;
        }
        changed_.wait(lock, [this] { return !full_.empty(); });
        TakenLines* block = full_.front();
        full_.pop_front();
        return block;
    }
    void Done(TakenLines* block) {
        {
            std::lock_guard lock(mutex_);
            free_.push_back(block);
        }
        changed_.notify_all();
    }

  private:
    // Longer lines hold no word and count: they are skipped.
    static constexpr std::size_t kLongest = 512;
    static constexpr std::size_t kBlock = std::size_t{1} << 18;

    void Run() {
        for (bool last = false; !last;) {
            TakenLines* block;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || !free_.empty(); });
                if (stop_) return;
                block = free_.front();
                free_.pop_front();
            }
            last = Fill(*block);
            {
                std::lock_guard lock(mutex_);
                full_.push_back(block);
            }
            changed_.notify_all();
        }
    }

    // Reads the next block and takes its lines; true for the last.
    bool Fill(TakenLines& block) {
        block.Clear();
        const std::uint64_t seenBefore = at_;
        const std::size_t got = Bytes(bytes_.data() + carried_);
        block.read = got;
        if (failed_) {  // the file broke off: its lines are not taken
            block.readError = block.last = true;
            return true;
        }
        const char* p = bytes_.data();
        const char* end = bytes_.data() + carried_ + got;
        bool last = false;
        if (got == 0) {
            if (overlong_) {  // a last line too long, with no line break after it
                overlong_ = false;
                ++at_;
                ++block.skipped;
            } else if (carried_ > 0) {
                Take(block, p, end);
            }
            last = true;
        }
        while (got != 0 && block.tooLarge == 0) {
            const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (found == nullptr) break;
            const char* lf = static_cast<const char*>(found);
            if (overlong_) {
                overlong_ = false;
                ++at_;
                ++block.skipped;
            } else if (static_cast<std::size_t>(lf - p) > kLongest) {
                ++at_;  // too long, wherever it lies in the block
                ++block.skipped;
            } else {
                Take(block, p, lf);
            }
            p = lf + 1;
        }
        if (block.tooLarge != 0) last = true;
        block.last = last;
        block.seen = at_ - seenBefore;
        carried_ = static_cast<std::size_t>(end - p);
        if (carried_ > kLongest) {
            overlong_ = true;  // within a line too long to take
            carried_ = 0;
        }
        std::memmove(bytes_.data(), p, carried_);
        return last;
    }

    // A block of the file's bytes, fewer only at its end: those read before
    // first. Sets failed_ when a read fails.
    std::size_t Bytes(char* into) {
        if (headAt_ < head_.size()) {
            const std::size_t n = std::min(block_, head_.size() - headAt_);
            std::memcpy(into, head_.data() + headAt_, n);
            headAt_ += n;
            return n;
        }
        std::size_t got = 0;
        while (got < block_) {
            const std::ptrdiff_t r = in_.Read(into + got, block_ - got);
            if (r < 0) failed_ = true;
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        if (watch_ != nullptr) watch_->Feed(reinterpret_cast<const std::uint8_t*>(into), got);
        return got;
    }

    // The blanks (space, tab) among 8 bytes, as the high bit of each.
    static std::uint64_t Blanks(std::uint64_t v) {
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
        auto equal = [](std::uint64_t x) { return ~(((x & kLow7) + kLow7) | x) & ~kLow7; };
        return equal(v ^ 0x2020202020202020ull) | equal(v ^ 0x0909090909090909ull);
    }

    // A run of bytes up to a blank or the end, from `p` on, 8 bytes at a
    // time: the block has room to read past its end.
    static std::string_view NextToken(const char*& p, const char* end) {
        static_assert(std::endian::native == std::endian::little);
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        for (;;) {  // past the blanks
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            const std::uint64_t other = ~Blanks(v) & kHigh;
            if (other != 0) {
                p += std::countr_zero(other) / 8;
                break;
            }
            p += 8;
            if (p >= end) break;
        }
        if (p >= end) {
            p = end;
            return {};
        }
        const char* from = p;
        for (;;) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            const std::uint64_t blanks = Blanks(v);
            if (blanks != 0) {
                p += std::countr_zero(blanks) / 8;
                break;
            }
            p += 8;
            if (p >= end) break;
        }
        if (p > end) p = end;
        return {from, static_cast<std::size_t>(p - from)};
    }

    static bool Digits(std::string_view token) {
        for (char c : token)
            if (static_cast<unsigned char>(c - '0') >= 10) return false;
        return true;
    }

    // One line without its LF. A loop of its own rather than views taken
    // apart and looked at again: it runs for every line of files of millions.
    void Take(TakenLines& block, const char* begin, const char* end) {
        ++at_;
        if (at_ == 1 && utf8_ &&
            std::string_view(begin, static_cast<std::size_t>(end - begin))
                .starts_with("\xEF\xBB\xBF"))
            begin += 3;
        if (end > begin && end[-1] == '\r') --end;
        std::string_view tokens[3];
        const char* p = begin;
        tokens[0] = NextToken(p, end);
        if (tokens[0].empty()) return;  // a blank line says nothing
        tokens[1] = NextToken(p, end);
        const bool two = !tokens[1].empty() && NextToken(p, end).empty();
        const bool countFirst = two && Digits(tokens[0]);
        const bool countLast = two && !countFirst && Digits(tokens[1]);
        const std::string_view word = countFirst ? tokens[1] : tokens[0];
        bool valid = countFirst || countLast;
        const std::size_t from = block.words.size();
        if (valid && utf8_) {
            valid = DecodeWord(word, decoded_);
            if (valid) WordCounts::Fold(decoded_, block.words);
        } else if (valid) {
            valid = IsValidWord(word);
            if (valid) WordCounts::Fold(word, block.words);
        }
        if (!valid) {
            ++block.skipped;
            return;
        }
        std::uint64_t count;
        if (!CountOf(countFirst ? tokens[0] : tokens[1], count)) {
            block.words.resize(from);
            block.tooLarge = at_;
            return;
        }
        block.ends.push_back(static_cast<std::uint32_t>(block.words.size()));
        block.counts.push_back(count);
        block.lines.push_back(at_);
    }

    ReadStream& in_;
    const bool utf8_;
    std::vector<std::uint8_t> head_;
    std::size_t headAt_ = 0;
    Utf8Check* watch_;
    bool failed_ = false;
    const std::size_t block_;  // bytes read at a time
    std::vector<char> bytes_;
    std::size_t carried_ = 0;  // of a line begun in the block before
    bool overlong_ = false;
    std::uint64_t at_ = 0;  // lines taken
    std::string decoded_;
    TakenLines blocks_[3];
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TakenLines*> full_;
    std::deque<TakenLines*> free_;
    bool stop_ = false;
    std::unique_ptr<Worker> worker_;  // null: blocks are read as they are asked for
};

}  // namespace

CorpusResult CountFile(WordCounts& counts, const std::string& path, const TextOptions& options,
                       std::uint64_t& skipped, std::uint64_t& line, std::string* why) {
    std::unique_ptr<ReadStream> file = OpenForReading(path, options.Files());
    if (!file) return CorpusResult::kCannotOpen;
    auto broken = [&] {
        if (why != nullptr) *why = "it cannot be read (" + file->Error() + ")";
        return CorpusResult::kReadError;
    };
    const std::uint64_t size = file->Size();
    TextEncoding encoding = options.encoding;
    Utf8Check check;
    std::vector<std::uint8_t> head;
    bool whole = false;
    if (encoding == TextEncoding::Auto) {
        bool failed = false;
        encoding = TellEncoding(*file, head, check, whole, failed);
        if (failed) return broken();
    }
    if (options.readAs) options.readAs(path, encoding);
    // Watched only where a warning may yet come of it.
    const bool watching =
        options.warn && encoding == TextEncoding::Windows1252 && !whole && !check.broken();
    CountFileLines lines(*file, encoding == TextEncoding::Utf8, size, std::move(head),
                         watching ? &check : nullptr);
    std::uint64_t read = 0;
    for (;;) {
        TakenLines* block = lines.Next();
        if (read == 0 && block->read > 0) {
            // The lines of the first block tell how many the file holds, so
            // the table grows once, to no more than it needs.
            const double perByte =
                static_cast<double>(block->seen) / static_cast<double>(block->read);
            counts.Reserve(counts.size() +
                           static_cast<std::size_t>(static_cast<double>(size) * perByte * 1.125));
        }
        const std::size_t added = counts.AddFolded(block->words, block->ends.data(),
                                                   block->counts.data(), block->ends.size());
        skipped += block->skipped;
        read += block->read;
        if (added < block->ends.size()) {
            line = block->lines[added];
            return CorpusResult::kTooLarge;
        }
        if (block->tooLarge != 0) {
            line = block->tooLarge;
            return CorpusResult::kTooLarge;
        }
        if (block->readError) return broken();
        const bool last = block->last;
        lines.Done(block);
        if (last) break;
        if (options.progress) options.progress(std::min(read, size), size);
    }
    if (watching && check.LooksUtf8()) options.warn(LooksLikeUtf8(path));
    if (options.progress) options.progress(size, size);
    return CorpusResult::kRead;
}

bool WriteCountFile(const std::vector<CountedWord>& words, const std::vector<std::size_t>& order,
                    const std::string& path, TextEncoding encoding, FileSystem& files) {
    ReplacingFile out(path, &files);
    WriteCountLines(words, order, out, encoding, false);
    return out.ok() && out.Commit();
}

bool WriteCountedList(const std::vector<CountedWord>& words, const std::vector<std::size_t>& order,
                      const std::string& path, TextEncoding encoding, FileSystem& files) {
    ReplacingFile out(path, &files);
    WriteCountLines(words, order, out, encoding, true);
    return out.ok() && out.Commit();
}

void WriteCountFile(const std::vector<CountedWord>& words, const std::vector<std::size_t>& order,
                    ReplacingFile& out, TextEncoding encoding) {
    WriteCountLines(words, order, out, encoding, false);
}

void WriteCountedList(const std::vector<CountedWord>& words, const std::vector<std::size_t>& order,
                      ReplacingFile& out, TextEncoding encoding) {
    WriteCountLines(words, order, out, encoding, true);
}

}  // namespace lexicard
