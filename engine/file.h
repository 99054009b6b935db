// The engine's only way to the disk. Kept small so tests can put a
// fault-injecting implementation underneath a RecordStore.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lexicard {

// An open file, held exclusively: no other File in this or another process
// can open the same file while this one is open.
class File {
  public:
    virtual ~File() = default;

    // Reads exactly `count` bytes at `offset`; a short read is a failure.
    virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) = 0;
    virtual bool WriteAt(std::uint64_t offset, const void* data, std::size_t count) = 0;
    // Lengthens (with zero bytes) or truncates the file.
    virtual bool SetLength(std::uint64_t length) = 0;
    // The file's length now.
    virtual bool GetLength(std::uint64_t& length) = 0;
    // Returns once the bytes written so far are on the disk.
    virtual bool Sync() = 0;
    // Sets the permission bits, and the group where the system lets the
    // owner give it away.
    virtual bool SetPermissions(std::uint32_t mode, std::uint32_t group) = 0;
    // Releases the file; later calls fail. The destructor closes silently.
    virtual bool Close() = 0;
    // Why the last call that failed did, in a few words ("there is no space
    // left on the device"); empty where it cannot tell.
    virtual std::string Error() const { return {}; }
};

struct FileStatus;

// A file read once from its start to its end: a regular file, a FIFO,
// standard input. Shared with other readers.
class ReadStream {
  public:
    virtual ~ReadStream() = default;

    // Up to `capacity` bytes from the read position; 0 at the end, -1 when
    // the read failed (Error says why).
    virtual std::ptrdiff_t Read(void* into, std::size_t capacity) = 0;
    // A regular file: its size is known, and it can be read in place.
    virtual bool Regular() const = 0;
    // The size when opened; 0 unless regular.
    virtual std::uint64_t Size() const = 0;
    // Up to `count` bytes at `offset` of a regular file, fewer at its end,
    // the read position left where it is; -1 on a failure.
    virtual std::ptrdiff_t ReadAt(std::uint64_t offset, void* into, std::size_t count) = 0;
    // Moves the read position of a regular file.
    virtual bool Seek(std::uint64_t offset) = 0;
    // Why the last read failed, in a few words ("input/output error").
    virtual std::string Error() const = 0;
    // What the stream reads, as FileSystem::Status tells of a path: its kind,
    // device and inode; nothing (not `exists`) where unknown.
    virtual FileStatus Status() const;
};

enum class FileKind { kNone, kRegular, kFolder, kLink, kFifo, kOther };

// Why nothing was found at a path: nothing is there, its symbolic links go
// round in a loop, or the look failed on the way (a folder that may not be
// searched, a name too long).
enum class NotFound { kNoFile, kLinkLoop, kUnreachable };

// What is at a path, the path itself (a symbolic link is not followed).
struct FileStatus {
    bool exists = false;
    bool regular = false;
    FileKind kind = FileKind::kNone;
    std::uint64_t size = 0;
    std::uint32_t mode = 0;  // permission bits
    std::uint32_t group = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modifiedNs = 0;            // last written, since the epoch
    NotFound notFound = NotFound::kNoFile;  // when not `exists`

    bool SameFileAs(const FileStatus& other) const {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
};

enum class RenameResult { kDone, kTargetExists, kFailed };

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Creates the file, or empties an existing one, and opens it read-write.
    // Fails without touching the file when another File holds it.
    virtual std::unique_ptr<File> CreateOrReplace(const std::string& path) = 0;
    // Opens an existing file read-write; fails when it is missing, is not a
    // regular file (without waiting on a FIFO), or another File holds it.
    virtual std::unique_ptr<File> OpenExisting(const std::string& path) = 0;
    // Deletes the file; refuses (false) while another File holds it.
    virtual bool Delete(const std::string& path) = 0;

    // Creates a file that must not exist yet, with `mode` less the umask, and
    // opens it read-write.
    virtual std::unique_ptr<File> CreateNew(const std::string& path, std::uint32_t mode) = 0;
    // The path a write to `path` should replace: symbolic links followed to
    // their final target, which need not exist. Empty when the links loop.
    virtual std::string ResolveLinks(const std::string& path) = 0;
    virtual FileStatus Status(const std::string& path) = 0;
    // Moves `from` over `to`, replacing what `to` named.
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    // Moves `from` to `to` only if nothing is at `to`, in one step.
    virtual RenameResult RenameNoReplace(const std::string& from, const std::string& to) = 0;
    // Makes the folder holding `path` durable, so a rename into it survives
    // a power cut.
    virtual bool SyncFolderOf(const std::string& path) = 0;

    // Opens a file to read from start to end, shared with other readers;
    // null for a missing or unreadable file, a folder or a device. A FIFO is
    // opened, and the open waits for its writer.
    virtual std::unique_ptr<ReadStream> OpenRead(const std::string& path) = 0;
    // Standard input; null where a process has none to read.
    virtual std::unique_ptr<ReadStream> OpenStandardInput() { return nullptr; }
    // What a path names, symbolic links followed.
    virtual FileStatus StatusFollowed(const std::string& path) = 0;
    // The names in a folder, without "." and "..", in no set order; false
    // when it cannot be listed.
    virtual bool ListFolder(const std::string& path, std::vector<std::string>& names) = 0;
    // Why ListFolder fails for `path`, in the system's few words ("Permission
    // denied"), found after the fact; empty where it cannot tell.
    virtual std::string WhyNotListed(const std::string& path) {
        static_cast<void>(path);
        return {};
    }
    // A new, empty folder of this process's own for scratch files; empty
    // when none can be made.
    virtual std::string MakeScratchFolder() = 0;
    // Where scratch folders are made, for a message when none can be.
    virtual std::string ScratchPlace() = 0;
    // Removes a folder and everything in it, as far as it can.
    virtual void RemoveFolder(const std::string& path) = 0;
    // The absolute folder relative paths start from; empty when unknown.
    virtual std::string CurrentFolder() { return {}; }
    // Why this thread's last call that failed did (creating, deleting,
    // renaming, syncing), in a few words; empty where it cannot tell.
    virtual std::string WhyFailed() { return {}; }

    // The process-wide POSIX file system.
    static FileSystem* Default();
    // The same, for looking only: existing files open read-only (shared with
    // other readers, never with a writer) and every change fails.
    static FileSystem* ReadOnly();
};

// Why `path` would not open as a file to read, in a few words for the user
// ("there is no such file", "it is a folder"...), found after the fact.
std::string WhyNotOpened(FileSystem& files, const std::string& path);

// Why a call of the system failed, from its error number (errno), in the
// few words the messages use ("permission denied", "a folder is in the way").
std::string WhyFailedWith(int error);

// `path` made absolute against `folder` when relative, then without ".",
// ".." or repeated slashes, the names taken as they stand (no link is
// followed): "/a/b/../c" is "/a/c". A path ending in a folder's name ("a/",
// "a/.") keeps its last slash, as it names no file.
std::string AbsoluteNormalPath(const std::string& folder, const std::string& path);

}  // namespace lexicard
