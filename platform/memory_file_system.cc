/*
 * Keeps a whole file system in memory: a sorted map from absolute path to node, behind the
 * FileSystem, File and ReadStream interfaces. MemoryFileSystem turns a path into a key, locks the
 * tree's mutex and lets Tree find, make, move or erase nodes. The files it opens share the tree
 * and write into their node under the same mutex, while read streams hold only the bytes they were
 * opened on. Refusals and a capacity can be set to make changes fail as on a real disk. Time is a
 * counter, so the same calls give the same stamps.
 */
#include "platform/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

namespace lexicard {
namespace memory_files {
namespace {

// Made up, the same for every file of every MemoryFileSystem; the inode
// tells files apart.
constexpr std::uint64_t kDevice = 0x6d656d;
// New files ask for 0666 and so get 0644.
constexpr std::uint32_t kUmask = 022;
constexpr std::uint32_t kFolderMode = 0755;
constexpr std::uint32_t kScratchMode = 0700;

// The key a path is kept under: absolute and normal. A path that can only
// name a folder ("a/", "a/.") keeps its last slash; an empty one is no key.
std::string KeyOf(const std::string& path) {
    return path.empty() ? std::string() : AbsoluteNormalPath("/", path);
}

bool NamesFolder(const std::string& key) {
    // "/" is the root's own key, and its slash is not a marker to strip.
    return key.size() > 1 && key.back() == '/';
}

// The key without the slash that says it names a folder.
std::string Bare(const std::string& key) {
    return NamesFolder(key) ? key.substr(0, key.size() - 1) : key;
}

// The folder of a bare key.
std::string ParentOf(const std::string& key) {
    const std::size_t slash = key.find_last_of('/');
    // "/a/b" gives "/a", "/a" gives "/", and "/" gives itself.
    return slash == 0 ? "/" : key.substr(0, slash);
}

// What the keys inside a bare key's folder start with.
std::string InsideOf(const std::string& key) {
    // The closing slash keeps "/ab" from passing as something inside "/a".
    return key == "/" ? key : key + "/";
}

}  // namespace

// A file or a folder; a File shares its file's node, which outlives a
// rename or a delete as an open file outlives its name.
struct Node {
    FileKind kind = FileKind::kRegular;
    // Shared with the read streams opened on it, which keep the bytes they
    // opened: a change takes a copy of its own while one is open.
    std::shared_ptr<std::string> bytes = std::make_shared<std::string>();
    std::string& Changed() {
        // A count above 1 means a read stream still shares the string, so the node moves to a copy
        // and the stream keeps the old one. Every change made in place must go through here.
        if (bytes.use_count() > 1) bytes = std::make_shared<std::string>(*bytes);
        return *bytes;
    }
    bool held = false;  // by an open File
    // Given once by Tree::Make and kept through renames and overwrites, so it identifies the file
    // and not the name.
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;
    std::uint32_t group = 0;
    // A value of Tree::clock, good for ordering changes but not a date.
    std::int64_t modifiedNs = 0;
};

namespace {

FileStatus StatusOf(const Node& node) {
    FileStatus status;
    status.exists = true;
    status.regular = node.kind == FileKind::kRegular;
    status.kind = node.kind;
    status.size = node.bytes->size();
    status.mode = node.mode;
    status.group = node.group;
    status.device = kDevice;
    status.inode = node.inode;
    status.modifiedNs = node.modifiedNs;
    return status;
}

// Reads a string it shares with a node, or one of its own for standard input. Reads take no lock:
// a MemoryFile writes to a copy while the string is shared, and CreateOrReplace and Room put a new
// string in the node. With `regular_` false it acts as a pipe, which has no size and can only be
// read forward.
class MemoryReadStream final : public ReadStream {
  public:
    MemoryReadStream(std::shared_ptr<const std::string> bytes, bool regular)
        : bytes_(std::move(bytes)), regular_(regular) {}

    std::ptrdiff_t Read(void* into, std::size_t capacity) override {
        // At the end Copy gives 0, which tells the reader there is no more.
        const std::ptrdiff_t got = Copy(position_, into, capacity);
        position_ += static_cast<std::uint64_t>(got);
        return got;
    }
    bool Regular() const override { return regular_; }
    std::uint64_t Size() const override { return regular_ ? bytes_->size() : 0; }
    std::ptrdiff_t ReadAt(std::uint64_t offset, void* into, std::size_t count) override {
        return regular_ ? Copy(offset, into, count) : -1;
    }
    bool Seek(std::uint64_t offset) override {
        if (!regular_) return false;
        // A position past the end is accepted; the next Read then returns 0.
        position_ = offset;
        return true;
    }
    // Bytes in memory never fail to read.
    std::string Error() const override { return {}; }

  private:
    std::ptrdiff_t Copy(std::uint64_t offset, void* into, std::size_t count) const {
        // Testing against the size first also makes the narrowing to size_t below lossless.
        if (offset >= bytes_->size()) return 0;
        const std::size_t at = static_cast<std::size_t>(offset);
        const std::size_t n = std::min(count, bytes_->size() - at);
        if (n > 0) std::memcpy(into, bytes_->data() + at, n);
        return static_cast<std::ptrdiff_t>(n);
    }

    std::shared_ptr<const std::string> bytes_;
    bool regular_;
    std::uint64_t position_ = 0;
};

}  // namespace

// The state behind one MemoryFileSystem, shared with its open files. The methods here take no
// lock; callers hold `mutex`, except in the constructor, where nobody else has the tree yet. Keys
// in `nodes` are bare, and every key but "/" has its folder in the map as well. Code that writes
// nodes[ParentOf(key)] relies on that, since operator[] would otherwise insert a null node.
struct Tree {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Node>> nodes;
    std::uint64_t nextInode = 1;
    std::int64_t clock = 0;  // nanoseconds of made-up time, one a change
    std::uint64_t scratchMade = 0;
    std::optional<std::string> standardInput;
    // What a full or a read-only disk, or a folder not ours, would refuse.
    std::uint64_t capacity = ~std::uint64_t{0};
    std::map<std::string, int> refused;  // folder key, error
    // Set by Fail and not cleared by a later success, so it means something only right after a
    // failure that set it.
    int lastError = 0;

    std::int64_t Tick() { return ++clock; }

    // False, with `error` the reason.
    bool Fail(int error) {
        lastError = error;
        return false;
    }
    // The error a change of the name `key` meets: its folder, or one above,
    // refuses changes; 0 when none does.
    int Refusal(const std::string& key) const {
        // Climbs from the name's folder to the root: for "/a/b/c" it asks about "/a/b", "/a" and
        // "/". The name itself is not asked about, so refusing "/a" still lets "/a" be renamed.
        for (std::string folder = ParentOf(Bare(key));; folder = ParentOf(folder)) {
            if (const auto it = refused.find(folder); it != refused.end()) return it->second;
            if (folder == "/") return 0;
        }
    }
    // Whether a file may grow by `more` bytes.
    bool Room(std::uint64_t more) const {
        std::uint64_t used = 0;
        // Only bytes reachable by name count; a string kept alive by a stream or by a replaced
        // file does not.
        for (const auto& [key, node] : nodes) used += node->bytes->size();
        // Comparing by subtraction avoids overflow in used + more. With a capacity of 100 and 90
        // used, 10 more fit and 11 do not.
        return more <= capacity && used <= capacity - more;
    }

    // The node at `key`, or null; a key that names a folder finds only one.
    std::shared_ptr<Node> Find(const std::string& key) const {
        if (key.empty()) return nullptr;
        // Nodes are stored without the slash, so "/a/" looks up "/a" and then has to be a folder.
        const auto it = nodes.find(Bare(key));
        if (it == nodes.end() || (NamesFolder(key) && it->second->kind != FileKind::kFolder))
            return nullptr;
        return it->second;
    }
    bool FolderAt(const std::string& key) const {
        const std::shared_ptr<Node> node = Find(key);
        return node != nullptr && node->kind == FileKind::kFolder;
    }
    // A new node at `key`, whose folder must exist and which must be free.
    std::shared_ptr<Node> Make(const std::string& key, FileKind kind, std::uint32_t mode) {
        // The root exists from the start and cannot be made again, and a regular file cannot take
        // a name that ends in a slash.
        if (key.empty() || key == "/" || (kind == FileKind::kRegular && NamesFolder(key)))
            return nullptr;
        const std::string bare = Bare(key);
        if (nodes.contains(bare) || !FolderAt(ParentOf(bare))) return nullptr;
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->inode = nextInode++;
        // Keeps the permission bits with setuid, setgid and sticky; the file type is in `kind`.
        node->mode = mode & 07777;
        node->modifiedNs = Tick();
        nodes[bare] = node;
        // A new name changes its folder.
        nodes[ParentOf(bare)]->modifiedNs = node->modifiedNs;
        return node;
    }
    // For a bare key.
    bool MakeFolders(const std::string& key) {
        if (key.empty()) return false;
        if (key == "/") return true;
        // The nearest existing ancestor decides. If it is a file, the call fails before any folder
        // has been made; otherwise the missing folders are made from the top down.
        if (const auto it = nodes.find(key); it != nodes.end())
            return it->second->kind == FileKind::kFolder;
        return MakeFolders(ParentOf(key)) && Make(key, FileKind::kFolder, kFolderMode) != nullptr;
    }
    // Every node whose key starts with `prefix` ("/" itself aside).
    template <typename Fn>
    void ForEachInside(const std::string& prefix, Fn&& fn) const {
        // The map is sorted, so keys sharing a prefix lie side by side and the walk stops at the
        // first that differs. `fn` must not add or erase nodes, because the walk holds an iterator
        // into the map.
        for (auto it = nodes.lower_bound(prefix);
             it != nodes.end() && it->first.starts_with(prefix); ++it) {
            // With the prefix "/" the root's own key also matches; this leaves it out.
            if (it->first.size() > prefix.size()) fn(it->first, it->second);
        }
    }
    void Erase(const std::string& key) {
        // Keys are gathered first and erased afterwards, since erasing during the walk would
        // invalidate its iterator.
        std::vector<std::string> inside;
        ForEachInside(InsideOf(key),
                      [&inside](const std::string& k, const auto&) { inside.push_back(k); });
        for (const std::string& k : inside) nodes.erase(k);
        // Erasing "/" empties the tree but keeps the root, which the other methods expect to find.
        if (key != "/") nodes.erase(key);
    }
    RenameResult Move(const std::string& fromPath, const std::string& toPath, bool replace);
};

namespace {

// An open file. Whoever creates it has already set the node's `held`, which stops the file from
// being opened as a File a second time until Close clears it. Its share of the tree keeps the
// mutex and the nodes alive even after the MemoryFileSystem is gone.
class MemoryFile final : public File {
  public:
    MemoryFile(std::shared_ptr<Tree> tree, std::shared_ptr<Node> node, std::string key)
        : tree_(std::move(tree)), node_(std::move(node)), key_(std::move(key)) {}
    // After an explicit Close this second call finds `open_` false and does nothing, so it cannot
    // release a hold that someone else has since taken.
    ~MemoryFile() override { Close(); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
        std::lock_guard lock(tree_->mutex);
        const std::string& bytes = *node_->bytes;
        // A read gives all the bytes or none: in a 10-byte file, 2 bytes at offset 8 succeed,
        // while 3 fail and leave the buffer alone. Subtracting avoids overflow in offset + count.
        if (!open_ || offset > bytes.size() || count > bytes.size() - offset) return false;
        if (count > 0) std::memcpy(buffer, bytes.data() + offset, count);
        return true;
    }

    bool WriteAt(std::uint64_t offset, const void* data, std::size_t count) override {
        std::lock_guard lock(tree_->mutex);
        if (!open_ || offset > node_->bytes->max_size() - count) return false;
        // Asked at every write, so a refusal set after the file was opened takes effect too, and
        // before anything has changed.
        if (const int error = tree_->Refusal(key_)) return Failed(error);
        // 4 bytes at offset 10 of a 6-byte file make it 14 long, and the 8 added bytes must fit
        // the capacity. A write within the present length needs no room.
        const auto at = static_cast<std::size_t>(offset);
        // A write past the end leaves zero bytes between, as a hole reads.
        if (at + count > node_->bytes->size() && !Resize(at + count)) return false;
        // The pointer is taken after Resize, which may move the string or swap it for a copy.
        if (count > 0) std::memcpy(node_->Changed().data() + at, data, count);
        node_->modifiedNs = tree_->Tick();
        return true;
    }

    bool SetLength(std::uint64_t length) override {
        std::lock_guard lock(tree_->mutex);
        if (!open_ || length > node_->bytes->max_size() ||
            !Resize(static_cast<std::size_t>(length)))
            return false;
        node_->modifiedNs = tree_->Tick();
        return true;
    }

    bool GetLength(std::uint64_t& length) override {
        std::lock_guard lock(tree_->mutex);
        if (!open_) return false;
        length = node_->bytes->size();
        return true;
    }

    bool Sync() override {
        std::lock_guard lock(tree_->mutex);
        // Nothing is waiting to be flushed, so this succeeds for as long as the file is open.
        return open_;
    }

    bool SetPermissions(std::uint32_t mode, std::uint32_t group) override {
        std::lock_guard lock(tree_->mutex);
        if (!open_) return false;
        // The modification time stays, as on POSIX, where chmod leaves it alone.
        node_->mode = mode & 07777;
        node_->group = group;
        return true;
    }

    bool Close() override {
        std::lock_guard lock(tree_->mutex);
        if (!open_) return false;
        open_ = false;
        // From here on the file can be opened or deleted again.
        node_->held = false;
        return true;
    }

    // The error is this file's own; failures that leave `error_` alone, such as a read past the
    // end, do not show here.
    std::string Error() const override { return WhyFailedWith(error_); }

  private:
    bool Failed(int error) {
        error_ = error;
        return false;
    }
    // Memory running out fails the call, as a full disk fails a write.
    bool Resize(std::size_t size) {
        // Only growth is held to the capacity, so a file can be shortened on a full disk. The
        // caller holds the mutex.
        if (size > node_->bytes->size() && !tree_->Room(size - node_->bytes->size()))
            return Failed(ENOSPC);
        try {
            // If memory runs out in either step, the node keeps its old bytes and length.
            node_->Changed().resize(size);
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
        return true;
    }

    std::shared_ptr<Tree> tree_;
    std::shared_ptr<Node> node_;
    std::string key_;  // where it was opened, for the refusals
    bool open_ = true;
    int error_ = 0;
};

}  // namespace

// Renames a node and, for a folder, everything beneath it. All checks come before the first
// change, so a refused move leaves the tree as it was. Refusals are for the callers to test first.
RenameResult Tree::Move(const std::string& fromPath, const std::string& toPath, bool replace) {
    const std::string from = KeyOf(fromPath);
    const std::string to = KeyOf(toPath);
    const std::shared_ptr<Node> moved = Find(from);
    if (moved == nullptr || to.empty() || from == "/" || to == "/") return RenameResult::kFailed;
    const std::string fromKey = Bare(from);
    const std::string toKey = Bare(to);
    // A name moved onto itself changes nothing, not even a time; without `replace` its own
    // presence counts as the existing target.
    if (fromKey == toKey) return replace ? RenameResult::kDone : RenameResult::kTargetExists;
    const bool folder = moved->kind == FileKind::kFolder;
    // Refuses a file moved to a name ending in a slash, a target whose folder is missing, and a
    // folder moved into itself: "/a" to "/a/b" begins with "/a/".
    if ((!folder && NamesFolder(to)) || !FolderAt(ParentOf(toKey)) ||
        toKey.starts_with(InsideOf(fromKey))) {
        return RenameResult::kFailed;
    }
    // Asking contains first keeps operator[] from inserting a null node under a free name.
    if (const std::shared_ptr<Node> there = nodes.contains(toKey) ? nodes[toKey] : nullptr) {
        if (!replace) return RenameResult::kTargetExists;
        const bool empty = [&] {
            bool any = false;
            ForEachInside(InsideOf(toKey), [&any](const auto&, const auto&) { any = true; });
            return !any;
        }();
        // A file replaces a file; a folder only an empty folder.
        if ((there->kind == FileKind::kFolder) != folder || (folder && !empty))
            return RenameResult::kFailed;
        // A MemoryFile still open on the replaced file keeps that node and goes on using it
        // outside the tree.
        nodes.erase(toKey);
    }
    // Gathered before any key changes, because the loop below erases and inserts in the map being
    // walked.
    std::vector<std::pair<std::string, std::shared_ptr<Node>>> inside;
    ForEachInside(InsideOf(fromKey), [&inside](const std::string& k, const auto& node) {
        inside.emplace_back(k, node);
    });
    for (const auto& [key, node] : inside) {
        nodes.erase(key);
        // The tail of the key is kept: moving "/a" to "/b/c" turns "/a/x" into "/b/c" + "/x".
        nodes[toKey + key.substr(fromKey.size())] = node;
    }
    nodes.erase(fromKey);
    // The same node goes under the new key, so inode, mode, bytes and its own time survive the
    // move.
    nodes[toKey] = moved;
    const std::int64_t now = Tick();
    // Both folders are still in the map: the target is not inside what was moved, and a replaced
    // folder was empty.
    nodes[ParentOf(fromKey)]->modifiedNs = now;
    nodes[ParentOf(toKey)]->modifiedNs = now;
    return RenameResult::kDone;
}

}  // namespace memory_files

using memory_files::Bare;
using memory_files::KeyOf;
using memory_files::MemoryFile;
using memory_files::MemoryReadStream;
using memory_files::NamesFolder;
using memory_files::Node;
using memory_files::ParentOf;
using memory_files::StatusOf;

MemoryFileSystem::MemoryFileSystem() : tree_(std::make_shared<memory_files::Tree>()) {
    // The root is put in by hand, since Make refuses "/" and wants an existing parent for anything
    // else.
    auto root = std::make_shared<Node>();
    root->kind = FileKind::kFolder;
    root->inode = tree_->nextInode++;
    root->mode = memory_files::kFolderMode;
    tree_->nodes["/"] = root;
    // Anyone's, as the system's own.
    tree_->Make(kScratchPlace, FileKind::kFolder, 01777);
}

// Files still open keep the tree through their own shared pointer, and read streams keep their
// bytes.
MemoryFileSystem::~MemoryFileSystem() = default;

std::unique_ptr<File> MemoryFileSystem::CreateOrReplace(const std::string& path) {
    std::lock_guard lock(tree_->mutex);
    const std::string key = KeyOf(path);
    // The refusal is tested first, so a refused path is neither created nor emptied.
    if (const int error = tree_->Refusal(key)) {
        tree_->Fail(error);
        return nullptr;
    }
    std::shared_ptr<Node> node = tree_->Find(key);
    if (node == nullptr) {
        node = tree_->Make(key, FileKind::kRegular, 0666 & ~memory_files::kUmask);
        if (node == nullptr) return nullptr;
    } else {
        if (node->kind != FileKind::kRegular || node->held) return nullptr;
        // A new string instead of clearing the old one, so streams already reading keep their
        // content. The node stays, and with it the inode, mode and group.
        node->bytes = std::make_shared<std::string>();
        node->modifiedNs = tree_->Tick();
    }
    // Set under the same lock as the test above, so two callers cannot both get the file.
    node->held = true;
    return std::make_unique<MemoryFile>(tree_, node, key);
}

std::unique_ptr<File> MemoryFileSystem::OpenExisting(const std::string& path) {
    std::lock_guard lock(tree_->mutex);
    const std::string key = KeyOf(path);
    const std::shared_ptr<Node> node = tree_->Find(key);
    // Opening does not ask about refusals; a file in a refused folder can be read, and WriteAt
    // does the asking.
    if (node == nullptr || node->kind != FileKind::kRegular || node->held) return nullptr;
    node->held = true;
    return std::make_unique<MemoryFile>(tree_, node, key);
}

bool MemoryFileSystem::Delete(const std::string& path) {
    std::lock_guard lock(tree_->mutex);
    const std::string key = KeyOf(path);
    const std::shared_ptr<Node> node = tree_->Find(key);
    if (node == nullptr || node->kind != FileKind::kRegular || node->held) return false;
    if (const int error = tree_->Refusal(key)) return tree_->Fail(error);
    // The key is bare here: one ending in a slash finds only folders, which were turned away
    // above.
    tree_->nodes.erase(key);
    tree_->nodes[ParentOf(key)]->modifiedNs = tree_->Tick();
    return true;
}

std::unique_ptr<File> MemoryFileSystem::CreateNew(const std::string& path, std::uint32_t mode) {
    std::lock_guard lock(tree_->mutex);
    const std::string key = KeyOf(path);
    if (const int error = tree_->Refusal(key)) {
        tree_->Fail(error);
        return nullptr;
    }
    // The umask applies to the mode asked for: 0666 becomes 0644, 0600 stays.
    const std::shared_ptr<Node> node =
        tree_->Make(key, FileKind::kRegular, mode & ~memory_files::kUmask);
    if (node == nullptr) {
        // Make returns null without saying why; looking the key up again tells a taken name from a
        // missing folder.
        tree_->Fail(tree_->Find(key) != nullptr ? EEXIST : ENOENT);
        return nullptr;
    }
    node->held = true;
    return std::make_unique<MemoryFile>(tree_, node, key);
}

std::string MemoryFileSystem::ResolveLinks(const std::string& path) {
    // There are no links here, so a path already leads where it says.
    return path;
}

FileStatus MemoryFileSystem::Status(const std::string& path) {
    std::lock_guard lock(tree_->mutex);
    const std::shared_ptr<Node> node = tree_->Find(KeyOf(path));
    return node == nullptr ? FileStatus{} : StatusOf(*node);
}

FileStatus MemoryFileSystem::StatusFollowed(const std::string& path) {
    // With no links to follow, both kinds of status are the same.
    return Status(path);
}

bool MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
    std::lock_guard lock(tree_->mutex);
    // 0 means no refusal, so the larger value is an error if either name is refused; if both are,
    // the higher number wins.
    if (const int error = std::max(tree_->Refusal(KeyOf(from)), tree_->Refusal(KeyOf(to))))
        return tree_->Fail(error);
    return tree_->Move(from, to, true) == RenameResult::kDone;
}

RenameResult MemoryFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
    std::lock_guard lock(tree_->mutex);
    if (const int error = std::max(tree_->Refusal(KeyOf(from)), tree_->Refusal(KeyOf(to)))) {
        tree_->Fail(error);
        return RenameResult::kFailed;
    }
    return tree_->Move(from, to, false);
}

std::string MemoryFileSystem::WhyFailed() {
    std::lock_guard lock(tree_->mutex);
    return WhyFailedWith(tree_->lastError);
}

void MemoryFileSystem::Refuse(const std::string& folder, int error) {
    std::lock_guard lock(tree_->mutex);
    const std::string key = Bare(KeyOf(folder));
    // Error 0 lifts the refusal. It covers names at any depth inside the folder, but Put, Room,
    // MakeFolder, RemoveFolder and MakeScratchFolder do not ask, so contents can still be set up
    // there.
    if (error == 0) {
        tree_->refused.erase(key);
    } else {
        tree_->refused[key] = error;
    }
}

void MemoryFileSystem::SetCapacity(std::uint64_t bytes) {
    std::lock_guard lock(tree_->mutex);
    // A capacity below what is already stored removes nothing; it only makes growth through a File
    // fail. Put and Room ignore it.
    tree_->capacity = bytes;
}

bool MemoryFileSystem::SyncFolderOf(const std::string&) {
    // There is no disk to flush the folder to.
    return true;
}

std::unique_ptr<ReadStream> MemoryFileSystem::OpenRead(const std::string& path) {
    std::lock_guard lock(tree_->mutex);
    const std::shared_ptr<Node> node = tree_->Find(KeyOf(path));
    if (node == nullptr || node->kind != FileKind::kRegular) return nullptr;
    // A file held by a writer can be opened as well; the stream sees the bytes as they are now,
    // not what the writer changes later.
    return std::make_unique<MemoryReadStream>(node->bytes, true);
}

std::unique_ptr<ReadStream> MemoryFileSystem::OpenStandardInput() {
    std::lock_guard lock(tree_->mutex);
    // Null only if no input was ever set. Once read, the optional holds an empty string, so later
    // calls get a stream at its end.
    if (!tree_->standardInput) return nullptr;
    // A pipe is read once; a later reader finds it at its end.
    std::string bytes = std::exchange(*tree_->standardInput, std::string());
    return std::make_unique<MemoryReadStream>(std::make_shared<const std::string>(std::move(bytes)),
                                              false);
}

bool MemoryFileSystem::ListFolder(const std::string& path, std::vector<std::string>& names) {
    std::lock_guard lock(tree_->mutex);
    const std::string key = KeyOf(path);
    if (!tree_->FolderAt(key)) return false;
    // Cleared only once the folder is found, so a failed call leaves the caller's list alone.
    names.clear();
    const std::string inside = memory_files::InsideOf(Bare(key));
    // The walk covers all depths; a further slash marks something deeper. Listing "/a" yields "b"
    // for "/a/b" and passes over "/a/b/c". Names come in key order.
    tree_->ForEachInside(inside, [&](const std::string& k, const std::shared_ptr<Node>&) {
        if (k.find('/', inside.size()) == std::string::npos)
            names.push_back(k.substr(inside.size()));
    });
    return true;
}

std::string MemoryFileSystem::MakeScratchFolder() {
    std::lock_guard lock(tree_->mutex);
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (!tree_->FolderAt(kScratchPlace)) return {};
    for (;;) {
        // The counter is written as six base-36 digits, lowest first: 0 gives "000000", 37 gives
        // "110000". It advances on every try, so the name of a removed folder does not come
        // straight back.
        std::uint64_t n = tree_->scratchMade++;
        std::string name = "lexicard-";
        for (int i = 0; i < 6; ++i) {
            name += kDigits[n % 36];
            n /= 36;
        }
        const std::string path = std::string(kScratchPlace) + "/" + name;
        // A path of that name may have been made by other calls, in which case the next number is
        // tried.
        if (tree_->Find(path) != nullptr) continue;
        return tree_->Make(path, FileKind::kFolder, memory_files::kScratchMode) ? path
                                                                                : std::string();
    }
}

std::string MemoryFileSystem::ScratchPlace() {
    return kScratchPlace;
}

void MemoryFileSystem::RemoveFolder(const std::string& path) {
    std::lock_guard lock(tree_->mutex);
    const std::string key = Bare(KeyOf(path));
    // Looks up the key with its slash, so "/f/" does not remove a file "/f". Everything beneath a
    // found folder goes with it.
    if (tree_->Find(KeyOf(path)) == nullptr) return;
    tree_->Erase(key);
    // The root is not removed and has no folder above it to stamp.
    if (key != "/") tree_->nodes[ParentOf(key)]->modifiedNs = tree_->Tick();
}

std::string MemoryFileSystem::CurrentFolder() {
    // KeyOf resolves relative paths against "/", and this has to agree with it.
    return "/";
}

bool MemoryFileSystem::Put(const std::string& path, std::string_view bytes) {
    // Room locks the mutex itself, and std::mutex cannot be locked twice by one thread, so no lock
    // is taken here.
    char* room = Room(path, bytes.size());
    if (room != nullptr && !bytes.empty()) std::memcpy(room, bytes.data(), bytes.size());
    return room != nullptr;
}

char* MemoryFileSystem::Room(const std::string& path, std::size_t size) {
    std::lock_guard lock(tree_->mutex);
    const std::string key = KeyOf(path);
    // Missing folders are made on the way, which CreateOrReplace and CreateNew do not do.
    if (key.empty() || NamesFolder(key) || !tree_->MakeFolders(ParentOf(key))) return nullptr;
    std::shared_ptr<Node> node = tree_->Find(key);
    if (node == nullptr) node = tree_->Make(key, FileKind::kRegular, 0666 & ~memory_files::kUmask);
    if (node == nullptr || node->kind != FileKind::kRegular) return nullptr;
    // Streams open on the old content keep it. The new file is `size` zero bytes until the caller
    // fills it.
    node->bytes = std::make_shared<std::string>(size, '\0');
    node->modifiedNs = tree_->Tick();
    // The pointer holds only until the file's bytes are next resized or replaced. It is non-null
    // even for size 0, so null means failure alone.
    return node->bytes->data();
}

std::optional<std::string> MemoryFileSystem::Get(const std::string& path) const {
    std::lock_guard lock(tree_->mutex);
    const std::shared_ptr<Node> node = tree_->Find(KeyOf(path));
    if (node == nullptr || node->kind != FileKind::kRegular) return std::nullopt;
    // Returns a copy, so later changes to the file do not reach the caller.
    return *node->bytes;
}

bool MemoryFileSystem::MakeFolder(const std::string& path) {
    std::lock_guard lock(tree_->mutex);
    // An existing folder counts as success, a file in the way as failure.
    return tree_->MakeFolders(Bare(KeyOf(path)));
}

std::vector<std::string> MemoryFileSystem::Paths() const {
    std::lock_guard lock(tree_->mutex);
    std::vector<std::string> paths;
    // The map's order makes the result sorted by path.
    for (const auto& [key, node] : tree_->nodes) {
        if (node->kind == FileKind::kRegular) paths.push_back(key);
    }
    return paths;
}

void MemoryFileSystem::SetStandardInput(std::string bytes) {
    std::lock_guard lock(tree_->mutex);
    // Replaces whatever input has not been read yet; streams already opened keep their own bytes.
    tree_->standardInput = std::move(bytes);
}

}  // namespace lexicard
