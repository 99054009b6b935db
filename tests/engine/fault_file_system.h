// A FileSystem over the real one that counts every call and can fail the
// N-th, and that knows how many files are still open.
#pragma once

#include <cstdint>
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
            return !owner_.Failing() && base_->ReadAt(offset, buffer, count);
        }
        bool WriteAt(std::uint64_t offset, const void* data, std::size_t count) override {
            return !owner_.Failing() && base_->WriteAt(offset, data, count);
        }
        bool SetLength(std::uint64_t length) override {
            return !owner_.Failing() && base_->SetLength(length);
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
    std::uint64_t calls_ = 0;
    std::uint64_t failAt_ = 0;
    int openFiles_ = 0;
};

}  // namespace lexicard::testing
