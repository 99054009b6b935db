#include "lists/text_file.h"

#include <sys/stat.h>

namespace lexicard {

TextFileReader::TextFileReader(const std::string& path) : buffer_(1 << 16) {
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) return;
    struct stat st {};
    if (::fstat(::fileno(file_), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

TextFileReader::~TextFileReader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool TextFileReader::Fill() {
    pos_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    return end_ > 0;
}

bool TextFileReader::ReadLine(std::string& line, std::size_t capacity) {
    line.clear();
    while (line.size() < capacity) {
        int b = Next();
        if (b < 0) break;
        line.push_back(static_cast<char>(b));
        if (b == '\n') break;
    }
    return !line.empty();
}

}  // namespace lexicard
