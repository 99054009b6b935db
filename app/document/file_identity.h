// What a file is at a moment: which file (device and inode, symbolic links
// followed), how long, and when it was last written. A file replaced by
// another program, or rewritten in place, no longer has the identity it had.
#pragma once

#include <cstdint>
#include <string>

#include "engine/file.h"

namespace lexicard {

struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // since the epoch

    static FileIdentity Of(const std::string& path, FileSystem& files = *FileSystem::Default());
    // The same file, whatever was done to it since.
    bool SameFileAs(const FileIdentity& other) const {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
    bool operator==(const FileIdentity&) const = default;
};

}  // namespace lexicard
