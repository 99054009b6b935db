/*
 * Copies one status reading into an identity, so its fields belong together; a path with nothing
 * there gives the default, all-zero identity.
 */
#include "app/document/file_identity.h"

namespace lexicard {

FileIdentity FileIdentity::Of(const std::string& path, FileSystem& files) {
    FileIdentity id;
    const FileStatus status = files.StatusFollowed(path);
    if (!status.exists) return id;
    id.exists = true;
    id.device = status.device;
    id.inode = status.inode;
    id.size = status.size;
    id.modifiedNs = status.modifiedNs;
    return id;
}

}  // namespace lexicard
