// The services played by a script: the job to run, what each dialog
// returns, and a record of every message box, of the wait cursor and of
// the progress reported.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/jobs/job_services.h"

namespace lexicard::testing {

struct ProgressReport {
    std::string step;
    std::uint64_t done;
    std::uint64_t total;
};

struct Shown {
    std::string text;
    std::string caption;
    MessageIcon icon;
    int waitDepth;  // wait cursor begins not yet ended when it was shown
    bool operator==(const Shown& o) const {
        return text == o.text && caption == o.caption && icon == o.icon;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << "[" << s.caption << "] " << s.text
               << (s.icon == MessageIcon::Error ? " (error)" : " (info)");
}

inline Shown ErrorBox(std::string text) {
    return Shown{std::move(text), "Error", MessageIcon::Error, 0};
}
inline Shown InfoBox(std::string text, std::string caption) {
    return Shown{std::move(text), std::move(caption), MessageIcon::Information, 0};
}

class ScriptedServices final : public DriverServices {
  public:
    int job = 0;
    bool ok = true;  // false: every dialog ends with Cancel
    std::function<void(PdbToListsFields&)> pdbToLists = [](auto&) {};
    std::function<void(ListsToPdbFields&)> listsToPdb = [](auto&) {};
    std::function<void(ScanTextFields&)> scanText = [](auto&) {};
    std::function<void(FormatFields&)> format = [](auto&) {};
    std::function<void(MakeFields&)> make = [](auto&) {};
    std::vector<Shown> shown;
    int depth = 0;
    int deepest = 0;
    int dialogs = 0;
    std::vector<ProgressReport> progress;
    std::vector<std::string> files;    // named with the progress
    std::vector<std::string> reasons;  // given for the messages
    std::vector<std::string> warnings;
    std::vector<std::string> questions;  // asked, in order
    bool answer = false;                 // to every question
    int progressEnds = 0;
    // Message boxes shown while progress was on show: never expected.
    int boxesOverProgress = 0;

    int CheckedJob() override { return job; }
    bool RunDialog(PdbToListsFields& f) override { return Run(f, pdbToLists); }
    bool RunDialog(ListsToPdbFields& f) override { return Run(f, listsToPdb); }
    bool RunDialog(ScanTextFields& f) override { return Run(f, scanText); }
    bool RunDialog(MakeFields& f) override { return Run(f, make); }
    bool RunDialog(FormatFields& f) override {
        bool result = Run(f, format);
        if (result && f.m_direction == 0) f.m_direction = DirectionPalmToWindows;
        return result;
    }
    void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
        shown.push_back(Shown{std::string(text), std::string(caption), icon, depth});
        if (progressShown_) ++boxesOverProgress;
    }
    void BeginWaitCursor() override { deepest = std::max(deepest, ++depth); }
    void EndWaitCursor() override { --depth; }
    void ShowProgress(std::string_view step, std::uint64_t done, std::uint64_t total) override {
        progress.push_back(ProgressReport{std::string(step), done, total});
        progressShown_ = true;
    }
    void ShowProgressFile(std::string_view file) override { files.emplace_back(file); }
    void Reason(std::string_view reason) override { reasons.emplace_back(reason); }
    void Warning(std::string_view text) override { warnings.emplace_back(text); }
    bool Ask(std::string_view question) override {
        questions.emplace_back(question);
        return answer;
    }
    void EndProgress() override {
        ++progressEnds;
        progressShown_ = false;
    }

  private:
    bool progressShown_ = false;

    template <typename Fields>
    bool Run(Fields& f, const std::function<void(Fields&)>& edit) {
        ++dialogs;
        if (!ok) return false;
        edit(f);
        return true;
    }
};

}  // namespace lexicard::testing
