// A file written beside its target and moved over it only once complete, so
// that a failure part-way never destroys what the target held.
#pragma once

#include <string>
#include <string_view>

namespace lexicard {

class ReplacingFile {
  public:
    explicit ReplacingFile(const std::string& target);
    ~ReplacingFile();  // without Commit, the partial file is removed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False once creating or any write has failed.
    bool ok() const { return fd_ >= 0 && !failed_; }
    void Append(std::string_view bytes);
    // Writes what is pending, closes and renames over the target.
    bool Commit();

  private:
    void Flush();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool failed_ = false;
    std::string pending_;
};

}  // namespace lexicard
