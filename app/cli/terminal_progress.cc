#include "app/cli/terminal_progress.h"

namespace lexicard {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(200);
constexpr int kBarWidth = 30;

}  // namespace

void TerminalProgress::Show(std::string_view step, std::uint64_t done, std::uint64_t total) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (drawnWidth_ > 0 && step == step_ && now - drawnAt_ < kRedrawEvery) return;
    const double fraction =
        total == 0 ? 1.0
                   : static_cast<double>(done > total ? total : done) / static_cast<double>(total);
    const int filled = static_cast<int>(fraction * kBarWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kBarWidth, '-');
    char line[160];
    int width =
        std::snprintf(line, sizeof line, "\r%-26.*s [%s] %3d%%", static_cast<int>(step.size()),
                      step.data(), bar.c_str(), static_cast<int>(fraction * 100));
    std::fputs(line, out_);
    std::fflush(out_);
    drawnWidth_ = static_cast<std::size_t>(width - 1);
    step_ = step;
    drawnAt_ = now;
}

void TerminalProgress::Erase() {
    if (drawnWidth_ == 0) return;
    std::fprintf(out_, "\r%*s\r", static_cast<int>(drawnWidth_), "");
    std::fflush(out_);
    drawnWidth_ = 0;
}

}  // namespace lexicard
