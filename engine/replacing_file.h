// A file written beside its target and moved over it only once complete and
// on the disk, so that a failure part-way never destroys what the target held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/file.h"

namespace lexicard {

// A hidden name, unused so far, in the folder of `target`, for a file that
// becomes `target` later. `attempt` varies it after a clash.
std::string TemporaryNameBeside(const std::string& target, unsigned attempt);
// Whether a folder entry's name is one TemporaryNameBeside gives.
bool IsTemporaryName(std::string_view fileName);

class ReplacingFile {
  public:
    // A symbolic link at `target` stays: the file it leads to is replaced.
    // Only a regular file is replaced; anything else there fails the write.
    explicit ReplacingFile(const std::string& target,
                           FileSystem* fileSystem = FileSystem::Default());
    ~ReplacingFile();  // without Commit, the partial file is removed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False once creating or any write has failed.
    bool ok() const { return file_ != nullptr && !failed_; }
    // Why the file cannot be written or put in place, in a few words;
    // empty where the file system cannot tell.
    const std::string& why() const { return why_; }
    void Append(std::string_view bytes);
    // Writes what is pending, makes it durable and moves it over the target,
    // which takes the replaced file's permissions.
    bool Commit();
    // As Commit, but a file already at the target is left alone.
    RenameResult CommitAsNew();

    // Commit in two steps, for files put in place together: everything
    // before the rename (false leaves the target as it was), then the
    // rename alone, the folder not yet synced.
    bool Complete();
    bool PutInPlace();
    // Makes the rename durable.
    bool SyncFolder();
    // Removes what was written so far; the target stays as it was.
    void Discard();
    const std::string& target() const { return target_; }

  private:
    void Flush();
    // Notes why, unless a reason is known already; false.
    bool Fail(const std::string& why);

    FileSystem* fileSystem_;
    std::string target_;
    std::string temp_;
    std::unique_ptr<File> file_;
    std::uint64_t written_ = 0;
    bool failed_ = false;
    bool complete_ = false;
    std::string pending_;
    std::string why_;
};

}  // namespace lexicard
