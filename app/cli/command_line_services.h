// The job services on a terminal: each message box one line (a success on
// standard output, an error on standard error), the progress a bar on
// standard error.
#pragma once

#include <iostream>
#include <string>
#include <string_view>

#include "app/cli/terminal_progress.h"
#include "app/jobs/job_services.h"

namespace lexicard {

class CommandLineServices final : public JobServices {
  public:
    bool errorShown = false;
    bool quiet = false;
    // --force: the answer to every question a job asks.
    bool force = false;
    TerminalProgress progress{stderr, false};

    void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
        progress.Erase();
        if (icon == MessageIcon::Error) {
            errorShown = true;
            std::cerr << "Error: " << text;
            if (!reason.empty()) std::cerr << " (" << reason << ")";
            std::cerr << std::endl;
        } else {
            if (!reason.empty()) std::cerr << "Note: " << reason << std::endl;
            if (!quiet) std::cout << caption << ": " << text << std::endl;
        }
        reason.clear();
    }
    void Reason(std::string_view why) override { reason = why; }
    void Warning(std::string_view text) override {
        progress.Erase();
        std::cerr << "Warning: " << text << std::endl;
    }
    bool Ask(std::string_view) override { return force; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void ShowProgress(std::string_view step, std::uint64_t done, std::uint64_t total) override {
        progress.Show(step, done, total);
    }
    void ShowProgressFile(std::string_view file) override { progress.ShowFile(file); }
    void EndProgress() override { progress.Erase(); }

  private:
    std::string reason;  // of the next message
};

}  // namespace lexicard
