// A FileSystem over the real one that counts every call and can fail the
// N-th, and that knows how many files are still open.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/file.h"

namespace lexicard::testing {

class FaultFileSystem final : public FileSystem {
  public:
    explicit FaultFileSystem(FileSystem* base = FileSystem::Default()) : base_(base) {}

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

    std::unique_ptr<File> CreateOrReplace(const std::string& path) override {
        if (Failing()) return nullptr;
        return Wrap(base_->CreateOrReplace(path));
    }
    std::unique_ptr<File> OpenExisting(const std::string& path) override {
        if (Failing()) return nullptr;
        return Wrap(base_->OpenExisting(path));
    }
    bool Delete(const std::string& path) override { return !Failing() && base_->Delete(path); }
    std::unique_ptr<File> CreateNew(const std::string& path, std::uint32_t mode) override {
        if (Failing()) return nullptr;
        return Wrap(base_->CreateNew(path, mode));
    }
    // Finding out where a path leads, and what is there, never fails: the
    // real calls fail only as the steps after them would.
    std::string ResolveLinks(const std::string& path) override { return base_->ResolveLinks(path); }
    FileStatus Status(const std::string& path) override { return base_->Status(path); }
    bool Rename(const std::string& from, const std::string& to) override {
        if (Failing()) return false;
        if (beforeRename_) beforeRename_(to);
        return base_->Rename(from, to);
    }
    RenameResult RenameNoReplace(const std::string& from, const std::string& to) override {
        if (Failing()) return RenameResult::kFailed;
        if (beforeRename_) beforeRename_(to);
        return base_->RenameNoReplace(from, to);
    }
    bool SyncFolderOf(const std::string& path) override {
        return !Failing() && base_->SyncFolderOf(path);
    }
    std::unique_ptr<ReadStream> OpenRead(const std::string& path) override {
        return Failing() ? nullptr : base_->OpenRead(path);
    }
    FileStatus StatusFollowed(const std::string& path) override {
        return base_->StatusFollowed(path);
    }
    bool ListFolder(const std::string& path, std::vector<std::string>& names) override {
        return !Failing() && base_->ListFolder(path, names);
    }
    std::string MakeScratchFolder() override {
        return Failing() ? std::string() : base_->MakeScratchFolder();
    }
    std::string ScratchPlace() override { return base_->ScratchPlace(); }
    void RemoveFolder(const std::string& path) override { base_->RemoveFolder(path); }
    std::string CurrentFolder() override { return base_->CurrentFolder(); }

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
            return !owner_.Failing() && base_->WriteAt(offset, data, count);
        }
        bool SetLength(std::uint64_t length) override {
            return !owner_.Failing() && base_->SetLength(length);
        }
        bool GetLength(std::uint64_t& length) override {
            return !owner_.Failing() && base_->GetLength(length);
        }
        bool Sync() override { return !owner_.Failing() && base_->Sync(); }
        bool SetPermissions(std::uint32_t mode, std::uint32_t group) override {
            return !owner_.Failing() && base_->SetPermissions(mode, group);
        }
        // A failing close still lets go of the file, as close(2) does.
        bool Close() override {
            bool failing = owner_.Failing();
            bool closed = base_->Close();
            Release();
            return closed && !failing;
        }

      private:
        void Release() {
            if (released_) return;
            released_ = true;
            --owner_.openFiles_;
        }
        FaultFileSystem& owner_;
        std::unique_ptr<File> base_;
        bool released_ = false;
    };

    bool Failing() { return ++calls_ == failAt_; }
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
};

}  // namespace lexicard::testing
