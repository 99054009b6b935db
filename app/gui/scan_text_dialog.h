// The dialog of the job that scans texts into a word list.
#pragma once

#include "app/gui/job_dialog.h"

namespace lexicard::gui {

class CSCANTEXTDlg : public JobDialog {
    Q_OBJECT
  public:
    explicit CSCANTEXTDlg(const ScanTextFields& fields);
    ScanTextFields Fields() const;

  private:
    QLineEdit *text_, *words_, *min_, *max_;
    QComboBox* encoding_;
};

}  // namespace lexicard::gui
