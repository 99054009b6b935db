// The four services the jobs need, provided with Qt widgets.
#pragma once

#include "app/gui/dialogs.h"
#include "app/job_services.h"

namespace lexicard::gui {

class GuiServices final : public JobServices {
  public:
    explicit GuiServices(CMainDlg& main) : main_(main) {}

    int CheckedJob() override;
    bool RunDialog(PdbToListsFields& fields) override;
    bool RunDialog(ListsToPdbFields& fields) override;
    bool RunDialog(ScanTextFields& fields) override;
    bool RunDialog(FormatFields& fields) override;
    void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

  private:
    CMainDlg& main_;
};

// The start-up loop: the main dialog again and again until Quit.
int RunMainLoop(CMainDlg& main);

}  // namespace lexicard::gui
