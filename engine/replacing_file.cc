#include "engine/replacing_file.h"

#include <atomic>
#include <chrono>
#include <random>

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

bool IsTemporaryName(std::string_view fileName) {
    return fileName.size() == kTempPrefix.size() + 8 + kTempSuffix.size() &&
           fileName.starts_with(kTempPrefix) && fileName.ends_with(kTempSuffix);
}

ReplacingFile::ReplacingFile(const std::string& target, FileSystem* fileSystem)
    : fileSystem_(fileSystem), target_(fileSystem->ResolveLinks(target)) {
    if (target_.empty()) return;
    FileStatus replaced = fileSystem_->Status(target_);
    // A folder, device or pipe is not a file to put a new one in place of.
    if (replaced.exists && !replaced.regular) return;
    for (unsigned attempt = 0; attempt < kCreateAttempts && !file_; ++attempt) {
        temp_ = TemporaryNameBeside(target_, attempt);
        file_ = fileSystem_->CreateNew(temp_, replaced.exists ? kPrivateMode : kNewFileMode);
        if (!file_ && !fileSystem_->Status(temp_).exists) break;
    }
    if (file_ && replaced.exists && !file_->SetPermissions(replaced.mode, replaced.group)) {
        Discard();
    }
}

ReplacingFile::~ReplacingFile() {
    Discard();
}

void ReplacingFile::Discard() {
    if (!file_) return;
    file_->Close();
    file_.reset();
    fileSystem_->Delete(temp_);
}

void ReplacingFile::Append(std::string_view bytes) {
    pending_.append(bytes);
    if (pending_.size() >= (1 << 16)) Flush();
}

void ReplacingFile::Flush() {
    if (ok() && !pending_.empty()) {
        if (file_->WriteAt(written_, pending_.data(), pending_.size())) {
            written_ += pending_.size();
        } else {
            failed_ = true;
        }
    }
    pending_.clear();
}

bool ReplacingFile::Finish() {
    Flush();
    if (!ok()) return false;
    bool synced = file_->Sync();
    bool closed = file_->Close();
    file_.reset();
    return synced && closed;
}

bool ReplacingFile::Commit() {
    if (!Finish() || !fileSystem_->Rename(temp_, target_)) {
        fileSystem_->Delete(temp_);
        return false;
    }
    return fileSystem_->SyncFolderOf(target_);
}

RenameResult ReplacingFile::CommitAsNew() {
    if (!Finish()) {
        fileSystem_->Delete(temp_);
        return RenameResult::kFailed;
    }
    RenameResult result = fileSystem_->RenameNoReplace(temp_, target_);
    if (result != RenameResult::kDone) {
        fileSystem_->Delete(temp_);
        return result;
    }
    return fileSystem_->SyncFolderOf(target_) ? RenameResult::kDone : RenameResult::kFailed;
}

}  // namespace lexicard
