#include "text/text_file.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lexicard {

std::unique_ptr<ReadStream> OpenForReading(const std::string& path, FileSystem& files) {
    return files.OpenRead(path);
}

std::string WhyNotReadable(const std::string& path, FileSystem& files) {
    const FileStatus status = files.StatusFollowed(path);
    if (!status.exists) {
        return status.notFound == NotFound::kNoFile     ? "there is no such file"
               : status.notFound == NotFound::kLinkLoop ? "its symbolic links go round in a loop"
                                                        : "it cannot be opened for reading";
    }
    if (status.kind == FileKind::kFolder) return "it is a folder";
    if (status.kind != FileKind::kRegular && status.kind != FileKind::kFifo)
        return "it is a device, not a file";
    // A regular file is tried; a FIFO would wait for its writer.
    if (status.kind == FileKind::kRegular && !files.OpenRead(path))
        return "it cannot be opened for reading";
    return {};
}

TextFileReader::TextFileReader(const std::string& path, FileSystem& files)
    : in_(OpenForReading(path, files)), buffer_(kBufferSize + kSlack) {
    if (in_ != nullptr) size_ = in_->Size();
}

TextFileReader::~TextFileReader() = default;

bool CheckFileFrom(ReadStream& in, std::uint64_t offset, Utf8Check& check) {
    if (!in.Regular()) return false;
    const std::uint64_t size = in.Size();
    const std::uint64_t left = size > offset ? size - offset : 1;
    std::vector<std::uint8_t> block(
        static_cast<std::size_t>(std::min<std::uint64_t>(left, 1 << 18)));
    while (!check.broken()) {
        const std::ptrdiff_t got = in.ReadAt(offset, block.data(), block.size());
        if (got < 0) return false;
        if (got == 0) break;
        check.Feed(block.data(), static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

TextEncoding TellEncoding(ReadStream& in, std::vector<std::uint8_t>& head, Utf8Check& check,
                          bool& whole, bool& failed) {
    failed = false;
    // Looked through in place on a trial: a look that fails part way has
    // seen bytes that are read again below.
    Utf8Check trial = check;
    whole = CheckFileFrom(in, 0, trial);
    if (whole) {
        check = trial;
        return EncodingTold(check, true);
    }
    head.resize(kEncodingWindow);
    std::size_t got = 0;
    while (got < head.size() && !check.broken()) {
        const std::ptrdiff_t r =
            in.Read(head.data() + got, std::min<std::size_t>(1 << 16, head.size() - got));
        if (r <= 0) {  // the end, or a fault the reader is told of
            whole = true;
            failed = r < 0;
            break;
        }
        check.Feed(head.data() + got, static_cast<std::size_t>(r));
        got += static_cast<std::size_t>(r);
    }
    head.resize(got);
    return EncodingTold(check, whole);
}

TextEncoding TextFileReader::Tell(Utf8Check& check, bool& whole) {
    bool failed = false;
    const TextEncoding told = TellEncoding(*in_, head_, check, whole, failed);
    failed_ = failed_ || failed;
    headTold_ = head_.size();
    return told;
}

bool TextFileReader::PlainlyNotText() {
    while (!failed_ && head_.size() < kNotTextBytes) {
        const std::size_t had = head_.size();
        head_.resize(kNotTextBytes);
        const std::ptrdiff_t got = in_->Read(head_.data() + had, kNotTextBytes - had);
        head_.resize(had + static_cast<std::size_t>(std::max<std::ptrdiff_t>(got, 0)));
        failed_ = got < 0;
        if (got <= 0) break;
    }
    const std::size_t first = std::min(head_.size(), kNotTextBytes);
    return first > 0 && std::memchr(head_.data(), 0, first) != nullptr;
}

bool TextFileReader::Fill() {
    pos_ = 0;
    if (headAt_ < head_.size()) {
        end_ = std::min(kBufferSize, head_.size() - headAt_);
        std::memcpy(buffer_.data(), head_.data() + headAt_, end_);
        // What Tell did not see is watched as the rest of the file is.
        if (watch_ != nullptr && headAt_ + end_ > headTold_) {
            const std::size_t from = std::max(headAt_, headTold_);
            watch_->Feed(head_.data() + from, headAt_ + end_ - from);
        }
        headAt_ += end_;
    } else {
        // A whole buffer unless the file ends, or breaks off, within it.
        end_ = 0;
        while (!failed_ && end_ < kBufferSize) {
            const std::ptrdiff_t got = in_->Read(buffer_.data() + end_, kBufferSize - end_);
            if (got <= 0) {
                failed_ = got < 0;
                break;
            }
            end_ += static_cast<std::size_t>(got);
        }
        if (watch_ != nullptr) watch_->Feed(buffer_.data(), end_);
    }
    filled_ += end_;
    return end_ > 0;
}

namespace {

// The bytes before the first CR or LF among `length`; reads up to 15 bytes
// past them, which must be readable.
std::size_t PlainBytes(const std::uint8_t* bytes, std::size_t length) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (std::size_t i = 0; i < length; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, lf))));
        if (hits != 0) return std::min(length, i + static_cast<std::size_t>(__builtin_ctz(hits)));
    }
    return length;
#else
    std::size_t plain = 0;
    while (plain < length && bytes[plain] != '\n' && bytes[plain] != '\r') ++plain;
    return plain;
#endif
}

}  // namespace

std::size_t TextFileReader::ReadLine(char* line, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity) {
        if (pos_ == end_ && !Fill()) break;
        // Plain bytes go across in one piece; a CR goes through Next, which
        // knows whether an LF follows it, in this buffer or the next.
        const std::uint8_t* const from = buffer_.data() + pos_;
        const std::size_t available = std::min(end_ - pos_, capacity - n);
        const std::size_t plain = PlainBytes(from, available);
        std::memcpy(line + n, from, plain);
        n += plain;
        pos_ += plain;
        if (plain == available) continue;
        int b = Next();
        line[n++] = static_cast<char>(b);
        if (b == '\n') break;
    }
    return n;
}

}  // namespace lexicard
