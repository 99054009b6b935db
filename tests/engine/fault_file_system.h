// A FileSystem over the real one that counts every call and can fail the
// N-th, that can stop at the N-th write, sync or rename as a kill would,
// that can make a read stream break off, and that knows how many files are
// still open.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine/file.h"

namespace lexicard::testing {

class FaultFileSystem final : public FileSystem {
  public:
    explicit FaultFileSystem(FileSystem* base = FileSystem::Default()) : base_(base) {}

    // The steps Stop counts, each on its own.
    enum class Step { kCreate, kWrite, kSync, kRename };
    // Fails step number `n` of its kind counted from now (1 = the next one)
    // and refuses every change after it, as the process had been killed
    // there; only deleting goes on, as the interrupt's clean-up does. 0
    // disarms, and lets changes be again.
    void Stop(Step step, std::uint64_t n) {
        stopStep_ = step;
        stopAt_ = n;
        stopped_ = false;
        std::fill(std::begin(steps_), std::end(steps_), 0);
    }
    bool stopped() const { return stopped_; }
    // The steps of a kind taken since Stop.
    std::uint64_t steps(Step step) const { return steps_[static_cast<int>(step)]; }
    // The errno that the failures from now give as their reason (ENOSPC,
    // EROFS...); 0 gives none.
    void FailWith(int error) { error_ = error; }

    // Fails call number `n` counted from now (1 = the next call); 0 disarms.
    void FailCall(std::uint64_t n) {
        calls_ = 0;
        failAt_ = n;
    }
    void CountFromHere() { FailCall(0); }
    std::uint64_t calls() const { return calls_; }
    // Bytes asked for by every read so far.
    std::uint64_t bytesRead() const { return bytesRead_; }
    int openFiles() const { return openFiles_; }

    // Fails, once, Read number `n` of the read streams counted from now
    // (1 = the next Read of any of them), as a disk gives an input/output
    // error; 0 disarms. Reads of streams are not calls. ReadAt only looks
    // ahead at bytes that Read gives again, and never fails.
    void FailRead(std::uint64_t n) {
        reads_ = 0;
        failReadAt_ = n;
        failAfter_ = kNever;
    }
    // Fails, once, the Read that would take a stream past its first `bytes`
    // bytes: the reads before give exactly those, and the next one fails.
    void FailReadAfter(std::uint64_t bytes) {
        failReadAt_ = 0;
        failAfter_ = bytes;
    }
    // Reads failed on purpose so far.
    std::uint64_t readsFailed() const { return readsFailed_; }

    std::unique_ptr<File> CreateOrReplace(const std::string& path) override {
        if (Failing() || Refusing(Step::kCreate)) return nullptr;
        return Wrap(base_->CreateOrReplace(path));
    }
    std::unique_ptr<File> OpenExisting(const std::string& path) override {
        if (Failing()) return nullptr;
        return Wrap(base_->OpenExisting(path));
    }
    bool Delete(const std::string& path) override { return !Failing() && base_->Delete(path); }
    std::unique_ptr<File> CreateNew(const std::string& path, std::uint32_t mode) override {
        if (Failing() || Refusing(Step::kCreate)) return nullptr;
        return Wrap(base_->CreateNew(path, mode));
    }
    // Finding out where a path leads, and what is there, never fails: the
    // real calls fail only as the steps after them would.
    std::string ResolveLinks(const std::string& path) override { return base_->ResolveLinks(path); }
    FileStatus Status(const std::string& path) override { return base_->Status(path); }
    bool Rename(const std::string& from, const std::string& to) override {
        if (Failing() || Refusing(Step::kRename)) return false;
        if (beforeRename_) beforeRename_(to);
        return base_->Rename(from, to);
    }
    RenameResult RenameNoReplace(const std::string& from, const std::string& to) override {
        if (Failing() || Refusing(Step::kRename)) return RenameResult::kFailed;
        if (beforeRename_) beforeRename_(to);
        return base_->RenameNoReplace(from, to);
    }
    bool SyncFolderOf(const std::string& path) override {
        return !Failing() && !Refusing(Step::kSync) && base_->SyncFolderOf(path);
    }
    std::unique_ptr<ReadStream> OpenRead(const std::string& path) override {
        if (Failing()) return nullptr;
        return WrapStream(base_->OpenRead(path));
    }
    std::unique_ptr<ReadStream> OpenStandardInput() override {
        if (Failing()) return nullptr;
        return WrapStream(base_->OpenStandardInput());
    }
    FileStatus StatusFollowed(const std::string& path) override {
        return base_->StatusFollowed(path);
    }
    bool ListFolder(const std::string& path, std::vector<std::string>& names) override {
        return !Failing() && base_->ListFolder(path, names);
    }
    std::string WhyNotListed(const std::string& path) override { return base_->WhyNotListed(path); }
    std::string MakeScratchFolder() override {
        return Failing() ? std::string() : base_->MakeScratchFolder();
    }
    std::string ScratchPlace() override { return base_->ScratchPlace(); }
    void RemoveFolder(const std::string& path) override { base_->RemoveFolder(path); }
    std::string CurrentFolder() override { return base_->CurrentFolder(); }
    std::string WhyFailed() override { return failedHere_ ? Why() : base_->WhyFailed(); }

    // Runs just before a file is renamed to `to`, so a test can put
    // something there in between.
    void BeforeRename(std::function<void(const std::string& to)> hook) {
        beforeRename_ = std::move(hook);
    }

  private:
    class FaultFile final : public File {
      public:
        FaultFile(FaultFileSystem& owner, std::unique_ptr<File> base)
            : owner_(owner), base_(std::move(base)) {
            ++owner_.openFiles_;
        }
        ~FaultFile() override { Release(); }
        FaultFile(const FaultFile&) = delete;
        FaultFile& operator=(const FaultFile&) = delete;

        bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
            owner_.bytesRead_ += count;
            return !owner_.Failing() && base_->ReadAt(offset, buffer, count);
        }
        bool WriteAt(std::uint64_t offset, const void* data, std::size_t count) override {
            return Mine(!owner_.Failing() && !owner_.Refusing(Step::kWrite)) &&
                   base_->WriteAt(offset, data, count);
        }
        bool SetLength(std::uint64_t length) override {
            return Mine(!owner_.Failing() && !owner_.Refusing(Step::kWrite)) &&
                   base_->SetLength(length);
        }
        bool GetLength(std::uint64_t& length) override {
            return !owner_.Failing() && base_->GetLength(length);
        }
        bool Sync() override {
            return Mine(!owner_.Failing() && !owner_.Refusing(Step::kSync)) && base_->Sync();
        }
        bool SetPermissions(std::uint32_t mode, std::uint32_t group) override {
            return Mine(!owner_.Failing() && !owner_.stopped_) &&
                   base_->SetPermissions(mode, group);
        }
        // A failing close still lets go of the file, as close(2) does.
        bool Close() override {
            bool failing = owner_.Failing() || owner_.stopped_;
            bool closed = base_->Close();
            Release();
            return Mine(!failing) && closed;
        }
        std::string Error() const override { return mine_ ? owner_.Why() : base_->Error(); }

      private:
        // Whether the call may go on to the real file; a refusal here gives
        // this file system's reason.
        bool Mine(bool goOn) {
            mine_ = !goOn;
            return goOn;
        }
        void Release() {
            if (released_) return;
            released_ = true;
            --owner_.openFiles_;
        }
        FaultFileSystem& owner_;
        std::unique_ptr<File> base_;
        bool released_ = false;
        bool mine_ = false;  // the last failure was made here
    };

    class FaultReadStream final : public ReadStream {
      public:
        FaultReadStream(FaultFileSystem& owner, std::unique_ptr<ReadStream> base)
            : owner_(owner), base_(std::move(base)) {}

        std::ptrdiff_t Read(void* into, std::size_t capacity) override {
            failed_ = owner_.FailingRead(given_, capacity);
            if (failed_) return -1;
            const std::ptrdiff_t got = base_->Read(into, capacity);
            if (got > 0) given_ += static_cast<std::uint64_t>(got);
            return got;
        }
        bool Regular() const override { return base_->Regular(); }
        std::uint64_t Size() const override { return base_->Size(); }
        std::ptrdiff_t ReadAt(std::uint64_t offset, void* into, std::size_t count) override {
            return base_->ReadAt(offset, into, count);
        }
        bool Seek(std::uint64_t offset) override { return base_->Seek(offset); }
        std::string Error() const override { return failed_ ? std::strerror(EIO) : base_->Error(); }
        FileStatus Status() const override { return base_->Status(); }

      private:
        FaultFileSystem& owner_;
        std::unique_ptr<ReadStream> base_;
        std::uint64_t given_ = 0;  // bytes of the stream read so far
        bool failed_ = false;      // the last Read, on purpose
    };

    static constexpr std::uint64_t kNever = ~std::uint64_t{0};

    bool Failing() {
        failedHere_ = ++calls_ == failAt_;
        return failedHere_;
    }
    bool Refusing(Step step) {
        const std::uint64_t taken = ++steps_[static_cast<int>(step)];
        if (!stopped_ && stopAt_ != 0 && step == stopStep_ && taken == stopAt_) stopped_ = true;
        if (stopped_) failedHere_ = true;
        return stopped_;
    }
    std::string Why() const { return WhyFailedWith(error_); }
    // Whether a Read of a stream that has given `given` bytes fails; cuts
    // `capacity` to stop at the bytes FailReadAfter lets through.
    bool FailingRead(std::uint64_t given, std::size_t& capacity) {
        const bool nth = ++reads_ == failReadAt_;
        const bool past = failAfter_ != kNever && given >= failAfter_;
        if (nth || past) {
            failReadAt_ = 0;
            failAfter_ = kNever;
            ++readsFailed_;
            return true;
        }
        if (failAfter_ != kNever)
            capacity =
                static_cast<std::size_t>(std::min<std::uint64_t>(capacity, failAfter_ - given));
        return false;
    }
    std::unique_ptr<ReadStream> WrapStream(std::unique_ptr<ReadStream> stream) {
        if (!stream) return nullptr;
        return std::make_unique<FaultReadStream>(*this, std::move(stream));
    }
    std::unique_ptr<File> Wrap(std::unique_ptr<File> file) {
        if (!file) return nullptr;
        return std::make_unique<FaultFile>(*this, std::move(file));
    }

    FileSystem* base_;
    std::function<void(const std::string&)> beforeRename_;
    std::uint64_t calls_ = 0;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t failAt_ = 0;
    int openFiles_ = 0;
    std::uint64_t reads_ = 0;
    std::uint64_t failReadAt_ = 0;
    std::uint64_t failAfter_ = kNever;
    std::uint64_t readsFailed_ = 0;
    Step stopStep_ = Step::kWrite;
    std::uint64_t stopAt_ = 0;
    bool stopped_ = false;
    std::uint64_t steps_[4] = {};
    int error_ = 0;
    bool failedHere_ = false;  // the last call failed here, not below
};

}  // namespace lexicard::testing
