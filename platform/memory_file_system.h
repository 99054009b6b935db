// A file system held in memory: files and folders under "/", no links, for
// tests and for a front end with no disk of its own. Relative paths start
// from "/". It keeps the promises of engine/file.h as the POSIX one does: a
// File holds its file exclusively, a rename without replacing refuses a
// taken name, a read stream sees the bytes the file had when opened.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file.h"

namespace lexicard {
namespace memory_files {
struct Tree;
}  // namespace memory_files

class MemoryFileSystem final : public FileSystem {
  public:
    // Where MakeScratchFolder makes its folders.
    static constexpr char kScratchPlace[] = "/tmp";

    // Holds the empty folders "/" and kScratchPlace.
    MemoryFileSystem();
    ~MemoryFileSystem() override;
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    std::unique_ptr<File> CreateOrReplace(const std::string& path) override;
    std::unique_ptr<File> OpenExisting(const std::string& path) override;
    bool Delete(const std::string& path) override;
    std::unique_ptr<File> CreateNew(const std::string& path, std::uint32_t mode) override;
    // There are no links: the path itself.
    std::string ResolveLinks(const std::string& path) override;
    FileStatus Status(const std::string& path) override;
    bool Rename(const std::string& from, const std::string& to) override;
    RenameResult RenameNoReplace(const std::string& from, const std::string& to) override;
    bool SyncFolderOf(const std::string& path) override;
    std::unique_ptr<ReadStream> OpenRead(const std::string& path) override;
    // What SetStandardInput gave, read once; null when it was never given.
    std::unique_ptr<ReadStream> OpenStandardInput() override;
    FileStatus StatusFollowed(const std::string& path) override;
    bool ListFolder(const std::string& path, std::vector<std::string>& names) override;
    std::string MakeScratchFolder() override;
    std::string ScratchPlace() override;
    void RemoveFolder(const std::string& path) override;
    std::string CurrentFolder() override;
    // The reason of the last call that failed, of any thread.
    std::string WhyFailed() override;

    // Every change in `folder` and the folders in it (a file made, written,
    // renamed or deleted) fails with `error` (an errno: EROFS, EACCES...),
    // as on a read-only disk or in a folder not the user's; 0 lets them be.
    void Refuse(const std::string& folder, int error);
    // The most bytes all files may hold together: a write that would take
    // them past it fails as on a full disk.
    void SetCapacity(std::uint64_t bytes);

    // Puts a file holding `bytes` at `path`, making the folders on the way.
    // A file already there keeps its identity and takes the new bytes,
    // whoever holds it. False when a folder is in the way.
    bool Put(const std::string& path, std::string_view bytes);
    // Puts a file of `size` zero bytes at `path`, as Put does, and gives
    // where its bytes are, for the caller to fill before anything else
    // reaches the file system: a large file arrives without a copy. Null
    // when a folder is in the way.
    char* Room(const std::string& path, std::size_t size);
    // The bytes of the file at `path`; none for a folder or nothing.
    std::optional<std::string> Get(const std::string& path) const;
    // Makes the folder and those on the way; false when a file is in the way.
    bool MakeFolder(const std::string& path);
    // The path of every file, sorted; folders are not listed.
    std::vector<std::string> Paths() const;
    // The bytes the next OpenStandardInput reads, as from a pipe.
    void SetStandardInput(std::string bytes);

  private:
    // Shared with the open files, which may outlive the file system.
    std::shared_ptr<memory_files::Tree> tree_;
};

}  // namespace lexicard
