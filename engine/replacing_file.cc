/*
 * Builds new content in a temporary file next to the target and renames it into place. Appended
 * bytes gather in memory and are written in blocks; completing flushes, syncs and closes the file,
 * and only then may the rename follow, with a folder sync after it. The first failure is
 * remembered and stops further writing. While temp_ is not empty, the object owns a file on disk
 * that it must rename or delete.
 */
#include "engine/replacing_file.h"

#include <atomic>
#include <chrono>
#include <random>

#include "engine/interruption.h"

namespace lexicard {
namespace {

constexpr std::string_view kTempPrefix = ".lexicard-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::uint32_t kNewFileMode = 0666;  // less the umask
// Until it holds the replaced file's bits, the temporary is private.
constexpr std::uint32_t kPrivateMode = 0600;
constexpr unsigned kCreateAttempts = 8;

// Drawn once a process, so that two processes writing beside the same
// target at the same moment draw different names.
std::uint64_t ProcessToken() {
    static const std::uint64_t token = [] {
        std::random_device seed;
        return (static_cast<std::uint64_t>(seed()) << 32) ^ seed();
    }();
    return token;
}

}  // namespace

// The counter separates calls within one clock tick. The name is put in the target's own folder,
// so the later rename stays within a folder: "dir/a.txt" gives "dir/.lexicard-", eight base-36
// digits and ".tmp".
std::string TemporaryNameBeside(const std::string& target, unsigned attempt) {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t token =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    token ^= ProcessToken() ^ (counter++ << 20) ^ attempt;
    token *= 0x9E3779B97F4A7C15ull;
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name(kTempPrefix);
    for (int i = 0; i < 8; ++i) {
        name += kDigits[token % 36];
        token /= 36;
    }
    name += kTempSuffix;
    std::size_t slash = target.find_last_of('/');
    return slash == std::string::npos ? name : target.substr(0, slash + 1) + name;
}

// Tests the length (10 + 8 + 4 = 22) and both ends, not the eight characters between. The 8 must
// match the digit loop above.
bool IsTemporaryName(std::string_view fileName) {
    return fileName.size() == kTempPrefix.size() + 8 + kTempSuffix.size() &&
           fileName.starts_with(kTempPrefix) && fileName.ends_with(kTempSuffix);
}

ReplacingFile::ReplacingFile(const std::string& target, FileSystem* fileSystem)
    : fileSystem_(fileSystem), target_(fileSystem->ResolveLinks(target)) {
    if (target_.empty()) {
        Fail("its symbolic links go round in a loop");
        return;
    }
    FileStatus replaced = fileSystem_->Status(target_);
    // A folder, device or pipe is not a file to put a new one in place of.
    if (replaced.exists && !replaced.regular) {
        Fail(replaced.kind == FileKind::kFolder ? "a folder is in the way"
                                                : "it is not a regular file");
        return;
    }
    {
        // Made and listed in one step, for an interrupt to find.
        const interruption::Hold held;
        for (unsigned attempt = 0; attempt < kCreateAttempts && !file_; ++attempt) {
            temp_ = TemporaryNameBeside(target_, attempt);
            file_ = fileSystem_->CreateNew(temp_, replaced.exists ? kPrivateMode : kNewFileMode);
            // Another name helps only after a clash. If nothing exists under this one, the cause
            // lies elsewhere, such as a folder that cannot be written, and trying again is
            // pointless.
            if (!file_ && !fileSystem_->Status(temp_).exists) break;
        }
        if (file_) interruption::Track(temp_);
    }
    if (!file_) {
        // The name may be another's.
        temp_.clear();
        Fail(fileSystem_->WhyFailed());
        return;
    }
    if (replaced.exists && !file_->SetPermissions(replaced.mode, replaced.group)) {
        Fail(file_->Error());
        Discard();
    }
}

ReplacingFile::~ReplacingFile() {
    Discard();
}

bool ReplacingFile::Fail(const std::string& why) {
    failed_ = true;
    if (why_.empty()) why_ = why;
    return false;
}

// Can be called repeatedly, as an empty temp_ ends it. The file is deleted before it is untracked,
// so an interruption in between still finds it listed.
void ReplacingFile::Discard() {
    if (file_) {
        file_->Close();
        file_.reset();
    }
    if (temp_.empty()) return;
    fileSystem_->Delete(temp_);
    interruption::Untrack(temp_);
    temp_.clear();
}

void ReplacingFile::Append(std::string_view bytes) {
    pending_.append(bytes);
    if (pending_.size() >= (1 << 16)) Flush();
}

// Pending bytes are dropped even after a failure, so further Append calls do not pile up memory.
void ReplacingFile::Flush() {
    if (ok() && !pending_.empty()) {
        if (file_->WriteAt(written_, pending_.data(), pending_.size())) {
            written_ += pending_.size();
        } else {
            Fail(file_->Error());
        }
    }
    pending_.clear();
}

// Once this succeeds file_ is gone and ok() gives false; complete_ carries the success on to
// PutInPlace.
bool ReplacingFile::Complete() {
    Flush();
    if (!ok()) {
        Discard();
        return false;
    }
    const bool synced = file_->Sync() || Fail(file_->Error());
    // The file is closed even when the sync failed, and Fail keeps the earlier reason.
    const bool closed = file_->Close() || Fail(file_->Error());
    file_.reset();
    complete_ = synced && closed;
    if (!complete_) Discard();
    return complete_;
}

bool ReplacingFile::PutInPlace() {
    if (!complete_) return false;
    complete_ = false;
    if (!fileSystem_->Rename(temp_, target_)) {
        Fail(fileSystem_->WhyFailed());
        Discard();
        return false;
    }
    interruption::Untrack(temp_);
    temp_.clear();
    return true;
}

bool ReplacingFile::SyncFolder() {
    return fileSystem_->SyncFolderOf(target_) || Fail(fileSystem_->WhyFailed());
}

// If only the last step fails, the result is false although the target already holds the new
// content.
bool ReplacingFile::Commit() {
    if (!Complete()) return false;
    {
        const interruption::Hold held;
        if (!PutInPlace()) return false;
    }
    return SyncFolder();
}

// When the rename is refused without being kFailed, why() gets no reason; the returned result
// tells the caller instead.
RenameResult ReplacingFile::CommitAsNew() {
    if (!Complete()) return RenameResult::kFailed;
    RenameResult result = RenameResult::kFailed;
    {
        const interruption::Hold held;
        result = fileSystem_->RenameNoReplace(temp_, target_);
        if (result == RenameResult::kDone) {
            interruption::Untrack(temp_);
            temp_.clear();
        }
    }
    if (result != RenameResult::kDone) {
        if (result == RenameResult::kFailed) Fail(fileSystem_->WhyFailed());
        Discard();
        return result;
    }
    return SyncFolder() ? RenameResult::kDone : RenameResult::kFailed;
}

}  // namespace lexicard
