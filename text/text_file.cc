#include "text/text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lexicard {

std::FILE* OpenForReading(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

std::string WhyNotReadable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? "there is no such file"
               : errno == ELOOP                    ? "its symbolic links go round in a loop"
                                                   : "it cannot be opened for reading";
    }
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) return "it is a device, not a file";
    if (::access(path.c_str(), R_OK) != 0) return "it cannot be opened for reading";
    return {};
}

std::uint64_t SizeOf(std::FILE* file) {
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0 || st.st_size < 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

TextFileReader::TextFileReader(const std::string& path)
    : file_(OpenForReading(path)), buffer_(kBufferSize + kSlack) {
    if (file_ != nullptr) size_ = SizeOf(file_);
}

TextFileReader::~TextFileReader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool CheckFileFrom(int fd, std::uint64_t offset, Utf8Check& check) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t left = size > offset ? size - offset : 1;
    std::vector<std::uint8_t> block(
        static_cast<std::size_t>(std::min<std::uint64_t>(left, 1 << 18)));
    while (!check.broken()) {
        const ssize_t got = ::pread(fd, block.data(), block.size(), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        check.Feed(block.data(), static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

TextEncoding TellEncoding(int fd, std::vector<std::uint8_t>& head, Utf8Check& check, bool& whole) {
    whole = CheckFileFrom(fd, 0, check);
    if (whole) return EncodingTold(check, true);
    head.resize(kEncodingWindow);
    std::size_t got = 0;
    while (got < head.size() && !check.broken()) {
        const ssize_t r =
            ::read(fd, head.data() + got, std::min<std::size_t>(1 << 16, head.size() - got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {  // the end, or a fault that shows where the rest is read
            whole = true;
            break;
        }
        check.Feed(head.data() + got, static_cast<std::size_t>(r));
        got += static_cast<std::size_t>(r);
    }
    head.resize(got);
    return EncodingTold(check, whole);
}

TextEncoding TextFileReader::Tell(Utf8Check& check, bool& whole) {
    return TellEncoding(::fileno(file_), head_, check, whole);
}

bool TextFileReader::Fill() {
    pos_ = 0;
    if (headAt_ < head_.size()) {
        end_ = std::min(kBufferSize, head_.size() - headAt_);
        std::memcpy(buffer_.data(), head_.data() + headAt_, end_);
        headAt_ += end_;
    } else {
        end_ = std::fread(buffer_.data(), 1, kBufferSize, file_);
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
