#include "text/text_source.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "text/text_file.h"

namespace lexicard {
namespace {

constexpr std::size_t kSniffBytes = 512;
constexpr std::size_t kArchiveBlock = 1 << 18;

std::string ErrorText(int error) {
    return std::strerror(error);
}

// Reads until `n` bytes or the end; -1 with errno on a fault.
ssize_t ReadFully(int fd, std::uint8_t* into, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, into + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

bool Begins(const std::uint8_t* bytes, std::size_t n, std::string_view magic) {
    return n >= magic.size() && std::memcmp(bytes, magic.data(), magic.size()) == 0;
}

// A tar header: "ustar" where POSIX puts it, and the checksum right.
bool LooksTar(const std::uint8_t* b, std::size_t n) {
    if (n < kSniffBytes || std::memcmp(b + 257, "ustar", 5) != 0) return false;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kSniffBytes; ++i)
        sum += (i >= 148 && i < 156) ? std::uint32_t{' '} : b[i];
    std::uint32_t stated = 0;
    std::size_t i = 148;
    while (i < 156 && b[i] == ' ') ++i;
    for (; i < 156 && b[i] >= '0' && b[i] <= '7'; ++i) stated = stated * 8 + (b[i] - '0');
    return stated == sum;
}

enum class Packing { kPlain, kCompressed, kTar, kZip };

// By the first bytes, never the name: a text that happens to be called
// .gz is still a text.
Packing PackingOf(const std::uint8_t* b, std::size_t n) {
    if (Begins(b, n, "\x1F\x8B") ||
        Begins(b, n,
               std::string_view("\xFD"
                                "7zXZ\0",
                                6)) ||
        Begins(b, n, "\x28\xB5\x2F\xFD")) {
        return Packing::kCompressed;
    }
    // bzip2: "BZh", the block size, and the magic of a block or of the end.
    if (n >= 10 && Begins(b, n, "BZh") && b[3] >= '1' && b[3] <= '9' &&
        (std::memcmp(b + 4, "\x31\x41\x59\x26\x53\x59", 6) == 0 ||
         std::memcmp(b + 4, "\x17\x72\x45\x38\x50\x90", 6) == 0)) {
        return Packing::kCompressed;
    }
    if (Begins(b, n, "PK\x03\x04") || Begins(b, n, "PK\x05\x06")) return Packing::kZip;
    if (LooksTar(b, n)) return Packing::kTar;
    return Packing::kPlain;
}

// A name beginning with a dot, as a file or a folder on the way to it; "."
// and ".." are only steps.
bool Hidden(std::string_view path) {
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string_view::npos) slash = path.size();
        const std::string_view name = path.substr(at, slash - at);
        if (!name.empty() && name[0] == '.' && name != "." && name != "..") return true;
        at = slash + 1;
    }
    return false;
}

// A listed file as a message names it.
std::string ShownPath(const std::string& path) {
    return path == kStandardInput ? kStandardInputShown : path;
}

// A member of an archive, or the file itself.
std::string ShownText(const std::string& member, const std::string& path) {
    return member.empty() ? ShownPath(path) : member + " in " + ShownPath(path);
}

}  // namespace

// One file of those listed, as the texts it holds: itself, or what it holds
// decompressed, or each regular member of an archive.
class TextSource::File {
  public:
    explicit File(std::string path) : path_(std::move(path)) {}
    virtual ~File() = default;

    // Moves to the next text the file holds; false at the end, or on a fault
    // (`why` set). `member` names an archive's member, else stays empty.
    virtual bool NextText(std::string& member) = 0;
    // Up to `capacity` bytes of the text; 0 at its end; -1 on a fault.
    virtual std::ptrdiff_t Read(std::uint8_t* into, std::size_t capacity) = 0;
    // Bytes of the file itself read so far.
    virtual std::uint64_t Consumed() const = 0;
    // Feeds `check` the rest of the text without reading it, where the file
    // allows; false, `check` as it was, where it does not.
    virtual bool CheckRest(Utf8Check& check) {
        static_cast<void>(check);
        return false;
    }

    const std::string& path() const { return path_; }
    std::string why;

  private:
    std::string path_;
};

namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ > STDIN_FILENO) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// A file read as it is, the bytes sniffed first.
class PlainFile : public TextSource::File {
  public:
    PlainFile(std::string path, int fd, std::vector<std::uint8_t> sniffed)
        : File(std::move(path)), fd_(fd), sniffed_(std::move(sniffed)) {
        consumed_ = sniffed_.size();
    }

    bool NextText(std::string& member) override {
        member.clear();
        if (begun_) return false;
        begun_ = true;
        return true;
    }

    std::ptrdiff_t Read(std::uint8_t* into, std::size_t capacity) override {
        std::size_t n = 0;
        if (at_ < sniffed_.size()) {
            n = std::min(capacity, sniffed_.size() - at_);
            std::memcpy(into, sniffed_.data() + at_, n);
            at_ += n;
            // Fewer bytes sniffed than asked for: the file ended there.
            if (n == capacity || sniffed_.size() < kSniffBytes)
                return static_cast<std::ptrdiff_t>(n);
        }
        for (;;) {
            const ssize_t r = ::read(fd_.get(), into + n, capacity - n);
            if (r >= 0) {
                consumed_ += static_cast<std::uint64_t>(r);
                return static_cast<std::ptrdiff_t>(n) + r;
            }
            if (errno == EINTR) continue;
            why = "it cannot be read (" + ErrorText(errno) + ")";
            return -1;
        }
    }

    std::uint64_t Consumed() const override { return consumed_; }

    bool CheckRest(Utf8Check& check) override {
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        const off_t offset = ::lseek(fd_.get(), 0, SEEK_CUR);
        if (offset < 0) return false;
        Utf8Check trial = check;
        if (at_ < sniffed_.size()) trial.Feed(sniffed_.data() + at_, sniffed_.size() - at_);
        // Fewer bytes sniffed than asked for: the file ended there.
        if (sniffed_.size() == kSniffBytes &&
            !CheckFileFrom(fd_.get(), static_cast<std::uint64_t>(offset), trial)) {
            return false;
        }
        check = trial;
        return true;
    }

  private:
    Descriptor fd_;
    std::vector<std::uint8_t> sniffed_;
    std::size_t at_ = 0;
    bool begun_ = false;
    std::uint64_t consumed_ = 0;
};

// A compressed file or an archive, through libarchive, streamed: memory
// stays a few blocks whatever the file unpacks to.
class PackedFile : public TextSource::File {
  public:
    PackedFile(std::string path, int fd, std::vector<std::uint8_t> sniffed, Packing packing)
        : File(std::move(path)),
          fd_(fd),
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
            archive_read_support_format_raw(archive_);
            archive_read_support_format_empty(archive_);
        }
        // A file on disk is read again from its start, and may be sought in
        // (a zip's directory lies at its end); a pipe gives its first bytes
        // from what was sniffed.
        struct stat st {};
        if (::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::lseek(fd_.get(), 0, SEEK_SET) == 0) {
            sniffed_.clear();
            archive_read_set_seek_callback(archive_, &PackedFile::Seek);
        }
        archive_read_set_read_callback(archive_, &PackedFile::ReadRaw);
        archive_read_set_callback_data(archive_, this);
        opened_ = archive_read_open1(archive_) == ARCHIVE_OK;
        if (!opened_) {
            SetWhy();
        } else if (packing == Packing::kCompressed &&
                   archive_filter_code(archive_, 0) == ARCHIVE_FILTER_NONE) {
            // Its first bytes promised compression that libarchive could not
            // take up: a header cut short.
            opened_ = false;
            why = "it is damaged or cut short";
        }
    }

    ~PackedFile() override { archive_read_free(archive_); }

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
                    why = "it holds no files";
                }
                return false;
            }
            if (r < ARCHIVE_WARN) {
                SetWhy();
                return false;
            }
            if (archive_format(archive_) == ARCHIVE_FORMAT_RAW) {
                ++texts_;
                return true;
            }
            const char* name = archive_entry_pathname(entry);
            const std::string_view named = name != nullptr ? name : "";
            if (archive_entry_filetype(entry) != AE_IFREG ||
                archive_entry_hardlink(entry) != nullptr || Hidden(named)) {
                continue;
            }
            member = named;
            ++texts_;
            if (archive_entry_is_encrypted(entry)) {
                why = "it is encrypted";
                return false;
            }
            return true;
        }
    }

    std::ptrdiff_t Read(std::uint8_t* into, std::size_t capacity) override {
        if (archive_format(archive_) == ARCHIVE_FORMAT_EMPTY) return 0;
        const la_ssize_t r = archive_read_data(archive_, into, capacity);
        if (r >= 0) return static_cast<std::ptrdiff_t>(r);
        SetWhy();
        return -1;
    }

    std::uint64_t Consumed() const override { return consumed_; }

  private:
    static la_ssize_t ReadRaw(archive* a, void* self, const void** buffer) {
        auto* me = static_cast<PackedFile*>(self);
        if (me->at_ < me->sniffed_.size()) {
            *buffer = me->sniffed_.data() + me->at_;
            const std::size_t n = me->sniffed_.size() - me->at_;
            me->at_ = me->sniffed_.size();
            return static_cast<la_ssize_t>(n);
        }
        for (;;) {
            const ssize_t r = ::read(me->fd_.get(), me->block_.data(), me->block_.size());
            if (r >= 0) {
                me->consumed_ += static_cast<std::uint64_t>(r);
                *buffer = me->block_.data();
                return r;
            }
            if (errno == EINTR) continue;
            me->readError_ = errno;
            archive_set_error(a, errno, "%s", std::strerror(errno));
            return -1;
        }
    }

    static la_int64_t Seek(archive*, void* self, la_int64_t offset, int whence) {
        auto* me = static_cast<PackedFile*>(self);
        const off_t at = ::lseek(me->fd_.get(), static_cast<off_t>(offset), whence);
        return at < 0 ? ARCHIVE_FATAL : static_cast<la_int64_t>(at);
    }

    void SetWhy() {
        if (readError_ != 0) {
            why = "it cannot be read (" + ErrorText(readError_) + ")";
            return;
        }
        const char* said = archive_error_string(archive_);
        why = std::string("it is damaged or cut short") +
              (said != nullptr && *said != '\0' ? std::string(" (") + said + ")" : std::string());
    }

    Descriptor fd_;
    std::vector<std::uint8_t> sniffed_;
    std::size_t at_ = 0;
    std::vector<std::uint8_t> block_;
    archive* archive_;
    bool opened_ = false;
    bool ended_ = false;
    int readError_ = 0;
    std::uint64_t texts_ = 0;
    std::uint64_t consumed_ = 0;
};

// A file unpacked on a thread of its own, a few blocks ahead of the reader,
// so that the two cores share the work: the same texts, the same bytes.
class ReadAhead : public TextSource::File {
  public:
    explicit ReadAhead(std::unique_ptr<TextSource::File> inner)
        : File(inner->path()), inner_(std::move(inner)) {
        thread_ = std::thread([this] { Produce(); });
    }
    ~ReadAhead() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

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
                    why = std::move(e.text);
                    return false;
                case Event::kEnd:
                    return false;
            }
        }
    }

    std::ptrdiff_t Read(std::uint8_t* into, std::size_t capacity) override {
        if (heldAt_ == held_.size()) {
            Event e = Pop();
            if (e.kind == Event::kFault) {
                why = std::move(e.text);
                return -1;
            }
            if (e.kind != Event::kBytes) return 0;
            held_ = std::move(e.bytes);
            heldAt_ = 0;
            consumed_ = e.consumed;
        }
        const std::size_t n = std::min(capacity, held_.size() - heldAt_);
        std::memcpy(into, held_.data() + heldAt_, n);
        heldAt_ += n;
        return static_cast<std::ptrdiff_t>(n);
    }

    std::uint64_t Consumed() const override { return consumed_; }

  private:
    struct Event {
        enum Kind { kText, kBytes, kTextEnd, kFault, kEnd } kind;
        std::string text;  // the member begun, or why it stopped
        std::vector<std::uint8_t> bytes;
        std::uint64_t consumed = 0;  // of the file, with these bytes
        std::string member;          // that a fault stopped at, beginning it
    };
    static constexpr std::size_t kAhead = 4;  // events waiting, at most

    void Produce() {
        std::string member;
        while (inner_->NextText(member)) {
            if (!Push(Event{Event::kText, member, {}, 0, {}})) return;
            for (;;) {
                std::vector<std::uint8_t> block(kArchiveBlock);
                const std::ptrdiff_t got = inner_->Read(block.data(), block.size());
                if (got < 0) {
                    Push(Event{Event::kFault, inner_->why, {}, 0, {}});
                    return;
                }
                if (got == 0) break;
                block.resize(static_cast<std::size_t>(got));
                if (!Push(Event{Event::kBytes, {}, std::move(block), inner_->Consumed(), {}}))
                    return;
            }
            if (!Push(Event{Event::kTextEnd, {}, {}, 0, {}})) return;
        }
        Push(inner_->why.empty() ? Event{Event::kEnd, {}, {}, 0, {}}
                                 : Event{Event::kFault, inner_->why, {}, 0, member});
    }

    // False when the reader has gone.
    bool Push(Event e) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || events_.size() < kAhead; });
        if (stop_) return false;
        events_.push_back(std::move(e));
        changed_.notify_all();
        return true;
    }

    Event Pop() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !events_.empty(); });
        Event e = std::move(events_.front());
        events_.pop_front();
        changed_.notify_all();
        return e;
    }

    std::unique_ptr<TextSource::File> inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Event> events_;
    bool stop_ = false;
    std::vector<std::uint8_t> held_;  // of the last block, what is left from heldAt_
    std::size_t heldAt_ = 0;
    std::uint64_t consumed_ = 0;
    std::thread thread_;
};

// Opens a listed file and tells by its first bytes how to read it; null
// with `why` set when it cannot be opened or read.
std::unique_ptr<TextSource::File> OpenFile(const std::string& path, std::string& why) {
    const bool standardInput = path == kStandardInput;
    int fd = STDIN_FILENO;
    if (!standardInput) {
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            why = WhyNotReadable(path);
            if (why.empty()) why = "it cannot be opened for reading (" + ErrorText(errno) + ")";
            return nullptr;
        }
    }
    Descriptor owned(fd);
    std::vector<std::uint8_t> sniffed(kSniffBytes);
    const ssize_t got = ReadFully(fd, sniffed.data(), sniffed.size());
    if (got < 0) {
        why = "it cannot be read (" + ErrorText(errno) + ")";
        return nullptr;
    }
    sniffed.resize(static_cast<std::size_t>(got));
    const Packing packing = PackingOf(sniffed.data(), sniffed.size());
    const int kept = owned.release();
    if (packing == Packing::kPlain)
        return std::make_unique<PlainFile>(path, kept, std::move(sniffed));
    return std::make_unique<ReadAhead>(
        std::make_unique<PackedFile>(path, kept, std::move(sniffed), packing));
}

}  // namespace

bool ReadAsPacked(std::string_view first) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(first.data());
    return PackingOf(bytes, std::min(first.size(), kSniffBytes)) != Packing::kPlain;
}

bool StandardInputNamedTwice(const std::vector<std::string>& texts) {
    return std::count(texts.begin(), texts.end(), kStandardInput) > 1;
}

TextSource::TextSource(std::vector<std::string> texts, TextOptions options)
    : texts_(std::move(texts)),
      options_(std::move(options)),
      once_(options_.once ? options_.once : std::make_shared<FilesOnce>()),
      encoding_(options_.encoding == TextEncoding::Auto ? TextEncoding::Windows1252
                                                        : options_.encoding) {}

TextSource::~TextSource() = default;

bool TextSource::Fail(TextReadResult result, std::string file, std::string why) {
    result_ = result;
    fault_ = TextFault{std::move(file), std::move(why)};
    file_.reset();
    return false;
}

bool TextSource::List() {
    listed_ = true;
    if (StandardInputNamedTwice(texts_))
        return Fail(TextReadResult::kCannotOpen, kStandardInputShown, kStandardInputTwice);
    bool sizeKnown = true;
    for (const std::string& text : texts_) {
        if (text == kStandardInput) {
            struct stat st {};
            const bool known = ::fstat(STDIN_FILENO, &st) == 0;
            if (known && !FirstReach(st.st_dev, st.st_ino, text, true)) continue;
            if (known && S_ISREG(st.st_mode)) {
                files_.push_back({text, static_cast<std::uint64_t>(st.st_size)});
            } else {
                files_.push_back({text, 0});
                sizeKnown = false;
            }
            continue;
        }
        struct stat st {};
        if (::stat(text.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (!ListFolder(text)) return false;
            continue;
        }
        const std::string why = WhyNotReadable(text);
        if (!why.empty()) return Fail(TextReadResult::kCannotOpen, text, why);
        if (!FirstReach(st.st_dev, st.st_ino, text, true)) continue;
        if (!S_ISREG(st.st_mode)) sizeKnown = false;
        files_.push_back({text, S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0});
    }
    if (sizeKnown) {
        for (const Listed& f : files_) total_ += f.size;
    }
    return true;
}

bool TextSource::FirstReach(std::uint64_t device, std::uint64_t inode, const std::string& path,
                            bool named) {
    const std::string* first = once_->Reached(device, inode, path);
    if (first == nullptr) return true;
    // Within a folder, links beside the files they name are common, and
    // not worth a word.
    if (named && options_.warn) {
        options_.warn(ShownPath(path) +
                      (*first == path ? " is named more than once"
                                      : " is the same file as " + ShownPath(*first)) +
                      ": it is read once");
    }
    return false;
}

// Every regular file under the folder, hidden ones and those in hidden
// folders left out, in byte order of the path. A link is followed to a
// file, never into a folder, so no walk goes round.
bool TextSource::ListFolder(const std::string& folder) {
    struct Found {
        Listed listed;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };
    std::vector<Found> found;
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
        const std::string at = std::move(pending.back());
        pending.pop_back();
        DIR* dir = ::opendir(at.c_str());
        if (dir == nullptr)
            return Fail(TextReadResult::kReadError, at,
                        "it cannot be read (" + ErrorText(errno) + ")");
        const std::string prefix = at.back() == '/' ? at : at + "/";
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) break;
            if (entry->d_name[0] == '.') continue;
            const std::string path = prefix + entry->d_name;
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) continue;  // gone since listed
            if (S_ISLNK(st.st_mode)) {
                if (::stat(path.c_str(), &st) != 0) {
                    const int error = errno;
                    ::closedir(dir);
                    return Fail(TextReadResult::kReadError, path,
                                error == ELOOP ? "its symbolic links go round in a loop"
                                               : "it is a symbolic link to no file");
                }
                if (S_ISREG(st.st_mode))
                    found.push_back({{path, static_cast<std::uint64_t>(st.st_size), true},
                                     st.st_dev,
                                     st.st_ino});
            } else if (S_ISDIR(st.st_mode)) {
                pending.push_back(path);
            } else if (S_ISREG(st.st_mode)) {
                found.push_back(
                    {{path, static_cast<std::uint64_t>(st.st_size), true}, st.st_dev, st.st_ino});
            }
        }
        const int error = errno;
        ::closedir(dir);
        if (error != 0)
            return Fail(TextReadResult::kReadError, at,
                        "it cannot be read (" + ErrorText(error) + ")");
    }
    if (found.empty()) return Fail(TextReadResult::kReadError, folder, "there are no files in it");
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.listed.path < b.listed.path; });
    for (Found& f : found) {
        if (FirstReach(f.device, f.inode, f.listed.path, false))
            files_.push_back(std::move(f.listed));
    }
    return true;
}

// On to the next text: the next of the open file's, or the first of the
// next file.
bool TextSource::NextText() {
    for (;;) {
        if (file_) {
            std::string member;
            if (file_->NextText(member)) {
                const std::string shown = ShownText(member, file_->path());
                if (options_.reading) options_.reading(shown);
                member_ = member;
                const Begun begun = BeginText(shown);
                if (begun == Begun::kPassedOver) {
                    ++passedOver_;
                    continue;
                }
                textsTaken_ += begun == Begun::kText ? 1 : 0;
                return begun == Begun::kText;
            }
            if (!file_->why.empty()) {
                return Fail(TextReadResult::kReadError, ShownText(member, file_->path()),
                            file_->why);
            }
            doneBefore_ += files_[next_ - 1].size;
            file_.reset();
        }
        if (next_ == files_.size()) {
            // Texts whose every file was passed over hold no text: an empty
            // outcome would be taken for the words of the texts named.
            if (textsTaken_ == 0 && passedOver_ > 0) {
                return Fail(TextReadResult::kReadError, ShownPath(texts_.front()),
                            "it holds no text: every file in it was passed over");
            }
            return false;
        }
        const Listed& listed = files_[next_++];
        std::string why;
        file_ = OpenFile(listed.path, why);
        if (!file_) {
            // A text named that vanished or turned unreadable since it was
            // listed cannot be opened; a file found in a folder cannot be read.
            const bool named = std::find(texts_.begin(), texts_.end(), listed.path) != texts_.end();
            return Fail(named ? TextReadResult::kCannotOpen : TextReadResult::kReadError,
                        ShownPath(listed.path), why);
        }
    }
}

TextSource::Begun TextSource::BeginText(const std::string& shown) {
    shown_ = shown;
    head_.clear();
    headAt_ = 0;
    ended_ = false;
    check_ = Utf8Check{};
    const bool told = options_.encoding == TextEncoding::Auto;
    const bool inFolder = files_[next_ - 1].inFolder;
    watching_ = options_.encoding != TextEncoding::Utf8 && (told || options_.warn);
    if ((inFolder || told) && !Hold(kSniffBytes, false)) return Begun::kFault;
    if (inFolder && !head_.empty() && std::memchr(head_.data(), 0, head_.size()) != nullptr) {
        if (options_.warn)
            options_.warn(shown + " is not text (a NUL byte in its first 512 bytes): passed over");
        return Begun::kPassedOver;
    }
    bool whole = ended_;
    if (told && !whole && !check_.bom() && !check_.broken()) {
        // A file on disk is looked through to its end in place; any other
        // stream is held back until its window tells.
        whole = file_->CheckRest(check_);
        if (!whole && !Hold(kEncodingWindow, true)) return Begun::kFault;
        whole = whole || ended_;
    }
    encoding_ = told ? EncodingTold(check_, whole) : options_.encoding;
    // Watched on only where a warning may yet come of it.
    watching_ = watching_ && options_.warn && encoding_ == TextEncoding::Windows1252 &&
                !(told && whole) && !check_.broken();
    if (options_.readAs) options_.readAs(shown, encoding_);
    return Begun::kText;
}

bool TextSource::Hold(std::size_t want, bool untilBroken) {
    constexpr std::size_t kPiece = 1 << 16;
    while (head_.size() < want && !ended_ && !(untilBroken && check_.broken())) {
        const std::size_t had = head_.size();
        head_.resize(had + std::min(kPiece, want - had));
        const std::ptrdiff_t got = Pull(head_.data() + had, head_.size() - had);
        if (got < 0) {
            head_.resize(had);
            Fail(TextReadResult::kReadError, shown_, file_->why);
            return false;
        }
        head_.resize(had + static_cast<std::size_t>(got));
        ended_ = got == 0;
    }
    return true;
}

std::ptrdiff_t TextSource::Pull(std::uint8_t* into, std::size_t capacity) {
    const std::ptrdiff_t got = file_->Read(into, capacity);
    if (got > 0 && watching_) check_.Feed(into, static_cast<std::size_t>(got));
    return got;
}

void TextSource::EndText() {
    if (watching_ && check_.LooksUtf8()) options_.warn(LooksLikeUtf8(shown_));
    watching_ = false;
}

std::string TextSource::Failure() const {
    return (result_ == TextReadResult::kCannotOpen ? "Cannot open text file "
                                                   : "Cannot read text file ") +
           fault_.Text();
}

void TextSource::Report() {
    if (!options_.progress) return;
    std::uint64_t done = doneBefore_ + (file_ ? file_->Consumed() : 0);
    if (total_ != 0) done = std::min(done, total_);
    done = std::max(done, reported_);
    reported_ = done;
    options_.progress(done, total_);
}

std::size_t TextSource::Read(std::uint8_t* into, std::size_t capacity) {
    if (!listed_ && !List()) return 0;
    std::size_t n = 0;
    while (result_ == TextReadResult::kRead && n < capacity) {
        if (!inText_) {
            if (!NextText()) {
                if (options_.reading) options_.reading({});
                // A length unknown until now is what was read.
                if (result_ == TextReadResult::kRead && options_.progress) {
                    reported_ = std::max(reported_, total_);
                    options_.progress(reported_, reported_);
                }
                return 0;
            }
            inText_ = true;
            // The line break before a text goes with its first bytes.
            if (textsBegun_++ > 0) into[n++] = '\n';
            continue;
        }
        if (headAt_ < head_.size()) {
            const std::size_t given = std::min(capacity - n, head_.size() - headAt_);
            std::memcpy(into + n, head_.data() + headAt_, given);
            headAt_ += given;
            Report();
            return n + given;
        }
        // Past its end a file may already give the next text's bytes.
        const std::ptrdiff_t got = ended_ ? 0 : Pull(into + n, capacity - n);
        if (got > 0) {
            Report();
            return n + static_cast<std::size_t>(got);
        }
        if (got < 0) {
            Fail(TextReadResult::kReadError, ShownText(member_, file_->path()), file_->why);
            return 0;
        }
        EndText();
        inText_ = false;
        if (n > 0) return n;  // the line break before an empty text
    }
    return n;
}

}  // namespace lexicard
