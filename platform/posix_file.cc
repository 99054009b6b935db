#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include "engine/memory_advice.h"

#include "engine/file.h"

namespace lexicard {

void AdviseLargeTable(void* at, std::size_t bytes) {
    // Only whole pages inside the table, and only where it is worth a large one.
    constexpr std::uintptr_t kPage = 4096;
    if (bytes < (std::size_t{4} << 20)) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(at) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(at) + bytes) & ~(kPage - 1);
#ifdef MADV_HUGEPAGE
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    static_cast<void>(end);
#endif
}

namespace {

// The error of this thread's last file system call that failed.
thread_local int lastError = 0;

// False, keeping errno as the reason, the file's and the thread's (for a
// caller that never sees the file); a write that took nothing with no error
// set is taken for a full disk.
bool Failed(int& error) {
    error = errno != 0 ? errno : ENOSPC;
    lastError = error;
    return false;
}

// fsync, again when a signal cut it short; 0 or -1 with errno set.
int SyncDescriptor(int fd) {
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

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
            errno = 0;
            ssize_t put = ::pwrite(fd_, in, count, static_cast<off_t>(offset));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return Failed(error_);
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

    bool GetLength(std::uint64_t& length) override {
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0) return false;
        length = static_cast<std::uint64_t>(st.st_size);
        return true;
    }

    bool Sync() override { return fd_ >= 0 && (SyncDescriptor(fd_) == 0 || Failed(error_)); }

    bool SetPermissions(std::uint32_t mode, std::uint32_t group) override {
        if (fd_ < 0) return false;
        // Only a member of the group may give it away; elsewhere the file
        // keeps the creator's group and the bits below still apply.
        if (::fchown(fd_, static_cast<uid_t>(-1), static_cast<gid_t>(group)) != 0 &&
            errno != EPERM) {
            return false;
        }
        return ::fchmod(fd_, static_cast<mode_t>(mode & 07777)) == 0;
    }

    bool Close() override {
        if (fd_ < 0) return false;
        int fd = fd_;
        fd_ = -1;
        // The lock goes with the descriptor.
        return ::close(fd) == 0 || Failed(error_);
    }

    std::string Error() const override { return WhyFailedWith(error_); }

  private:
    int fd_;
    int error_ = 0;
};

class PosixReadStream final : public ReadStream {
  public:
    // `owned`: closed with the stream (standard input is not).
    PosixReadStream(int fd, bool owned, bool regular, std::uint64_t size, FileStatus status)
        : fd_(fd), owned_(owned), regular_(regular), size_(size), status_(status) {}
    ~PosixReadStream() override {
        if (owned_) ::close(fd_);
    }
    PosixReadStream(const PosixReadStream&) = delete;
    PosixReadStream& operator=(const PosixReadStream&) = delete;

    std::ptrdiff_t Read(void* into, std::size_t capacity) override {
        for (;;) {
            const ssize_t got = ::read(fd_, into, capacity);
            if (got >= 0) return got;
            if (errno != EINTR) return Failed();
        }
    }
    bool Regular() const override { return regular_; }
    std::uint64_t Size() const override { return size_; }
    std::ptrdiff_t ReadAt(std::uint64_t offset, void* into, std::size_t count) override {
        if (!regular_) return -1;
        auto* out = static_cast<char*>(into);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got =
                ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return Failed();
            if (got == 0) break;
            done += static_cast<std::size_t>(got);
        }
        return static_cast<std::ptrdiff_t>(done);
    }
    bool Seek(std::uint64_t offset) override {
        return regular_ && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
    }
    std::string Error() const override { return error_; }
    FileStatus Status() const override { return status_; }

  private:
    std::ptrdiff_t Failed() {
        error_ = std::strerror(errno);
        return -1;
    }

    int fd_;
    bool owned_;
    bool regular_;
    std::uint64_t size_;
    FileStatus status_;
    std::string error_;
};

FileStatus StatusFrom(const struct stat& st);

// A stream over `fd` when it is a regular file or a FIFO, or any file for
// `anyKind`; null otherwise.
std::unique_ptr<ReadStream> StreamOver(int fd, bool owned, bool anyKind = false) {
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (!anyKind && (!known || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)))) {
        if (owned) ::close(fd);
        return nullptr;
    }
    const bool regular = known && S_ISREG(st.st_mode);
    const std::uint64_t size =
        regular && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return std::make_unique<PosixReadStream>(fd, owned, regular, size,
                                             known ? StatusFrom(st) : FileStatus{});
}

FileStatus StatusFrom(const struct stat& st) {
    FileStatus status;
    status.exists = true;
    status.regular = S_ISREG(st.st_mode);
    status.kind = S_ISREG(st.st_mode)    ? FileKind::kRegular
                  : S_ISDIR(st.st_mode)  ? FileKind::kFolder
                  : S_ISLNK(st.st_mode)  ? FileKind::kLink
                  : S_ISFIFO(st.st_mode) ? FileKind::kFifo
                                         : FileKind::kOther;
    status.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    status.mode = st.st_mode & 07777;
    status.group = st.st_gid;
    status.device = st.st_dev;
    status.inode = st.st_ino;
    status.modifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return status;
}

// Nothing found, after a look that failed with `error`.
FileStatus NotFoundStatus(int error) {
    FileStatus status;
    status.notFound = error == ENOENT || error == ENOTDIR ? NotFound::kNoFile
                      : error == ELOOP                    ? NotFound::kLinkLoop
                                                          : NotFound::kUnreachable;
    return status;
}

// Opens `path` with `flags` and takes the exclusive lock that stands for
// "no sharing". Returns -1 when either fails, or when `path` is no regular
// file: opened without blocking, so that a FIFO with no writer is refused
// rather than waited on.
int OpenLocked(const std::string& path, int flags, mode_t mode = 0666, int lock = LOCK_EX) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        lastError = errno;
        return -1;
    }
    struct stat st {};
    errno = 0;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, lock | LOCK_NB) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        lastError = errno;
        if (S_ISDIR(st.st_mode)) lastError = EISDIR;
        ::close(fd);
        return -1;
    }
    return fd;
}

class PosixFileSystem : public FileSystem {
  public:
    std::unique_ptr<File> CreateOrReplace(const std::string& path) override {
        // Not O_TRUNC: a file held by someone else must be left whole, so it is
        // emptied only once the lock is ours.
        int fd = OpenLocked(path, O_RDWR | O_CREAT);
        if (fd < 0) return nullptr;
        if (::ftruncate(fd, 0) != 0) {
            lastError = errno;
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
        return ::unlink(path.c_str()) == 0 || Failed(lastError);
    }

    std::unique_ptr<File> CreateNew(const std::string& path, std::uint32_t mode) override {
        int fd = OpenLocked(path, O_RDWR | O_CREAT | O_EXCL, static_cast<mode_t>(mode & 07777));
        if (fd < 0) return nullptr;
        return std::make_unique<PosixFile>(fd);
    }

    std::string ResolveLinks(const std::string& path) override {
        std::string current = path;
        // As many hops as the kernel allows before it reports a loop.
        for (int hop = 0; hop < 40; ++hop) {
            struct stat st {};
            if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
            std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
            ssize_t got = ::readlink(current.c_str(), target.data(), target.size());
            // A link that changed size under us is read again on the next hop.
            if (got < 0) return current;
            if (static_cast<std::size_t>(got) >= target.size()) continue;
            target.resize(static_cast<std::size_t>(got));
            std::size_t slash = current.find_last_of('/');
            if (target.empty() || target[0] == '/' || slash == std::string::npos) {
                current = target;
            } else {
                current = current.substr(0, slash + 1) + target;
            }
        }
        return {};
    }

    FileStatus Status(const std::string& path) override {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return NotFoundStatus(errno);
        return StatusFrom(st);
    }

    FileStatus StatusFollowed(const std::string& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return NotFoundStatus(errno);
        return StatusFrom(st);
    }

    bool Rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0 || Failed(lastError);
    }

    RenameResult RenameNoReplace(const std::string& from, const std::string& to) override {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            return RenameResult::kDone;
        }
        lastError = errno;
        if (errno == EEXIST) return RenameResult::kTargetExists;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return RenameResult::kFailed;
        // File systems without the flag still refuse to link over a name.
        if (::link(from.c_str(), to.c_str()) != 0) {
            lastError = errno;
            return errno == EEXIST ? RenameResult::kTargetExists : RenameResult::kFailed;
        }
        ::unlink(from.c_str());
        return RenameResult::kDone;
    }

    bool SyncFolderOf(const std::string& path) override {
        std::size_t slash = path.find_last_of('/');
        std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Failed(lastError);
        // Some file systems cannot sync a folder and need not.
        bool synced = SyncDescriptor(fd) == 0 || errno == EINVAL || Failed(lastError);
        ::close(fd);
        return synced;
    }

    std::unique_ptr<ReadStream> OpenRead(const std::string& path) override {
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return nullptr;
        return StreamOver(fd, true);
    }

    // Whatever standard input is, a terminal or a device too, and even
    // closed: its reads say what is wrong with it.
    std::unique_ptr<ReadStream> OpenStandardInput() override {
        return StreamOver(STDIN_FILENO, false, true);
    }

    bool ListFolder(const std::string& path, std::vector<std::string>& names) override {
        return List(path, names) == 0;
    }

    std::string WhyNotListed(const std::string& path) override {
        std::vector<std::string> names;
        const int error = List(path, names);
        return error == 0 ? std::string() : std::strerror(error);
    }

    std::string MakeScratchFolder() override {
        std::error_code failed;
        const std::filesystem::path place = std::filesystem::temp_directory_path(failed);
        // Not in the working folder when the place named is no folder.
        if (failed) return {};
        std::string pattern = (place / "lexicard-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return {};
        return pattern;
    }

    std::string ScratchPlace() override {
        std::error_code unusable;
        const std::string place = std::filesystem::temp_directory_path(unusable).string();
        if (!unusable) return place;
        // The folder TMPDIR names is missing or no folder: name it anyway.
        const char* named = std::getenv("TMPDIR");
        return named != nullptr ? named : "/tmp";
    }

    void RemoveFolder(const std::string& path) override {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    std::string WhyFailed() override { return WhyFailedWith(lastError); }

    std::string CurrentFolder() override {
        std::error_code failed;
        std::string folder = std::filesystem::current_path(failed).string();
        return failed ? std::string() : folder;
    }

  private:
    // 0, or the error that cut the listing short.
    static int List(const std::string& path, std::vector<std::string>& names) {
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr) return errno;
        names.clear();
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) break;
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        const int error = errno;
        ::closedir(dir);
        return error;
    }
};

// Writes on a read-only descriptor fail in the kernel; the rest is refused
// here.
class ReadOnlyPosixFileSystem final : public PosixFileSystem {
  public:
    std::unique_ptr<File> OpenExisting(const std::string& path) override {
        int fd = OpenLocked(path, O_RDONLY, 0, LOCK_SH);
        if (fd < 0) return nullptr;
        return std::make_unique<PosixFile>(fd);
    }
    std::unique_ptr<File> CreateOrReplace(const std::string&) override { return nullptr; }
    bool Delete(const std::string&) override { return false; }
    std::unique_ptr<File> CreateNew(const std::string&, std::uint32_t) override { return nullptr; }
    bool Rename(const std::string&, const std::string&) override { return false; }
    RenameResult RenameNoReplace(const std::string&, const std::string&) override {
        return RenameResult::kFailed;
    }
};

}  // namespace

FileSystem* FileSystem::Default() {
    static PosixFileSystem instance;
    return &instance;
}

FileSystem* FileSystem::ReadOnly() {
    static ReadOnlyPosixFileSystem instance;
    return &instance;
}

}  // namespace lexicard
