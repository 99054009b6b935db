#include "engine/file.h"

namespace lexicard {

FileStatus ReadStream::Status() const {
    return {};
}

std::string WhyNotOpened(FileSystem& files, const std::string& path) {
    const std::string target = files.ResolveLinks(path);
    if (target.empty()) return "its symbolic links go round in a loop";
    const FileStatus status = files.Status(target);
    if (!status.exists) return "there is no such file";
    switch (status.kind) {
        case FileKind::kFolder:
            return "it is a folder";
        case FileKind::kRegular:
            return "it cannot be opened for reading (permissions, or another program holds it)";
        default:
            return "it is not a regular file";
    }
}

}  // namespace lexicard
