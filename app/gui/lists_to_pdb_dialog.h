// The dialog of the job that builds a dictionary from lists.
#pragma once

#include "app/gui/job_dialog.h"

namespace lexicard::gui {

class CLISTSTOPDBDlg : public JobDialog {
    Q_OBJECT
  public:
    explicit CLISTSTOPDBDlg(const ListsToPdbFields& fields);
    ListsToPdbFields Fields() const;

  private:
    QLineEdit *words_, *phrases_, *ref_, *out_, *name_, *limit_;
    QComboBox* encoding_;
};

}  // namespace lexicard::gui
