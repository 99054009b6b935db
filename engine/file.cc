/*
 * Words the reasons that messages give when a file call fails, and tidies paths as plain text. One
 * reason comes from looking at the path again after the failure, the other from an error number,
 * and both are phrased to continue a sentence. The path routine never asks the file system, so it
 * cannot know whether a name is a link.
 */
#include "engine/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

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

std::string WhyFailedWith(int error) {
    switch (error) {
        case 0:
            return {};
        case ENOSPC:
            return "there is no space left on the device";
#ifdef EDQUOT
        case EDQUOT:
            return "the disk quota is used up";
#endif
        case EROFS:
            return "it is on a read-only file system";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EISDIR:
            return "a folder is in the way";
        case ENOENT:
            return "there is no such folder";
        case ENOTDIR:
            return "a file is in the way of its folder";
        default: {
            // The system's own words, as a reason goes on a sentence.
            std::string words = std::strerror(error);
            if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] += 'a' - 'A';
            return words;
        }
    }
}

std::string AbsoluteNormalPath(const std::string& folder, const std::string& path) {
    const bool relative = path.empty() || path[0] != '/';
    const std::string whole = relative && !folder.empty() ? folder + "/" + path : path;
    const bool rooted = !whole.empty() && whole[0] == '/';
    std::vector<std::string_view> names;
    bool folderName = false;
    // The bound is inclusive so that a trailing slash gives one more, empty name: "a/" yields "a"
    // and then "", which sets folderName for the last step below.
    for (std::size_t at = 0; at <= whole.size();) {
        const std::size_t slash = std::min(whole.find('/', at), whole.size());
        const std::string_view name = std::string_view(whole).substr(at, slash - at);
        at = slash + 1;
        folderName = name.empty() || name == "." || name == "..";
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // A kept ".." cannot be cancelled by the next one, so the relative path "../../x"
            // stays as it is.
            if (!names.empty() && names.back() != "..") {
                names.pop_back();
                continue;
            }
            // Above the root is the root; above a relative start is kept.
            if (rooted) continue;
        }
        names.push_back(name);
    }
    std::string out = rooted ? "/" : "";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += '/';
        out += names[i];
    }
    // The slash that marks a folder is put back, so "a/b/.." gives "a/". With no names left, "/.."
    // gives "/" and "a/.." gives ".".
    if (folderName && !names.empty() && names.back() != "..") out += '/';
    return out.empty() ? "." : out;
}

}  // namespace lexicard
