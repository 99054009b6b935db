#include "text/text_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/packed_text.h"
#include "text/text_file.h"

namespace lexicard {
namespace {

constexpr std::size_t kSniffBytes = 512;

// Reads until `n` bytes or the end; -1 on a fault.
std::ptrdiff_t ReadFully(ReadStream& in, std::uint8_t* into, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const std::ptrdiff_t r = in.Read(into + got, n - got);
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<std::ptrdiff_t>(got);
}

std::string CannotRead(const ReadStream& in) {
    return "it cannot be read (" + in.Error() + ")";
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

// A listed file as a message names it.
std::string ShownPath(const std::string& path) {
    return path == kStandardInput ? kStandardInputShown : path;
}

// A member of an archive, or the file itself.
std::string ShownText(const std::string& member, const std::string& path) {
    return member.empty() ? ShownPath(path) : member + " in " + ShownPath(path);
}

}  // namespace

bool HiddenPath(std::string_view path) {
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

// A file read as it is, the bytes sniffed first.
class PlainFile : public TextSource::File {
  public:
    PlainFile(std::string path, std::unique_ptr<ReadStream> in, std::vector<std::uint8_t> sniffed)
        : File(std::move(path)), in_(std::move(in)), sniffed_(std::move(sniffed)) {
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
        const std::ptrdiff_t r = in_->Read(into + n, capacity - n);
        if (r < 0) {
            why = CannotRead(*in_);
            return -1;
        }
        consumed_ += static_cast<std::uint64_t>(r);
        return static_cast<std::ptrdiff_t>(n) + r;
    }

    std::uint64_t Consumed() const override { return consumed_; }

    bool CheckRest(Utf8Check& check) override {
        if (!in_->Regular()) return false;
        Utf8Check trial = check;
        if (at_ < sniffed_.size()) trial.Feed(sniffed_.data() + at_, sniffed_.size() - at_);
        // Fewer bytes sniffed than asked for: the file ended there. The read
        // position is past every byte taken from the file.
        if (sniffed_.size() == kSniffBytes && !CheckFileFrom(*in_, consumed_, trial)) return false;
        check = trial;
        return true;
    }

  private:
    std::unique_ptr<ReadStream> in_;
    std::vector<std::uint8_t> sniffed_;
    std::size_t at_ = 0;
    bool begun_ = false;
    std::uint64_t consumed_ = 0;
};

// A compressed file or an archive, unpacked by the platform.
class PackedFile : public TextSource::File {
  public:
    PackedFile(std::string path, std::unique_ptr<PackedText> packed)
        : File(std::move(path)), packed_(std::move(packed)) {}

    bool NextText(std::string& member) override {
        if (packed_->NextText(member)) return true;
        why = packed_->why();
        return false;
    }

    std::ptrdiff_t Read(std::uint8_t* into, std::size_t capacity) override {
        const std::ptrdiff_t got = packed_->Read(into, capacity);
        if (got < 0) why = packed_->why();
        return got;
    }

    std::uint64_t Consumed() const override { return packed_->Consumed(); }

  private:
    std::unique_ptr<PackedText> packed_;
};

// Opens a listed file and tells by its first bytes how to read it; null
// with `why` set when it cannot be opened or read. Standard input is
// `standardInput`, opened when the texts were listed, where it could be.
std::unique_ptr<TextSource::File> OpenFile(const std::string& path, FileSystem& files,
                                           std::unique_ptr<ReadStream>& standardInput,
                                           std::string& why) {
    std::unique_ptr<ReadStream> in;
    if (path == kStandardInput) {
        in = standardInput ? std::move(standardInput) : files.OpenStandardInput();
        if (!in) {
            why = "it cannot be opened for reading";
            return nullptr;
        }
    } else {
        in = files.OpenRead(path);
        if (!in) {
            why = WhyNotReadable(path, files);
            if (why.empty()) why = "it cannot be opened for reading";
            return nullptr;
        }
    }
    std::vector<std::uint8_t> sniffed(kSniffBytes);
    const std::ptrdiff_t got = ReadFully(*in, sniffed.data(), sniffed.size());
    if (got < 0) {
        why = CannotRead(*in);
        return nullptr;
    }
    sniffed.resize(static_cast<std::size_t>(got));
    const Packing packing = PackingOf(sniffed.data(), sniffed.size());
    if (packing == Packing::kPlain)
        return std::make_unique<PlainFile>(path, std::move(in), std::move(sniffed));
    return std::make_unique<PackedFile>(path,
                                        OpenPackedText(std::move(in), std::move(sniffed), packing));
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

template <typename Fn, typename... Args>
void TextSource::Tell(const Fn& fn, Args... args) {
    if (!holding_) {
        fn(args...);
        return;
    }
    // By value: a string_view the options take may name a passing string.
    held_.emplace_back([&fn, args...] { fn(args...); });
}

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
    FileSystem& files = options_.Files();
    bool sizeKnown = true;
    for (const std::string& text : texts_) {
        if (text == kStandardInput) {
            standardInput_ = files.OpenStandardInput();
            const FileStatus st = standardInput_ ? standardInput_->Status() : FileStatus{};
            if (st.exists && !FirstReach(st.device, st.inode, text, true)) continue;
            if (standardInput_ && standardInput_->Regular()) {
                files_.push_back({text, standardInput_->Size()});
            } else {
                files_.push_back({text, 0});
                sizeKnown = false;
            }
            continue;
        }
        const FileStatus st = files.StatusFollowed(text);
        if (st.exists && st.kind == FileKind::kFolder) {
            if (!ListFolder(text)) return false;
            continue;
        }
        const std::string why = WhyNotReadable(text, files);
        if (!why.empty()) return Fail(TextReadResult::kCannotOpen, text, why);
        if (!FirstReach(st.device, st.inode, text, true)) continue;
        const bool regular = st.kind == FileKind::kRegular;
        if (!regular) sizeKnown = false;
        files_.push_back({text, regular ? st.size : 0});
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
        Tell(options_.warn, ShownPath(path) +
                                (*first == path ? " is named more than once"
                                                : " is the same file as " + ShownPath(*first)) +
                                ": it is read once");
    }
    return false;
}

bool ListFolderFiles(FileSystem& files, const std::string& folder, std::vector<FolderFile>& found,
                     TextFault& fault) {
    std::vector<std::string> pending{folder};
    std::vector<std::string> names;
    while (!pending.empty()) {
        const std::string at = std::move(pending.back());
        pending.pop_back();
        if (!files.ListFolder(at, names)) {
            const std::string error = files.WhyNotListed(at);
            fault = {at, error.empty() ? "it cannot be read" : "it cannot be read (" + error + ")"};
            return false;
        }
        // Listed in no set order: sorted, a fault met is the same every time.
        std::sort(names.begin(), names.end());
        const std::string prefix = at.back() == '/' ? at : at + "/";
        for (const std::string& name : names) {
            if (name.empty() || name[0] == '.') continue;
            const std::string path = prefix + name;
            FileStatus st = files.Status(path);
            if (!st.exists) continue;  // gone since listed
            if (st.kind == FileKind::kLink) {
                st = files.StatusFollowed(path);
                if (!st.exists) {
                    fault = {path, st.notFound == NotFound::kLinkLoop
                                       ? "its symbolic links go round in a loop"
                                       : "it is a symbolic link to no file"};
                    return false;
                }
                if (st.kind == FileKind::kRegular)
                    found.push_back({path, st.size, st.device, st.inode});
            } else if (st.kind == FileKind::kFolder) {
                pending.push_back(path);
            } else if (st.kind == FileKind::kRegular) {
                found.push_back({path, st.size, st.device, st.inode});
            }
        }
    }
    std::sort(found.begin(), found.end(),
              [](const FolderFile& a, const FolderFile& b) { return a.path < b.path; });
    return true;
}

bool TextSource::ListFolder(const std::string& folder) {
    std::vector<FolderFile> found;
    TextFault fault;
    if (!ListFolderFiles(options_.Files(), folder, found, fault))
        return Fail(TextReadResult::kReadError, std::move(fault.file), std::move(fault.why));
    if (found.empty()) return Fail(TextReadResult::kReadError, folder, "there are no files in it");
    for (FolderFile& f : found) {
        if (FirstReach(f.device, f.inode, f.path, false))
            files_.push_back({std::move(f.path), f.size, true});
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
                if (options_.reading) Tell(options_.reading, shown);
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
        file_ = OpenFile(listed.path, options_.Files(), standardInput_, why);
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
    const bool named = !inFolder && member_.empty();
    watching_ = options_.encoding != TextEncoding::Utf8 && (told || options_.warn);
    const bool looked = inFolder || told || (named && (options_.refuseNotText || options_.warn));
    if (looked && !Hold(kSniffBytes, false)) return Begun::kFault;
    const std::size_t first = std::min(head_.size(), kSniffBytes);
    if ((inFolder || named) && first > 0 && std::memchr(head_.data(), 0, first) != nullptr) {
        if (inFolder) {
            if (options_.warn)
                Tell(options_.warn,
                     shown + " is not text (a NUL byte in its first 512 bytes): passed over");
            return Begun::kPassedOver;
        }
        if (options_.refuseNotText) {
            Fail(TextReadResult::kReadError, shown,
                 "it is not text (a NUL byte in its first 512 bytes)");
            return Begun::kFault;
        }
        if (options_.warn) Tell(options_.warn, NotTextReadAnyway(shown));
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
    if (options_.readAs) Tell(options_.readAs, shown, encoding_);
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
    if (watching_ && check_.LooksUtf8()) Tell(options_.warn, LooksLikeUtf8(shown_));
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
    Tell(options_.progress, done, total_);
}

std::size_t TextSource::Read(std::uint8_t* into, std::size_t capacity) {
    if (!listed_ && !List()) return 0;
    std::size_t n = 0;
    while (result_ == TextReadResult::kRead && n < capacity) {
        if (!inText_) {
            if (!NextText()) {
                if (options_.reading) Tell(options_.reading, std::string());
                // A length unknown until now is what was read.
                if (result_ == TextReadResult::kRead && options_.progress) {
                    reported_ = std::max(reported_, total_);
                    Tell(options_.progress, reported_, reported_);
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
