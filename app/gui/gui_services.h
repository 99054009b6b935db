// What the jobs and the driver need from a front end, provided with Qt widgets.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/gui/background_work.h"
#include "app/gui/dialogs.h"
#include "app/jobs/job_services.h"

namespace lexicard::gui {

class GuiServices final : public DriverServices {
  public:
    explicit GuiServices(CMainDlg& main) : main_(main) {}
    // Waits for a job still running, answering what it asks meanwhile.
    ~GuiServices() override;
    GuiServices(const GuiServices&) = delete;
    GuiServices& operator=(const GuiServices&) = delete;

    int CheckedJob() override;
    bool RunDialog(PdbToListsFields& fields) override;
    bool RunDialog(ListsToPdbFields& fields) override;
    bool RunDialog(ScanTextFields& fields) override;
    bool RunDialog(FormatFields& fields) override;
    // Starts from the fields last confirmed in it, so an error costs no
    // retyping.
    bool RunDialog(MakeFields& fields) override;
    // The reason given before it shows as its informative text.
    void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override;
    void Reason(std::string_view reason) override;
    void Warning(std::string_view text) override;
    // Yes or No, No the default.
    bool Ask(std::string_view question) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    // On a thread of its own; the main dialog is busy until it ends. What
    // the job asks of these services is done on the GUI thread meanwhile.
    void RunLongJob(std::function<void(JobServices&)> job) override;
    bool jobRunning() const { return work_ != nullptr; }
    // A progress dialog over the main dialog; it appears when a step runs
    // for more than half a second.
    void ShowProgress(std::string_view step, std::uint64_t done, std::uint64_t total) override;
    void ShowProgressFile(std::string_view file) override;
    void EndProgress() override;
    QProgressDialog* progressDialog() const { return progress_; }

  private:
    CMainDlg& main_;
    QPointer<QProgressDialog> progress_;
    QElapsedTimer sinceDrawn_;
    QString file_;        // under the step, while one is read
    std::string reason_;  // of the next message box
    // Warnings of a job, shown together in one box before its next message,
    // question or end: a folder can hold many files worth a warning.
    void ShowWarnings();
    std::vector<std::string> warnings_;
    int waitDepth_ = 0;
    std::optional<MakeFields> make_;
    // The job on its own thread, and the services it is given there.
    std::unique_ptr<BackgroundWork> work_;
    std::unique_ptr<JobServices> relay_;
};

// The start-up loop: the main dialog again and again until Quit.
int RunMainLoop(CMainDlg& main);

}  // namespace lexicard::gui
