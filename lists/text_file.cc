#include "lists/text_file.h"

#include <sys/stat.h>

namespace lexicard {

std::FILE* OpenForReading(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    struct stat st {};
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
