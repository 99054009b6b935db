#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/file.h"

namespace lexicard {
namespace {

class PosixFile final : public File {
  public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { Close(); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
        auto* out = static_cast<char*>(buffer);
        while (count > 0) {
            if (fd_ < 0) return false;
            ssize_t got = ::pread(fd_, out, count, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // error, or end of file before `count` bytes
            out += got;
            offset += static_cast<std::uint64_t>(got);
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }

    bool WriteAt(std::uint64_t offset, const void* data, std::size_t count) override {
        const auto* in = static_cast<const char*>(data);
        while (count > 0) {
            if (fd_ < 0) return false;
            ssize_t put = ::pwrite(fd_, in, count, static_cast<off_t>(offset));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            in += put;
            offset += static_cast<std::uint64_t>(put);
            count -= static_cast<std::size_t>(put);
        }
        return true;
    }

    bool SetLength(std::uint64_t length) override {
        if (fd_ < 0) return false;
        int rc;
        do {
            rc = ::ftruncate(fd_, static_cast<off_t>(length));
        } while (rc < 0 && errno == EINTR);
        return rc == 0;
    }

    bool Close() override {
        if (fd_ < 0) return false;
        int fd = fd_;
        fd_ = -1;
        // The lock goes with the descriptor.
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Opens `path` with `flags` and takes the exclusive lock that stands for
// "no sharing". Returns -1 when either fails.
int OpenLocked(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class PosixFileSystem final : public FileSystem {
  public:
    std::unique_ptr<File> CreateOrReplace(const std::string& path) override {
        // Not O_TRUNC: a file held by someone else must be left whole, so it is
        // emptied only once the lock is ours.
        int fd = OpenLocked(path, O_RDWR | O_CREAT);
        if (fd < 0) return nullptr;
        if (::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixFile>(fd);
    }

    std::unique_ptr<File> OpenExisting(const std::string& path) override {
        int fd = OpenLocked(path, O_RDWR);
        if (fd < 0) return nullptr;
        return std::make_unique<PosixFile>(fd);
    }

    bool Delete(const std::string& path) override {
        // A file that someone holds open stays, as it would under a file
        // system that enforces sharing modes.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(fd);
            if (held) return false;
        }
        return ::unlink(path.c_str()) == 0;
    }
};

}  // namespace

FileSystem* FileSystem::Default() {
    static PosixFileSystem instance;
    return &instance;
}

}  // namespace lexicard
