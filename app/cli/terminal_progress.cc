/*
 * Draws one progress line and redraws it in place with a carriage return. Show draws, ShowFile
 * only stores a name for the next draw, and Erase wipes the line so that other text can be
 * written. They share drawnWidth_, the columns to cover, where 0 means that nothing is on the
 * terminal.
 */
#include "app/cli/terminal_progress.h"

namespace lexicard {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(200);
constexpr int kBarWidth = 30;
constexpr std::size_t kFileWidth = 30;  // of a name shown, its end kept

}  // namespace

void TerminalProgress::Show(std::string_view step, std::uint64_t done, std::uint64_t total) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // A new step, or the first draw after Erase, is shown at once; only repeats of the same step
    // are held back.
    if (drawnWidth_ > 0 && step == step_ && now - drawnAt_ < kRedrawEvery) return;
    char line[256];
    int width = 0;
    if (total == 0 && done > 0) {
        width = std::snprintf(line, sizeof line, "\r%-26.*s %.1f MiB read",
                              static_cast<int>(step.size()), step.data(),
                              static_cast<double>(done) / (1024.0 * 1024.0));
    } else {
        const double fraction = total == 0 ? 1.0
                                           : static_cast<double>(done > total ? total : done) /
                                                 static_cast<double>(total);
        // Rounded down: 50 of 200 gives 0.25 * 30 = 7.5, so 7 marks, 23 dashes and 25%.
        const int filled = static_cast<int>(fraction * kBarWidth);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(kBarWidth, '-');
        width =
            std::snprintf(line, sizeof line, "\r%-26.*s [%s] %3d%%", static_cast<int>(step.size()),
                          step.data(), bar.c_str(), static_cast<int>(fraction * 100));
    }
    if (!file_.empty()) {
        const std::string_view name =
            file_.size() > kFileWidth ? std::string_view(file_).substr(file_.size() - kFileWidth)
                                      : std::string_view(file_);
        width += std::snprintf(line + width, sizeof line - static_cast<std::size_t>(width),
                               "  %s%.*s", file_.size() > kFileWidth ? "..." : "",
                               static_cast<int>(name.size()), name.data());
    }
    // A shorter line than the last leaves none of it behind.
    const auto drawn = static_cast<std::size_t>(width - 1);
    if (drawn < drawnWidth_) {
        std::string pad(drawnWidth_ - drawn, ' ');
        std::fputs(line, out_);
        std::fputs(pad.c_str(), out_);
        width = static_cast<int>(drawnWidth_) + 1;
    } else {
        std::fputs(line, out_);
    }
    std::fflush(out_);
    // One less than width, as the carriage return takes no column. After padding this stays at the
    // old, wider value.
    drawnWidth_ = static_cast<std::size_t>(width - 1);
    step_ = step;
    drawnAt_ = now;
}

void TerminalProgress::ShowFile(std::string_view file) {
    file_ = file;
}

void TerminalProgress::Erase() {
    // Cleared even when nothing is drawn, so a stored name cannot appear in the next step's line.
    file_.clear();
    if (drawnWidth_ == 0) return;
    std::fprintf(out_, "\r%*s\r", static_cast<int>(drawnWidth_), "");
    std::fflush(out_);
    drawnWidth_ = 0;
}

}  // namespace lexicard
