/*
 * Opens files for binary reading and hands their contents out a line at a time, ReadLine draining
 * the buffer between pos_ and end_ and calling Fill whenever the two meet.
 */
#include "lists/text_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace lexicard {

std::FILE* OpenForReading(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    struct stat st {};
    // Some platforms let fopen open a directory and fail only at the first read, so a directory is
    // refused here.
    if (::fstat(::fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

TextFileReader::TextFileReader(const std::string& path)
    : file_(OpenForReading(path)), buffer_(1 << 16) {}

TextFileReader::~TextFileReader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool TextFileReader::Fill() {
    pos_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    return end_ > 0;
}

// Returns the bytes stored, with no NUL added. A line longer than `capacity` comes back in pieces;
// given room, 0 means nothing more could be read.
std::size_t TextFileReader::ReadLine(char* line, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity) {
        if (pos_ == end_ && !Fill()) break;
        // Plain bytes go across in one piece; a CR goes through Next, which
        // knows whether an LF follows it, in this buffer or the next.
        const std::uint8_t* const from = buffer_.data() + pos_;
        const std::size_t available = std::min(end_ - pos_, capacity - n);
        std::size_t plain = 0;
        while (plain < available && from[plain] != '\n' && from[plain] != '\r') ++plain;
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
