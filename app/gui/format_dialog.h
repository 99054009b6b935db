// The dialog of the job that converts a .pdb to a .wde file or back.
#pragma once

#include "app/gui/job_dialog.h"

class QButtonGroup;

namespace lexicard::gui {

class CFORMATDlg : public JobDialog {
    Q_OBJECT
  public:
    explicit CFORMATDlg(const FormatFields& fields);
    // m_direction is the checked direction once the dialog ended with OK.
    FormatFields Fields() const;

  private:
    QLineEdit *input_, *output_, *name_;
    QButtonGroup* direction_;
};

}  // namespace lexicard::gui
