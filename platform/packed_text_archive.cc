// Compressed files and archives through libarchive, unpacked a few blocks
// ahead of the reader on a worker where there is one.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "engine/worker.h"
#include "text/packed_text.h"

namespace lexicard {
namespace {

// Serves both as the size of one read of the packed file and as the most unpacked bytes one event
// carries: 1 << 18 is 262144 bytes.
constexpr std::size_t kArchiveBlock = 1 << 18;

// Streamed: memory stays a few blocks whatever the file unpacks to.
class ArchiveText final : public PackedText {
  public:
    // Filters, formats and callbacks have to be set before archive_read_open1, which already reads
    // through them. The callbacks get `this`, so the object must stay at its address while
    // archive_ lives. A failed opening does not throw: it leaves opened_ false and why_ filled,
    // for NextText to report.
    ArchiveText(std::unique_ptr<ReadStream> in, std::vector<std::uint8_t> sniffed, Packing packing)
        : in_(std::move(in)),
          sniffed_(std::move(sniffed)),
          block_(kArchiveBlock),
          archive_(archive_read_new()) {
        if (packing == Packing::kCompressed) {
            archive_read_support_filter_gzip(archive_);
            archive_read_support_filter_bzip2(archive_);
            archive_read_support_filter_xz(archive_);
            archive_read_support_filter_zstd(archive_);
        }
        if (packing != Packing::kZip) archive_read_support_format_tar(archive_);
        if (packing == Packing::kZip) archive_read_support_format_zip(archive_);
        if (packing == Packing::kCompressed) {
            // Raw takes what tar does not claim, so a lone compressed text comes out as one entry;
            // empty does the same for a stream that unpacks to nothing.
            archive_read_support_format_raw(archive_);
            archive_read_support_format_empty(archive_);
        }
        // A file on disk is read again from its start, and may be sought in
        // (a zip's directory lies at its end); a pipe gives its first bytes
        // from what was sniffed.
        if (in_->Regular() && in_->Seek(0)) {
            // The file now gives these bytes again itself; kept, they would reach libarchive
            // twice.
            sniffed_.clear();
            archive_read_set_seek_callback(archive_, &ArchiveText::Seek);
        }
        archive_read_set_read_callback(archive_, &ArchiveText::ReadRaw);
        archive_read_set_callback_data(archive_, this);
        opened_ = archive_read_open1(archive_) == ARCHIVE_OK;
        if (!opened_) {
            SetWhy();
        } else if (packing == Packing::kCompressed &&
                   archive_filter_code(archive_, 0) == ARCHIVE_FILTER_NONE) {
            // Its first bytes promised compression that libarchive could not
            // take up: a header cut short.
            opened_ = false;
            why_ = "it is damaged or cut short";
        }
    }

    // The body runs before the members are destroyed, so the stream and buffers that the callbacks
    // use outlast the archive.
    ~ArchiveText() override { archive_read_free(archive_); }
    ArchiveText(const ArchiveText&) = delete;
    ArchiveText& operator=(const ArchiveText&) = delete;

    // Moves to the next readable text. False with an empty why() is the plain end; false with a
    // reason is a fault, and `member` then names the entry if one was reached. Data left unread in
    // the entry before is skipped by libarchive.
    bool NextText(std::string& member) override {
        member.clear();
        if (!opened_ || ended_) return false;
        for (;;) {
            archive_entry* entry = nullptr;
            const int r = archive_read_next_header(archive_, &entry);
            if (r == ARCHIVE_EOF) {
                ended_ = true;
                // A compressed empty text is a text, if an empty one.
                if (archive_format(archive_) == ARCHIVE_FORMAT_EMPTY && texts_++ == 0) return true;
                if (texts_ == 0 && archive_format(archive_) != ARCHIVE_FORMAT_RAW &&
                    archive_format(archive_) != ARCHIVE_FORMAT_EMPTY) {
                    why_ = "it holds no files";
                }
                return false;
            }
            // libarchive's codes are negative and fall with gravity, so an entry that came with a
            // mere warning is still used.
            if (r < ARCHIVE_WARN) {
                SetWhy();
                return false;
            }
            // A raw stream has no member names: `member` stays empty, as cleared above.
            if (archive_format(archive_) == ARCHIVE_FORMAT_RAW) {
                ++texts_;
                return true;
            }
            const char* name = archive_entry_pathname(entry);
            const std::string_view named = name != nullptr ? name : "";
            // Only plain files with bytes of their own count as texts. Entries passed over here do
            // not raise texts_, so an archive of nothing but folders ends with "it holds no
            // files".
            if (archive_entry_filetype(entry) != AE_IFREG ||
                archive_entry_hardlink(entry) != nullptr || HiddenPath(named)) {
                continue;
            }
            // Copied before the encryption check, so that the fault can say which member it
            // stopped at.
            member = named;
            ++texts_;
            if (archive_entry_is_encrypted(entry)) {
                why_ = "it is encrypted";
                return false;
            }
            return true;
        }
    }

    std::ptrdiff_t Read(std::uint8_t* into, std::size_t capacity) override {
        // Here the header call gave the end, not an entry, so there is no data to ask libarchive
        // for.
        if (archive_format(archive_) == ARCHIVE_FORMAT_EMPTY) return 0;
        const la_ssize_t r = archive_read_data(archive_, into, capacity);
        if (r >= 0) return static_cast<std::ptrdiff_t>(r);
        SetWhy();
        return -1;
    }

    std::uint64_t Consumed() const override { return consumed_; }
    const std::string& why() const override { return why_; }

  private:
    // Gives libarchive its next packed bytes: first all that was sniffed, in one piece, then
    // blocks from the stream. 0 means the end of the file, which is why an empty or used-up
    // sniffed_ is passed over, not returned. The buffer belongs to this object and stays valid
    // until the next call.
    static la_ssize_t ReadRaw(archive* a, void* self, const void** buffer) {
        auto* me = static_cast<ArchiveText*>(self);
        if (me->at_ < me->sniffed_.size()) {
            *buffer = me->sniffed_.data() + me->at_;
            const std::size_t n = me->sniffed_.size() - me->at_;
            me->at_ = me->sniffed_.size();
            return static_cast<la_ssize_t>(n);
        }
        const std::ptrdiff_t r = me->in_->Read(me->block_.data(), me->block_.size());
        if (r < 0) {
            // Kept apart from libarchive's own message so that SetWhy can tell a failing disk from
            // a damaged file.
            me->readError_ = me->in_->Error();
            archive_set_error(a, EIO, "%s", me->readError_.c_str());
            return -1;
        }
        // consumed_ only grows, while position_ follows the seeks.
        me->consumed_ += static_cast<std::uint64_t>(r);
        me->position_ += static_cast<std::uint64_t>(r);
        *buffer = me->block_.data();
        return static_cast<la_ssize_t>(r);
    }

    static la_int64_t Seek(archive*, void* self, la_int64_t offset, int whence) {
        auto* me = static_cast<ArchiveText*>(self);
        // From the end, `offset` is usually negative: in a file of 1000 bytes, -22 leads to 978. A
        // target before the start is refused.
        const la_int64_t from = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? static_cast<la_int64_t>(me->position_)
                                                     : static_cast<la_int64_t>(me->in_->Size());
        const la_int64_t at = from + offset;
        if (at < 0 || !me->in_->Seek(static_cast<std::uint64_t>(at))) return ARCHIVE_FATAL;
        me->position_ = static_cast<std::uint64_t>(at);
        return at;
    }

    // A read error goes first, since libarchive's complaint would only be its consequence.
    void SetWhy() {
        if (!readError_.empty()) {
            why_ = "it cannot be read (" + readError_ + ")";
            return;
        }
        const char* said = archive_error_string(archive_);
        why_ = std::string("it is damaged or cut short") +
               (said != nullptr && *said != '\0' ? std::string(" (") + said + ")" : std::string());
    }

    std::unique_ptr<ReadStream> in_;
    std::vector<std::uint8_t> sniffed_;
    std::size_t at_ = 0;
    std::vector<std::uint8_t> block_;
    archive* archive_;
    bool opened_ = false;
    bool ended_ = false;
    std::string readError_;
    std::string why_;
    std::uint64_t texts_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint64_t position_ = 0;  // in the file, where it is sought in
};

// A packed file unpacked on a worker of its own, a few blocks ahead of the
// reader, so that the two cores share the work: the same texts, the same
// bytes.
class ReadAhead final : public PackedText {
  public:
    // `inner` itself where no worker can be had.
    static std::unique_ptr<PackedText> Over(std::unique_ptr<PackedText> inner) {
        auto ahead = std::unique_ptr<ReadAhead>(new ReadAhead(std::move(inner)));
        // The worker may run before worker_ is assigned; Produce does not touch that field. The
        // raw pointer holds because the object is on the heap and its destructor joins the worker.
        ahead->worker_ = StartWorker([me = ahead.get()] { me->Produce(); });
        if (!ahead->worker_) return std::move(ahead->inner_);
        return ahead;
    }
    ~ReadAhead() override {
        {
            // Set under the lock, or the worker could test stop_, miss the change and then sleep
            // through the notification.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.reset();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Drops what is left of the current text and takes events until the next one begins. After
    // false the caller must not ask again: the worker has pushed its last event, and Pop would
    // wait for good.
    bool NextText(std::string& member) override {
        held_.clear();
        heldAt_ = 0;
        for (;;) {
            Event e = Pop();
            switch (e.kind) {
                case Event::kText:
                    member = std::move(e.text);
                    return true;
                case Event::kBytes:
                case Event::kTextEnd:
                    continue;  // the rest of a text not read to its end
                case Event::kFault:
                    member = std::move(e.member);
                    why_ = std::move(e.text);
                    return false;
                case Event::kEnd:
                    return false;
            }
        }
    }

    // Hands out the held block piecewise: 262144 bytes read with a capacity of 100000 come as
    // 100000, 100000 and 62144, and then the next event is taken. A 0 has used up the kTextEnd, so
    // NextText must follow, as another Read would swallow the next text's kText.
    std::ptrdiff_t Read(std::uint8_t* into, std::size_t capacity) override {
        if (heldAt_ == held_.size()) {
            Event e = Pop();
            if (e.kind == Event::kFault) {
                why_ = std::move(e.text);
                return -1;
            }
            if (e.kind != Event::kBytes) return 0;
            held_ = std::move(e.bytes);
            heldAt_ = 0;
            // The count travels with the block because the worker is further on, and inner_ is its
            // alone to use while it runs.
            consumed_ = e.consumed;
        }
        const std::size_t n = std::min(capacity, held_.size() - heldAt_);
        std::memcpy(into, held_.data() + heldAt_, n);
        heldAt_ += n;
        return static_cast<std::ptrdiff_t>(n);
    }

    std::uint64_t Consumed() const override { return consumed_; }
    const std::string& why() const override { return why_; }

  private:
    struct Event {
        // For each text come kText, any number of kBytes and kTextEnd; a single kFault or kEnd
        // closes the whole sequence.
        enum Kind { kText, kBytes, kTextEnd, kFault, kEnd } kind;
        std::string text;  // the member begun, or why it stopped
        std::vector<std::uint8_t> bytes;
        std::uint64_t consumed = 0;  // of the file, with these bytes
        std::string member;          // that a fault stopped at, beginning it
    };
    // With blocks of 256 KiB, at most 1 MiB waits here, besides the block being unpacked and the
    // one being read.
    static constexpr std::size_t kAhead = 4;  // events waiting, at most

    explicit ReadAhead(std::unique_ptr<PackedText> inner) : inner_(std::move(inner)) {}

    // Runs on the worker and turns the calls on inner_ into events. It returns as soon as a Push
    // reports that the reader has gone.
    void Produce() {
        std::string member;
        while (inner_->NextText(member)) {
            if (!Push(Event{Event::kText, member, {}, 0, {}})) return;
            for (;;) {
                // A new block each round, since the last one was moved into its event.
                std::vector<std::uint8_t> block(kArchiveBlock);
                const std::ptrdiff_t got = inner_->Read(block.data(), block.size());
                if (got < 0) {
                    Push(Event{Event::kFault, inner_->why(), {}, 0, {}});
                    return;
                }
                // So no kBytes event is ever empty, and a 0 from the reader's Read can stand for
                // the end of the text.
                if (got == 0) break;
                block.resize(static_cast<std::size_t>(got));
                if (!Push(Event{Event::kBytes, {}, std::move(block), inner_->Consumed(), {}}))
                    return;
            }
            if (!Push(Event{Event::kTextEnd, {}, {}, 0, {}})) return;
        }
        // inner_ returns false both at the end and on a fault; only why() tells them apart.
        Push(inner_->why().empty() ? Event{Event::kEnd, {}, {}, 0, {}}
                                   : Event{Event::kFault, inner_->why(), {}, 0, member});
    }

    // False when the reader has gone.
    bool Push(Event e) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Holds the worker back while the queue is full; stop_ also ends the wait, or the
        // destructor would join a worker still waiting for room.
        changed_.wait(lock, [this] { return stop_ || events_.size() < kAhead; });
        if (stop_) return false;
        events_.push_back(std::move(e));
        changed_.notify_all();
        return true;
    }

    // Needs no look at stop_, which is set only by the destructor, on the reader's side. The
    // notification wakes a worker waiting for room.
    Event Pop() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !events_.empty(); });
        Event e = std::move(events_.front());
        events_.pop_front();
        changed_.notify_all();
        return e;
    }

    std::unique_ptr<PackedText> inner_;
    // Guards events_ and stop_, the only fields both threads use while the worker runs; held_,
    // heldAt_, consumed_ and why_ are the reader's.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Event> events_;
    bool stop_ = false;
    std::vector<std::uint8_t> held_;  // of the last block, what is left from heldAt_
    std::size_t heldAt_ = 0;
    std::uint64_t consumed_ = 0;
    std::string why_;
    std::unique_ptr<Worker> worker_;  // last: gone, and so joined, first
};

}  // namespace

// Does not return null for a bad file: the archive is opened here, on the caller's thread, but a
// failure shows at the first NextText, with its reason in why().
std::unique_ptr<PackedText> OpenPackedText(std::unique_ptr<ReadStream> in,
                                           std::vector<std::uint8_t> sniffed, Packing packing) {
    return ReadAhead::Over(
        std::make_unique<ArchiveText>(std::move(in), std::move(sniffed), packing));
}

}  // namespace lexicard
