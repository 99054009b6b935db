// The dialog of the job that writes a dictionary out as lists.
#pragma once

#include "app/gui/job_dialog.h"

namespace lexicard::gui {

class CPDBTOLISTSDlg : public JobDialog {
    Q_OBJECT
  public:
    explicit CPDBTOLISTSDlg(const PdbToListsFields& fields);
    PdbToListsFields Fields() const;

  private:
    QLineEdit *pdb_, *words_, *phrases_;
    QComboBox* encoding_;
};

}  // namespace lexicard::gui
