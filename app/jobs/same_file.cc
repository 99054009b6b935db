#include "app/jobs/same_file.h"

#include <deque>

#include "text/text_source.h"

namespace lexicard {
namespace {

// Links met on one path before it counts as going round in a loop.
constexpr int kMostLinks = 40;

std::deque<std::string> NamesOf(const std::string& path) {
    std::deque<std::string> names;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        if (slash > at) names.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return names;
}

std::string PathOf(const std::vector<std::string>& names) {
    std::string path;
    for (const std::string& name : names) path += "/" + name;
    return path.empty() ? "/" : path;
}

// Where a file named `path` is, or would be made: absolute, each link in
// the part that exists followed, the names past it taken as they stand.
// Empty when that cannot be told (links in a loop, a relative path and no
// working folder).
std::string WhereMade(FileSystem& files, const std::string& path) {
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        const std::string folder = files.CurrentFolder();
        if (folder.empty()) return {};
        whole = folder + "/" + whole;
    }
    std::deque<std::string> names = NamesOf(whole);
    std::vector<std::string> made;  // no link among them while `found`
    bool found = true;
    int links = 0;
    while (!names.empty()) {
        std::string name = std::move(names.front());
        names.pop_front();
        if (name == ".") continue;
        // Only names without links are made, so going up is by name.
        if (name == "..") {
            if (!made.empty()) made.pop_back();
            continue;
        }
        made.push_back(std::move(name));
        if (!found) continue;
        const std::string here = PathOf(made);
        const FileStatus status = files.Status(here);
        const bool link = status.kind == FileKind::kLink;
        // A link that leads nowhere is a name still to be made, unless its
        // links go round.
        if (!status.exists || (link && !files.StatusFollowed(here).exists)) {
            if (link && files.ResolveLinks(here).empty()) return {};
            found = false;
            continue;
        }
        if (!link) continue;
        const std::string target = files.ResolveLinks(here);
        if (target.empty() || ++links > kMostLinks) return {};
        // Absolute, as `here` is; walked again, for the links in its folders.
        std::deque<std::string> rest = NamesOf(target);
        rest.insert(rest.end(), names.begin(), names.end());
        names = std::move(rest);
        made.clear();
    }
    return PathOf(made);
}

}  // namespace

std::string SameFilePair::Text() const {
    return std::string("Cannot write ") + output.role + " " + output.path +
           (bothOutputs ? ": it is also the " : ": it is the same file as ") + input.role + " " +
           input.path;
}

bool SameFile(const std::string& a, const std::string& b, FileSystem& files) {
    if (a.empty() || b.empty() || a == "-" || b == "-") return false;
    return files.StatusFollowed(a).SameFileAs(files.StatusFollowed(b));
}

bool SameTarget(const std::string& a, const std::string& b, FileSystem& files) {
    if (a.empty() || b.empty() || a == "-" || b == "-") return false;
    if (SameFile(a, b, files)) return true;
    const std::string made = WhereMade(files, a);
    return !made.empty() && made == WhereMade(files, b);
}

std::optional<SameFilePair> FindOutputNamedTwice(const std::vector<RoleFile>& outputs,
                                                 FileSystem& files) {
    for (std::size_t later = 1; later < outputs.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            if (SameTarget(outputs[later].path, outputs[earlier].path, files))
                return SameFilePair{outputs[later], outputs[earlier], true};
        }
    }
    return std::nullopt;
}

std::vector<SameFilePair> SameFilePairs(const std::vector<RoleFile>& outputs,
                                        const std::vector<RoleFile>& inputs, FileSystem& files) {
    struct Reached {
        RoleFile input;
        FileStatus status;
    };
    std::vector<Reached> reached;
    for (const RoleFile& input : inputs) {
        if (input.path.empty() || input.path == kStandardInput) continue;
        const FileStatus status = files.StatusFollowed(input.path);
        if (status.kind != FileKind::kFolder) {
            reached.push_back({input, status});
            continue;
        }
        std::vector<FolderFile> found;
        TextFault fault;
        ListFolderFiles(files, input.path, found, fault);
        for (FolderFile& file : found) {
            FileStatus inFolder;
            inFolder.exists = true;
            inFolder.device = file.device;
            inFolder.inode = file.inode;
            reached.push_back({{input.role, std::move(file.path)}, inFolder});
        }
    }
    std::vector<SameFilePair> pairs;
    for (const RoleFile& output : outputs) {
        if (output.path.empty() || output.path == kStandardInput) continue;
        const FileStatus status = files.StatusFollowed(output.path);
        for (const Reached& input : reached) {
            if (status.SameFileAs(input.status)) pairs.push_back({output, input.input});
        }
    }
    return pairs;
}

std::optional<SameFilePair> FindSameFile(const std::vector<RoleFile>& outputs,
                                         const std::vector<RoleFile>& inputs, FileSystem& files) {
    std::vector<SameFilePair> pairs = SameFilePairs(outputs, inputs, files);
    if (pairs.empty()) return std::nullopt;
    return std::move(pairs.front());
}

}  // namespace lexicard
