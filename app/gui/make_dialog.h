// The dialog of the job that makes a dictionary from texts, with the chart
// of its savings at each size.
#pragma once

#include "app/gui/job_dialog.h"

class QCheckBox;

namespace lexicard::gui {

class SavingsChart;

// With a chart of the savings at each size, for choosing the limit: its
// marker and the limit field follow each other.
class CMAKEDICTDlg : public JobDialog {
    Q_OBJECT
  public:
    explicit CMAKEDICTDlg(const MakeFields& fields);
    MakeFields Fields() const;
    SavingsChart* chart() const { return chart_; }
    // Works the chart's points out from the fields, with progress.
    void ShowSavings();
    void SaveChart();

  private:
    SavingsChart* chart_;
    QLineEdit *texts_, *counts_, *phrases_, *ref_, *out_, *name_, *limit_, *min_, *max_, *kept_,
        *dropped_, *saveCounts_;
    QComboBox* encoding_;
    QCheckBox* mostFrequent_;
};

}  // namespace lexicard::gui
