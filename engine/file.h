// The engine's only way to the disk. Kept small so tests can put a
// fault-injecting implementation underneath a RecordStore.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
    // Releases the file; later calls fail. The destructor closes silently.
    virtual bool Close() = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Creates the file, or empties an existing one, and opens it read-write.
    // Fails without touching the file when another File holds it.
    virtual std::unique_ptr<File> CreateOrReplace(const std::string& path) = 0;
    // Opens an existing file read-write; fails when it is missing, is not a
    // regular file, or another File holds it.
    virtual std::unique_ptr<File> OpenExisting(const std::string& path) = 0;
    // Deletes the file; refuses (false) while another File holds it.
    virtual bool Delete(const std::string& path) = 0;

    // The process-wide POSIX file system.
    static FileSystem* Default();
};

}  // namespace lexicard
