// A one-line progress bar on a terminal, redrawn at most a few times a
// second and erased before anything else is printed.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace lexicard {

class TerminalProgress {
  public:
    // Draws nothing unless `enabled` (the stream is a terminal, and the user
    // did not ask for quiet).
    TerminalProgress(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}

    // With `total` 0 (a pipe's length is unknown), the bytes done are shown.
    void Show(std::string_view step, std::uint64_t done, std::uint64_t total);
    // The file the step reads now, shown after the bar; empty when none.
    void ShowFile(std::string_view file);
    void Erase();

  private:
    std::FILE* out_;
    bool enabled_;
    std::size_t drawnWidth_ = 0;  // 0: nothing on the line
    std::string step_;
    std::string file_;
    std::chrono::steady_clock::time_point drawnAt_;
};

}  // namespace lexicard
