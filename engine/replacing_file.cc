#include "engine/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lexicard {

ReplacingFile::ReplacingFile(const std::string& target) : target_(target) {
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
    }
}

void ReplacingFile::Append(std::string_view bytes) {
    pending_.append(bytes);
    if (pending_.size() >= (1 << 16)) Flush();
}

void ReplacingFile::Flush() {
    std::size_t done = 0;
    while (!failed_ && fd_ >= 0 && done < pending_.size()) {
        ssize_t put = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            failed_ = true;
        } else {
            done += static_cast<std::size_t>(put);
        }
    }
    pending_.clear();
}

bool ReplacingFile::Commit() {
    Flush();
    if (fd_ < 0) return false;
    int fd = fd_;
    fd_ = -1;
    bool closed = ::close(fd) == 0;
    if (failed_ || !closed || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        ::unlink(temp_.c_str());
        return false;
    }
    return true;
}

}  // namespace lexicard
